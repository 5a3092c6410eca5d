// The book builder's PGN reader on arbitrary file content: games replayed, positions counted in
// the builder's table, the report and the book file written. Byte 0 chooses the max ply; byte 1,
// bits 0 and 1, how crowded the table is before the games are read (slots already holding
// positions of their own home make the forward runs meet other homes' positions and drop
// insertions), bit 2 whether the report and the book file are written too (each walks the whole
// table of two million slots, which costs far more than reading a game); the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"

namespace {

constexpr uint32_t SLOTS = BOOK_MASK + 1;
constexpr uint32_t BLOCK = 1024; // slots the table is crowded and checked by
static_assert(SLOTS % BLOCK == 0, "the table is whole blocks");

BookBuilder builder; // one table for every input, cleared before each
BookEntry *crowded;  // every slot taken by a position whose home it is
std::FILE *quiet;    // the builder's progress and report, out of sight

void set_up_once() {
    static bool done = false;
    if (done) return;
    quiet = std::fopen("/dev/null", "w");
    if (!quiet || !alloc_book_table(builder, quiet)) std::abort();
    crowded = static_cast<BookEntry *>(std::malloc(sizeof(BookEntry) * SLOTS));
    if (!crowded) std::abort();
    for (uint32_t i = 0; i < SLOTS; i++) crowded[i] = BookEntry{i, 0x5A5A5A5Au, 1, 0};
    done = true;
}

// Every period-th block of slots full of positions of their own homes (0: the table stays empty).
void crowd_table(uint32_t period) {
    if (period == 0) return;
    for (uint32_t first = 0; first < SLOTS; first += period * BLOCK)
        std::memcpy(&builder.table[first], &crowded[first], sizeof(BookEntry) * BLOCK);
}

// Every stored position has its run from its home slot: the table stays sorted by index. Blocks
// that are free, or crowded and untouched, are passed over in one comparison.
bool table_is_sorted() {
    static const BookEntry free_block[BLOCK] = {};
    uint32_t last_index = 0;
    for (uint32_t first = 0; first < SLOTS; first += BLOCK) {
        const size_t bytes = sizeof(BookEntry) * BLOCK;
        if (std::memcmp(&builder.table[first], free_block, bytes) == 0) continue;
        if (std::memcmp(&builder.table[first], &crowded[first], bytes) == 0) {
            if (first < last_index) return false;
            last_index = first + BLOCK - 1;
            continue;
        }
        for (uint32_t i = first; i < first + BLOCK; i++) {
            const BookEntry &e = builder.table[i];
            if (e.count == 0) continue;
            const uint32_t index = e.key_low & BOOK_MASK;
            if (index > i || index < last_index) return false;
            last_index = index;
        }
    }
    return true;
}

void run(const uint8_t *data, size_t size) {
    const int max_ply = data[0] % (BOOK_MAX_PLY + 2);
    constexpr uint32_t periods[4] = {1, 2, 16, 0};
    std::memset(builder.table, 0, sizeof(BookEntry) * SLOTS);
    builder.collisions = 0;
    crowd_table(periods[data[1] & 3]);

    std::FILE *pgn = fmemopen(const_cast<uint8_t *>(data + 2), size - 2, "r");
    if (!pgn) return;
    init_game(builder.pos);
    uint32_t games = 0;
    const int result = read_pgn_games(builder, pgn, max_ply, quiet, &games);
    std::fclose(pgn);
    if (result != BUILD_OK) __builtin_trap(); // no input holds four billion games
    if (!position_is_ok(builder.pos)) __builtin_trap();
    if (!table_is_sorted()) __builtin_trap();
    if (data[1] & 4) {
        book_report(builder, quiet);
        if (write_book(builder, quiet) != BUILD_OK) std::abort();
    }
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
