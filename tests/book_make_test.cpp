// Book building: PGN games replayed into the position table, the table's runs and collisions,
// the report, the sorted book file, and PGN input of any content.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "book/book.h"
#include "book_util.h"
#include "pipe_util.h"
#include "test_util.h"

namespace {

// A stream in memory: what the builder prints to it is read back as text.
struct TextStream {
    char *data = nullptr;
    size_t size = 0;
    std::FILE *file = open_memstream(&data, &size);
    TextStream() { EXPECT_NE(file, nullptr); }
    ~TextStream() {
        std::fclose(file);
        std::free(data);
    }
    std::string text() {
        std::fflush(file);
        return std::string(data, size);
    }
};

void write_text(const char *name, const std::string &text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// Each test runs in a fresh temporary directory, with a fresh table for the builder; the test's
// own position (pos) replays games and looks up the book the builder wrote.
class BookMakeTest : public test::BookDirTest {
protected:
    void SetUp() override {
        test::BookDirTest::SetUp();
        alloc_book_table_quietly();
    }
    void TearDown() override {
        free_book_table(b);
        test::BookDirTest::TearDown();
    }

    // A fresh, empty table.
    void alloc_book_table_quietly() {
        TextStream out;
        ASSERT_TRUE(alloc_book_table(b, out.file));
        init_game(b.pos);
    }

    // Reads the PGN text into the table and writes the book; returns what was printed.
    std::string build(const std::string &pgn, int max_ply, uint32_t *games = nullptr) {
        write_text("games.pgn", pgn);
        std::FILE *in = std::fopen("games.pgn", "r");
        EXPECT_NE(in, nullptr);
        init_game(b.pos);
        TextStream out;
        uint32_t found = 0;
        EXPECT_EQ(read_pgn_games(b, in, max_ply, out.file, &found), BUILD_OK);
        std::fclose(in);
        EXPECT_EQ(write_book(b, out.file), BUILD_OK);
        if (games) *games = found;
        return out.text();
    }

    // The builder's report on its table.
    std::string report() {
        TextStream out;
        book_report(b, out.file);
        return out.text();
    }

    // The keys after each half-move of a game given in coordinates, from the start.
    std::vector<HashKey> keys_of_game(const std::vector<const char *> &moves) {
        init_game(pos);
        std::vector<HashKey> keys;
        for (const char *m : moves) {
            EXPECT_TRUE(test::play(pos, m)) << m;
            keys.push_back(pos.key);
        }
        init_game(pos);
        return keys;
    }

    BookBuilder b; // the builder's table and the game it replays
};

struct BookFile {
    std::vector<BookEntry> entries;
    uint32_t stored_count = 0;
    size_t size = 0;
};

uint32_t get_u32(const std::string &b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// The file's bytes as little-endian entries and the count at its end; checks their order.
BookFile read_book_file() {
    std::ifstream in("movra.obk", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string b = ss.str();
    BookFile f;
    f.size = b.size();
    if (b.size() < 4) {
        ADD_FAILURE() << "book file of " << b.size() << " bytes";
        return f;
    }
    f.stored_count = get_u32(b, b.size() - 4);
    EXPECT_EQ(b.size(), 12u * f.stored_count + 4);
    for (size_t at = 0; at + 12 <= b.size() - 4; at += 12) {
        BookEntry e{get_u32(b, at), get_u32(b, at + 4),
                    static_cast<uint16_t>(static_cast<unsigned char>(b[at + 8]) |
                                          static_cast<unsigned char>(b[at + 9]) << 8),
                    static_cast<uint16_t>(static_cast<unsigned char>(b[at + 10]) |
                                          static_cast<unsigned char>(b[at + 11]) << 8)};
        EXPECT_EQ(e.reserved, 0);
        if (!f.entries.empty()) {
            EXPECT_LE(f.entries.back().key_low & BOOK_MASK, e.key_low & BOOK_MASK);
        }
        f.entries.push_back(e);
    }
    return f;
}

std::set<std::pair<uint32_t, uint32_t>> key_set(const std::vector<HashKey> &keys, size_t first_n) {
    std::set<std::pair<uint32_t, uint32_t>> s;
    for (size_t i = 0; i < keys.size() && i < first_n; i++) s.insert({keys[i].low, keys[i].high});
    return s;
}

std::set<std::pair<uint32_t, uint32_t>> key_set(const BookFile &f) {
    std::set<std::pair<uint32_t, uint32_t>> s;
    for (const BookEntry &e : f.entries) s.insert({e.key_low, e.key_high});
    return s;
}

// Both wings' castling written both ways, and a comment in the move text.
const std::string CASTLES = "[Event \"Castles\"]\n[Site \"here\"]\n[Result \"*\"]\n\n"
                            "1. g3 g6 2. Bh3 Bh6 3. Ng2 {good move} Ng7 4. O-O 0-0 5. e4 e5 *\n\n";
const std::vector<const char *> CASTLES_MOVES = {"g2g3", "g7g6", "f1h3", "f8h6", "g1g2",
                                                 "g8g7", "e1g1", "e8g8", "e2e4", "e7e5"};
// Promotions with and without "=".
const std::string PROMOTION = "[Event \"Promotion\"]\n\n"
                              "1. h4 a6 2. h5 a5 3. h6 a4 4. hxg7 a3 5. gxh8=Q axb2 6. Qxg8 bxa1Q 1-0\n\n";
const std::vector<const char *> PROMOTION_MOVES = {"h2h4", "a7a6", "h4h5",  "a6a5", "h5h6", "a5a4",
                                                   "h6g7", "a4a3", "g7h8q", "a3b2", "h8g8", "b2a1q"};

TEST_F(BookMakeTest, RepeatedGameIsWrittenSortedWithItsCounts) {
    const auto castles = keys_of_game(CASTLES_MOVES);
    const auto promotion = keys_of_game(PROMOTION_MOVES);
    uint32_t games = 0;
    const std::string out = build(CASTLES + PROMOTION + CASTLES, 40, &games);
    EXPECT_EQ(games, 3u);
    EXPECT_EQ(out, "Unexpected input: {good\nUnexpected input: move}\n"
                   "Unexpected input: {good\nUnexpected input: move}\n"
                   "\nBook File Creation:\n10 book entries * 12 bytes/entry ~= 0 kb book size\n");
    const BookFile f = read_book_file();
    EXPECT_EQ(f.stored_count, 10u);
    EXPECT_EQ(key_set(f), key_set(castles, 10));
    for (const BookEntry &e : f.entries) EXPECT_EQ(e.count, 2);
    // The table also holds the promotion game's positions, once each.
    for (const HashKey &k : promotion) {
        bool found = false;
        for (uint32_t i = k.low & BOOK_MASK; i <= BOOK_MASK && b.table[i].count; i++)
            if (b.table[i].key_low == k.low && b.table[i].key_high == k.high) found = b.table[i].count == 1;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(report(), "\nBook Hash Table Report\n(Counter max is 4294967295)\n\nPositions found: 22\n"
                        "Number of Hash Collisions: 0\nPositions occuring > 100 times: 0\n"
                        "50 < Positions occuring <= 100 times: 0\n10 < Positions occuring <= 50 times: 0\n"
                        "1 < Positions occuring <= 10 times: 10\nPositions occuring 1 time: 12\n");

    // The engine answers from the new book along the repeated game, and nowhere else.
    init_game(pos);
    int error = 0;
    for (const char *m : CASTLES_MOVES) {
        Move choice = book_move(book, pos, &error);
        ASSERT_EQ(error, 0);
        char text[8];
        move_to_coord(text, choice);
        ASSERT_STREQ(text, m);
        ASSERT_TRUE(test::play(pos, m));
    }
    EXPECT_EQ(book_move(book, pos, &error).from, 0);
    EXPECT_EQ(error, 0);
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Which positions reach the file: each case's PGN and how many of the castles game's positions,
// from the first, are written.
TEST_F(BookMakeTest, MaxPlyAndUnreadMovesLimitTheCounting) {
    struct Case {
        std::string pgn;
        int max_ply;
        size_t written;
        uint32_t games;
        size_t unexpected; // "Unexpected input" lines
    };
    const std::string tags = "[Event \"x\"]\n";
    const std::string short_game = tags + "1. g3 g6 2. Bh3 Bh6\n";
    const Case cases[] = {
        {CASTLES + CASTLES, 3, 3, 2, 4},
        {CASTLES + CASTLES, 0, 0, 2, 4},
        {CASTLES + CASTLES, 1, 1, 2, 4},
        {CASTLES + PROMOTION, 40, 0, 2, 2},                         // counts of 1 are not written
        {tags + "1.g3 g6\n" + tags + "1.g3 g6\n", 40, 0, 2, 0},     // the move number swallows g3
        {tags + "1. g3 g6 2. Nc3 Bh6\n" + short_game, 40, 2, 2, 0}, // Nc3: N steps one square
        {short_game + short_game.substr(0, short_game.size() - 1), 40, 4, 2, 0}, // no final newline
        {tags + "1. g3 g6 { Bh3 } 2. Bh3\n" + short_game, 40, 3, 2, 2}, // a move inside a comment is played
        {tags + "g3 g6 Bh3 Bh6 ep e.p. * 1-0 0-1 1/2-1/2 1... 23.\n" + short_game, 40, 4, 2, 0},
        {tags + "1. g3 g6 {nan Infinity inflated } 2. Bh3 Bh6\n" + short_game, 40, 4, 2,
         2},                                      // inf, nan: numbers
        {"1. g3 g6\n" + short_game, 40, 2, 1, 0}, // moves before the first tag are replayed, uncounted
        {short_game + "3. Ng2 Ng7\n" + tags + "1. g3 g6 2. Bh3 Bh6 3. Ng2 Ng7\n", 40, 6, 2,
         0}, // no tags: goes on
        {"", 40, 0, 0, 0},
        {"\n\n  \n", 40, 0, 0, 0},
        // A tag line of one word: the line end after it is still there to skip to, so the
        // moves on the next line are read.
        {"[Event]\n" + short_game.substr(tags.size()) + "[Event]\n" + short_game.substr(tags.size()), 40, 4,
         2, 0},
    };
    const auto castles = keys_of_game(CASTLES_MOVES);
    for (const Case &c : cases) {
        alloc_book_table_quietly();
        uint32_t games = 0;
        const std::string out = build(c.pgn, c.max_ply, &games);
        const BookFile f = read_book_file();
        EXPECT_EQ(key_set(f), key_set(castles, c.written)) << c.pgn << "max ply " << c.max_ply;
        EXPECT_EQ(games, c.games) << c.pgn;
        EXPECT_EQ(count_of(out, "Unexpected input"), c.unexpected) << c.pgn << out;
    }
}

// A token longer than the buffer is cut, and the rest of it dropped, not read as a new token.
TEST_F(BookMakeTest, LongTokenIsCutNotSplit) {
    const std::string game = "[Event \"x\"]\n" + std::string(300, 'a') + " 1. g3 g6\n";
    const std::string out = build(game + game, 40);
    EXPECT_EQ(count_of(out, "Unexpected input: "), 2u);
    EXPECT_EQ(count_of(out, "Unexpected input: " + std::string(255, 'a') + "\n"), 2u);
    EXPECT_EQ(read_book_file().stored_count, 2u);
}

// Binary bytes, NUL bytes, brackets, lines of a megabyte and no final newline: the builder reads
// on to the end and the position stays whole.
TEST_F(BookMakeTest, AnyPgnContentIsReadToTheEnd) {
    std::mt19937 rng(4242);
    const std::string words[] = {"[Event \"x\"]\n", "e4 ", "Kf3 ", "O-O ", "1. ", "exd6ep ", "\n", "[", "{"};
    for (int round = 0; round < 12; round++) {
        std::string pgn;
        const size_t size = round == 0 ? (1u << 20) : rng() % 20000;
        while (pgn.size() < size) {
            if (round == 0) pgn += 'x'; // one megabyte without white space
            else if (rng() % 3 == 0) pgn += words[rng() % 9];
            else pgn += static_cast<char>(rng());
        }
        alloc_book_table_quietly();
        build(pgn, static_cast<int>(rng() % 41));
        EXPECT_TRUE(position_is_ok(b.pos));
        EXPECT_GE(read_book_file().size, 4u);
    }
}

TEST_F(BookMakeTest, ProgressDotEveryHundredGamesAndCountEveryFiveThousand) {
    std::string pgn;
    for (int i = 0; i < 5000; i++) pgn += "[Event \"x\"]\n*\n";
    uint32_t games = 0;
    const std::string out = build(pgn, 40, &games);
    EXPECT_EQ(games, 5000u);
    EXPECT_EQ(out.substr(0, 58), std::string(50, '.') + " (5000)\n");
}

// Positions of one home slot stand in consecutive slots; a run blocked by another home slot's
// position, or by the end of the table, drops the insertion as a collision.
TEST_F(BookMakeTest, InsertRunsAndCollisions) {
    auto insert = [this](uint32_t low, uint32_t high) {
        b.pos.key = HashKey{low, high};
        book_insert(b);
    };
    const uint32_t h = 1000;
    insert(h, 1);
    insert(h, 2);
    insert(h | (1u << 21), 3); // same home, third slot
    insert(h, 2);              // found again in its run
    EXPECT_EQ(b.table[h].count, 1);
    EXPECT_EQ(b.table[h + 1].key_high, 2u);
    EXPECT_EQ(b.table[h + 1].count, 2);
    EXPECT_EQ(b.table[h + 2].key_high, 3u);
    insert(h + 1, 4); // its home slot is taken by the run of h
    EXPECT_EQ(b.collisions, 1u);
    insert(h + 3, 5); // free: the run of h ends before it
    insert(h, 6);     // the run of h is now blocked by h + 3
    EXPECT_EQ(b.collisions, 2u);
    EXPECT_EQ(b.table[h + 3].key_high, 5u);

    insert(BOOK_MASK - 1, 7);
    insert(BOOK_MASK - 1, 8); // into the last slot
    insert(BOOK_MASK - 1, 9); // nowhere left
    insert(BOOK_MASK, 10);    // the last slot holds another home's position
    EXPECT_EQ(b.collisions, 4u);
    EXPECT_EQ(b.table[BOOK_MASK].key_high, 8u);

    b.table[h + 3].count = 65534;
    insert(h + 3, 5);
    insert(h + 3, 5);
    EXPECT_EQ(b.table[h + 3].count, 65535);

    TextStream out;
    EXPECT_EQ(write_book(b, out.file), BUILD_OK);
    const BookFile f = read_book_file();
    ASSERT_EQ(f.stored_count, 2u);
    EXPECT_EQ(f.entries[0].key_high, 2u);
    EXPECT_EQ(f.entries[1].count, 65535);
}

TEST_F(BookMakeTest, ReportSortsCountsIntoClasses) {
    const uint16_t counts[] = {101, 65535, 100, 51, 50, 11, 10, 2, 1, 1, 1};
    for (uint32_t i = 0; i < std::size(counts); i++)
        b.table[5 * i + 3] = BookEntry{5 * i + 3, i, counts[i], 0};
    EXPECT_EQ(report(), "\nBook Hash Table Report\n(Counter max is 4294967295)\n\nPositions found: 11\n"
                        "Number of Hash Collisions: 0\nPositions occuring > 100 times: 2\n"
                        "50 < Positions occuring <= 100 times: 2\n10 < Positions occuring <= 50 times: 2\n"
                        "1 < Positions occuring <= 10 times: 2\nPositions occuring 1 time: 3\n");
}

// The whole run as the command line starts it: its messages, the file and its success.
TEST_F(BookMakeTest, MakeBookWritesTheFileAndEnds) {
    write_text("games.pgn", CASTLES + PROMOTION + CASTLES);
    free_book_table(b);
    TextStream out;
    EXPECT_EQ(make_book("games.pgn", 40, out.file), BUILD_OK);
    EXPECT_EQ(out.text(), "\nBook Creation Memory Allocation:\n"
                          "2097152 book hash entries * 12 bytes/entry = 24576 kb of RAM\n"
                          "\nMaking a new book from input file games.pgn.\n(Max book ply of 40)\n"
                          "(Each \".\" represents 100 games processed)\n\n"
                          "Unexpected input: {good\nUnexpected input: move}\n"
                          "Unexpected input: {good\nUnexpected input: move}\n"
                          "\n\nTotal games found: 3\n"
                          "\nBook Hash Table Report\n(Counter max is 4294967295)\n\nPositions found: 22\n"
                          "Number of Hash Collisions: 0\nPositions occuring > 100 times: 0\n"
                          "50 < Positions occuring <= 100 times: 0\n10 < Positions occuring <= 50 times: 0\n"
                          "1 < Positions occuring <= 10 times: 10\nPositions occuring 1 time: 12\n"
                          "\nBook File Creation:\n10 book entries * 12 bytes/entry ~= 0 kb book size\n");
    const BookFile f = read_book_file();
    EXPECT_EQ(key_set(f), key_set(keys_of_game(CASTLES_MOVES), 10));
}

// The builder names the file it could not open; the command line turns that into its message and
// exit code 1.
TEST_F(BookMakeTest, FilesThatCannotBeOpenedEndTheRun) {
    {
        TextStream out;
        EXPECT_EQ(make_book("no such file.pgn", 10, out.file), BUILD_NO_PGN);
        EXPECT_EQ(out.text(), "");
    }
    ASSERT_EQ(mkdir("movra.obk", 0755), 0); // a directory cannot be opened as the book file
    {
        TextStream out;
        EXPECT_EQ(write_book(b, out.file), BUILD_CANNOT_WRITE);
    }
    write_text("games.pgn", CASTLES + CASTLES);
    {
        TextStream out;
        EXPECT_EQ(make_book("games.pgn", 10, out.file), BUILD_CANNOT_WRITE);
    }

    // The same two runs of the real binary, in this directory.
    const test::RunResult missing = test::run_binary({"-mbook", "no such file.pgn", "10"}, "", dir);
    EXPECT_EQ(missing.err, "Couldn't open file no such file.pgn!\n");
    EXPECT_EQ(missing.exit_code, 1);
    const test::RunResult unwritable = test::run_binary({"-mbook", "games.pgn", "10"}, "", dir);
    EXPECT_EQ(unwritable.err, "Couldn't open file movra.obk for writing!\n");
    EXPECT_EQ(unwritable.exit_code, 1);
}

} // namespace
