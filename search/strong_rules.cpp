// The late-move reduction table of a thread, built for its search's tunables.
#include <cmath>

#include "search/strong_rules.h"

namespace strong::rules {

void build_reductions(StrongWorker &s) {
    StrongReductions &r = s.reductions;
    if (r.base == s.tune.lmr_base && r.divisor == s.tune.lmr_divisor) return;
    const double base = s.tune.lmr_base / 100.0, divisor = s.tune.lmr_divisor / 100.0;
    for (int d = 0; d < 64; d++)
        for (int m = 0; m < 64; m++)
            r.table[d][m] =
                d == 0 || m == 0 ? 0 : static_cast<int>(base + std::log(d) * std::log(m) / divisor);
    r.base = s.tune.lmr_base;
    r.divisor = s.tune.lmr_divisor;
}

} // namespace strong::rules
