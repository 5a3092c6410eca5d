// The tuner of the strong evaluation: a Texel-style fit. Quiet positions from games with their
// results; the error is the mean squared difference between each game's result and the logistic
// of the static score. The frame is linear in the weights, so the fit is a gradient descent on
// each position's coefficients: the scalar terms and, per phase, a table of added values for each
// piece and one for passed pawns. Material stays as set (each table keeps its mean). The result
// is written as eval/strong_params.h.
//
//     movra_tune <games.pgn> <out.h> [max games] [threads] [iterations]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/tune.h"

namespace {

// Indexed by phase number, and part of the identifiers in the written header, so a change here
// renames what the engine's code refers to.
const char *phase_names[3] = {"opening", "middlegame", "endgame"};
// In table number order; write_grid puts these names above the grids.
const char *table_names[TABLES] = {"pawn", "one_step", "bishop", "rook", "queen", "royal", "passed"};

// The records of the weights, rounded; their tables go to `tables`.
void records_of(const Weights &w, PhaseParams out[3], PieceTables tables[3]) {
    // Starting from these records carries over what is not fitted, such as the piece values. The
    // filled records point into the caller's tables, which must outlive them.
    PhaseParams strong[3];
    start_records(strong);
    const int per = weights_per_phase();
    for (int ph = 0; ph < 3; ph++) {
        out[ph] = strong[ph];
        const double *p = &w.w[ph * per];
        for (int f = 0; f < field_count; f++) out[ph].*(fields[f].field) = static_cast<int>(std::lround(p[f]));
        // The passed-pawn table already contains this multiple's share; keeping it would count
        // that share twice.
        out[ph].passed_multiple = 0;
        out[ph].knightmate_terms = true;
        std::array<Grid, 6> grids{};
        Grid passed{};
        for (int sq = 0; sq < 64; sq++) {
            // Weights count from a1 upwards, a grid from the top rank down: a1 (0) goes to cell 56
            // and h8 (63) to cell 7.
            const int cell = (7 - sq / 8) * 8 + sq % 8;
            for (int t = 0; t < 6; t++) grids[t][cell] = static_cast<int>(std::lround(p[field_count + t * 64 + sq]));
            passed[cell] = static_cast<int>(std::lround(p[field_count + TABLE_PASSED * 64 + sq]));
        }
        tables[ph] = piece_tables(grids, passed);
        out[ph].tables = &tables[ph];
    }
}

void write_grid(std::FILE *out, const Weights &w, int ph, int t) {
    const double *p = &w.w[ph * weights_per_phase() + field_count + t * 64];
    std::fprintf(out, "    // %s\n", table_names[t]);
    // The top rank comes first, the cell order in which records_of fills its grids, and the
    // rounding is the same, so the text holds the same numbers as the records.
    for (int rank = 7; rank >= 0; rank--) {
        std::fprintf(out, "    ");
        for (int file = 0; file < 8; file++) std::fprintf(out, "%4ld,", std::lround(p[rank * 8 + file]));
        std::fprintf(out, "\n");
    }
}

// Returns false, with a message, when the file cannot be opened. Otherwise the header is written
// in the order its declarations depend on each other.
bool write_file(const char *path, const Weights &w, const std::string &summary) {
    std::FILE *out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    // The summary lands inside a comment of the header, so text after a line break in it must
    // start with comment slashes of its own.
    std::fprintf(out,
                 "// The strong profile's weights: one record per phase for the same frame as the specified\n"
                 "// phases, with the Knightmate terms on and tables of added piece-square values. Written by\n"
                 "// scripts/tune: %s\n"
                 "#pragma once\n\n#include \"eval/params.h\"\n\n// clang-format off\n",
                 summary.c_str());
    PhaseParams rec[3];
    PieceTables tables[3];
    records_of(w, rec, tables);
    // Written by name because a record holds only the tables' addresses. The endgame uses one
    // table for both colours.
    const char *kings[3][2] = {{"white_king_table", "black_king_table"},
                               {"white_king_table", "black_king_table"},
                               {"king_endgame_table", "king_endgame_table"}};
    // The tables come before the records, since each record takes the address of its phase's
    // table.
    for (int ph = 0; ph < 3; ph++) {
        std::fprintf(out, "constexpr PieceTables strong_%s_tables = piece_tables({{\n", phase_names[ph]);
        for (int t = 0; t < 6; t++) {
            std::fprintf(out, "  {\n");
            write_grid(out, w, ph, t);
            std::fprintf(out, "  },\n");
        }
        std::fprintf(out, "}}, {\n");
        write_grid(out, w, ph, TABLE_PASSED);
        std::fprintf(out, "});\n\n");
    }
    for (int ph = 0; ph < 3; ph++) {
        const PhaseParams &p = rec[ph];
        std::fprintf(out, "constexpr PhaseParams strong_%s_params = {\n", phase_names[ph]);
        // These print designated initialisers, which C++ accepts only in the order the members are
        // declared. The calls below must therefore follow the order of PhaseParams, and a new
        // field needs its own call in the right place.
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
        std::fprintf(out, "    .white_king = &%s,\n    .black_king = &%s,\n", kings[ph][0], kings[ph][1]);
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
        std::fprintf(out, "    .tables = &strong_%s_tables,\n};\n\n", phase_names[ph]);
    }
    std::fprintf(out, "// clang-format on\n");
    std::fclose(out);
    return true;
}

} // namespace

// Exits with 2 on missing arguments, with 1 when there is nothing to fit, the model differs from
// the frame or the output cannot be opened, and with 0 once the header is written.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: movra_tune <games.pgn> <out.h> [max games] [threads] [iterations]\n");
        return 2;
    }
    const int max_games = argc > 3 ? std::atoi(argv[3]) : 0;
    // Text that is no number reads as 0, which the lower bound turns into 1; with 0 threads
    // parallel_blocks would run nothing.
    const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
    const int iterations = argc > 5 ? std::max(1, std::atoi(argv[5])) : 600;
    // The second set takes no part in the fit; its error shows whether a gain carries over to
    // games the weights have not seen.
    std::vector<Sample> train, check;
    const int games = read_games(argv[1], max_games, train, check);
    std::printf("games %d, positions %zu to fit, %zu held out\n", games, train.size(), check.size());
    std::fflush(stdout);
    if (train.empty()) return 1;

    // 1. The model at the start, proved equal to the frame.
    PhaseParams records[3];
    start_records(records);
    const PieceTables *tables[3] = {records[0].tables, records[1].tables, records[2].tables};
    Weights w = weights_of_records(records, tables);
    const Linear fit_set = linearise(train, threads), held_set = linearise(check, threads);
    PhaseParams as_is[3];
    PieceTables as_is_tables[3];
    // The starting weights are whole numbers, so rounding them into records loses nothing. These
    // records have the passed-pawn multiple moved into the table, so the check below covers that
    // move as well.
    records_of(w, as_is, as_is_tables);
    const long wrong = check_linear(train, fit_set, w, as_is, threads);
    std::printf("model equal to the frame: %s (%ld of %zu differ)\n", wrong == 0 ? "yes" : "NO", wrong, train.size());
    // The fit trusts the coefficients alone and does not run the frame again, so a single
    // differing sample ends the run before any weight changes.
    if (wrong != 0) return 1;

    // 2. The scale of the logistic, then the fit.
    const double k = fit_scale(fit_set, w, threads);
    // Both must be taken now, because fit changes w in place.
    const double e0 = error(fit_set, w, k, threads), h0 = error(held_set, w, k, threads);
    std::printf("K %.3f; error before: fit %.6f, held out %.6f\n", k, e0, h0);
    std::fflush(stdout);
    const double e1 = fit(fit_set, w, k, iterations, threads);
    // Uses the fractional weights, as fit does for its own error; rounding happens only when the
    // file is written.
    const double h1 = error(held_set, w, k, threads);
    std::printf("error after %d iterations: fit %.6f, held out %.6f\n", iterations, e1, h1);
    char summary[400];
    // The line break in this text is followed by slashes to keep the second line a comment in the
    // header.
    std::snprintf(summary, sizeof summary,
                  "%d games, %zu positions fitted,\n// %zu held out; K %.3f; error %.6f -> %.6f (held out %.6f -> %.6f).", games,
                  train.size(), check.size(), k, e0, e1, h0, h1);
    return write_file(argv[2], w, summary) ? 0 : 1;
}
