// The book builder's PGN reader on arbitrary file content: games replayed, positions counted in
// the builder's table, the report and the book file written. Byte 0 chooses the max ply, byte 1
// how much of the table is used (a small table makes the forward runs meet and reach its end);
// the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"

namespace {

// The table once; the reports out of sight.
void set_up_once() {
    static bool done = false;
    if (done) return;
    fuzz::init_once();
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, 1) < 0) std::abort();
    close(null_fd);
    alloc_book_table();
    done = true;
}

void run(const uint8_t *data, size_t size) {
    const int max_ply = data[0] % (BOOK_MAX_PLY + 2);
    constexpr uint32_t masks[4] = {1, 15, 255, 4095};
    book_mask = masks[data[1] & 3];
    std::memset(book_table, 0, sizeof(BookEntry) * (book_mask + 1));
    book_collisions = 0;

    std::FILE *pgn = fmemopen(const_cast<uint8_t *>(data + 2), size - 2, "r");
    if (!pgn) return;
    init_game();
    read_pgn_games(pgn, max_ply);
    std::fclose(pgn);
    if (!position_is_ok()) __builtin_trap();

    // Every stored position has its run from its home slot: the table stays sorted by index.
    uint32_t last_index = 0;
    for (uint32_t i = 0; i <= book_mask; i++) {
        const BookEntry &e = book_table[i];
        if (e.count == 0) continue;
        const uint32_t index = e.key_low & book_mask;
        if (index > i || index < last_index) __builtin_trap();
        last_index = index;
    }
    book_report();
    write_book();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    set_up_once();
    if (size < 3) return 0;
    const int home = fuzz::enter_temp_dir("fuzz_pgn");
    run(data, size);
    fuzz::leave_temp_dir(home);
    return 0;
}
