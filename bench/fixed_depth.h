// The fixed-depth bench: a set of positions, each searched from a clean state by iterative
// deepening to its own depth with no clock. Its total node count is the search's signature, and
// its per-iteration trace (best move, score, nodes, line, verdict) is the search's golden record.
#pragma once

#include <string>
#include <vector>

#include "eval/nnue.h"

namespace bench {

struct BenchPosition {
    const char *fen;
    int depth;
};

// One completed iteration of one bench position.
struct IterationRecord {
    int position;   // index into the bench positions
    int depth;      // iteration depth
    std::string best; // best root move in coordinates, "none" when there is none
    int score;      // root score
    long nodes;     // nodes of this position's search so far
    long qnodes;    // of those, the quiescence search's
    int verdict;    // the game's status code the iteration's move gives: the root's, or a mate at once (0: none)
    std::string pv; // principal variation, coordinates separated by blanks
};

const std::vector<BenchPosition> &positions();

// Searches every bench position; returns the total node count and, when asked, the trace.
long run_fixed_depth(std::vector<IterationRecord> *trace);

// The strong profile on the same positions, each a few plies deeper, from clean tables; the total
// node count is its signature ("Strong bench: N nodes"). The profile evaluates with the network
// given, the embedded one by default; null: with its hand-written evaluation.
long run_strong_fixed_depth(const NnueNetwork *network = &nnue_embedded());
constexpr int STRONG_EXTRA_DEPTH = 6;

// The trace as text, one line per iteration, and the signature line "Bench: N nodes".
std::string format_trace(const std::vector<IterationRecord> &trace, long total);

} // namespace bench
