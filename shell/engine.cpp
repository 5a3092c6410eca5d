// The engine record: a fresh one, a new game, and the search's reports to the shell.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/shell.h"

std::unique_ptr<Engine> new_engine() {
    auto e = std::make_unique<Engine>();
    e->search.tt = &e->table;
    e->search.network = &nnue_embedded(); // the strong profile's network; -evalfile replaces it
    e->search.endgame = &e->tables;
    e->report.engine = e.get();
    e->search.report = &e->report;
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
    g.sides.clear();
    g.score_known = false;
    g.expected_reply = no_move;
    g.game_result = 0;
    g.result_announced = false;
    e.session.post_output = true;
    g.clock.moves_to_tc = 30;
    g.clock.minutes_per_game = 10;
    g.clock.base_time = g.clock.minutes_per_game * 6000;
    g.time_bank = 0;
}

// An analysis or a ponder search that a line has stopped says nothing more: the line has changed
// the position or ended the search, and its last words would be about the old one.
void ShellReport::thinking(const ThinkingLine &line) {
    const Session &session = engine->session;
    const ShellMode mode = session.mode;
    if (line.stopped && (mode == ShellMode::AnalysisSearch || mode == ShellMode::Pondering)) return;
    if (!session.post_output) return;
    if (strong && last_line.repeats(line)) return;
    print_thinking(line, session.xboard_mode);
}

void ShellReport::iteration_done(const IterationReport &r) {
    // An analysis shows every depth: a mate with the next move settles it before the depths
    // that show their lines in a game.
    const Session &session = engine->session;
    if (analysing(session) && r.thinking.depth < 3 && !r.thinking.stopped && r.best.from != 0 &&
        session.post_output)
        print_thinking(r.thinking, session.xboard_mode);
    std::lock_guard<std::mutex> guard(lock);
    expected_best = r.best;
    expected_reply = r.ponder;
}
