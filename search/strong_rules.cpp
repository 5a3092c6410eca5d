// The late-move reduction table, computed once at start-up and read-only after it.
#include <cmath>

#include "search/strong_rules.h"

namespace strong::rules {

ReductionTable::ReductionTable() {
    for (int d = 0; d < 64; d++)
        for (int m = 0; m < 64; m++)
            table[d][m] = d == 0 || m == 0 ? 0 : static_cast<int>(0.75 + std::log(d) * std::log(m) / 2.25);
}

const ReductionTable reduction_table;

} // namespace strong::rules
