// The classic profile's clock check: the main thread notices when its time is up, takes a ponder
// hit and sees the caller's request to stop; a helper thread only watches the main thread.
#include "search/internal.h"

void check_time(SearchState &s) {
    if (common_clock_check(s, search_profile(PROFILE_CLASSIC))) return;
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
    // The caller says whether a line waits that the search must make way for; at the prompt
    // none ever does during a search.
    if (stop_requested(s)) s.stop = 1;
}
