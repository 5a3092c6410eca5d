// The tuner of the strong evaluation: a Texel-style fit. Quiet positions from games with their
// results; the error is the mean squared difference between each game's result and the logistic
// of the static score, and a coordinate descent moves one weight at a time while the error falls.
// Material is one set for all phases (the opening's few exchanges would fit it to noise), and
// every other weight stays within BOUND of its starting value. The result is written as
// eval/strong_params.h.
//
//     movra_tune <games.pgn> <out.h> [max games] [threads]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/params.h"
#include "eval/strong_params.h"
#include "search/search.h"

namespace {

constexpr int SKIP_PLIES = 16;    // the opening's positions say little about the result
constexpr int VALIDATION_EVERY = 10; // every tenth game is held out
// Material stays as it is: fitted (one set for all phases), it took the one-step piece to 232 and
// the queen to 840 and lost 34-57 with 9 draws in 100 games at 2 s + 0.02 s.
constexpr bool TUNE_MATERIAL = false;
constexpr int BOUND = 40;            // the most a weight other than material moves from its start
constexpr int SAMPLE_EVERY = 3;      // of a game's quiet positions, every third: neighbours say the same

// A position as the evaluation needs it.
struct Sample {
    uint8_t board[64];
    uint64_t moved; // square moved from or to
    uint8_t side, castled_white, castled_black, piece_count;
    float result; // 1 White won, 0.5 draw, 0 Black won
};

Sample pack(const Position &pos, float result) {
    Sample s{};
    s.moved = 0;
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        s.board[i] = static_cast<uint8_t>(pos.board[sq]);
        if (pos.moved[sq]) s.moved |= uint64_t{1} << i;
    }
    s.side = static_cast<uint8_t>(pos.side);
    s.castled_white = static_cast<uint8_t>(pos.castled[WHITE]);
    s.castled_black = static_cast<uint8_t>(pos.castled[BLACK]);
    s.piece_count = static_cast<uint8_t>(pos.piece_count);
    s.result = result;
    return s;
}

void unpack(const Sample &s, Position &pos) {
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        pos.board[sq] = s.board[i];
        pos.moved[sq] = (s.moved >> i) & 1;
        if (s.board[i] == WKING) pos.royal_square[WHITE] = sq;
        if (s.board[i] == BKING) pos.royal_square[BLACK] = sq;
    }
    pos.side = s.side;
    pos.castled[WHITE] = s.castled_white;
    pos.castled[BLACK] = s.castled_black;
    pos.piece_count = s.piece_count;
    pos.fifty = 0;
    rebuild_piece_list(pos);
}

// No capture or promotion wins material, and no check: the static score is what the
// quiescence search would find.
bool quiet(Position &pos) {
    if (in_check(pos)) return false;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, CAPTURES_ONLY);
    for (int i = 0; i < list.count; i++)
        if (see(pos, list.moves[i]) > 0) return false;
    return true;
}

void read_games(const char *path, int max_games, std::vector<Sample> &train, std::vector<Sample> &check, int *games) {
    std::ifstream in(path);
    std::string line, moves;
    float result = -1;
    Position pos;
    auto finish = [&] {
        if (result >= 0 && !moves.empty()) {
            std::vector<Sample> &out = (*games % VALIDATION_EVERY == VALIDATION_EVERY - 1) ? check : train;
            init_game(pos);
            std::istringstream words(moves);
            std::string w;
            int ply = 0, quiet_seen = 0;
            while (words >> w) {
                if (w[0] == '{' || w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*") continue;
                const size_t dot = w.find_last_of('.');
                if (dot != std::string::npos) w = w.substr(dot + 1);
                if (w.empty()) continue;
                const Move m = parse_san_move(pos, w.c_str());
                if (m.from == 0) break;
                play_game_move(pos, m);
                ply++;
                if (ply >= SKIP_PLIES && quiet(pos) && quiet_seen++ % SAMPLE_EVERY == 0)
                    out.push_back(pack(pos, result));
            }
            ++*games;
        }
        moves.clear();
        result = -1;
    };
    while (std::getline(in, line)) {
        if (line.rfind("[Event ", 0) == 0) {
            finish();
            if (max_games > 0 && *games >= max_games) return;
        }
        if (line.rfind("[Result \"", 0) == 0) {
            const std::string r = line.substr(9);
            result = r.rfind("1-0", 0) == 0 ? 1.0f : r.rfind("0-1", 0) == 0 ? 0.0f : r.rfind("1/2", 0) == 0 ? 0.5f : -1;
        } else if (!line.empty() && line[0] != '[') {
            // Comments on one line only: the games are the generator's own.
            std::string clean;
            int depth = 0;
            for (char c : line) {
                if (c == '{') depth++;
                else if (c == '}') depth--;
                else if (depth == 0) clean += c;
            }
            moves += clean + " ";
        }
    }
    finish();
}

double sigmoid(double score, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

struct Tuner {
    int threads;
    PhaseParams phases[3]; // opening, middlegame, endgame

    const PhaseParams &phase_of(int piece_count) const {
        if (piece_count >= OPENING_MIN_PIECES) return phases[0];
        if (piece_count < MIDDLEGAME_MIN_PIECES) return phases[2];
        return phases[1];
    }

    // Summed in fixed blocks, in order: the same error whatever the number of threads.
    double error(const std::vector<Sample> &set, double k) const {
        constexpr size_t BLOCK = 4096;
        const size_t n = set.size();
        const size_t blocks = (n + BLOCK - 1) / BLOCK;
        std::vector<double> sums(blocks, 0.0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; t++) {
            pool.emplace_back([&, t] {
                auto pos = std::make_unique<Position>();
                init_game(*pos);
                for (size_t b = t; b < blocks; b += threads) {
                    double sum = 0;
                    for (size_t i = b * BLOCK; i < std::min(n, (b + 1) * BLOCK); i++) {
                        const Sample &s = set[i];
                        unpack(s, *pos);
                        const int v = evaluate_with(*pos, phase_of(s.piece_count));
                        const double white = s.side == WHITE ? v : -v;
                        const double d = s.result - sigmoid(white, k);
                        sum += d * d;
                    }
                    sums[b] = sum;
                }
            });
        }
        for (auto &th : pool) th.join();
        double total = 0;
        for (double v : sums) total += v;
        return total / static_cast<double>(n);
    }
};

#define W(f, step) {#f, &PhaseParams::f, step}
struct Field {
    const char *name;
    int PhaseParams::*field;
    int step;
};
bool is_material(const char *name) { return std::string(name).find("_value") != std::string::npos; }
const Field fields[] = {
    W(pawn_value, 4),       W(one_step_value, 6), W(bishop_value, 6),     W(rook_value, 8),
    W(queen_value, 10),     W(backward, 2),       W(isolated, 2),         W(open_backward, 2),
    W(open_isolated, 2),    W(doubled, 2),        W(passed_multiple, 1),  W(passed_bonus, 3),
    W(seventh_rank, 3),     W(queen_development, 2), W(castled_bonus, 3), W(uncastled, 2),
    W(uncastled_open, 3),   W(file_shield, 2),    W(side_shield, 2),      W(missing_shield, 2),
    W(blocked, 2),          W(storm_weight, 1),   W(open_king_file, 2),   W(open_side_file, 2),
    W(bishop_pair, 4),      W(one_step_mobility, 1), W(bishop_mobility, 1), W(rook_mobility, 1),
    W(queen_mobility, 1),   W(royal_leaps, 2),    W(royal_guards, 2),     W(royal_attackers, 2),
    W(passed_rank, 2),
};
#undef W

bool relevant(const PhaseParams &p, const char *name) {
    const std::string n = name;
    if (n == "queen_development") return p.queen_development != 0;
    if (!p.shelter && (n == "castled_bonus" || n == "uncastled" || n == "uncastled_open" || n == "file_shield" ||
                       n == "side_shield" || n == "missing_shield"))
        return false;
    if (!p.board_terms && (n == "blocked" || n == "storm_weight" || n == "open_king_file" || n == "open_side_file"))
        return false;
    return true;
}

void write_params(std::FILE *out, const char *name, const PhaseParams &p, const char *king_white,
                  const char *king_black) {
    std::fprintf(out, "constexpr PhaseParams %s = {\n", name);
    auto field = [&](const char *f, long v) { std::fprintf(out, "    .%s = %ld,\n", f, v); };
    auto flag = [&](const char *f, bool v) { std::fprintf(out, "    .%s = %s,\n", f, v ? "true" : "false"); };
    field("pawn_value", p.pawn_value);
    field("one_step_value", p.one_step_value);
    field("bishop_value", p.bishop_value);
    field("rook_value", p.rook_value);
    field("queen_value", p.queen_value);
    field("backward", p.backward);
    flag("exempt_start_rank", p.exempt_start_rank);
    field("isolated", p.isolated);
    field("open_backward", p.open_backward);
    field("open_isolated", p.open_isolated);
    field("doubled", p.doubled);
    field("passed_multiple", p.passed_multiple);
    field("passed_bonus", p.passed_bonus);
    field("seventh_rank", p.seventh_rank);
    field("queen_development", p.queen_development);
    std::fprintf(out, "    .white_king = &%s,\n    .black_king = &%s,\n", king_white, king_black);
    flag("shelter", p.shelter);
    field("castled_bonus", p.castled_bonus);
    field("uncastled", p.uncastled);
    field("uncastled_open", p.uncastled_open);
    field("file_shield", p.file_shield);
    field("side_shield", p.side_shield);
    field("missing_shield", p.missing_shield);
    flag("board_terms", p.board_terms);
    field("blocked", p.blocked);
    field("storm_weight", p.storm_weight);
    field("open_king_file", p.open_king_file);
    field("open_side_file", p.open_side_file);
    flag("knightmate_terms", p.knightmate_terms);
    field("bishop_pair", p.bishop_pair);
    field("one_step_mobility", p.one_step_mobility);
    field("bishop_mobility", p.bishop_mobility);
    field("rook_mobility", p.rook_mobility);
    field("queen_mobility", p.queen_mobility);
    field("royal_leaps", p.royal_leaps);
    field("royal_guards", p.royal_guards);
    field("royal_attackers", p.royal_attackers);
    field("passed_rank", p.passed_rank);
    std::fprintf(out, "};\n");
}

bool write_file(const char *path, const Tuner &t, int games, size_t fitted, size_t held, double k, double e0,
                double e1, double h0, double h1) {
    std::FILE *out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    std::fprintf(out,
                 "// The strong profile's weights: one record per phase for the same frame as the specified\n"
                 "// phases, with the Knightmate terms on. Written by scripts/tune: %d games, %zu positions fitted,\n"
                 "// %zu held out; K %.3f; error %.6f -> %.6f (held out %.6f -> %.6f).\n"
                 "#pragma once\n\n#include \"eval/params.h\"\n\n",
                 games, fitted, held, k, e0, e1, h0, h1);
    write_params(out, "strong_opening_params", t.phases[0], "white_king_table", "black_king_table");
    std::fprintf(out, "\n");
    write_params(out, "strong_middlegame_params", t.phases[1], "white_king_table", "black_king_table");
    std::fprintf(out, "\n");
    write_params(out, "strong_endgame_params", t.phases[2], "king_endgame_table", "king_endgame_table");
    std::fclose(out);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: movra_tune <games.pgn> <out.h> [max games] [threads]\n");
        return 2;
    }
    const int max_games = argc > 3 ? std::atoi(argv[3]) : 0;
    const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
    std::vector<Sample> train, check;
    int games = 0;
    read_games(argv[1], max_games, train, check, &games);
    std::printf("games %d, positions %zu to fit, %zu held out\n", games, train.size(), check.size());
    std::fflush(stdout);
    if (train.empty()) return 1;

    Tuner t{threads, {strong_opening_params, strong_middlegame_params, strong_endgame_params}};
    for (PhaseParams &p : t.phases) p.knightmate_terms = true; // their weights are fitted too
    // 1. The scale of the logistic, for the starting weights.
    double k = 1.0, best = t.error(train, k);
    for (double step = 0.5; step > 0.005; step /= 2) {
        for (double dir : {1.0, -1.0}) {
            for (;;) {
                const double e = t.error(train, k + dir * step);
                if (e >= best) break;
                best = e;
                k += dir * step;
            }
        }
    }
    const double start_train = best, start_check = t.error(check, k);
    std::printf("K %.3f; error before: fit %.6f, held out %.6f\n", k, start_train, start_check);
    std::fflush(stdout);

    // 2. Coordinate descent, one weight at a time: material in every phase at once, the other
    // weights phase by phase.
    const Tuner start = t;
    for (int pass = 1; pass <= 6; pass++) {
        bool improved = false;
        for (const Field &f : fields) {
            const bool shared = is_material(f.name);
            if (shared && !TUNE_MATERIAL) continue;
            for (int ph = 0; ph < (shared ? 1 : 3); ph++) {
                PhaseParams &p = t.phases[ph];
                if (!relevant(p, f.name)) continue;
                const int origin = start.phases[ph].*(f.field);
                auto change = [&](int delta) {
                    for (int q = 0; q < 3; q++)
                        if (shared || q == ph) t.phases[q].*(f.field) += delta;
                };
                for (int dir : {1, -1}) {
                    bool moved = false;
                    for (;;) {
                        const int next = p.*(f.field) + dir * f.step;
                        if (!shared && std::abs(next - origin) > BOUND) break;
                        change(dir * f.step);
                        const double e = t.error(train, k);
                        if (e < best) {
                            best = e;
                            moved = improved = true;
                        } else {
                            change(-dir * f.step);
                            break;
                        }
                    }
                    if (moved) break;
                }
            }
        }
        const double held_out = t.error(check, k);
        std::printf("pass %d: fit %.6f, held out %.6f\n", pass, best, held_out);
        std::fflush(stdout);
        // Written after every pass: a fit cut short keeps what it found.
        if (!write_file(argv[2], t, games, train.size(), check.size(), k, start_train, best, start_check, held_out))
            return 1;
        if (!improved) break;
    }
    std::printf("error after: fit %.6f, held out %.6f\n", best, t.error(check, k));
    return 0;
}
