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
    e->search->tables = &e->tables;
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
    std::lock_guard<std::mutex> guard(lock);
    expected_best = best;
    expected_reply = s.pv_length[1] > 2 && same_move(s.pv[1][1], best) ? s.pv[1][2] : no_move;
}

