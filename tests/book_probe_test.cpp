// Book lookup: the choice among book moves, the bisection with its walk over a shared book index,
// the young-game limit, and book files that are missing, empty, short or random.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "book/book.h"
#include "book_util.h"
#include "test_util.h"

namespace {

constexpr const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

void put_u32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; i++) out += static_cast<char>(v >> (8 * i));
}

std::string entry_bytes(const BookEntry &e) {
    std::string out;
    put_u32(out, e.key_low);
    put_u32(out, e.key_high);
    out += static_cast<char>(e.count & 0xff);
    out += static_cast<char>(e.count >> 8);
    out += std::string(2, '\0');
    return out;
}

void write_file(const std::string &bytes) {
    std::FILE *f = std::fopen("movra.obk", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Entries in the given order, then their number.
void write_entries(const std::vector<BookEntry> &entries) {
    std::string bytes;
    for (const BookEntry &e : entries) bytes += entry_bytes(e);
    put_u32(bytes, static_cast<uint32_t>(entries.size()));
    write_file(bytes);
}

// Sorted by book index, as the builder writes them.
void write_sorted(std::vector<BookEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const BookEntry &a, const BookEntry &b) {
        return (a.key_low & BOOK_MASK) < (b.key_low & BOOK_MASK);
    });
    write_entries(entries);
}

BookEntry entry_of(HashKey k, uint16_t count) { return BookEntry{k.low, k.high, count, 0}; }

std::string coord_of(Move m) {
    if (m.from == 0) return "";
    char text[8];
    move_to_coord(text, m);
    return text;
}

// Each test runs in a fresh temporary directory, where book_move looks for movra.obk, with a
// position and a book of its own.
class BookProbeTest : public test::BookDirTest {
protected:
    // The key after a pseudo-legal move given in coordinates, legal or not.
    HashKey key_after(const char *coord) {
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        for (int i = 0; i < list.count; i++) {
            char text[8];
            move_to_coord(text, list.moves[i]);
            if (std::string(text) != coord) continue;
            Undo undo;
            try_move(pos, list, i, undo);
            const HashKey after = pos.key;
            take_back(pos, list, i, undo);
            return after;
        }
        ADD_FAILURE() << "no move " << coord;
        return HashKey{0, 0};
    }

    // book_move must leave the game position as it found it, and a readable book is no error.
    std::string book_choice() {
        const Position before = pos;
        int error = -7;
        std::string choice = coord_of(book_move(book, pos, &error));
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(pos.board == before.board && pos.key == before.key && pos.ep_square == before.ep_square &&
                    pos.history_count == before.history_count && pos.ply == before.ply);
        return choice;
    }

    // A book whose entry count cannot be used: no move, the error, and the position as found.
    void expect_bad_count(const std::string &what) {
        const Position before = pos;
        int error = 0;
        EXPECT_EQ(book_move(book, pos, &error).from, 0) << what;
        EXPECT_EQ(error, BOOK_BAD_COUNT) << what;
        EXPECT_TRUE(pos.board == before.board && pos.key == before.key && pos.ep_square == before.ep_square &&
                    pos.history_count == before.history_count && pos.ply == before.ply)
            << what;
    }
};

TEST_F(BookProbeTest, MissingFileSwitchesTheBookOffForGood) {
    EXPECT_EQ(book_choice(), "");
    EXPECT_EQ(book.enabled, 0);
    write_entries({entry_of(key_after("g2g3"), 5)});
    EXPECT_EQ(book_choice(), "");
}

TEST_F(BookProbeTest, OnlyBookMoveIsAlwaysChosen) {
    // Unrelated entries around it; the position itself is not a book position, its successors are.
    write_sorted(
        {entry_of(key_after("g2g3"), 2), entry_of(pos.key, 900), {1, 2, 300, 0}, {BOOK_MASK, 7, 300, 0}});
    for (int i = 0; i < 5; i++) EXPECT_EQ(book_choice(), "g2g3");
}

TEST_F(BookProbeTest, PositionOutsideTheBookGetsNoMove) {
    write_sorted({entry_of(key_after("g2g3"), 2)});
    ASSERT_TRUE(test::play(pos, "e2e4"));
    EXPECT_EQ(book_choice(), "");
    EXPECT_EQ(book.enabled, 1);
}

TEST_F(BookProbeTest, IllegalMoveIsNeverProbed) {
    // The rook on h4 is pinned against the royal piece on h2 by the rook on h8.
    test::setup(pos, "3k3r/8/8/8/R6R/8/7K/8 w - -");
    write_sorted({entry_of(key_after("h4g4"), 60000), entry_of(key_after("a4a5"), 2)});
    for (int i = 0; i < 5; i++) EXPECT_EQ(book_choice(), "a4a5");
}

TEST_F(BookProbeTest, AnswersAfterAtMostFortyHalfMoves) {
    // Ten rounds of royal leaps back and forth: 40 half-moves, White to move.
    const char *round[] = {"e1f3", "e8f6", "f3e1", "f6e8"};
    for (int r = 0; r < 10; r++)
        for (const char *m : round) ASSERT_TRUE(test::play(pos, m));
    ASSERT_EQ(pos.history_count, 40);
    const HashKey white_book = key_after("g2g3");
    ASSERT_TRUE(test::play(pos, "e1f3"));
    const HashKey black_book = key_after("g7g6");
    write_sorted({entry_of(white_book, 3), entry_of(black_book, 3)});
    EXPECT_EQ(book_choice(), ""); // 41 half-moves played
    test::setup(pos, START);
    for (int r = 0; r < 10; r++)
        for (const char *m : round) ASSERT_TRUE(test::play(pos, m));
    EXPECT_EQ(book_choice(), "g2g3");
}

// Several keys share the position's book index; the bisection may land on any of them, and the
// walk to either side must still find the position.
TEST_F(BookProbeTest, AllKeysSharingABookIndexAreFound) {
    ASSERT_TRUE(test::play(pos, "g2g3"));
    const HashKey k = pos.key;
    const uint32_t t = k.low & BOOK_MASK;
    ASSERT_TRUE(t > 10 && t < BOOK_MASK - 10);
    for (int below : {0, 1, 2, 5})
        for (int above : {0, 1, 3, 6})
            for (int run = 1; run <= 5; run++)
                for (int at = -1; at < run; at++) { // -1: the position itself is absent
                    std::vector<BookEntry> entries;
                    for (int i = below; i > 0; i--)
                        entries.push_back({t - static_cast<uint32_t>(i), 9, 50, 0});
                    for (int i = 0; i < run; i++) {
                        if (i == at) entries.push_back(entry_of(k, 777));
                        else if (i % 2) entries.push_back({k.low, k.high ^ (i + 1u), 60, 0});
                        else entries.push_back({k.low ^ (static_cast<uint32_t>(i + 1) << 21), k.high, 70, 0});
                    }
                    for (int i = 1; i <= above; i++)
                        entries.push_back({t + static_cast<uint32_t>(i), 9, 50, 0});
                    write_entries(entries);
                    std::FILE *f = std::fopen("movra.obk", "rb");
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(book_probe(f, k), at >= 0 ? 777 : 0)
                        << "below " << below << " above " << above << " run " << run << " at " << at;
                    std::fclose(f);
                }
}

TEST_F(BookProbeTest, IndexBeyondEitherEndIsNotFound) {
    ASSERT_TRUE(test::play(pos, "g2g3"));
    const uint32_t t = pos.key.low & BOOK_MASK;
    for (uint32_t first : {t + 1, t - 3}) {
        write_entries({{first, 1, 40, 0}, {first + 1, 1, 40, 0}, {first + 2, 1, 40, 0}});
        std::FILE *f = std::fopen("movra.obk", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(book_probe(f, pos.key), 0);
        std::fclose(f);
    }
}

// An entry count that is zero, missing, or more than the file holds is an error, which the engine
// names before it stops (the end-to-end tests see the message and the exit code); a probe of such
// a file says so too.
TEST_F(BookProbeTest, UnusableEntryCountIsAnError) {
    const std::string one = entry_bytes(entry_of(key_after("g2g3"), 2));
    std::string too_many = one;
    put_u32(too_many, 2);
    std::string zero = one;
    put_u32(zero, 0);
    const std::string files[] = {std::string(4, '\0'), zero, "", "\x01\x00\x00", too_many};
    for (const std::string &bytes : files) {
        write_file(bytes);
        book.enabled = 1;
        expect_bad_count(std::to_string(bytes.size()) + " bytes");
        std::FILE *f = std::fopen("movra.obk", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(book_probe(f, key_after("g2g3")), BOOK_BAD_COUNT) << bytes.size() << " bytes";
        std::fclose(f);
    }
}

TEST_F(BookProbeTest, RandomBytesNeverCrash) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 24; round++) {
        std::string bytes(rng() % 400, '\0');
        for (char &c : bytes) c = static_cast<char>(rng());
        const long size = static_cast<long>(bytes.size());
        if (round % 2 && size >= 16) { // a count the file can hold, over random entries
            const uint32_t n = 1 + rng() % static_cast<uint32_t>((size - 4) / 12);
            bytes.resize(bytes.size() - 4);
            put_u32(bytes, n);
        }
        write_file(bytes);
        book.enabled = 1;
        uint32_t n = 0;
        for (int i = 0; i < 4 && size >= 4; i++)
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[size - 4 + i])) << (8 * i);
        if (size < 4 || n == 0 || n > static_cast<uint32_t>((size - 4) / 12))
            expect_bad_count("round " + std::to_string(round));
        else book_choice();
    }
}

} // namespace

// The walk over one book index stops at the first entry of another index, on either side. A
// key that stands beyond such an entry is outside its index's run (no book the builder writes
// has one), and the lookup must not find it there: here the position after e2e4 sits beyond an
// entry of another index, behind one that shares its own index, and e2e4 is no book move.
TEST_F(BookProbeTest, WalkStopsAtTheFirstEntryOfAnotherIndex) {
    const HashKey k = key_after("e2e4");
    const uint32_t t = k.low & BOOK_MASK;
    ASSERT_TRUE(t > 0 && t < BOOK_MASK);
    const BookEntry same_index{k.low, k.high ^ 1u, 50, 0}; // index t, another position
    const BookEntry after{(k.low & ~BOOK_MASK) | (t + 1), 3, 50, 0};
    const BookEntry before{(k.low & ~BOOK_MASK) | (t - 1), 3, 50, 0};
    const std::vector<std::vector<BookEntry>> books = {
        {same_index, after, entry_of(k, 900)},  // beyond the run, to the right
        {entry_of(k, 900), before, same_index}, // and to the left
    };
    for (const auto &entries : books) {
        write_entries(entries);
        std::FILE *f = std::fopen("movra.obk", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(book_probe(f, k), 0);
        std::fclose(f);
        EXPECT_EQ(book_choice(), "");
    }
}
