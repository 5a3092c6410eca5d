// The generator: every table of up to N men by retrograde analysis, dependencies first, each
// table on one worker thread. A table is solved in two steps. First every position is looked
// at once: mate and stalemate, its legal quiet moves counted, and its captures and promotions
// valued from the finished tables they lead to. Then, ply by ply (0, 1, 2, ...), every position
// of that distance passes its value back to the positions a quiet move led here from: a loss
// makes them wins at one ply more, a win takes one from their count, and a count that reaches
// zero makes a loss at one more ply than the slowest of its moves. What is left is a draw.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "egtb/egtb.h"
#include "egtb/internal.h"

namespace egtb {

namespace {

struct Solved {
    Material material;
    Layout layout;
    std::vector<Value> values; // filled once the table is solved; read-only after that
};
using Registry = std::map<std::string, Solved>;

} // namespace

// The value of any position of at most the registry's men for its side to move: the table's,
// with the colours exchanged where Black holds the table's first side; two royal pieces alone
// are a draw.
Value lookup(const std::map<std::string, Solved> &reg, const Pos64 &p);

namespace {

// ---- Statistics of a solved table, for the findings.
struct SideStats {
    uint64_t win = 0, draw = 0, loss = 0;
    std::vector<uint64_t> by_moves; // wins by distance in moves
};
struct TableStats {
    SideStats side[2];
    int longest = 0; // plies
    uint64_t longest_index = 0;
};

bool double_step(const Pos64 &p, const Move64 &m) {
    const int code = p.code[m.piece];
    return (code == WPAWN || code == BPAWN) && (m.to - p.sq[m.piece] == 16 || m.to - p.sq[m.piece] == -16);
}

// The value of a position just after a double step that may be taken en passant (p.side to
// move), move by move: captures and promotions from the finished tables, the en-passant captures
// too, quiet moves from "prev", this table's values of the last round.
Value value_with_ep(const Material &m, const Layout &l, const Registry &reg, const std::vector<Value> &prev,
                    const Pos64 &p, int pawn_sq) {
    Move64 moves[MAX_MOVES64 + 2];
    int n = legal_moves(p, moves);
    const int passed = pawn_sq + (p.side == WHITE ? 8 : -8);
    const int own = p.side == WHITE ? WPAWN : BPAWN;
    for (int df : {-1, 1}) {
        const int f = (pawn_sq & 7) + df;
        if (f < 0 || f > 7) continue;
        const int v = p.at[pawn_sq + df];
        if (v < 0 || p.code[v] != own) continue;
        const Move64 ep{static_cast<int8_t>(v), static_cast<int8_t>(passed), p.at[pawn_sq], 0};
        if (!in_check(after(p, ep), p.side)) moves[n++] = ep;
    }
    if (n == 0) return in_check(p, p.side) ? mated_in(0) : 0;
    Value best = BROKEN;
    for (int k = 0; k < n; k++) {
        const Pos64 q = after(p, moves[k]);
        Value child;
        if (moves[k].taken >= 0 || moves[k].promoted) child = lookup(reg, q);
        else if (double_step(p, moves[k]) && ep_possible(q, moves[k].to))
            child = value_with_ep(m, l, reg, prev, q, moves[k].to);
        else child = prev[index_of(l, q)];
        const Value v = parent_value(child);
        if (best == BROKEN || goodness(v) > goodness(best)) best = v;
    }
    return best;
}

// One round of the analysis; "prev" values the double steps that may be taken en passant.
void solve_round(const Material &m, const Layout &l, const Registry &reg, const std::vector<Value> &prev,
                 std::vector<Value> &val) {
    val.assign(l.size, 0);
    std::vector<uint8_t> count(l.size, 0);
    std::vector<Value> conv(l.size, BROKEN);
    int pending = -1;
    Move64 moves[MAX_MOVES64];
    for (uint64_t i = 0; i < l.size; i++) {
        Pos64 p;
        if (!position_of(l, m, i, p)) {
            val[i] = BROKEN;
            continue;
        }
        const int n = legal_moves(p, moves);
        if (n == 0) {
            if (in_check(p, p.side)) {
                val[i] = mated_in(0);
                pending = std::max(pending, 0);
            }
            continue;
        }
        int quiet = 0;
        Value best = BROKEN;
        for (int k = 0; k < n; k++) {
            const Pos64 q = after(p, moves[k]);
            Value child;
            if (moves[k].taken < 0 && !moves[k].promoted) {
                if (!double_step(p, moves[k]) || !ep_possible(q, moves[k].to)) {
                    quiet++;
                    continue;
                }
                child = value_with_ep(m, l, reg, prev, q, moves[k].to);
            } else {
                child = lookup(reg, q);
            }
            const Value v = parent_value(child);
            if (best == BROKEN || goodness(v) > goodness(best)) best = v;
        }
        count[i] = static_cast<uint8_t>(quiet);
        conv[i] = best;
        if (best != BROKEN && (best > 0 || quiet == 0)) {
            val[i] = best;
            if (best != 0) pending = std::max(pending, plies_of(best));
        }
    }
    Pos64 before[MAX_MOVES64];
    for (int level = 0; level <= pending; level++) {
        const Value here = level % 2 ? static_cast<Value>(level) : mated_in(level);
        for (uint64_t i = 0; i < l.size; i++) {
            if (val[i] != here) continue;
            Pos64 p;
            position_of(l, m, i, p);
            const int k = unmoves(p, before, MAX_MOVES64);
            for (int j = 0; j < k; j++) {
                const uint64_t q = index_of(l, before[j]);
                Value &v = val[q];
                if (here < 0) {
                    if (v == 0 || (v > 0 && v > level + 1)) {
                        v = static_cast<Value>(level + 1);
                        pending = std::max(pending, level + 1);
                    }
                } else if (v == 0 && count[q] > 0 && --count[q] == 0) {
                    const Value c = conv[q];
                    if (c == BROKEN || c < 0) {
                        const int plies = std::max(level + 1, c == BROKEN ? 0 : plies_of(c));
                        v = mated_in(plies);
                        pending = std::max(pending, plies);
                    }
                }
            }
        }
    }
}

// A table where both sides have pawns may have double steps taken en passant: their value needs
// this table's values after them, which a round takes from the round before. The pawn that made
// the step never returns to its square, so no such value waits on itself; each round settles one
// more of them in a row, and the rounds end when one changes nothing.
void solve(const Material &m, const Layout &l, const Registry &reg, std::vector<Value> &val) {
    std::vector<Value> prev(l.size, 0);
    bool both = false;
    for (int c : m.white)
        for (int d : m.black) both = both || (c == WPAWN && d == BPAWN);
    for (int round = 0;; round++) {
        solve_round(m, l, reg, prev, val);
        if (!both || val == prev || round > 8) return;
        prev.swap(val);
    }
}

TableStats stats_of(const Layout &l, const std::vector<Value> &val) {
    TableStats t;
    const uint64_t half = l.size / 2;
    for (uint64_t i = 0; i < l.size; i++) {
        const Value v = val[i];
        if (v == BROKEN) continue;
        SideStats &s = t.side[i < half ? BLACK : WHITE]; // the index starts with the side to move
        if (v == 0) {
            s.draw++;
        } else if (v > 0) {
            s.win++;
            const size_t moves = static_cast<size_t>((v + 1) / 2);
            if (s.by_moves.size() <= moves) s.by_moves.resize(moves + 1);
            s.by_moves[moves]++;
            if (v > t.longest) {
                t.longest = v;
                t.longest_index = i;
            }
        } else {
            s.loss++;
        }
    }
    return t;
}

std::string fen_of(const Pos64 &p) {
    Setup s;
    clear_setup(s);
    s.castling = {false, false, false, false};
    for (int i = 0; i < p.n; i++)
        if (p.sq[i] != NO_SQUARE) s.squares[p.sq[i]] = p.code[i];
    s.side = p.side;
    Position pos;
    if (setup_position(pos, s) != SETUP_OK) return "?";
    char out[128];
    write_fen(pos, out, 1);
    return out;
}

// The best line from a position: the fastest mate for the winner, the longest for the loser.
std::string line_of(const Registry &reg, Pos64 p) {
    std::string line;
    Move64 moves[MAX_MOVES64];
    for (int ply = 0; ply < 600; ply++) {
        const Value v = lookup(reg, p);
        const int n = legal_moves(p, moves);
        if (n == 0) break;
        int pick = -1;
        for (int k = 0; k < n && pick < 0; k++)
            if (parent_value(lookup(reg, after(p, moves[k]))) == v) pick = k;
        if (pick < 0) break;
        const Move64 &m = moves[pick];
        char text[16];
        const int from = p.sq[m.piece];
        std::snprintf(text, sizeof text, "%c%d%c%d", 'a' + (from & 7), (from >> 3) + 1, 'a' + (m.to & 7),
                      (m.to >> 3) + 1);
        if (!line.empty()) line += ' ';
        line += text;
        if (m.promoted) line.push_back("qrbnp"[piece_rank(m.promoted)]);
        p = after(p, m);
        if (v == 0) break; // a draw has no line to show
    }
    return line;
}

} // namespace

Value lookup(const Registry &reg, const Pos64 &p) {
    Material m;
    std::vector<std::pair<int, int>> white, black; // code, square
    for (int i = 2; i < p.n; i++) {
        if (p.sq[i] == NO_SQUARE) continue;
        (colour_of(p.code[i]) == WHITE ? white : black).push_back({p.code[i], p.sq[i]});
    }
    if (white.empty() && black.empty()) return 0;
    auto by_rank = [](const std::pair<int, int> &a, const std::pair<int, int> &b) {
        return piece_rank(a.first) < piece_rank(b.first);
    };
    std::stable_sort(white.begin(), white.end(), by_rank);
    std::stable_sort(black.begin(), black.end(), by_rank);
    for (auto &w : white) m.white.push_back(w.first);
    for (auto &b : black) m.black.push_back(b.first);
    Pos64 q;
    clear(q);
    if (!black_leads(m)) {
        q.side = p.side;
        place(q, 0, WKING, p.sq[0]);
        place(q, 1, BKING, p.sq[1]);
        int n = 2;
        for (auto &w : white) place(q, n++, w.first, w.second);
        for (auto &b : black) place(q, n++, b.first, b.second);
    } else {
        std::swap(m.white, m.black);
        for (int &c : m.white) c--;
        for (int &c : m.black) c++;
        q.side = p.side ^ 1;
        place(q, 0, WKING, p.sq[1] ^ 56);
        place(q, 1, BKING, p.sq[0] ^ 56);
        int n = 2;
        for (auto &b : black) place(q, n++, b.first - 1, b.second ^ 56);
        for (auto &w : white) place(q, n++, w.first + 1, w.second ^ 56);
    }
    const auto it = reg.find(material_name(m));
    if (it == reg.end() || it->second.values.empty()) return BROKEN;
    return it->second.values[index_of(it->second.layout, q)];
}

int generate_tables(const std::string &dir, int max_men, int threads, std::FILE *progress,
                    const std::string &only) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Registry reg;
    // One table of "only": it and the tables of fewer men, which its captures lead to.
    std::vector<Material> all = all_materials(max_men);
    if (!only.empty()) {
        Material m;
        if (!parse_material(only, m)) {
            std::fprintf(stderr, "%s is not a table's name (such as KQRvK: the stronger side first)\n",
                         only.c_str());
            return 1;
        }
        std::vector<Material> some;
        for (const Material &a : all_materials(m.men()))
            if (a.men() < m.men() || material_name(a) == only) some.push_back(a);
        all = some;
    }
    for (const Material &m : all) reg[material_name(m)] = {m, layout_of(m), {}};
    std::FILE *summary = std::fopen((dir + "/summary.tsv").c_str(), "w");
    std::FILE *histogram = std::fopen((dir + "/histogram.tsv").c_str(), "w");
    if (!summary || !histogram) {
        std::fprintf(stderr, "Couldn't write in %s\n", dir.c_str());
        if (summary) std::fclose(summary);
        if (histogram) std::fclose(histogram);
        return 1;
    }
    std::fprintf(
        summary,
        "table\tmen\tindexes\twtm_win\twtm_draw\twtm_loss\tbtm_win\tbtm_draw\tbtm_loss\tlongest_moves\t"
        "seconds\tbytes\tfen\tline\n");
    std::fprintf(histogram, "table\tside\tmoves\tpositions\n");
    std::mutex out_lock;
    int failures = 0;
    uint64_t total_bytes = 0;
    size_t next_group = 0;
    while (next_group < all.size()) {
        // A group: same men and pawns; its tables depend only on earlier groups.
        size_t end = next_group;
        auto key = [](const Material &m) {
            int pawns = 0;
            for (int c : m.white) pawns += c == WPAWN;
            for (int c : m.black) pawns += c == BPAWN;
            return m.men() * 16 + pawns;
        };
        while (end < all.size() && key(all[end]) == key(all[next_group])) end++;
        std::atomic<size_t> next{next_group};
        auto worker = [&] {
            for (;;) {
                const size_t i = next++;
                if (i >= end) return;
                const Material &m = all[i];
                const std::string name = material_name(m);
                const auto t0 = Clock::now();
                Solved &slot = reg.find(name)->second; // the map was filled before the threads started
                std::vector<Value> values;
                solve(m, slot.layout, reg, values);
                const TableStats st = stats_of(slot.layout, values);
                uint64_t bytes = 0;
                const std::string error = write_table(dir + "/" + name + ".mktb", m, values, bytes);
                const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                std::string fen = "-", line = "-";
                slot.values = std::move(values); // lookups of this table come only in later groups
                if (st.longest > 0) {
                    Pos64 p;
                    position_of(slot.layout, m, st.longest_index, p);
                    fen = fen_of(p);
                    line = line_of(reg, p);
                }
                std::lock_guard<std::mutex> hold(out_lock);
                if (!error.empty()) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    failures++;
                    continue;
                }
                total_bytes += bytes;
                std::fprintf(progress, "%-8s %11llu indexes  %6.1f s  %9llu bytes  longest win %d moves\n",
                             name.c_str(), static_cast<unsigned long long>(slot.layout.size), seconds,
                             static_cast<unsigned long long>(bytes), (st.longest + 1) / 2);
                std::fflush(progress);
                std::fprintf(summary, "%s\t%d\t%llu", name.c_str(), m.men(),
                             static_cast<unsigned long long>(slot.layout.size));
                for (int side : {WHITE, BLACK})
                    std::fprintf(summary, "\t%llu\t%llu\t%llu",
                                 static_cast<unsigned long long>(st.side[side].win),
                                 static_cast<unsigned long long>(st.side[side].draw),
                                 static_cast<unsigned long long>(st.side[side].loss));
                std::fprintf(summary, "\t%d\t%.1f\t%llu\t%s\t%s\n", (st.longest + 1) / 2, seconds,
                             static_cast<unsigned long long>(bytes), fen.c_str(), line.c_str());
                for (int side : {WHITE, BLACK})
                    for (size_t d = 1; d < st.side[side].by_moves.size(); d++)
                        std::fprintf(histogram, "%s\t%s\t%zu\t%llu\n", name.c_str(),
                                     side == WHITE ? "w" : "b", d,
                                     static_cast<unsigned long long>(st.side[side].by_moves[d]));
                std::fflush(summary);
                std::fflush(histogram);
            }
        };
        std::vector<std::thread> pool;
        const int n = std::max(1, std::min<int>(threads, static_cast<int>(end - next_group)));
        for (int t = 0; t < n; t++) pool.emplace_back(worker);
        for (auto &t : pool) t.join();
        next_group = end;
    }
    std::fclose(summary);
    std::fclose(histogram);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(progress, "%zu tables of up to %d men in %.1f s on %d threads, %llu bytes\n", all.size(),
                 max_men, seconds, threads, static_cast<unsigned long long>(total_bytes));
    return failures ? 1 : 0;
}

} // namespace egtb
