// The network file and its arithmetic: the engine's score of the fixture's positions equals the
// trainer's own quantised evaluation (tests/data, written by scripts/nnue-fixture), and a file
// that is missing, short, long or of another shape is refused with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eval/nnue.h"
#include "test_util.h"

namespace {

const std::string DATA = std::string(MOVRA_SOURCE_DIR) + "/tests/data/";

std::vector<uint8_t> read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_u32(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, sizeof v); }

} // namespace

TEST(NnueFile, ScoresEqualTheTrainersQuantisedEvaluation) {
    NnueNetwork net;
    ASSERT_EQ(nnue_load((DATA + "nnue_tiny.nnue").c_str(), net), NNUE_OK);
    std::ifstream in(DATA + "nnue_tiny_scores.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int expected = std::stoi(line.substr(0, tab));
        const std::string fen = line.substr(tab + 1);
        Position pos;
        test::setup(pos, fen);
        pos.ply = 1;
        NnueAccumulator acc;
        nnue_refresh(net, acc, pos);
        EXPECT_EQ(nnue_output(net, acc, pos.side), expected) << fen;
        EXPECT_EQ(nnue_output_portable(net, acc, pos.side), expected) << fen;
        NnueStack stack;
        EXPECT_EQ(nnue_evaluate(net, stack, pos), expected) << fen;
        checked++;
    }
    EXPECT_GE(checked, 10);
}

TEST(NnueFile, BadFilesAreRefused) {
    const std::vector<uint8_t> good = read_bytes(DATA + "nnue_tiny.nnue");
    ASSERT_GT(good.size(), NNUE_HEADER_BYTES);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    auto with = [&](const char *name, int error, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({name, b, error});
    };
    with("good", NNUE_OK, [](std::vector<uint8_t> &) {});
    with("empty", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.clear(); });
    with("half a header", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.resize(20); });
    with("header only", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.resize(NNUE_HEADER_BYTES); });
    with("one byte short", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.pop_back(); });
    with("one byte long", NNUE_SHORT, [](std::vector<uint8_t> &b) { b.push_back(0); });
    with("magic", NNUE_BAD_MAGIC, [](std::vector<uint8_t> &b) { b[0] = 'X'; });
    with("version", NNUE_BAD_MAGIC, [](std::vector<uint8_t> &b) { put_u32(b, 8, NNUE_VERSION + 1); });
    with("inputs", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 12, NNUE_INPUTS - 1); });
    with("hidden 0", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 16, 0); });
    with("hidden not a multiple of 16", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 16, 17); });
    with("hidden too large", NNUE_BAD_SHAPE,
         [](std::vector<uint8_t> &b) { put_u32(b, 16, NNUE_MAX_HIDDEN + 16); });
    with("hidden of another file", NNUE_SHORT, [](std::vector<uint8_t> &b) { put_u32(b, 16, 32); });
    with("output scale 0", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 20, 0); });
    with("first layer scale", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 24, NNUE_QA + 1); });
    with("output scale of weights", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) { put_u32(b, 28, 128); });
    with("output bias that overflows", NNUE_BAD_SHAPE, [](std::vector<uint8_t> &b) {
        // With it the output's sum could leave 32 bits.
        put_u32(b, b.size() - 4 - 4 * NNUE_INPUTS, 0x7fffff00);
    });
    with("psqt weight beyond its limit", NNUE_BAD_SHAPE,
         [](std::vector<uint8_t> &b) { put_u32(b, b.size() - 4, NNUE_PSQT_LIMIT + 1); });
    const std::string path = testing::TempDir() + "nnue_case.nnue";
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        NnueNetwork net;
        EXPECT_EQ(nnue_load(path.c_str(), net), c.error) << c.name;
        EXPECT_EQ(nnue_parse(c.bytes.data(), c.bytes.size(), net), c.error) << c.name;
    }
    std::filesystem::remove(path);
    NnueNetwork net;
    EXPECT_EQ(nnue_load((DATA + "no such network.nnue").c_str(), net), NNUE_MISSING);
    EXPECT_EQ(nnue_load(DATA.c_str(), net), NNUE_MISSING) << "a directory";
}
