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

// Each test runs in a fresh temporary directory, where book_move looks for movra.obk.
using BookProbeTest = test::BookDirTest;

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
        return (a.key_low & book_mask) < (b.key_low & book_mask);
    });
    write_entries(entries);
}

// The key after a pseudo-legal move given in coordinates, legal or not.
HashKey key_after(const char *coord) {
    MoveList list;
    list.count = 0;
    gen_moves(list);
    for (int i = 0; i < list.count; i++) {
        char text[8];
        move_to_coord(text, list.moves[i]);
        if (std::string(text) != coord) continue;
        const HashKey key = pos.key;
        const int ep = pos.ep_square;
        make_move(list, i);
        const HashKey after = pos.key;
        unmake_move(list, i);
        pos.key = key;
        pos.ep_square = ep;
        return after;
    }
    ADD_FAILURE() << "no move " << coord;
    return HashKey{0, 0};
}

BookEntry entry_of(HashKey k, uint16_t count) { return BookEntry{k.low, k.high, count, 0}; }

std::string coord_of(Move m) {
    if (m.from == 0) return "";
    char text[8];
    move_to_coord(text, m);
    return text;
}

// book_move must leave the game position as it found it.
std::string book_choice() {
    const Position before = pos;
    const int ply_before = ply;
    std::string choice = coord_of(book_move());
    EXPECT_TRUE(pos.board == before.board && pos.key == before.key && pos.ep_square == before.ep_square &&
                pos.history_count == before.history_count && ply == ply_before);
    return choice;
}

TEST_F(BookProbeTest, MissingFileSwitchesTheBookOffForGood) {
    EXPECT_EQ(book_choice(), "");
    EXPECT_EQ(book_enabled, 0);
    write_entries({entry_of(key_after("g2g3"), 5)});
    EXPECT_EQ(book_choice(), "");
}

TEST_F(BookProbeTest, OnlyBookMoveIsAlwaysChosen) {
    // Unrelated entries around it; the position itself is not a book position, its successors are.
    write_sorted({entry_of(key_after("g2g3"), 2), entry_of(pos.key, 900), {1, 2, 300, 0}, {book_mask, 7, 300, 0}});
    for (int i = 0; i < 5; i++) EXPECT_EQ(book_choice(), "g2g3");
}

TEST_F(BookProbeTest, PositionOutsideTheBookGetsNoMove) {
    write_sorted({entry_of(key_after("g2g3"), 2)});
    ASSERT_TRUE(test::play("e2e4"));
    EXPECT_EQ(book_choice(), "");
    EXPECT_EQ(book_enabled, 1);
}

TEST_F(BookProbeTest, IllegalMoveIsNeverProbed) {
    // The rook on h4 is pinned against the royal piece on h2 by the rook on h8.
    test::setup("3k3r/8/8/8/R6R/8/7K/8 w - -");
    write_sorted({entry_of(key_after("h4g4"), 60000), entry_of(key_after("a4a5"), 2)});
    for (int i = 0; i < 5; i++) EXPECT_EQ(book_choice(), "a4a5");
}

TEST_F(BookProbeTest, AnswersAfterAtMostFortyHalfMoves) {
    // Ten rounds of royal leaps back and forth: 40 half-moves, White to move.
    const char *round[] = {"e1f3", "e8f6", "f3e1", "f6e8"};
    for (int r = 0; r < 10; r++)
        for (const char *m : round) ASSERT_TRUE(test::play(m));
    ASSERT_EQ(pos.history_count, 40);
    const HashKey white_book = key_after("g2g3");
    ASSERT_TRUE(test::play("e1f3"));
    const HashKey black_book = key_after("g7g6");
    write_sorted({entry_of(white_book, 3), entry_of(black_book, 3)});
    EXPECT_EQ(book_choice(), ""); // 41 half-moves played
    test::setup(START);
    for (int r = 0; r < 10; r++)
        for (const char *m : round) ASSERT_TRUE(test::play(m));
    EXPECT_EQ(book_choice(), "g2g3");
}

// Several keys share the position's book index; the bisection may land on any of them, and the
// walk to either side must still find the position.
TEST_F(BookProbeTest, AllKeysSharingABookIndexAreFound) {
    ASSERT_TRUE(test::play("g2g3"));
    const HashKey k = pos.key;
    const uint32_t t = k.low & book_mask;
    ASSERT_TRUE(t > 10 && t < book_mask - 10);
    for (int below : {0, 1, 2, 5})
        for (int above : {0, 1, 3, 6})
            for (int run = 1; run <= 5; run++)
                for (int at = -1; at < run; at++) { // -1: the position itself is absent
                    std::vector<BookEntry> entries;
                    for (int i = below; i > 0; i--) entries.push_back({t - static_cast<uint32_t>(i), 9, 50, 0});
                    for (int i = 0; i < run; i++) {
                        if (i == at) entries.push_back(entry_of(k, 777));
                        else if (i % 2) entries.push_back({k.low, k.high ^ (i + 1u), 60, 0});
                        else entries.push_back({k.low ^ (static_cast<uint32_t>(i + 1) << 21), k.high, 70, 0});
                    }
                    for (int i = 1; i <= above; i++) entries.push_back({t + static_cast<uint32_t>(i), 9, 50, 0});
                    write_entries(entries);
                    std::FILE *f = std::fopen("movra.obk", "rb");
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(book_probe(f), at >= 0 ? 777 : 0)
                        << "below " << below << " above " << above << " run " << run << " at " << at;
                    std::fclose(f);
                }
}

TEST_F(BookProbeTest, IndexBeyondEitherEndIsNotFound) {
    ASSERT_TRUE(test::play("g2g3"));
    const uint32_t t = pos.key.low & book_mask;
    for (uint32_t first : {t + 1, t - 3}) {
        write_entries({{first, 1, 40, 0}, {first + 1, 1, 40, 0}, {first + 2, 1, 40, 0}});
        std::FILE *f = std::fopen("movra.obk", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(book_probe(f), 0);
        std::fclose(f);
    }
}

// An entry count that is zero, missing, or more than the file holds stops the engine.
TEST_F(BookProbeTest, UnusableEntryCountEndsTheProgram) {
    const std::string one = entry_bytes(entry_of(key_after("g2g3"), 2));
    std::string too_many = one;
    put_u32(too_many, 2);
    std::string zero = one;
    put_u32(zero, 0);
    const std::string files[] = {std::string(4, '\0'), zero, "", "\x01\x00\x00", too_many};
    for (const std::string &bytes : files) {
        write_file(bytes);
        book_enabled = 1;
        EXPECT_EXIT(book_move(), ::testing::ExitedWithCode(1), "Error reading number of book entries from book!")
            << bytes.size() << " bytes";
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
        book_enabled = 1;
        uint32_t n = 0;
        for (int i = 0; i < 4 && size >= 4; i++)
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[size - 4 + i])) << (8 * i);
        if (size < 4 || n == 0 || n > static_cast<uint32_t>((size - 4) / 12))
            EXPECT_EXIT(book_move(), ::testing::ExitedWithCode(1), "Error reading number of book entries");
        else
            book_choice();
    }
}

} // namespace
