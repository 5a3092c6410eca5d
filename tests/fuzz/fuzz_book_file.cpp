// Book lookup on arbitrary book-file bytes, in positions of random legal games. Bytes 0..4 choose
// the game (as in every target), byte 5 may plant the keys of the position's own continuations
// into the entries (so that probes find something) and sort them; the rest is "movra.obk". A book
// whose entry count cannot be used must be answered with the error, never read past its end.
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

uint32_t get_u32(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void put_u32(uint8_t *b, uint32_t v) {
    for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The keys of the positions after the legal moves of the side to move.
std::vector<HashKey> continuation_keys(Position &pos) {
    std::vector<HashKey> keys;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (try_move(pos, list, i, undo)) keys.push_back(pos.key);
        take_back(pos, list, i, undo);
    }
    return keys;
}

bool write_file(const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen("movra.obk", "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void run(const uint8_t *data, size_t size) {
    Position pos;
    fuzz::random_game(pos, fuzz::read_u32(data, size), data[4] % 48);
    const uint8_t flags = data[5];
    std::vector<uint8_t> book(data + 6, data + size);

    // A stored entry count of 0, or larger than the file can hold, or none at all, is an error.
    const uint32_t stored = book.size() < 4 ? 0 : get_u32(book.data() + book.size() - 4);
    const size_t room = book.size() < 4 ? 0 : (book.size() - 4) / BOOK_ENTRY_BYTES;
    const bool bad_count = stored == 0 || stored > room;
    const std::vector<HashKey> keys = continuation_keys(pos);

    if ((flags & 1) && !bad_count) {
        for (size_t i = 0; i < stored && !keys.empty(); i++) {
            if (book[i * BOOK_ENTRY_BYTES + 10] & 1) continue; // some entries keep their bytes
            const HashKey k = keys[book[i * BOOK_ENTRY_BYTES + 11] % keys.size()];
            put_u32(&book[i * BOOK_ENTRY_BYTES], k.low);
            put_u32(&book[i * BOOK_ENTRY_BYTES + 4], k.high);
        }
    }
    if ((flags & 2) && !bad_count) { // sorted by book index, as a built book is
        std::vector<std::array<uint8_t, BOOK_ENTRY_BYTES>> entries(stored);
        for (size_t i = 0; i < stored; i++)
            std::memcpy(entries[i].data(), &book[i * BOOK_ENTRY_BYTES], BOOK_ENTRY_BYTES);
        std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            return (get_u32(a.data()) & BOOK_MASK) < (get_u32(b.data()) & BOOK_MASK);
        });
        for (size_t i = 0; i < stored; i++)
            std::memcpy(&book[i * BOOK_ENTRY_BYTES], entries[i].data(), BOOK_ENTRY_BYTES);
    }
    if (!write_file(book)) std::abort();

    const Position before = pos;
    Book book_file; // movra.obk in the working directory, enabled
    int error = 0;
    const Move m = book_move(book_file, pos, &error);
    if (pos.key != before.key || pos.board != before.board || pos.ep_square != before.ep_square ||
        pos.history_count != before.history_count || pos.ply != before.ply)
        __builtin_trap();
    if (m.from != 0 && !fuzz::is_legal_here(pos, m)) __builtin_trap();
    if (m.from != 0 && pos.history_count > BOOK_MAX_PLY) __builtin_trap();
    // The count is read at the first probe: a young game with a legal move finds a broken one.
    const bool probed = pos.history_count <= BOOK_MAX_PLY && !keys.empty();
    if (error != (bad_count && probed ? BOOK_BAD_COUNT : 0)) __builtin_trap();
    if (error && m.from != 0) __builtin_trap();
    if (!book_file.enabled) __builtin_trap(); // the file is there

    // A probe of the position itself, on the same bytes.
    std::FILE *f = std::fopen("movra.obk", "rb");
    if (!f) std::abort();
    const int count = book_probe(f, pos.key);
    std::fclose(f);
    if (bad_count ? count != BOOK_BAD_COUNT : count < 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6) return 0;
    const int home = fuzz::enter_temp_dir("fuzz_book_file");
    run(data, size);
    fuzz::leave_temp_dir(home);
    return 0;
}
