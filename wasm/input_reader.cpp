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
// `partial` (the page may type as soon as the module is loaded, before main has run).
std::mutex queue_lock;
InputQueue *queue = nullptr;
std::string partial;     // text not yet cut into the queue's lines
bool input_over = false; // movra_input_end came

void push_line(InputQueue &q, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(LINE_SIZE - 1)) line.resize(LINE_SIZE - 1);
    q.lines.push_back(std::move(line));
}

// Every complete line of `partial` into the queue (and the rest too, once the input is over);
// under both locks.
void cut_lines(InputQueue &q) {
    size_t start = 0;
    for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
        push_line(q, partial.substr(start, nl - start));
    partial.erase(0, start);
    if (input_over) {
        if (!partial.empty()) push_line(q, partial);
        partial.clear();
        q.ended = true;
    }
    q.changed.notify_all();
}

} // namespace

extern "C" {

// Text typed to the engine: every complete line is queued at once.
EMSCRIPTEN_KEEPALIVE void movra_input(const char *text) {
    std::lock_guard<std::mutex> outer(queue_lock);
    if (input_over) return;
    partial += text;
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
