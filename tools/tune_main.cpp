// The tuner of the strong evaluation: a Texel-style fit. Quiet positions from games with their
// results; the error is the mean squared difference between each game's result and the logistic
// of the static score. The strong records blend anchor records by the number of pieces
// (eval/blend.h), and the frame is linear in their weights, so the fit is a gradient descent on
// each position's coefficients: the scalar terms and, per anchor, a table of added values for
// each piece and one for passed pawns. Material stays as set (each table keeps its mean). The
// result is written as eval/strong_params.h.
//
//     movra_tune <games.pgn> <out.h> [max games] [threads] [iterations]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/tune.h"

namespace {

// Indexed by the same table number t that write_grid takes, so the order must match TABLE_CODES,
// with the passed pawn table last.
const char *table_names[TABLES] = {"pawn",  "one-step piece", "bishop",     "rook",
                                   "queen", "royal piece",    "passed pawn"};

// Rows run from rank 7 down to rank 0, so the printed grid looks like a board seen from White's
// side, and its first number belongs to file 0 on rank 7. Passed pawn values come from White's
// half of their table; the other tables are looked up through the piece code in TABLE_CODES.
void write_grid(std::FILE *out, const Anchor &a, int t) {
    std::fprintf(out, "        // %s\n", table_names[t]);
    for (int rank = 7; rank >= 0; rank--) {
        std::fprintf(out, "       ");
        for (int file = 0; file < 8; file++) {
            const Square sq = make_square(file, rank);
            std::fprintf(out, " %4d,",
                         t == TABLE_PASSED ? a.tables.passed[WHITE][sq] : a.tables.piece[TABLE_CODES[t]][sq]);
        }
        std::fprintf(out, "\n");
    }
}

// Prints the body of a PhaseParams initialiser, one designated field per line. C++ wants
// designators in the order the members are declared, so these calls must follow the struct's
// order, and a field added to the struct needs its line at the matching place. A field left out
// here would silently take its default in the generated header.
void write_params(std::FILE *out, const PhaseParams &p) {
    // Taking a long lets one format serve integer fields of different widths.
    auto field = [&](const char *f, long v) { std::fprintf(out, "        .%s = %ld,\n", f, v); };
    auto flag = [&](const char *f, bool v) {
        std::fprintf(out, "        .%s = %s,\n", f, v ? "true" : "false");
    };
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
    // These two are pointers, whose run-time values mean nothing in a source file, so the name
    // no_table is written as text.
    std::fprintf(out, "        .white_king = &no_table,\n        .black_king = &no_table,\n");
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
}

// Writes the whole generated header, replacing what was at path, and returns false if the file
// cannot be opened. Each anchor becomes its piece count, its parameters, six piece tables and the
// passed pawn table, nested as the Anchors initialiser expects.
bool write_file(const char *path, const Anchors &anchors, const std::string &summary) {
    std::FILE *out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    // The summary lands inside a line comment, so any line break in it must be followed by its own
    // comment marker, as main's format string does. The doubled opening braces here are matched by
    // the closing pair written after the last anchor.
    std::fprintf(out,
                 "// The strong profile's weights: anchor records for the same frame as the classic phases,\n"
                 "// with the Knightmate terms on and tables of added piece-square values, blended into one\n"
                 "// record per number of pieces. Written by scripts/tune: %s\n"
                 "#pragma once\n\n#include \"eval/blend.h\"\n\n// clang-format off\n"
                 "inline constexpr Anchors strong_anchors = {{\n",
                 summary.c_str());
    for (const Anchor &a : anchors) {
        std::fprintf(out, "    {%d, PhaseParams{\n", a.pieces);
        write_params(out, a.params);
        std::fprintf(out, "    }, piece_tables({{\n");
        // The six piece tables go inside the piece_tables braces; the passed pawn grid follows as
        // a separate argument.
        for (int t = 0; t < 6; t++) {
            std::fprintf(out, "      {\n");
            write_grid(out, a, t);
            std::fprintf(out, "      },\n");
        }
        std::fprintf(out, "    }}, {\n");
        write_grid(out, a, TABLE_PASSED);
        std::fprintf(out, "    })},\n");
    }
    // The blending is left to the compiler of the header: the tables for each piece count come
    // first, because blend_records takes them as an argument.
    std::fprintf(out, "}};\n// clang-format on\n\n"
                      "inline constexpr std::array<PieceTables, BLEND_COUNTS> strong_tables = "
                      "blend_tables(strong_anchors);\n"
                      "inline constexpr std::array<PhaseParams, BLEND_COUNTS> strong_records = "
                      "blend_records(strong_anchors, strong_tables);\n");
    std::fclose(out);
    return true;
}

} // namespace

// Exit status is 2 for a missing argument, 1 when there is nothing to fit, the model disagrees
// with the frame or the file cannot be written, and 0 once the header is written.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: movra_tune <games.pgn> <out.h> [max games] [threads] [iterations]\n");
        return 2;
    }
    // atoi gives 0 for text that is no number, which here means no limit on games. For threads and
    // iterations the same 0 is raised to 1.
    const int max_games = argc > 3 ? std::atoi(argv[3]) : 0;
    const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
    const int iterations = argc > 5 ? std::max(1, std::atoi(argv[5])) : 600;
    std::vector<Sample> train, check;
    const int games = read_games(argv[1], max_games, train, check);
    std::printf("games %d, positions %zu to fit, %zu held out\n", games, train.size(), check.size());
    std::fflush(stdout);
    if (train.empty()) return 1;

    // 1. The model at the start, proved equal to the frame.
    const auto start = std::make_unique<Anchors>(start_anchors());
    Weights w = weights_of(*start);
    // linearise takes no weights, so each set is converted once and its coefficients serve every
    // later error, the fit and both checks.
    const Linear fit_set = linearise(train, threads), held_set = linearise(check, threads);
    // Compares the linear model with the real evaluation under the starting records. The gradient
    // is only meaningful if the two agree, so a single differing position stops the run before
    // fitting.
    const long wrong = check_linear(train, fit_set, *start, threads);
    std::printf("model equal to the frame: %s (%ld of %zu differ)\n", wrong == 0 ? "yes" : "NO", wrong,
                train.size());
    if (wrong != 0) return 1;

    // 2. The scale of the logistic, then the fit.
    const double k = fit_scale(fit_set, w, threads);
    // Both starting errors must be taken here, because fit changes w in place.
    const double e0 = error(fit_set, w, k, threads), h0 = error(held_set, w, k, threads);
    std::printf("K %.3f; error before: fit %.6f, held out %.6f\n", k, e0, h0);
    std::fflush(stdout);
    const double e1 = fit(fit_set, w, k, iterations, threads);
    // The held-out games had no part in the fit or the scale, so a fall from h0 to h1 suggests the
    // gain carries over to new games, while a fall in e1 alone points to overfitting.
    const double h1 = error(held_set, w, k, threads);
    std::printf("error after %d iterations: fit %.6f, held out %.6f\n", iterations, e1, h1);
    // Turns the fitted weights back into records, the form that is written out.
    const auto fitted = std::make_unique<Anchors>(anchors_of(w));
    // Repeats the comparison on the converted records, to show whether they still score as the
    // model does. The count is reported and does not change the exit status.
    const long wrong_after = check_linear(train, fit_set, *fitted, threads);
    std::printf("fitted records equal to the model: %s (%ld differ)\n", wrong_after == 0 ? "yes" : "NO",
                wrong_after);
    char summary[400];
    // snprintf cuts the text to fit the buffer and always ends it with a null, so an overlong
    // summary is shortened rather than overrunning.
    std::snprintf(summary, sizeof summary,
                  "%d games, %zu positions\n// fitted, %zu held out; K %.3f; error %.6f -> %.6f (held out "
                  "%.6f -> %.6f).",
                  games, train.size(), check.size(), k, e0, e1, h0, h1);
    return write_file(argv[2], *fitted, summary) ? 0 : 1;
}
