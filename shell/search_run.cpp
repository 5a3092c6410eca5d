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

// Handles a line that arrived during the search, when it need not end the search: the pondered
// reply, a refusal of the user mode, or a command whose column in the command table lets it run
// beside this search. False for the lines that end the search (moves, "?", "new", "quit",
// "force", "undo", ... and any other).
bool answer_during_search(Engine &e, const std::string &text) {
    if (is_overlong_line(text)) return false; // the command loop refuses it
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
    if (refuse_bad_number(e, lower, line)) return true; // the user mode's error; the setting stays
    // The move pondered on: the ponder search becomes the engine's own.
    if (e.session.mode == ShellMode::Pondering && is_ponder_move(e, line)) {
        ponder_hit(e);
        return true;
    }
    if (!runs_during_search(e, lower)) return false;
    handle_line(e, line);
    return true;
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
        const bool watching = e.session.xboard_mode || analysing(e.session);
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

SearchResult run_search(Engine &e, ShellMode mode, SearchRequest request) {
    request.limits.profile = e.session.search_profile;
    request.limits.tunables = e.session.tunables;
    e.report.expected_reply = no_move;
    e.report.last_line = PrintedLine{};
    e.report.strong = request.limits.profile == PROFILE_STRONG;
    e.session.mode = mode;
    {
        std::lock_guard<std::mutex> guard(e.input.lock);
        e.search_done = false;
    }
    if (start_search(e.search, request)) watch_input(e);
    e.last_search = wait_search(e.search);
    return e.last_search;
}
