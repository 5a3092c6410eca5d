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
    SearchRequest request;
    request.pos = e.game.pos;
    request.limits.until_settled = true;
    session.analysed_key = e.game.pos.key;
    session.analysed_count = e.game.pos.history_count;
    const SearchResult r = run_search(e, ShellMode::AnalysisSearch, request);
    session.analysis_done = !r.stopped;
    // At the prompt the analysis is over once its search is: a line was typed, or a deeper
    // search could show nothing new.
    session.mode = session.xboard_mode ? ShellMode::Analysing : ShellMode::Waiting;
}

// "stat01: time nodes depth moves-left moves-total current-move", of the running or last
// analysis search.
void answer_dot(const Engine &e) {
    const ProgressView p = search_progress(e.search);
    char text[8] = "";
    if (p.move.from != 0) protocol_move_text(text, p.move);
    const int left = p.moves - p.move_number;
    std::printf("stat01: %d %ld %d %d %d %s\n", searching(e.session) ? p.elapsed : 0, p.nodes, p.depth,
                left < 0 ? 0 : left, p.moves, text);
}

bool ponder_due(const Engine &e) {
    const Game &g = e.game;
    const Session &session = e.session;
    if (!session.ponder_allowed || !session.ponder_on || !session.xboard_mode || analysing(session))
        return false;
    if (g.force_mode || g.game_result != 0 || g.computer_side == g.pos.side) return false;
    return g.expected_reply.from != 0 && g.moves.size() > 0;
}

// The ponder search: the position after the expected reply, searched without a clock. The shell
// watches the input while it runs: the expected reply itself makes it the engine's own search
// under its profile's clock, from that moment on (a ponder hit); any other move or command ends it.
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
    SearchRequest request;
    request.pos = g.pos;
    play_game_move(request.pos, reply);
    session.ponder_move = reply;
    e.search_clock_start = process_millis();
    const SearchResult r = run_search(e, ShellMode::Pondering, request);
    e.search_clock_end = process_millis();
    const bool hit = session.mode == ShellMode::PonderHit;
    session.mode = ShellMode::Waiting;
    // A ponder search that was not hit says nothing about the move that came.
    g.expected_reply = no_move;
    if (!hit) return;
    // The hit's limits, as the search's clock left them; a search that ended before it saw the
    // hit leaves the bank as it was.
    if (!e.search.control.ponder_hit.load(std::memory_order_acquire)) g.time_bank = r.time_bank;
    if (r.best.from != 0) {
        g.last_score = r.score;
        g.score_known = true;
        g.expected_reply = e.report.expected_reply;
    }
    play_or_announce(e, r.best);
    answer_pings(e);
}

bool is_ponder_move(Engine &e, const char *line) {
    Position &pos = e.game.pos;
    Move m = san_text_is_whole(line, pos.side) ? parse_san_move(pos, line) : no_move;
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
// search goes on as the engine's own, with the time it would have had, counted from now. The
// search takes the new limits at its next clock check; its profile sets its clock from them.
void ponder_hit(Engine &e) {
    Session &session = e.session;
    play_move(e, session.ponder_move);
    session.mode = ShellMode::PonderHit;
    post_ponder_hit(e.search, turn_limits(e), wall_now());
}
