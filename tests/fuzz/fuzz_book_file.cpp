// Book lookup on arbitrary book-file bytes, in positions of random legal games. Bytes 0..4 choose
// the game (as in every target), byte 5 may plant the keys of the position's own continuations
// into the entries (so that probes find something) and sort them; the rest is "movra.obk".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"

namespace {

void set_up_once() {
    static bool done = false;
    if (done) return;
    fuzz::init_once();
    init_book_mask();
    done = true;
}

uint32_t get_u32(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void put_u32(uint8_t *b, uint32_t v) {
    for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The keys of the positions after the legal moves of the side to move.
std::vector<HashKey> continuation_keys() {
    std::vector<HashKey> keys;
    MoveList list;
    list.count = 0;
    gen_moves(list);
    for (int i = 0; i < list.count; i++) {
        const HashKey key = pos.key;
        const int ep = pos.ep_square;
        make_move(list, i);
        if (check_legal(list, i)) keys.push_back(pos.key);
        unmake_move(list, i);
        pos.key = key;
        pos.ep_square = ep;
    }
    return keys;
}

bool write_file(const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen("movra.obk", "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void run(const uint8_t *data, size_t size) {
    fuzz::random_game(fuzz::read_u32(data, size), data[4] % 48);
    const uint8_t flags = data[5];
    std::vector<uint8_t> book(data + 6, data + size);

    // A book whose stored entry count is 0, or larger than the file can hold, ends the program
    // with exit code 1 by design (the unit tests cover that exit); libFuzzer would take the exit
    // for a crash, so such books are not tried.
    if (book.size() < 4) return;
    const uint32_t stored = get_u32(book.data() + book.size() - 4);
    const size_t room = (book.size() - 4) / BOOK_ENTRY_BYTES;
    if (stored == 0 || stored > room) return;

    if (flags & 1) {
        const std::vector<HashKey> keys = continuation_keys();
        for (size_t i = 0; i < stored && !keys.empty(); i++) {
            if (book[i * BOOK_ENTRY_BYTES + 10] & 1) continue; // some entries keep their bytes
            const HashKey k = keys[book[i * BOOK_ENTRY_BYTES + 11] % keys.size()];
            put_u32(&book[i * BOOK_ENTRY_BYTES], k.low);
            put_u32(&book[i * BOOK_ENTRY_BYTES + 4], k.high);
        }
    }
    if (flags & 2) { // sorted by book index, as a built book is
        std::vector<std::array<uint8_t, BOOK_ENTRY_BYTES>> entries(stored);
        for (size_t i = 0; i < stored; i++)
            std::memcpy(entries[i].data(), &book[i * BOOK_ENTRY_BYTES], BOOK_ENTRY_BYTES);
        std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            return (get_u32(a.data()) & book_mask) < (get_u32(b.data()) & book_mask);
        });
        for (size_t i = 0; i < stored; i++)
            std::memcpy(&book[i * BOOK_ENTRY_BYTES], entries[i].data(), BOOK_ENTRY_BYTES);
    }
    if (!write_file(book)) std::abort();

    const Position before = pos;
    const int ply_before = ply;
    book_enabled = 1;
    const Move m = book_move();
    if (pos.key != before.key || pos.board != before.board || pos.ep_square != before.ep_square ||
        pos.history_count != before.history_count || ply != ply_before)
        __builtin_trap();
    if (m.from != 0 && !fuzz::is_legal_here(m)) __builtin_trap();
    if (m.from != 0 && pos.history_count > BOOK_MAX_PLY) __builtin_trap();

    // A probe of the position itself, on the same bytes.
    std::FILE *f = std::fopen("movra.obk", "rb");
    if (!f) std::abort();
    book_probe(f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    set_up_once();
    if (size < 6) return 0;
    const int home = fuzz::enter_temp_dir("fuzz_book_file");
    run(data, size);
    fuzz::leave_temp_dir(home);
    return 0;
}
