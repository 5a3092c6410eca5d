// A search on a thread of its own while the shell's thread watches the input: under the protocol
// the lines that need no new search are answered at once, the pondered reply turns the ponder
// search into the engine's own, and the first other line (or the end of the input) stops the
// search and waits for the command loop. At the prompt lines typed during a search wait, except
// in an analysis, which the next line ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/shell.h"

namespace {

// Lines that the engine answers while it searches, without ending the search.
constexpr const char *answered_during_search[] = {"draw", "time", "otim", "hint", "post", "nopost", "computer",
                                                  "name", "rating", "ics", "accepted", "rejected"};

bool first_word_is(const char *line, const char *word) {
    size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return false;
    return line[n] == '\0' || line[n] == ' ';
}

// Handles a line that arrived during the search, when it need not end the search; false for
// the lines that do end it (moves, "?", "new", "quit", "force", "undo", ... and any other).
bool answer_during_search(Engine &e, const std::string &text) {
    if (is_overlong_line(text)) return false; // the command loop refuses it
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
    if (refuse_bad_number(e, lower, line)) return true; // the user mode's error; the setting stays
    Session &session = e.session;
    // The move pondered on: the ponder search becomes the engine's own.
    if (session.pondering && is_ponder_move(e, line)) {
        ponder_hit(e);
        return true;
    }
    // "ping" is answered once the move has been sent, as the protocol asks; while the engine
    // thinks on the opponent's time, or analyses, there is no move to wait for.
    if (first_word_is(lower, "ping")) {
        long n = 0;
        read_long(lower + 4, &n, nullptr);
        if (session.pondering || session.analyzing) std::printf("pong %d\n", clamp_to_int(n));
        else session.pending_pings.push_back(clamp_to_int(n));
        return true;
    }
    if (session.analyzing && (std::strcmp(lower, ".") == 0 || std::strcmp(lower, "bk") == 0)) {
        if (lower[0] == '.') answer_dot(e);
        else handle_line(e, line);
        return true;
    }
    // The user mode's options are applied without making the engine move at once.
    if (e.user.on && first_word_is(lower, "option")) {
        handle_line(e, line);
        return true;
    }
    // A draw offered while the engine searches for its own move is answered with the move, by
    // the score of that search.
    if (first_word_is(lower, "draw") && !session.pondering && !session.analyzing) {
        session.draw_offered = true;
        return true;
    }
    // Pondering switched while the engine thinks on its own time: it changes the next wait.
    if (!session.pondering && !session.analyzing && (std::strcmp(lower, "easy") == 0 || std::strcmp(lower, "hard") == 0)) {
        handle_line(e, line);
        return true;
    }
    for (const char *word : answered_during_search) {
        if (!first_word_is(lower, word)) continue;
        handle_line(e, line);
        return true;
    }
    return false;
}

// The input has ended, or holds "quit" (the caller holds the queue's lock).
bool quit_waiting(const InputQueue &q) {
    if (q.ended) return true;
    for (const std::string &line : q.lines) {
        char lower[LINE_SIZE];
        std::snprintf(lower, sizeof lower, "%s", line.c_str());
        lower_in_place(lower);
        if (std::strcmp(lower, "quit") == 0) return true;
    }
    return false;
}

// The shell's side of a running search, until the search has ended (e.search_done, under the
// queue's lock).
void watch_input(Engine &e) {
    InputQueue &q = e.input;
    std::unique_lock<std::mutex> guard(q.lock);
    bool stopping = false;
    for (;;) {
        if (e.search_done) return;
        const bool watching = e.session.xboard_mode || e.session.analyzing;
        if (watching && !stopping && !q.lines.empty()) {
            const std::string line = q.lines.front();
            guard.unlock();
            const bool answered = e.session.xboard_mode && answer_during_search(e, line);
            guard.lock();
            if (answered) {
                q.lines.pop_front(); // only this thread takes lines while a search runs
            } else {
                stopping = true;
                stop_search(e.search);
            }
            continue;
        }
        if (watching && !stopping && q.ended) {
            stopping = true;
            stop_search(e.search);
            continue;
        }
        if (!watching && !stopping && e.user.on && quit_waiting(q)) {
            stopping = true; // the user mode's prompt: "quit" and the end of input do not wait
            stop_search(e.search);
            continue;
        }
        q.changed.wait(guard);
    }
}

} // namespace

void ShellReport::finished() {
    InputQueue &q = engine->input;
    std::lock_guard<std::mutex> guard(q.lock);
    engine->search_done = true;
    q.changed.notify_all();
}

SearchResult run_search(Engine &e, const SearchRequest &request) {
    {
        std::lock_guard<std::mutex> guard(e.input.lock);
        e.search_done = false;
    }
    if (start_search(e.search, request)) watch_input(e);
    e.last_search = wait_search(e.search);
    return e.last_search;
}
