// Thinking beyond the engine's own move: analysis of the game position, which plays nothing,
// and pondering on the position after the reply the engine expects.
#include <cstdio>

#include "shell/shell.h"

namespace {

bool same_position(const Engine &e) {
    const Position &p = e.game.pos;
    return e.session.analysed_key == p.key && e.session.analysed_count == p.history_count;
}

} // namespace

// One endless search of the game position: no book, no clock, no move played, no result line.
// It ends when a line arrives that it cannot answer, or when a deeper search can show nothing
// new; then it is not run again until the position changes.
void analyse(Engine &e) {
    Session &session = e.session;
    if (session.analysis_done && same_position(e)) return;
    SearchState &s = *e.search;
    s.pos = e.game.pos;
    s.verdict = 0;
    s.nodes = s.qnodes = 0;
    SearchLimits limits;
    limits.profile = session.search_profile;
    limits.until_settled = true;
    session.analysed_key = e.game.pos.key;
    session.analysed_count = e.game.pos.history_count;
    session.searching = true;
    think_parallel(s, limits, e.threads);
    session.searching = false;
    session.analysis_done = !s.stop;
    // At the prompt the analysis is over once its search is: a line was typed, or a deeper
    // search could show nothing new.
    if (!session.xboard_mode) session.analyzing = false;
}

// "stat01: time nodes depth moves-left moves-total current-move", of the running or last
// analysis search.
void answer_dot(const Engine &e) {
    const SearchState &s = *e.search;
    char text[8] = "";
    if (s.root_move.from != 0) protocol_move_text(text, s.root_move);
    const int left = s.root_moves - s.root_move_number;
    std::printf("stat01: %d %ld %d %d %d %s\n", e.session.searching ? elapsed_time(s) : 0, searched_nodes(s),
                s.iteration_depth, left < 0 ? 0 : left, s.root_moves, text);
}

bool ponder_due(const Engine &e) {
    const Game &g = e.game;
    const Session &session = e.session;
    if (!session.ponder_allowed || !session.ponder_on || !session.xboard_mode || session.analyzing) return false;
    if (g.force_mode || g.game_result != 0 || g.computer_side == g.pos.side) return false;
    return g.expected_reply.from != 0 && g.moves.size() > 0;
}

// The ponder search: the position after the expected reply, searched without a clock. The
// report reads the input while it runs: the expected reply itself makes it the engine's own
// search under its normal allotment, from that moment on (a ponder hit); any other move or
// command ends it.
void ponder(Engine &e) {
    Game &g = e.game;
    Session &session = e.session;
    char text[8];
    move_to_coord(text, g.expected_reply);
    Move reply;
    if (!parse_coord_move(g.pos, text, &reply)) {
        g.expected_reply = no_move;
        return;
    }
    SearchState &s = *e.search;
    s.pos = g.pos;
    play_game_move(s.pos, reply);
    s.verdict = 0;
    s.nodes = s.qnodes = 0;
    SearchLimits &limits = session.ponder_limits;
    limits = SearchLimits{};
    limits.profile = session.search_profile;
    session.pondering = true;
    session.ponder_hit = false;
    session.ponder_move = reply;
    session.searching = true;
    e.report.expected_reply = no_move;
    e.search_clock_start = process_millis();
    const Move m = think_parallel(s, limits, e.threads);
    e.search_clock_end = process_millis();
    session.searching = false;
    session.pondering = false;
    // A ponder search that was not hit says nothing about the move that came.
    g.expected_reply = no_move;
    if (!session.ponder_hit) return;
    session.ponder_hit = false;
    g.game_result = s.verdict;
    if (g.clock.moves_to_tc != 0 && g.move_time <= 0)
        g.time_bank = bank_after_move(g.time_bank, s.time_for_move, g.clock.increment, elapsed_time(s));
    if (m.from == 0) {
        if (g.game_result != 0) print_result_line(g.game_result);
    } else {
        g.last_score = s.last_root_score;
        g.score_known = true;
        g.expected_reply = e.report.expected_reply;
        finish_engine_move(e, m);
    }
    answer_pings(e);
}

bool is_ponder_move(Engine &e, const char *line) {
    Position &pos = e.game.pos;
    Move m = parse_san_move(pos, line);
    if (m.from == 0 && is_move_text(line)) {
        char coord[LINE_SIZE];
        std::snprintf(coord, sizeof coord, "%s", line);
        if (coord[4] == 'm') coord[4] = 'n';
        if (!parse_coord_move(pos, coord, &m)) m = no_move;
    }
    const Move &p = e.session.ponder_move;
    return m.from != 0 && m.from == p.from && m.target == p.target && m.promoted == p.promoted;
}

// The expected reply arrived while the engine pondered: it is played on the board, and the
// search goes on as the engine's own, with the time it would have had, counted from now.
void ponder_hit(Engine &e) {
    Session &session = e.session;
    SearchState &s = *e.search;
    play_move(e, session.ponder_move);
    session.pondering = false;
    session.ponder_hit = true;
    const SearchLimits limits = turn_limits(e);
    session.ponder_limits.depth = limits.depth;
    const bool allotted = limits.move_time <= 0;
    if (allotted) {
        const TimeAllotment a = allocate_time(limits.clock, limits.time_bank, limits.protocol);
        s.time_for_move = a.time_for_move;
        e.game.time_bank = a.time_bank;
        s.may_extend_time = 1;
    } else {
        s.time_for_move = limits.move_time;
        s.may_extend_time = 0;
    }
    s.clock_left = limits.clock.time_left;
    s.time_cap = limits.clock_cap > 0 ? limits.clock_cap : INT32_MAX;
    if (s.time_for_move > s.time_cap) s.time_for_move = s.time_cap;
    s.start = wall_now();
}
