// The network file and its arithmetic: the engine's score of the fixture's positions equals the
// trainer's own quantised evaluation (tests/data, written by scripts/nnue-fixture), and a file
// that is missing, short, long or of another shape is refused with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "eval/nnue.h"
#include "test_util.h"

namespace {

// Checks network loading and scoring from two sides. The score tests read text fixtures and
// compare their expected numbers with three routes to a score: a refresh with the dispatched
// output, the same refresh with the portable output, and nnue_evaluate over a stack. The refusal
// tests start from a valid file image, spoil one thing in it and compare the error code; version 1
// images come from a fixture and go through both nnue_load and nnue_parse, version 2 images are
// built in memory by v2_file and only parsed. Byte offsets written as plain numbers follow the
// header layout that v2_file lays out.
const std::string DATA = std::string(MOVRA_SOURCE_DIR) + "/tests/data/";

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check the
// size.
std::vector<uint8_t> read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites four bytes in the machine's own byte order. There is no bounds check: at + 4 must not
// exceed the size of the vector.
void put_u32(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, sizeof v); }

} // namespace

TEST(NnueFile, ScoresEqualTheTrainersQuantisedEvaluation) {
    NnueNetwork net;
    ASSERT_EQ(nnue_load((DATA + "nnue_tiny.nnue").c_str(), net), NNUE_OK);
    std::ifstream in(DATA + "nnue_tiny_scores.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Blank lines and comment lines hold no score and are not counted in checked.
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int expected = std::stoi(line.substr(0, tab));
        const std::string fen = line.substr(tab + 1);
        Position pos;
        test::setup(pos, fen);
        // The ply picks the stack entry that nnue_evaluate fills, so it is set before the
        // evaluation below.
        pos.ply = 1;
        NnueAccumulator acc;
        nnue_refresh(net, acc, pos);
        EXPECT_EQ(nnue_output(net, acc, pos.side), expected) << fen;
        EXPECT_EQ(nnue_output_portable(net, acc, pos.side), expected) << fen;
        // The stack is constructed anew for each fixture line, so the score cannot rest on an
        // entry left by the previous position.
        NnueStack stack;
        EXPECT_EQ(nnue_evaluate(net, stack, pos), expected) << fen;
        checked++;
    }
    // Without a minimum, a missing or empty scores file would skip the loop and the test would
    // pass having compared nothing.
    EXPECT_GE(checked, 10);
}

TEST(NnueFile, BadFilesAreRefused) {
    const std::vector<uint8_t> good = read_bytes(DATA + "nnue_tiny.nnue");
    // Stops here if the fixture could not be read. The cases below index into the header and count
    // back from the end, which needs a file longer than its header.
    ASSERT_GT(good.size(), NNUE_HEADER_BYTES);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    // Each case changes its own copy of the good bytes, so the changes do not add up from one case
    // to the next.
    auto with = [&](const char *name, int error, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({name, b, error});
    };
    // The unchanged copy must load, which shows that the refusals below come from the changes and
    // not from the fixture or the way it is written out.
    with("good", NNUE_OK, [](std::vector<uint8_t> &) {});
    with("empty", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.clear(); });
    with("half a header", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.resize(20); });
    with("header only", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.resize(NNUE_HEADER_BYTES); });
    with("one byte short", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.pop_back(); });
    // A surplus byte gives the same code as a lacking one: the size has to match the shape in the
    // header exactly.
    with("one byte long", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.push_back(0); });
    with("magic", NNUE_BAD_MAGIC, [](std::vector<uint8_t> &b) { b[0] = 'X'; });
    with("version", NNUE_BAD_MAGIC, [](std::vector<uint8_t> &b) { put_u32(b, 8, NNUE_VERSION_2 + 1); });
    with("inputs", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 12, NNUE_INPUTS - 1); });
    with("hidden 0", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 16, 0); });
    // The hidden size is the 32-bit field at byte 16.
    with("hidden not a multiple of 16", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 16, 17); });
    with("hidden too large", NNUE_BAD_SHAPE,
         [](std::vector<uint8_t> &b) { put_u32(b, 16, NNUE_MAX_HIDDEN + 16); });
    // 32 is an acceptable hidden size, so the shape passes and the file is refused because its
    // length belongs to a different size.
    with("hidden of another file", NNUE_SHORT, [](std::vector<uint8_t> &b) { put_u32(b, 16, 32); });
    with("output scale 0", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 20, 0); });
    with("first layer scale", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 24, NNUE_QA + 1); });
    with("output scale of weights", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 28, 128); });
    // Counted from the end: the last 4 * NNUE_INPUTS bytes are the psqt weights and the four
    // before them the output bias. 0x7fffff00 is only 255 below the largest int32.
    with("output bias that overflows", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) {
        // With it the output's sum could leave 32 bits.
        put_u32(b, b.size() - 4 - 4 * NNUE_INPUTS, 0x7fffff00);
    });
    with("psqt weight beyond its limit", NNUE_BAD_SHAPE,
         [](std::vector<uint8_t> &b) { put_u32(b, b.size() - 4, NNUE_PSQT_LIMIT + 1); });
    const std::string path = testing::TempDir() + "nnue_case.nnue";
    for (const Case &c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before nnue_load opens the path. Opening also truncates, so a short case keeps no tail
        // of a longer one before it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        NnueNetwork net;
        EXPECT_EQ(nnue_load(path.c_str(), net), c.error) << c.name;
        // Parsing from memory must give the same code as loading the file. For the empty case the
        // size is 0 and the data pointer may be null.
        EXPECT_EQ(nnue_parse(c.bytes.data(), c.bytes.size(), net), c.error) << c.name;
    }
    std::filesystem::remove(path);
    NnueNetwork net;
    EXPECT_EQ(nnue_load((DATA + "no such network.nnue").c_str(), net), NNUE_MISSING);
    EXPECT_EQ(nnue_load(DATA.c_str(), net), NNUE_MISSING) << "a directory";
}

// The version-2 fixture networks (royal buckets, the mirror, output buckets, screlu or crelu):
// the engine's score, by a refresh and along the fixture's lines by its incremental updates,
// equals the trainer's quantised evaluation before and after every move; the lines move the
// royal pieces across buckets and the mirror, castle, promote, take en passant and pass.
TEST(NnueFile, Version2ScoresAlongLinesEqualTheTrainersEvaluation) {
    std::ifstream in(DATA + "nnue_tiny2_lines.txt");
    std::string line;
    // Networks are loaded on first use and kept by file name, since many lines can share one.
    // References into a std::map stay valid when later entries are added.
    std::map<std::string, NnueNetwork> nets;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        // Splits at tabs and keeps empty fields, so a line without moves still has four: network
        // file, position, moves, scores.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        ASSERT_EQ(fields.size(), 4u) << line;
        if (!nets.count(fields[0])) {
            ASSERT_EQ(nnue_load((DATA + fields[0]).c_str(), nets[fields[0]]), NNUE_OK) << fields[0];
        }
        const NnueNetwork &net = nets[fields[0]];
        std::istringstream moves(fields[2]), scores(fields[3]);
        Position pos;
        test::setup(pos, fields[1]);
        pos.ply = 1;
        // One stack serves the whole line, so that nnue_evaluate can build on the entries of
        // earlier plies; a new stack for each position would leave the incremental path untested.
        NnueStack stack;
        std::string move, where = fields[0] + " " + fields[1] + ":";
        // The score is checked before the move is played, so a line has one score more than it has
        // moves. With three moves and four scores, the fourth score is checked and the missing
        // fourth move then ends the loop.
        for (int expected; scores >> expected;) {
            NnueAccumulator fresh;
            nnue_refresh(net, fresh, pos);
            EXPECT_EQ(nnue_output(net, fresh, pos.side), expected) << where;
            EXPECT_EQ(nnue_output_portable(net, fresh, pos.side), expected) << where;
            EXPECT_EQ(nnue_evaluate(net, stack, pos), expected) << where;
            checked++;
            if (!(moves >> move)) break;
            where += " " + move;
            // Lines only run forward and nothing is taken back, so the undo record is dropped
            // after each move.
            Undo undo;
            // 0000 stands for a pass, which is not looked up in the move list.
            if (move == "0000") {
                make_null_move(pos, undo);
                continue;
            }
            MoveList list;
            list.count = 0;
            gen_moves(pos, list);
            int found = -1;
            std::string all;
            for (int i = 0; i < list.count; i++) {
                char text[8];
                move_to_coord(text, list.moves[i]);
                if (move == text) found = i;
                all += std::string(" ") + text;
            }
            ASSERT_GE(found, 0) << where << " is not a move";
            // Being in the generated list is not enough: try_move can still reject the move as
            // illegal. On success it leaves the position after the move, ready for the next score.
            ASSERT_TRUE(try_move(pos, list, found, undo)) << where << " is not legal; moves:" << all;
        }
        EXPECT_FALSE(moves >> move) << where << ": more moves than scores";
    }
    EXPECT_GE(checked, 60);
}

namespace {

// A version-2 file of zero weights with the given shape and maps, for the checks below.
std::vector<uint8_t> v2_file(int hidden, int buckets, int outputs, uint32_t flags, const uint8_t *map,
                             const uint8_t *output_map) {
    // The vector starts zeroed, so header bytes not written below, the padding among them, stay 0.
    std::vector<uint8_t> b(NNUE_HEADER_BYTES_V2);
    std::memcpy(b.data(), NNUE_MAGIC, sizeof NNUE_MAGIC);
    // Nine 32-bit fields fill bytes 8 to 43, directly before the square map at 44. The hidden size
    // lands at 16, the buckets at 32, the output buckets at 36 and the flags at 40.
    const uint32_t header[] = {NNUE_VERSION_2, NNUE_INPUTS,       uint32_t(hidden),  400,  NNUE_QA,
                               NNUE_QB,        uint32_t(buckets), uint32_t(outputs), flags};
    std::memcpy(&b[8], header, sizeof header);
    std::memcpy(&b[44], map, 64);
    std::memcpy(&b[108], output_map, NNUE_MAX_PIECES + 1);
    const size_t h = size_t(hidden);
    // Two bytes for each first layer weight, hidden bias and output weight, the last counted for
    // two perspectives; four bytes for each output bias and psqt weight. For 32 units and 2 output
    // buckets the output weights take 2 * 2 * 2 * 32 = 256 bytes.
    b.resize(b.size() + 2 * (buckets * NNUE_INPUTS * h + h + outputs * 2 * h) + 4 * outputs +
             4 * buckets * NNUE_INPUTS);
    return b;
}

// Byte offset of the first output weight, past the header, the first layer's weights and its
// biases. It must follow the order and sizes used by v2_file.
size_t out_weights_at(int hidden, int buckets) {
    return NNUE_HEADER_BYTES_V2 + 2 * (size_t(buckets) * NNUE_INPUTS * hidden + hidden);
}

} // namespace

// Version-2 files whose maps, shape or weights do not fit are refused with their reason; the
// screlu bound is 255^2 x the sum of |w| over a perspective within int32, |w| at most 128.
TEST(NnueFile, BadVersion2FilesAreRefused) {
    uint8_t map[64], output_map[NNUE_MAX_PIECES + 1];
    for (int sq = 0; sq < 64; sq++) map[sq] = sq < 16 ? 0 : sq < 32 ? 1 : 2; // by ranks: mirrors itself
    // Both output buckets are used, as the map rules demand: counts up to 15 take bucket 0, the
    // rest bucket 1.
    for (int n = 0; n <= NNUE_MAX_PIECES; n++) output_map[n] = n < 16 ? 0 : 1;
    const uint32_t MS = NNUE_FLAG_MIRROR | NNUE_FLAG_SCRELU;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    // The file is sized for 3 buckets and 2 output buckets before the change runs, so editing a
    // header field does not alter the length.
    auto with = [&](const char *name, int error, int hidden, uint32_t flags, auto change) {
        std::vector<uint8_t> b = v2_file(hidden, 3, 2, flags, map, output_map);
        change(b);
        cases.push_back({name, b, error});
    };
    auto none = [](std::vector<uint8_t> &) {};
    auto set16 = [](std::vector<uint8_t> &b, size_t at, int count, int16_t v) {
        for (int i = 0; i < count; i++) std::memcpy(&b[at + 2 * i], &v, sizeof v);
    };
    with("good", NNUE_OK, 32, MS, none);
    with("good 1024 units", NNUE_OK, 1024, 0, none);
    with("half a header", NNUE_SHORT, 32, MS, [](std::vector<uint8_t> &b) { b.resize(100); });
    with("one byte short", NNUE_SHORT, 32, MS, [](std::vector<uint8_t> &b) { b.pop_back(); });
    // 1040 is 65 * 16, so it breaks the upper limit and not the rule on multiples of 16.
    with("hidden beyond 1024", NNUE_BAD_SHAPE, 32, MS, [](std::vector<uint8_t> &b) { put_u32(b, 16, 1040); });
    with("hidden of another file", NNUE_SHORT, 32, MS, [](std::vector<uint8_t> &b) { put_u32(b, 16, 48); });
    with("no buckets", NNUE_BAD_SHAPE, 32, MS, [](std::vector<uint8_t> &b) { put_u32(b, 32, 0); });
    with("too many buckets", NNUE_BAD_SHAPE, 32, MS,
         [](std::vector<uint8_t> &b) { put_u32(b, 32, NNUE_MAX_BUCKETS + 1); });
    with("too many output buckets", NNUE_BAD_SHAPE, 32, MS,
         [](std::vector<uint8_t> &b) { put_u32(b, 36, NNUE_MAX_OUTPUT_BUCKETS + 1); });
    with("unknown flag", NNUE_BAD_SHAPE, 32, MS, [](std::vector<uint8_t> &b) { put_u32(b, 40, 4); });
    // The 33 output map entries end at byte 140; byte 143 lies in the filler after them, which
    // must be zero.
    with("padding", NNUE_BAD_SHAPE, 32, MS, [](std::vector<uint8_t> &b) { b[143] = 1; });
    // Squares 56 and 63 mirror each other and change together, so the map stays symmetric and only
    // the bucket number is wrong: 3 buckets allow 0 to 2.
    with("bucket beyond the buckets", NNUE_BAD_MAP, 32, MS, [](std::vector<uint8_t> &b) {
        b[44 + 63] = 3;
        b[44 + 56] = 3;
    });
    // Squares 16 to 31 move to bucket 2, which leaves no square for bucket 1.
    with("bucket unused", NNUE_BAD_MAP, 32, MS,
         [](std::vector<uint8_t> &b) { std::memset(&b[44 + 16], 2, 16); });
    // Square 40 goes to bucket 1 while its mirror square 47 stays in bucket 2.
    with("mirror broken", NNUE_BAD_MAP, 32, MS, [](std::vector<uint8_t> &b) { b[44 + 40] = 1; });
    with("the same map without the mirror", NNUE_OK, 32, NNUE_FLAG_SCRELU,
         [](std::vector<uint8_t> &b) { b[44 + 40] = 1; });
    with("output bucket beyond", NNUE_BAD_MAP, 32, MS, [](std::vector<uint8_t> &b) { b[108 + 32] = 2; });
    with("output bucket unused", NNUE_BAD_MAP, 32, MS,
         [](std::vector<uint8_t> &b) { std::memset(&b[108], 0, 33); });
    // With 32 units an output bucket has 64 weights, so weight 70 is the seventh of the second
    // bucket; a check of the first bucket alone would miss it.
    with("screlu weight 128", NNUE_OK, 32, MS,
         [&](std::vector<uint8_t> &b) { set16(b, out_weights_at(32, 3) + 2 * 70, 1, -128); });
    with("screlu weight 129", NNUE_BAD_SHAPE, 32, MS,
         [&](std::vector<uint8_t> &b) { set16(b, out_weights_at(32, 3) + 2 * 70, 1, -129); });
    // The weight refused above is accepted here, because the limit of 128 applies only with the
    // screlu flag.
    with("crelu weight 129", NNUE_OK, 32, NNUE_FLAG_MIRROR,
         [&](std::vector<uint8_t> &b) { set16(b, out_weights_at(32, 3) + 2 * 70, 1, -129); });
    // 256 x 128 x 255^2 fits int32, 272 x 128 x 255^2 does not (the second output bucket's side to move).
    with("screlu sum at its bound", NNUE_OK, 256, MS,
         [&](std::vector<uint8_t> &b) { set16(b, out_weights_at(256, 3) + 2 * 512, 256, 128); });
    // Each weight of 128 is allowed by itself; the sum is what fails: 272 * 128 * 65025 =
    // 2263910400, above the int32 limit of 2147483647. Skipping 544 weights passes both
    // perspectives of the first output bucket.
    with("screlu sum beyond its bound", NNUE_BAD_SHAPE, 272, MS,
         [&](std::vector<uint8_t> &b) { set16(b, out_weights_at(272, 3) + 2 * 544, 272, 128); });
    // 2 * 2 * 64 bytes step over the weights of both output buckets and 4 more over the first
    // bias.
    with("second output bias that overflows", NNUE_BAD_SHAPE, 32, MS,
         [&](std::vector<uint8_t> &b) { put_u32(b, out_weights_at(32, 3) + 2 * 2 * 64 + 4, 1u << 30); });
    with("psqt weight beyond its limit", NNUE_BAD_SHAPE, 32, MS,
         [](std::vector<uint8_t> &b) { put_u32(b, b.size() - 4, NNUE_PSQT_LIMIT + 1); });
    for (const Case &c : cases) {
        NnueNetwork net;
        EXPECT_EQ(nnue_parse(c.bytes.data(), c.bytes.size(), net), c.error) << c.name;
    }
}
