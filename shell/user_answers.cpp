// The user mode's answers to what it cannot use, in the protocol's own words: a line that is no
// command ("Error (unknown command): ..."), a move that cannot be played ("Illegal move: ..."),
// a command whose number cannot be read or is out of its range ("Error (...): ...", the setting
// kept). A plain start keeps the silence its first version had.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/shell.h"

namespace {

bool blank_from(const char *p) {
    while (*p == ' ' || *p == '\t') p++;
    return *p == '\0';
}

// A whole integer and nothing more, within its range.
bool whole_integer(const char *text, long low, long high) {
    long value = 0;
    const char *end = nullptr;
    return read_long(text, &value, &end) && blank_from(end) && value >= low && value <= high;
}

// A whole number of seconds, decimals allowed, not negative.
bool whole_seconds(const char *text) {
    char *end = nullptr;
    const double seconds = std::strtod(text, &end);
    return end != text && blank_from(end) && seconds >= 0; // NaN fails the comparison
}

// "MPS BASE INC": whole moves, minutes or minutes:seconds, seconds with decimals (may be left out).
bool level_fields(const char *text) {
    long value = 0;
    const char *p = text;
    if (!read_long(p, &value, &p) || value < 0) return false;
    if (!read_long(p, &value, &p) || value < 0) return false;
    if (*p == ':') {
        if (!std::isdigit(static_cast<unsigned char>(p[1])) || !read_long(p + 1, &value, &p) || value < 0)
            return false;
    }
    return blank_from(p) || whole_seconds(p);
}

// The word alone or followed by a blank: its argument ("" for the word alone), else nullptr.
const char *argument(const char *line, const char *word) {
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return nullptr;
    if (line[n] == '\0') return line + n;
    return line[n] == ' ' ? line + n + 1 : nullptr;
}

struct NumberCheck {
    const char *word;
    const char *what; // the error type: what the number must be
    bool (*fits)(const char *arg);
};

constexpr NumberCheck checks[] = {
    {"cores", "cores needs a thread count from 1 to 64",
     [](const char *a) { return whole_integer(a, 1, MAX_THREADS); }},
    {"st", "st needs seconds, 0 or more", whole_seconds},
    {"sd", "sd needs a depth, 0 or more", [](const char *a) { return whole_integer(a, 0, LONG_MAX); }},
    {"level", "level needs moves, minutes[:seconds] and seconds", level_fields},
    {"time", "time needs centiseconds", [](const char *a) { return whole_integer(a, LONG_MIN, LONG_MAX); }},
    {"otim", "otim needs centiseconds", [](const char *a) { return whole_integer(a, LONG_MIN, LONG_MAX); }},
    {"ping", "ping needs a number", [](const char *a) { return whole_integer(a, LONG_MIN, LONG_MAX); }},
};

} // namespace

bool refuse_bad_number(const Engine &e, const char *line, const char *typed) {
    if (!e.user.on) return false;
    for (const NumberCheck &c : checks) {
        const char *arg = argument(line, c.word);
        if (!arg || c.fits(arg)) continue;
        std::printf("Error (%s): %s\n", c.what, typed ? typed : line);
        return true;
    }
    return false;
}

void answer_unknown_line(const Engine &e, const char *line, const char *typed) {
    if (!e.session.xboard_mode) {
        std::printf("Illegal move: %s\n", line);
        return;
    }
    if (!e.user.on) return; // the first version's silence under the protocol
    if (san_text_is_whole(typed, e.game.pos.side)) std::printf("Illegal move: %s\n", typed);
    else std::printf("Error (unknown command): %s\n", typed);
}
