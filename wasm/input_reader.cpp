// The WebAssembly build's queue of input (it stands in for shell/input_reader.cpp). A page has no
// standard input: the Web Worker that runs the engine hands it text through movra_input, from the
// worker's own thread, while the engine's command loop runs on a thread of its own
// (PROXY_TO_PTHREAD). Its lines are cut as the native reader cuts them.
#include <emscripten/emscripten.h>

#include <mutex>
#include <string>

#include "shell/shell.h"

namespace {

// The queue being filled: the one engine's, from start_input_reader to stop_input_reader. The
// page's messages arrive through a C function, so the queue is reached through this pointer,
// set and cleared under its lock. Text that comes before the command loop has begun waits in
// `early` (the page may type as soon as the module is loaded, before main has run).
std::mutex queue_lock;
InputQueue *queue = nullptr;
std::string early;       // text that came before the queue was there
PartialLine partial;     // the line being cut
bool input_over = false; // movra_input_end came

// The text that waited into the queue's lines, as the native reader cuts them (and the rest too,
// once the input is over); under both locks.
void cut_lines(InputQueue &q) {
    take_input_bytes(q, partial, early.data(), early.size());
    early.clear();
    if (input_over && !q.ended) end_input(q, partial);
    q.changed.notify_all();
}

} // namespace

extern "C" {

// Text typed to the engine: every complete line is queued at once.
EMSCRIPTEN_KEEPALIVE void movra_input(const char *text) {
    std::lock_guard<std::mutex> outer(queue_lock);
    if (input_over) return;
    early += text;
    if (!queue) return;
    std::lock_guard<std::mutex> guard(queue->lock);
    cut_lines(*queue);
}

// The end of the input, as when standard input ends: the command loop then ends as on "quit".
EMSCRIPTEN_KEEPALIVE void movra_input_end() {
    std::lock_guard<std::mutex> outer(queue_lock);
    input_over = true;
    if (!queue) return;
    std::lock_guard<std::mutex> guard(queue->lock);
    cut_lines(*queue);
}

} // extern "C"

bool start_input_reader(InputQueue &q) {
    std::lock_guard<std::mutex> outer(queue_lock);
    queue = &q;
    std::lock_guard<std::mutex> guard(q.lock);
    cut_lines(q);
    return true;
}

void stop_input_reader(InputQueue &q) {
    std::lock_guard<std::mutex> guard(queue_lock);
    if (queue == &q) queue = nullptr;
}
