// The data file of the network's generator (docs/nnue.md): a header naming the format's version,
// the part and the settings, then each game as a mark followed by its position records. Reading
// also takes the first version's headerless files of bare records, whose games it tells apart by
// their plies, results and pieces; merging parts into one file skips a game already taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/datagen_record.h"

namespace datagen {

constexpr char FILE_MAGIC[8] = {'M', 'V', 'K', 'M', 'D', 'A', 'T', 'A'};
constexpr uint32_t FILE_VERSION = 2;
constexpr uint32_t PART_MERGED = 0xffffffffu; // the part of a merged file
constexpr uint32_t FLAG_NETWORK = 1;          // the games were played with a network
constexpr uint32_t FLAG_MIXED = 2;            // a merge of parts of different settings: these are zero

// Little-endian on disk, 64 bytes, exactly as laid out here.
struct FileHeader {
    char magic[8];
    uint32_t version;     // FILE_VERSION
    uint32_t record_size; // sizeof(Record)
    uint32_t part;        // the part's number (-part), PART_MERGED for a merge
    int32_t depth;        // the search's deepest iteration per move
    int64_t nodes;        // the node budget per move, 0 for none
    int32_t random_plies; // random plies of an opening from the start position
    int32_t book_share;   // percent of openings from the book's lines, 0 without a book
    int32_t book_random;  // random plies after a book line
    uint32_t flags;       // FLAG_*
    uint64_t seed;
    uint64_t reserved; // 0
};
static_assert(sizeof(FileHeader) == 64, "the header is 64 bytes");

// Before each game's records, in a record's place: occupied is 0, which no position has.
struct GameMark {
    uint64_t zero;         // 0
    uint64_t opening_key;  // key of the position the opening left (high word, low word); 0: unknown
    uint64_t game_hash;    // game_hash() of the records that follow
    uint32_t records;      // records that follow, at least 1
    uint16_t part;         // the low 16 bits of the part that played the game
    int8_t result_white;   // 1 White won, 0 drawn, -1 Black won
    uint8_t opening_plies; // plies of the opening, before the first search
};
static_assert(sizeof(GameMark) == sizeof(Record), "a mark takes a record's place");

FileHeader make_header(uint32_t part);
uint64_t game_hash(const Record *records, size_t count); // FNV-1a over their bytes
inline bool is_mark(const Record &r) { return r.occupied == 0; }
Record mark_record(const GameMark &mark);
GameMark record_mark(const Record &r);

struct Game {
    GameMark mark{};
    std::vector<Record> records;
};

// Reads the games of one file in order. A headerless file is the first version's: whole records
// without marks, split into games where the ply does not grow, the result for White changes or
// the pieces grow in number; its games get opening_key 0 and part 0.
class GameReader {
public:
    ~GameReader();
    // False with error() set when the file cannot be read or its header is not one this reads.
    bool open(const std::string &path);
    // The next game; false at the end of the file, or with error() set for a damaged one (a mark
    // whose records are missing, are marks or do not give its hash, a torn record).
    bool next(Game &game);
    bool headerless() const { return headerless_; }
    const FileHeader &header() const { return header_; }
    const std::string &error() const { return error_; }
    bool torn() const { return torn_; }     // the error is the file's end inside a game or a record
    long offset() const { return offset_; } // bytes read up to the end of the last whole game

private:
    bool read_record(Record &r);
    std::FILE *file_ = nullptr;
    std::string path_;
    FileHeader header_{};
    bool headerless_ = false;
    bool pending_ = false; // a headerless file's record read ahead: the next game's first
    Record ahead_{};
    long offset_ = 0;
    long read_ = 0; // bytes read
    std::string error_;
    bool torn_ = false;
};

// Writes a file's header, then whole games.
bool write_header(std::FILE *file, const FileHeader &header);
bool write_game(std::FILE *file, const Game &game);

// What merge found and did; error is empty when it succeeded.
struct MergeReport {
    long games = 0, records = 0;   // written (or, with no output, that would be)
    long repeated = 0;             // games skipped as repeats of one taken before
    long repeated_records = 0;     // their records
    std::vector<long> input_games; // games read from each input
    std::string error;
};
// Merges the inputs in order into out (empty: only counts, a check), skipping a game whose
// record count and hash match one taken before, from any input. A damaged or unreadable input
// stops it with nothing more written; out is then removed.
MergeReport merge_files(const std::vector<std::string> &inputs, const std::string &out);

// The key of a repeat: the game's hash and its length.
struct GameKey {
    uint64_t hash;
    uint32_t records;
    bool operator==(const GameKey &o) const { return hash == o.hash && records == o.records; }
};
struct GameKeyHash {
    size_t operator()(const GameKey &k) const {
        return k.hash ^ (uint64_t{k.records} * 0x9e3779b97f4a7c15ull);
    }
};
using GameKeys = std::unordered_set<GameKey, GameKeyHash>;

} // namespace datagen
