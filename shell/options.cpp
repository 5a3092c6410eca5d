// The options of the user mode, as xboard's Engine Settings dialog sends them: "option
// NAME=VALUE". Each is applied at once; a value that does not fit is refused with a message the
// user sees, and the setting stays as it was.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void set_search(Engine &e, const std::string &value) {
    const std::string name = lower(value);
    if (name == "strong") e.session.search_profile = PROFILE_STRONG;
    else if (name == "classic") e.session.search_profile = PROFILE_CLASSIC;
    else user_error(e, "option Search must be strong or classic, not \"" + value + "\"");
}

// An empty name switches the book off.
void set_book_file(Engine &e, const std::string &value) {
    if (!value.empty()) {
        switch (check_book_file(value.c_str())) {
        case BOOK_FILE_MISSING:
            user_error(e, "option Book file: couldn't open book file " + value);
            return;
        case BOOK_FILE_DAMAGED:
            user_error(e, "option Book file: file " + value + " is not a book");
            return;
        default:
            break;
        }
    }
    e.user.book_path = value;
    e.book.path = e.user.book_path.c_str();
    e.book.enabled = value.empty() ? 0 : 1;
}

// Pondering allowed or not; when allowed, "hard" and "easy" still switch it.
void set_ponder(Engine &e, const std::string &value) {
    if (value != "0" && value != "1") {
        user_error(e, "option Ponder must be 1 or 0, not \"" + value + "\"");
        return;
    }
    e.session.ponder_allowed = value == "1";
    e.session.ponder_on = value == "1";
}

// An empty folder unloads the tables.
void set_table_folder_option(Engine &e, const std::string &value) { set_table_folder(e, value); }

struct Option {
    std::string_view name; // lower case; the feature line writes it capitalised
    void (*set)(Engine &e, const std::string &value);
};

constexpr Option options[] = {
    {"search", set_search},
    {"book file", set_book_file},
    {"ponder", set_ponder},
    {"endgame tables", set_table_folder_option},
};

} // namespace

void user_error(const Engine &e, const std::string &message) {
    std::printf("%s%s\n", e.session.xboard_mode ? "tellusererror " : "", message.c_str());
}

void set_option(Engine &e, const char *text) {
    const std::string_view line = text;
    const size_t equals = line.find('=');
    const std::string name = trimmed(line.substr(0, equals));
    const std::string value = equals == std::string_view::npos ? "" : trimmed(line.substr(equals + 1));
    for (const Option &o : options) {
        if (lower(name) != o.name) continue;
        if (equals == std::string_view::npos)
            user_error(e, "option " + name + " needs a value: option " + name + "=VALUE");
        else o.set(e, value);
        return;
    }
    user_error(e, "there is no option \"" + name +
                      "\"; the options are Search, Book file, Ponder and Endgame tables");
}
