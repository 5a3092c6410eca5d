// What the shell needs of Windows: standard input read by a thread whose blocking read the shell
// cancels, the poll of standard input, the engine's own path and absolute paths, and binary
// standard streams. The build takes this file on Windows, platform_posix.cpp elsewhere.
#include <fcntl.h>
#include <io.h>
#include <pthread.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "shell/shell.h"

namespace {

std::string forward_slashes(std::string path) {
    for (char &c : path)
        if (c == '\\') c = '/';
    return path;
}

// Reads until the input ends or breaks, or the shell cancels the read; every complete line is
// queued as soon as it is read. wake[0] set: the shell is done, the rest stays unread.
void read_until_end(InputQueue &q) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    PartialLine partial;
    char buf[4096];
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.wake[0]) return;
        }
        DWORD n = 0;
        const BOOL ok = ReadFile(in, buf, sizeof buf, &n, nullptr);
        if (!ok && GetLastError() == ERROR_OPERATION_ABORTED) continue; // cancelled: see wake[0]
        if (!queue_input(q, partial, buf, ok ? static_cast<long>(n) : -1)) return;
    }
}

} // namespace

// Lines end in "\n" alone, as on every other system: the protocol's bytes are the same, and
// a console shows them as lines all the same.
void prepare_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// Something to read on standard input: bytes in a pipe, events in a console; a file always. An
// input that has ended or broken counts as waiting too.
int input_pending() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD count = 0;
    switch (GetFileType(in)) {
    case FILE_TYPE_PIPE:
        return !PeekNamedPipe(in, nullptr, 0, nullptr, &count, nullptr) || count > 0;
    case FILE_TYPE_CHAR:
        return !GetNumberOfConsoleInputEvents(in, &count) || count > 0;
    default:
        return 1;
    }
}

bool start_input_reader(InputQueue &q) {
    if (q.reader.joinable()) return true;
    q.wake[0] = 0;
    try {
        q.reader = std::thread(read_until_end, std::ref(q));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

// The reader is told to stop and its blocking read is cancelled until it ends, for a tenth of a
// second at most: a reader that no cancel reaches (wine does not always cancel a pipe's read) is
// left to the process's end, which follows at once, before a GUI that sent "quit" kills the
// engine (xboard waits about a second).
void stop_input_reader(InputQueue &q) {
    if (!q.reader.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.wake[0] = 1;
    }
    const HANDLE thread = pthread_gethandle(q.reader.native_handle());
    for (int tries = 0; tries < 10; tries++) {
        CancelSynchronousIo(thread);
        if (WaitForSingleObject(thread, 10) == WAIT_OBJECT_0) {
            q.reader.join();
            return;
        }
    }
    q.reader.detach();
}

std::string executable_path() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return "";
    return forward_slashes(std::string(buffer, n));
}

std::string absolute_path(const std::string &path) {
    char *full = _fullpath(nullptr, path.c_str(), 0);
    const std::string out = full ? forward_slashes(full) : path;
    std::free(full);
    return out;
}
