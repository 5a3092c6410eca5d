// Loading a folder of tables and probing a position of the board: its material names the
// table, the colours are exchanged where Black holds the table's first side, and the entry at
// the position's index is its distance to mate. En passant, which no table position has, is
// resolved by looking at the moves.
#include <algorithm>
#include <sys/stat.h>

#include "egtb/egtb.h"
#include "egtb/internal.h"

namespace egtb {

int generate_tables(const std::string &dir, int max_men, int threads, std::FILE *progress,
                    const std::string &only);

namespace {

// Each code has four bits of its own that count its pieces, so the order within a side does not
// matter: two pieces of code c add 2 at bit 4 * c. Kings are not in the lists and add nothing.
uint64_t key_of(const Material &m) {
    uint64_t k = 0;
    for (int c : m.white) k += 1ull << (4 * c);
    for (int c : m.black) k += 1ull << (4 * c);
    return k;
}

// The binary search needs the tables sorted by key, which load_tables does last. The pointer
// refers into t.tables and holds only while that vector is unchanged.
const EndgameTable *find(const EndgameTables &t, uint64_t key) {
    auto it = std::lower_bound(t.tables.begin(), t.tables.end(), key,
                               [](const EndgameTable &e, uint64_t k) { return e.key < k; });
    return it != t.tables.end() && it->key == key ? &*it : nullptr;
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int sq64_of(Square sq) { return (rank_of(sq) - 1) * 8 + file_of(sq); }

// The entry of a position without a legal en-passant capture.
bool probe_plain(const EndgameTables &t, const Position &pos, TableValue &v) {
    struct Man {
        int code, sq;
    };
    Man white[MAX_MEN], black[MAX_MEN];
    int nw = 0, nb = 0, men = 0;
    for (int i = 1; i <= pos.piece_list_len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        const int c = pos.board[sq];
        if (c == WKING || c == BKING) continue;
        // Kings are not counted, hence the 2. Stopping here also keeps both arrays within bounds.
        if (++men > t.max_men - 2) return false;
        (colour_of(c) == WHITE ? white[nw++] : black[nb++]) = {c, sq64_of(sq)};
    }
    if (men == 0) {
        v = {0, 0};
        return true;
    }
    // The same order as sort_material gives, so that the pieces are placed in the order of the
    // table's layout.
    auto by_rank = [](const Man &a, const Man &b) { return piece_rank(a.code) < piece_rank(b.code); };
    std::stable_sort(white, white + nw, by_rank);
    std::stable_sort(black, black + nb, by_rank);
    Material m;
    for (int i = 0; i < nw; i++) m.white.push_back(white[i].code);
    for (int i = 0; i < nb; i++) m.black.push_back(black[i].code);
    Pos64 q;
    clear(q);
    const int wk = sq64_of(pos.royal_square[WHITE]), bk = sq64_of(pos.royal_square[BLACK]);
    int n = 2;
    if (!black_leads(m)) {
        q.side = pos.side;
        place(q, 0, WKING, wk);
        place(q, 1, BKING, bk);
        for (int i = 0; i < nw; i++) place(q, n++, white[i].code, white[i].sq);
        for (int i = 0; i < nb; i++) place(q, n++, black[i].code, black[i].sq);
    } else {
        // After the swap m.white still holds black codes, one above White's, so each list is
        // shifted to its new colour. XOR with 56 mirrors the ranks and keeps the file: 12 becomes
        // 52. The side to move is exchanged too, so the value needs no change of sign.
        std::swap(m.white, m.black);
        for (int &c : m.white) c--;
        for (int &c : m.black) c++;
        q.side = pos.side ^ 1;
        place(q, 0, WKING, bk ^ 56);
        place(q, 1, BKING, wk ^ 56);
        for (int i = 0; i < nb; i++) place(q, n++, black[i].code - 1, black[i].sq ^ 56);
        for (int i = 0; i < nw; i++) place(q, n++, white[i].code + 1, white[i].sq ^ 56);
    }
    const EndgameTable *table = find(t, key_of(m));
    // max_men is only the largest size loaded, so a table of a smaller or equal size can still be
    // absent; false means unknown, not drawn.
    if (!table) return false;
    const uint64_t index = index_of(layout_of(m), q);
    const Coding c{table->entry_bytes, table->entry_bytes == 1 ? 128 : 32768};
    uint32_t e = table->entries[index * c.bytes];
    // Two-byte entries are stored with the low byte first.
    if (c.bytes == 2) e |= static_cast<uint32_t>(table->entries[index * 2 + 1]) << 8;
    const Value val = decode(c, e);
    v = {val > 0 ? 1 : val < 0 ? -1 : 0, val == 0 ? 0 : plies_of(val)};
    return true;
}

// The child's value is seen by the opponent, so the sign turns and the move itself adds a ply:
// mated in 0 becomes a win in 1. Draws carry no distance.
TableValue one_ply_up(const TableValue &v) {
    if (v.wdl == 0) return v;
    return {-v.wdl, v.plies + 1};
}

} // namespace

} // namespace egtb

using namespace egtb;

// Orders values for the side to move: a win in 3 (29997) beats one in 5 (29995), any win beats a
// draw, and a loss in 10 (-29990) beats one in 4 (-29996).
int table_goodness(const TableValue &v) {
    return v.wdl == 0 ? 0 : v.wdl > 0 ? 30000 - v.plies : -30000 + v.plies;
}

// Replaces the contents of t and returns the number of tables loaded. A file that cannot be read
// adds a message and is skipped while the others still load.
int load_tables(EndgameTables &t, const std::string &folder, std::vector<std::string> &messages) {
    t = {};
    std::vector<std::string> missing;
    for (const Material &m : all_materials(5)) {
        const std::string name = material_name(m);
        const std::string path = folder + "/" + name + ".mktb";
        if (!file_exists(path)) {
            // Only tables of up to four men are reported as missing; those of five are optional.
            if (m.men() <= 4) missing.push_back(name + ".mktb");
            continue;
        }
        FileHeader h;
        EndgameTable e;
        const std::string error = read_table(path, m, h, e.entries);
        if (!error.empty()) {
            messages.push_back(error);
            continue;
        }
        e.name = name;
        e.key = key_of(m);
        e.entry_bytes = static_cast<int>(h.entry_bytes);
        e.longest = static_cast<int>(h.longest);
        t.max_men = std::max(t.max_men, m.men());
        t.tables.push_back(std::move(e));
    }
    if (!missing.empty()) {
        std::string text = "missing in " + folder + ": " + missing[0];
        for (size_t i = 1; i < missing.size() && i < 3; i++) text += ", " + missing[i];
        if (missing.size() > 3) text += " and " + std::to_string(missing.size() - 3) + " more";
        messages.push_back(text);
    }
    std::sort(t.tables.begin(), t.tables.end(),
              [](const EndgameTable &a, const EndgameTable &b) { return a.key < b.key; });
    if (!t.tables.empty()) t.folder = folder;
    return static_cast<int>(t.tables.size());
}

// Plays moves on pos but restores it before returning. v counts only when the result is true: a
// failed search through the moves may leave a partial value in it.
bool probe_tables(const EndgameTables &t, Position &pos, TableValue &v) {
    if (t.max_men == 0 || castling_rights(pos) != 0) return false;
    if (pos.ep_square == 0) return probe_plain(t, pos, v);
    // An en-passant capture changes the value only where it is legal: then every move counts.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    bool any_ep = false;
    Undo undo;
    for (int i = 0; i < list.count && !any_ep; i++) {
        if (!list.moves[i].ep) continue;
        any_ep = try_move(pos, list, i, undo);
        // Each try_move is paired with take_back, even when the move turns out to be illegal.
        take_back(pos, list, i, undo);
    }
    if (!any_ep) return probe_plain(t, pos, v);
    int best = -1 << 30;
    for (int i = 0; i < list.count; i++) {
        TableValue child;
        const bool legal = try_move(pos, list, i, undo);
        const bool known = legal && probe_tables(t, pos, child);
        take_back(pos, list, i, undo);
        if (!legal) continue;
        // One unknown child makes the whole position unknown, since that move might have been the
        // best. pos has already been restored here.
        if (!known) return false;
        const TableValue up = one_ply_up(child);
        if (table_goodness(up) > best) {
            best = table_goodness(up);
            v = up;
        }
    }
    return true;
}

// The value is from the view of the side making move i, which must be legal because the result of
// try_move is not looked at. The list is copied since the caller's is const.
bool probe_move(const EndgameTables &t, Position &pos, const MoveList &list, int i, TableValue &v) {
    MoveList copy = list;
    Undo undo;
    try_move(pos, copy, i, undo);
    TableValue child;
    const bool known = probe_tables(t, pos, child);
    take_back(pos, copy, i, undo);
    if (known) v = one_ply_up(child);
    return known;
}

int make_tables(const std::string &folder, int men, int threads, std::FILE *progress,
                const std::string &only) {
    return generate_tables(folder, men, threads, progress, only);
}
