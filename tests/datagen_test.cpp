// The network's data generator: its file (header, marks, the first version's headerless files,
// damaged files), the merge of parts, the node budget of a move and the openings of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/datagen_game.h"

namespace {

using datagen::FileHeader;
using datagen::Game;
using datagen::GameReader;
using datagen::Record;

// A position record of ply `ply` whose board depends on `seed`; result for White `white`.
Record position_record(int ply, int white, int pieces = 20, uint64_t seed = 0) {
    Record r{};
    for (int i = 0; i < pieces; i++) r.occupied |= uint64_t{1} << ((i * 3 + seed) % 64);
    r.pieces[0] = static_cast<uint8_t>(seed);
    r.side = static_cast<uint8_t>(ply % 2 == 0 ? WHITE : BLACK);
    r.result = static_cast<int8_t>(r.side == WHITE ? white : -white);
    r.score = static_cast<int16_t>(ply * 7 - 100);
    r.ply = static_cast<uint16_t>(ply);
    return r;
}

Game make_game(uint64_t seed, int first_ply, int count, int white) {
    Game g;
    for (int i = 0; i < count; i++) g.records.push_back(position_record(first_ply + i, white, 20, seed));
    g.mark.opening_key = seed * 1000 + 1;
    g.mark.records = static_cast<uint32_t>(count);
    g.mark.result_white = static_cast<int8_t>(white);
    g.mark.opening_plies = static_cast<uint8_t>(first_ply);
    g.mark.part = 3;
    g.mark.game_hash = datagen::game_hash(g.records.data(), g.records.size());
    return g;
}

std::string temp_path(const std::string &name) { return testing::TempDir() + "datagen_" + name; }

FileHeader settings_header(uint32_t part, int depth) {
    FileHeader h = datagen::make_header(part);
    h.depth = depth;
    h.nodes = 10000;
    h.random_plies = 8;
    h.book_share = 50;
    h.book_random = 3;
    h.flags = datagen::FLAG_NETWORK;
    h.seed = 42;
    return h;
}

void write_file(const std::string &path, const FileHeader &h, const std::vector<Game> &games) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(datagen::write_header(f, h));
    for (const Game &g : games) ASSERT_TRUE(datagen::write_game(f, g));
    std::fclose(f);
}

void write_bytes(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string read_bytes(const std::string &path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    std::FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

std::vector<Game> read_games(const std::string &path, GameReader &reader) {
    std::vector<Game> games;
    EXPECT_TRUE(reader.open(path)) << reader.error();
    Game g;
    while (reader.next(g)) games.push_back(g);
    EXPECT_EQ(reader.error(), "");
    return games;
}

bool same_records(const std::vector<Record> &a, const std::vector<Record> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0;
}

TEST(DatagenFile, HeaderAndGamesRoundTrip) {
    const std::string path = temp_path("round.bin");
    const std::vector<Game> games = {make_game(1, 10, 5, 1), make_game(2, 9, 1, 0), make_game(3, 30, 40, -1)};
    write_file(path, settings_header(7, 9), games);
    EXPECT_EQ(std::filesystem::file_size(path), 64u + 32u * (3 + 5 + 1 + 40));
    GameReader reader;
    const std::vector<Game> back = read_games(path, reader);
    EXPECT_FALSE(reader.headerless());
    const FileHeader &h = reader.header();
    EXPECT_EQ(std::memcmp(h.magic, "MVKMDATA", 8), 0);
    EXPECT_EQ(h.version, 2u);
    EXPECT_EQ(h.record_size, 32u);
    EXPECT_EQ(h.part, 7u);
    EXPECT_EQ(h.depth, 9);
    EXPECT_EQ(h.nodes, 10000);
    EXPECT_EQ(h.book_share, 50);
    EXPECT_EQ(h.flags, datagen::FLAG_NETWORK);
    EXPECT_EQ(h.seed, 42u);
    ASSERT_EQ(back.size(), games.size());
    for (size_t i = 0; i < games.size(); i++) {
        EXPECT_EQ(std::memcmp(&back[i].mark, &games[i].mark, sizeof(datagen::GameMark)), 0) << i;
        EXPECT_TRUE(same_records(back[i].records, games[i].records)) << i;
    }
    EXPECT_EQ(reader.offset(), static_cast<long>(std::filesystem::file_size(path)));
    std::remove(path.c_str());
}

// Each damage is refused with a reason, at the header or at the game it touches; a torn end says so.
TEST(DatagenFile, BadAndShortFilesAreRefused) {
    const std::string good_path = temp_path("good.bin");
    write_file(good_path, settings_header(1, 7), {make_game(1, 10, 3, 1), make_game(2, 12, 4, 0)});
    const std::string good = read_bytes(good_path);
    const size_t second_mark = 64 + 32 * 4;
    struct Case {
        const char *what;
        std::string bytes;
        bool opens;       // the header is accepted
        int games_before; // whole games read before the error
        bool torn;        // the error is the file's end
    };
    std::string version = good, record_size = good, changed = good, no_mark = good, short_mark = good;
    std::string headerless;
    for (int ply : {9, 11, 6, 7, 8}) {
        const Record r = position_record(ply, 1);
        headerless.append(reinterpret_cast<const char *>(&r), sizeof r);
    }
    version[8] = 3;
    record_size[12] = 40;
    changed[64 + 32 + 5] ^= 1;                   // a record of the first game
    std::memset(&no_mark[second_mark], 0xff, 8); // the second mark's zero word
    uint32_t more = 9;
    std::memcpy(&short_mark[64 + 24], &more, 4); // the first mark claims 9 records
    const std::vector<Case> cases = {
        {"a header cut short", good.substr(0, 40), false, 0, false},
        {"another version", version, false, 0, false},
        {"another record size", record_size, false, 0, false},
        {"a record that does not give its mark's hash", changed, true, 0, false},
        {"a record where a mark should be", no_mark, true, 1, false},
        {"a mark that claims more records than its game has", short_mark, true, 0, false},
        {"a last game cut short", good.substr(0, good.size() - 32), true, 1, true},
        {"a record torn", good.substr(0, good.size() - 5), true, 1, true},
        {"a headerless file with a torn record", headerless.substr(0, 32 * 4 + 7), true, 1, true},
    };
    const std::string path = temp_path("bad.bin");
    for (const Case &c : cases) {
        write_bytes(path, c.bytes);
        GameReader reader;
        ASSERT_EQ(reader.open(path), c.opens) << c.what;
        if (!c.opens) {
            EXPECT_NE(reader.error(), "") << c.what;
            continue;
        }
        Game g;
        int games = 0;
        while (reader.next(g)) games++;
        EXPECT_EQ(games, c.games_before) << c.what;
        EXPECT_NE(reader.error(), "") << c.what;
        EXPECT_EQ(reader.torn(), c.torn) << c.what;
        // Resume cuts a torn end off here: after the last whole game.
        if (c.torn && !reader.headerless()) {
            EXPECT_EQ(reader.offset(), static_cast<long>(second_mark)) << c.what;
        }
    }
    std::remove(path.c_str());
    std::remove(good_path.c_str());
}

// The first version's files: bare records, games told apart by ply, result and pieces.
TEST(DatagenFile, HeaderlessFilesAreReadAsGames) {
    std::vector<Record> records;
    for (int ply : {9, 11, 12, 20}) records.push_back(position_record(ply, 1));
    for (int ply : {8, 10}) records.push_back(position_record(ply, 0));           // the ply falls
    for (int ply : {14, 15}) records.push_back(position_record(ply, -1));         // the result changes
    for (int ply : {16, 18}) records.push_back(position_record(ply, -1, 24));     // more pieces
    for (int ply : {19, 25, 26}) records.push_back(position_record(ply, -1, 23)); // one captured
    const std::string path = temp_path("v1.bin");
    write_bytes(path, std::string(reinterpret_cast<const char *>(records.data()), records.size() * 32));
    GameReader reader;
    const std::vector<Game> games = read_games(path, reader);
    EXPECT_TRUE(reader.headerless());
    const std::vector<size_t> sizes = {4, 2, 2, 5};
    const std::vector<int> results = {1, 0, -1, -1};
    ASSERT_EQ(games.size(), sizes.size());
    size_t at = 0;
    for (size_t i = 0; i < games.size(); i++) {
        EXPECT_EQ(games[i].records.size(), sizes[i]) << i;
        EXPECT_EQ(games[i].mark.records, sizes[i]) << i;
        EXPECT_EQ(games[i].mark.result_white, results[i]) << i;
        EXPECT_EQ(games[i].mark.opening_key, 0u) << i;
        EXPECT_TRUE(same_records(games[i].records, {records.begin() + at, records.begin() + at + sizes[i]}))
            << i;
        at += sizes[i];
    }
    // Converted by a merge of it alone: the same records, now with a header and marks.
    const std::string out = temp_path("v1-merged.bin");
    const datagen::MergeReport r = datagen::merge_files({path}, out);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.games, 4);
    EXPECT_EQ(r.records, static_cast<long>(records.size()));
    GameReader merged;
    const std::vector<Game> again = read_games(out, merged);
    EXPECT_FALSE(merged.headerless());
    EXPECT_EQ(merged.header().part, datagen::PART_MERGED);
    EXPECT_EQ(merged.header().flags, datagen::FLAG_MIXED); // the old file's settings are unknown
    std::vector<Record> all;
    for (const Game &g : again) all.insert(all.end(), g.records.begin(), g.records.end());
    EXPECT_TRUE(same_records(all, records));
    std::remove(path.c_str());
    std::remove(out.c_str());
}

TEST(DatagenMerge, RepeatedGamesAreSkipped) {
    const Game a = make_game(1, 10, 3, 1), b = make_game(2, 11, 4, 0), c = make_game(3, 9, 2, -1);
    const std::string p1 = temp_path("part1.bin"), p2 = temp_path("part2.bin"), out = temp_path("merged.bin");
    write_file(p1, settings_header(1, 7), {a, b});
    write_file(p2, settings_header(2, 7), {b, c, a});
    const datagen::MergeReport check = datagen::merge_files({p1, p2}, "");
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.repeated, 2);
    EXPECT_EQ(check.repeated_records, 7);
    EXPECT_FALSE(std::filesystem::exists(out));
    const datagen::MergeReport r = datagen::merge_files({p1, p2}, out);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.games, 3);
    EXPECT_EQ(r.records, 9);
    EXPECT_EQ(r.repeated, 2);
    EXPECT_EQ(r.input_games, (std::vector<long>{2, 3}));
    GameReader reader;
    const std::vector<Game> games = read_games(out, reader);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_TRUE(same_records(games[0].records, a.records));
    EXPECT_TRUE(same_records(games[1].records, b.records));
    EXPECT_TRUE(same_records(games[2].records, c.records));
    // The parts' settings agree: the merge keeps them.
    EXPECT_EQ(reader.header().part, datagen::PART_MERGED);
    EXPECT_EQ(reader.header().depth, 7);
    EXPECT_EQ(reader.header().flags, datagen::FLAG_NETWORK);
    // Parts of other settings: the merge says they are mixed.
    write_file(p2, settings_header(2, 9), {c});
    EXPECT_EQ(datagen::merge_files({p1, p2}, out).error, "");
    GameReader mixed;
    read_games(out, mixed);
    EXPECT_EQ(mixed.header().flags, datagen::FLAG_MIXED);
    EXPECT_EQ(mixed.header().depth, 0);
    // A damaged input stops the merge and leaves no output; the output may not be an input.
    write_bytes(p2, read_bytes(p1).substr(0, 64 + 32 * 6));
    const datagen::MergeReport bad = datagen::merge_files({p1, p2}, out);
    EXPECT_NE(bad.error, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(datagen::merge_files({p1, p1}, p1).error, "");
    EXPECT_EQ(datagen::merge_files({p1}, temp_path("no-such-dir/out.bin")).error.empty(), false);
    EXPECT_EQ(std::filesystem::file_size(p1), 64u + 32u * 9);
    for (const std::string &p : {p1, p2, out}) std::remove(p.c_str());
}

// The budget ends the deepening at the iteration whose end is nearest it, and nothing is searched
// after that iteration.
TEST(DatagenGame, NodeBudgetEndsTheIterationNearestIt) {
    EXPECT_TRUE(datagen::NodeBudget::ends_here(5000, 5000, 0));
    EXPECT_FALSE(datagen::NodeBudget::ends_here(5000, 4000, 0));    // no growth known yet
    EXPECT_FALSE(datagen::NodeBudget::ends_here(5000, 3000, 2000)); // next about 4500
    EXPECT_FALSE(datagen::NodeBudget::ends_here(5000, 4000, 3000)); // next 5333: 333 over, 1000 short
    EXPECT_TRUE(datagen::NodeBudget::ends_here(5000, 4000, 2500));  // next 6400: 1400 over, 1000 short
    struct Watch : datagen::NodeBudget {
        std::vector<long> nodes; // at the end of each iteration
        void iteration_done(const IterationReport &r) override {
            nodes.push_back(r.thinking.nodes);
            NodeBudget::iteration_done(r);
        }
    };
    for (long budget : {3000L, 20000L}) {
        datagen::Player p;
        ASSERT_TRUE(datagen::make_player(p, nullptr));
        StrongWorker &s = *p.worker;
        init_game(s.pos);
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        limits.depth = MAX_DEPTH;
        Watch watch;
        watch.budget = budget;
        watch.start(limits);
        s.report = &watch;
        s.start = wall_now();
        const Move best = think_strong(s, limits);
        s.report = nullptr;
        EXPECT_NE(best.from, 0);
        const std::vector<long> &n = watch.nodes;
        ASSERT_GE(n.size(), 3u) << budget;
        for (size_t i = 0; i + 1 < n.size(); i++)
            EXPECT_FALSE(datagen::NodeBudget::ends_here(budget, n[i], i ? n[i - 1] : 0))
                << budget << " " << i;
        EXPECT_TRUE(datagen::NodeBudget::ends_here(budget, n.back(), n[n.size() - 2])) << budget;
        EXPECT_EQ(s.nodes, n.back()); // nothing searched after it
        EXPECT_EQ(s.iteration_depth, static_cast<int>(n.size()));
    }
}

// Book openings follow the book's lines; no opening is played twice in a run, and every game's
// mark matches its records.
TEST(DatagenGame, OpeningsFollowTheBookAndAreNotRepeated) {
    datagen::GameSettings g;
    g.book = std::string(MOVRA_SOURCE_DIR) + "/books/movra.obk";
    g.book_share = 100;
    g.book_random = 0;
    std::mt19937_64 rng(5);
    Position pos;
    std::FILE *book = std::fopen(g.book.c_str(), "rb");
    ASSERT_NE(book, nullptr);
    int longest = 0;
    for (int i = 0; i < 30; i++) {
        const int plies = datagen::play_opening(pos, rng, g);
        ASSERT_GE(plies, 0);
        EXPECT_LE(plies, BOOK_MAX_PLY + 1);
        longest = std::max(longest, plies);
        // A book line ends in the book; book_random 0 adds one random ply half of the time.
        const bool in_book = book_probe(book, pos.key) > 0;
        const bool before_in_book = plies > 0 && book_probe(book, pos.key_history[pos.history_count - 1]) > 0;
        EXPECT_TRUE(in_book || before_in_book) << i;
    }
    std::fclose(book);
    EXPECT_GE(longest, 4);

    // From the start position with 0 or 1 random plies there are 1 + 20 openings: the run plays
    // each at most once, then has none left.
    datagen::GameSettings tiny;
    tiny.random_plies = 0;
    tiny.depth = 1;
    datagen::Player p;
    ASSERT_TRUE(datagen::make_player(p, nullptr));
    datagen::OpeningSet openings;
    std::atomic<bool> stop{false};
    std::set<uint64_t> keys;
    int games = 0;
    Game game;
    for (int i = 0; i < 30; i++) {
        if (datagen::play_game(p, rng, tiny, openings, stop, game) != datagen::Played::Game) continue;
        games++;
        EXPECT_TRUE(keys.insert(game.mark.opening_key).second);
        EXPECT_EQ(game.mark.records, game.records.size());
        EXPECT_EQ(game.mark.game_hash, datagen::game_hash(game.records.data(), game.records.size()));
        EXPECT_LE(game.mark.opening_plies, 1);
        for (const Record &r : game.records)
            EXPECT_EQ(r.side == WHITE ? r.result : -r.result, game.mark.result_white);
    }
    Position start;
    init_game(start);
    MoveList list;
    list.count = 0;
    gen_moves(start, list); // all of them legal here
    EXPECT_GE(games, 5);
    EXPECT_LE(openings.keys.size(), static_cast<size_t>(1 + list.count));
    EXPECT_GT(openings.repeats, 0);
    stop = true;
    EXPECT_EQ(datagen::play_game(p, rng, tiny, openings, stop, game), datagen::Played::Stopped);
}

} // namespace
