// The strong search's score of a position: the network where the worker has one, the
// hand-written evaluation otherwise, fading towards the fifty-move draw.
#include "eval/eval.h"
#include "search/strong.h"

namespace strong {

int evaluate(StrongWorker &s) {
    const Position &pos = s.pos;
    const int v = s.network ? nnue_evaluate(*s.network, s.nnue, pos) : evaluate_strong(pos);
    // Towards the fifty-move draw the score fades: progress is worth more than shuffling.
    return v * (200 - std::min(pos.fifty, 100)) / 200;
}

} // namespace strong
