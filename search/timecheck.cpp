// The search's own clock and input checks: the main thread has to notice by itself when its time
// is up or when the interface has sent a line; a helper thread only watches the main thread.
#include "search/search.h"

void check_time(SearchState &s) {
    // A helper of a parallel search has no clock of its own: it stops when the main thread has.
    if (s.helper) {
        report_nodes(s);
        if (s.shared->stop.load(std::memory_order_relaxed)) s.stop = 1;
        return;
    }
    if (elapsed_time(s) >= s.time_for_move) {
        // A score that fell during this iteration may get a second allotment, once, while the
        // clock still shows more than five of them.
        if (!s.may_extend_time || !s.score_dropped) {
            s.stop = 1;
            return;
        }
        s.may_extend_time = 0;
        if (5LL * s.time_for_move >= s.clock_left || s.time_for_move >= s.time_cap) {
            s.stop = 1;
            return;
        }
        s.time_for_move = 2LL * s.time_for_move > s.time_cap ? s.time_cap : 2 * s.time_for_move;
    }
    // The caller says whether a line waits; at the prompt none ever does during a search.
    if (s.report && s.report->input_waiting()) s.stop = 1;
}
