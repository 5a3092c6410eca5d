// The search's own clock and input checks: the one thread has to notice by itself when its time
// is up or when the interface has sent a line.
#include <poll.h>

#include <cerrno>

#include "search/search.h"
#include "shell/shell.h"

int stop_search = 0; // set here; every search level unwinds at once

void check_time() {
    if (elapsed_time() >= time_for_move) {
        // A score that fell during this iteration may get a second allotment, once, while the
        // clock still shows more than five of them.
        if (!may_extend_time || !score_dropped) {
            stop_search = 1;
            return;
        }
        may_extend_time = 0;
        if (5LL * time_for_move >= time_left) {
            stop_search = 1;
            return;
        }
        time_for_move *= 2;
    }
    // At the prompt, lines typed during a search wait until the engine has moved.
    if (xboard_mode && input_pending()) stop_search = 1;
}

// A zero-timeout poll of standard input. Standard input is unbuffered, so what poll sees is what
// the command loop will read. An input that has ended or broken counts as waiting too: the
// search then ends and the command loop reads the end of input.
int input_pending() {
    pollfd p{};
    p.fd = 0;
    p.events = POLLIN;
    const int ready = poll(&p, 1, 0);
    if (ready < 0) return errno == EINTR ? 0 : 1;
    if (ready == 0) return 0;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
}
