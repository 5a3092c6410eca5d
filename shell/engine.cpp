// The engine record: a fresh one, a new game, and the search's reports to the shell.
#include <cstdio>

#include "shell/shell.h"

std::unique_ptr<Engine> new_engine() {
    auto e = std::make_unique<Engine>();
    e->search = std::make_unique<SearchState>();
    e->search->tt = &e->table;
    e->report.engine = e.get();
    e->search->report = &e->report;
    init_game(e->game.pos);
    return e;
}

// The board and the settings every game starts with; the clocks keep what the interface said.
void new_game(Engine &e) {
    Game &g = e.game;
    init_game(g.pos);
    g.game_result = 0;
    e.session.post_output = 1;
    g.clock.moves_to_tc = 30;
    g.clock.minutes_per_game = 10;
    g.clock.base_time = g.clock.minutes_per_game * 6000;
    g.time_bank = 0;
}

void ShellReport::thinking(const SearchState &s, int score) {
    if (engine->session.post_output) print_thinking(s, engine->session.xboard_mode, score);
}

bool ShellReport::input_waiting() { return engine->session.xboard_mode && input_pending(); }
