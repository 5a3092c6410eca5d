// The engine record: a fresh one, a new game, and the search's reports to the shell.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/shell.h"

std::unique_ptr<Engine> new_engine() {
    auto e = std::make_unique<Engine>();
    e->search = std::make_unique<SearchState>();
    e->search->tt = &e->table;
    e->search->network = &nnue_embedded(); // the strong profile's network; -evalfile replaces it
    e->report.engine = e.get();
    e->search->report = &e->report;
    init_game(e->game.pos);
    return e;
}

// The board and the settings every game starts with; the clocks keep what the interface said.
void new_game(Engine &e) {
    Game &g = e.game;
    init_game(g.pos);
    g.start = g.pos;
    g.start_ply = 0;
    g.moves.clear();
    g.results.clear();
    g.score_known = false;
    g.expected_reply = no_move;
    g.game_result = 0;
    e.session.post_output = 1;
    g.clock.moves_to_tc = 30;
    g.clock.minutes_per_game = 10;
    g.clock.base_time = g.clock.minutes_per_game * 6000;
    g.time_bank = 0;
}

// An analysis or a ponder search that a line has stopped says nothing more: the line has changed
// the position or ended the search, and its last words would be about the old one.
void ShellReport::thinking(const SearchState &s, int score) {
    const Session &session = engine->session;
    if (s.stop && (session.analyzing || session.pondering)) return;
    if (session.post_output) print_thinking(s, session.xboard_mode, score);
}

void ShellReport::iteration_done(const SearchState &s, Move best) {
    // An analysis shows every depth: a mate with the next move settles it before the depths
    // that show their lines in a game.
    const Session &session = engine->session;
    if (session.analyzing && s.iteration_depth < 3 && !s.stop && best.from != 0 && session.post_output)
        print_thinking(s, session.xboard_mode, s.root_score);
    expected_best = best;
    expected_reply = s.pv_length[1] > 2 && same_move(s.pv[1][1], best) ? s.pv[1][2] : no_move;
}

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
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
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
    for (const char *word : answered_during_search) {
        if (!first_word_is(lower, word)) continue;
        handle_line(e, line);
        return true;
    }
    return false;
}

} // namespace

// Under the protocol the lines that arrived are read: those that can be answered at once are,
// the first one that cannot stays in the queue for the command loop and stops the search, as
// does the end of the input. At the prompt lines typed during a search wait until it is over.
bool ShellReport::input_waiting() {
    Engine &e = *engine;
    if (!e.session.xboard_mode) {
        // At the prompt only an analysis reads the input: the next line typed ends it. The line
        // stays waiting for the command loop, so every later check of this search stops too.
        if (!e.session.analyzing) return false;
        read_available(e.input);
        return !e.input.lines.empty() || e.input.ended;
    }
    read_available(e.input);
    while (!e.input.lines.empty()) {
        const std::string line = e.input.lines.front();
        if (!answer_during_search(e, line)) return true;
        e.input.lines.pop_front();
    }
    return e.input.ended;
}
