// Book lookup: the weighted random choice among the book moves of the position, and the probe
// of one position key by bisection over the sorted file "movra.obk".
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/stat.h>

#include "book/book.h"

namespace {

uint32_t read_u32_le(const unsigned char *b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// One 12-byte entry at the given index; false when it cannot be read.
bool read_entry(std::FILE *book, long index, BookEntry &e) {
    unsigned char b[BOOK_ENTRY_BYTES];
    if (std::fseek(book, index * BOOK_ENTRY_BYTES, SEEK_SET) != 0) return false;
    if (std::fread(b, 1, sizeof b, book) != sizeof b) return false;
    e.key_low = read_u32_le(b);
    e.key_high = read_u32_le(b + 4);
    e.count = static_cast<uint16_t>(b[8] | b[9] << 8);
    e.reserved = 0;
    return true;
}

// The stored entry count, or BOOK_BAD_COUNT. A count the file's size cannot hold is as
// unreadable as a missing one: the bisection must never seek past the last entry.
long entry_count(std::FILE *book) {
    if (std::fseek(book, 0, SEEK_END) != 0) return BOOK_BAD_COUNT;
    const long size = std::ftell(book);
    if (size < 4) return BOOK_BAD_COUNT;
    unsigned char b[4];
    if (std::fseek(book, -4, SEEK_END) != 0 || std::fread(b, 1, 4, book) != 4) return BOOK_BAD_COUNT;
    const uint32_t n = read_u32_le(b);
    if (n == 0 || n > static_cast<unsigned long>((size - 4) / BOOK_ENTRY_BYTES)) return BOOK_BAD_COUNT;
    return static_cast<long>(n);
}

inline bool same_key(const BookEntry &e, HashKey k) { return e.key_low == k.low && e.key_high == k.high; }

} // namespace

int book_probe(std::FILE *book, HashKey k) {
    const long n = entry_count(book);
    if (n == BOOK_BAD_COUNT) return BOOK_BAD_COUNT;
    const uint32_t t = k.low & BOOK_MASK;

    // 1. Bisection on the book index; hi may fall to -1, which ends the search.
    long lo = 0, hi = n - 1, mid = -1;
    BookEntry e{};
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        if (!read_entry(book, mid, e)) return 0;
        const uint32_t index = e.key_low & BOOK_MASK;
        if (index == t) break;
        if (t < index) hi = mid - 1;
        else lo = mid + 1;
    }
    if (lo > hi) return 0;
    if (same_key(e, k)) return e.count;

    // 2. Positions that share the index stand next to each other, on either side of the hit.
    for (long i = mid - 1; i >= 0; i--) {
        if (!read_entry(book, i, e) || (e.key_low & BOOK_MASK) != t) break;
        if (same_key(e, k)) return e.count;
    }
    for (long i = mid + 1; i < n; i++) {
        if (!read_entry(book, i, e) || (e.key_low & BOOK_MASK) != t) break;
        if (same_key(e, k)) return e.count;
    }
    return 0;
}

int book_counts(const Book &b, Position &pos, MoveList &list, std::array<int, MAX_MOVES> &count) {
    // Only a regular file is a book: a directory, a pipe nobody writes to (whose open would
    // block) or a device is no book file.
    struct stat info;
    std::FILE *book = nullptr;
    if (stat(b.path, &info) == 0 && S_ISREG(info.st_mode)) book = std::fopen(b.path, "rb");
    if (!book) return BOOK_NO_FILE;
    list.count = 0;
    gen_moves(pos, list);
    count.fill(0);
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (try_move(pos, list, i, undo)) count[i] = book_probe(book, pos.key);
        take_back(pos, list, i, undo);
        if (count[i] == BOOK_BAD_COUNT) {
            std::fclose(book);
            return BOOK_BAD_COUNT;
        }
    }
    std::fclose(book);
    return 0;
}

Move book_move(Book &b, Position &pos, int *error) {
    *error = 0;
    // 1. Only young games, and only while the book file can be found.
    if (pos.history_count > BOOK_MAX_PLY || !b.enabled) return no_move;

    // 2. Every legal move is weighted by how often its position occurred in the games.
    MoveList list;
    std::array<int, MAX_MOVES> weight;
    const int status = book_counts(b, pos, list, weight);
    if (status == BOOK_NO_FILE) {
        b.enabled = 0;
        return no_move;
    }
    if (status == BOOK_BAD_COUNT) {
        *error = BOOK_BAD_COUNT;
        return no_move;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // 3. A random addition below the top weight plus 15 lets rarer continuations win at times.
    int max = 0;
    for (int i = 0; i < list.count; i++)
        if (weight[i] > max) max = weight[i];
    for (int i = 0; i < list.count; i++)
        if (weight[i] != 0) weight[i] += (std::rand() & 32767) % (max + 15);

    // 4. The greatest weight wins; the earliest generated among equals.
    Move choice = no_move;
    int best = 0;
    for (int i = 0; i < list.count; i++) {
        if (weight[i] > best) {
            best = weight[i];
            choice = list.moves[i];
        }
    }

    // 5. The choice must read back as a legal move of this position.
    char text[8];
    move_to_coord(text, choice);
    Move confirmed;
    if (!parse_coord_move(pos, text, &confirmed)) return no_move;
    return choice;
}
