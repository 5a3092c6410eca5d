// A table checked against the board's own move generator, not the generator's: every position
// is worth exactly what its best legal move is worth one ply up (so a win has a move to a loss
// one ply shorter and none to anything better, and a loss has no move to a draw or a win), a
// mate is a loss in 0 and a stalemate a draw.
#include "egtb/egtb.h"
#include "egtb/internal.h"

using namespace egtb;

namespace {

std::string describe(const Position &pos, const TableValue &v) {
    char fen[128];
    write_fen(pos, fen, 1);
    return std::string(fen) + " (" +
           (v.wdl > 0   ? "win"
            : v.wdl < 0 ? "loss"
                        : "draw") +
           " in " + std::to_string(v.plies) + " plies)";
}

} // namespace

std::string check_table(const EndgameTables &t, const std::string &name, uint64_t step, uint64_t &checked) {
    checked = 0;
    Material m;
    if (!parse_material(name, m)) return name + " is not a table";
    const Layout l = layout_of(m);
    Position pos;
    for (uint64_t i = 0; i < l.size; i += step) {
        Pos64 p;
        if (!position_of(l, m, i, p)) continue;
        Setup s;
        clear_setup(s);
        s.castling = {false, false, false, false};
        for (int k = 0; k < p.n; k++) s.squares[p.sq[k]] = p.code[k];
        s.side = p.side;
        if (setup_position(pos, s) != SETUP_OK)
            return name + ": index " + std::to_string(i) + " is no position";
        TableValue stored;
        if (!probe_tables(t, pos, stored)) return name + ": not loaded";
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        int legal = 0, best = -1 << 30;
        TableValue best_value;
        for (int k = 0; k < list.count; k++) {
            Undo undo;
            if (!try_move(pos, list, k, undo)) {
                take_back(pos, list, k, undo);
                continue;
            }
            take_back(pos, list, k, undo);
            legal++;
            TableValue v;
            if (!probe_move(t, pos, list, k, v))
                return name + ": a move of " + describe(pos, stored) + " leads to no loaded table";
            if (table_goodness(v) > best) {
                best = table_goodness(v);
                best_value = v;
            }
        }
        if (legal == 0) best_value = in_check(pos) ? TableValue{-1, 0} : TableValue{0, 0};
        if (best_value.wdl != stored.wdl || best_value.plies != stored.plies)
            return name + ": " + describe(pos, stored) + ", but its best move gives " +
                   describe(pos, best_value);
        checked++;
    }
    return "";
}
