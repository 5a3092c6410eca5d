// The generator's data file: header, marks, reading both versions, merging.
#include "tools/datagen_file.h"

#include <bit>
#include <cstring>
#include <filesystem>

namespace datagen {

FileHeader make_header(uint32_t part) {
    FileHeader h{};
    std::memcpy(h.magic, FILE_MAGIC, sizeof h.magic);
    h.version = FILE_VERSION;
    h.record_size = sizeof(Record);
    h.part = part;
    return h;
}

// The 64-bit FNV-1a hash over the raw bytes of the records, in order. The reader checks a marked
// game against it and merge_files recognises repeats by it, so a changed byte or another order of
// records makes another game.
uint64_t game_hash(const Record *records, size_t count) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto *bytes = reinterpret_cast<const unsigned char *>(records);
    for (size_t i = 0; i < count * sizeof(Record); i++) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// The mark goes into the file in the shape of a record. Here and in record_mark the copy takes the
// size of its target, so Record and GameMark must be equally large.
Record mark_record(const GameMark &mark) {
    Record r;
    std::memcpy(&r, &mark, sizeof r);
    // No position with pieces on it has an empty occupied, so a zero here sets a mark apart from
    // the records around it.
    r.occupied = 0;
    return r;
}

GameMark record_mark(const Record &r) {
    GameMark m;
    std::memcpy(&m, &r, sizeof m);
    return m;
}

GameReader::~GameReader() {
    if (file_) std::fclose(file_);
}

bool GameReader::open(const std::string &path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        error_ = path + ": cannot be opened";
        return false;
    }
    char magic[sizeof FILE_MAGIC];
    const size_t got = std::fread(magic, 1, sizeof magic, file_);
    // A file too short to hold the magic, even an empty one, counts as headerless as well.
    if (got < sizeof magic || std::memcmp(magic, FILE_MAGIC, sizeof magic) != 0) {
        // The first version: bare records from the first byte.
        headerless_ = true;
        std::rewind(file_);
        return true;
    }
    std::rewind(file_);
    if (std::fread(&header_, sizeof header_, 1, file_) != 1) {
        error_ = path + ": the header is cut short";
        return false;
    }
    if (header_.version != FILE_VERSION) {
        error_ = path + ": format version " + std::to_string(header_.version) + ", this program reads " +
                 std::to_string(FILE_VERSION) + " and headerless files";
        return false;
    }
    if (header_.record_size != sizeof(Record)) {
        error_ = path + ": records of " + std::to_string(header_.record_size) + " bytes, not " +
                 std::to_string(sizeof(Record));
        return false;
    }
    // Both offsets start behind the header, so a file whose first game is torn is cut back to its
    // header and not to nothing.
    read_ = offset_ = static_cast<long>(sizeof header_);
    return true;
}

// False with error_ still empty means the file ended between two records; a partial record sets
// error_ and torn_.
bool GameReader::read_record(Record &r) {
    const size_t got = std::fread(&r, 1, sizeof r, file_);
    read_ += static_cast<long>(got);
    if (got == sizeof r) return true;
    if (got > 0) {
        error_ = path_ + ": a record torn at byte " + std::to_string(read_ - static_cast<long>(got));
        torn_ = true;
    }
    return false;
}

// Gives the next whole game. An error is final: later calls return false at once, with the records
// cleared.
bool GameReader::next(Game &game) {
    game.records.clear();
    if (!file_ || !error_.empty()) return false;
    const long at = read_ / static_cast<long>(sizeof(Record));
    Record r;
    if (headerless_) {
        // The record that ended the previous game is the first of this one.
        if (pending_) r = ahead_;
        else if (!read_record(r)) return false;
        pending_ = false;
        // A record's result is seen from its side to move. Turned to White's view it must be the
        // same throughout a game: a 1 with Black to move is -1 for White.
        const auto white = [](const Record &x) { return x.side == WHITE ? x.result : -x.result; };
        game.records.push_back(r);
        while (read_record(r)) {
            const Record &last = game.records.back();
            // Without marks the border between games is inferred: within one game the ply rises,
            // the result stays and pieces only disappear. After a record at ply 80, one at ply 14
            // starts a new game.
            if (r.ply <= last.ply || white(r) != white(last) ||
                std::popcount(r.occupied) > std::popcount(last.occupied)) {
                ahead_ = r;
                pending_ = true;
                break;
            }
            game.records.push_back(r);
        }
        // A torn record ends the loop above just as the end of the file does; only error_ tells
        // them apart. The game collected before the tear is then not reported as whole.
        if (!error_.empty()) return false;
        game.mark = GameMark{};
        game.mark.game_hash = game_hash(game.records.data(), game.records.size());
        game.mark.records = static_cast<uint32_t>(game.records.size());
        game.mark.result_white = static_cast<int8_t>(white(game.records.front()));
        // The record read ahead belongs to the next game, so it is not counted: with eleven
        // records read and the last one pending, the offset advances over ten.
        offset_ = read_ - (pending_ ? static_cast<long>(sizeof(Record)) : 0);
        return true;
    }
    if (!read_record(r)) return false;
    if (!is_mark(r)) {
        error_ = path_ + ": record " + std::to_string(at) + " should be a game's mark";
        return false;
    }
    game.mark = record_mark(r);
    if (game.mark.records == 0) {
        error_ = path_ + ": the game at record " + std::to_string(at) + " has no records";
        return false;
    }
    for (uint32_t i = 0; i < game.mark.records; i++) {
        // A file that ends exactly between two records is still torn here, because the mark
        // promised more. offset_ keeps the end of the last whole game, which is where prepare_file
        // cuts.
        if (!read_record(r)) {
            if (error_.empty()) error_ = path_ + ": the last game is cut short";
            torn_ = true;
            return false;
        }
        // This error and the hash mismatch below leave torn_ unset, so a resumed run refuses the
        // file instead of cutting it.
        if (is_mark(r)) {
            error_ = path_ + ": the game at record " + std::to_string(at) + " is shorter than its mark says";
            return false;
        }
        game.records.push_back(r);
    }
    if (game_hash(game.records.data(), game.records.size()) != game.mark.game_hash) {
        error_ = path_ + ": the game at record " + std::to_string(at) + " does not match its mark's hash";
        return false;
    }
    offset_ = read_;
    return true;
}

bool write_header(std::FILE *file, const FileHeader &header) {
    return std::fwrite(&header, sizeof header, 1, file) == 1;
}

// The mark goes first because the reader takes the number of records from it; mark.records must
// therefore equal records.size(). A failure can leave part of the game in the file.
bool write_game(std::FILE *file, const Game &game) {
    const Record mark = mark_record(game.mark);
    return std::fwrite(&mark, sizeof mark, 1, file) == 1 &&
           std::fwrite(game.records.data(), sizeof(Record), game.records.size(), file) == game.records.size();
}

namespace {

// Unlike same_run, this ignores part and seed, so runs that differ only in these merge under their
// common settings.
bool same_settings(const FileHeader &a, const FileHeader &b) {
    return a.depth == b.depth && a.nodes == b.nodes && a.random_plies == b.random_plies &&
           a.book_share == b.book_share && a.book_random == b.book_random && a.flags == b.flags;
}

} // namespace

// With an empty out nothing is written and the games are only counted, which is how -check works.
MergeReport merge_files(const std::vector<std::string> &inputs, const std::string &out) {
    MergeReport report;
    std::error_code ec;
    for (const std::string &in : inputs)
        if (!out.empty() && (in == out || std::filesystem::equivalent(in, out, ec))) {
            report.error = out + ": the output is one of the inputs";
            return report;
        }
    // 1. Every input's header first, so that a bad one stops the merge before anything is written.
    FileHeader merged = make_header(PART_MERGED);
    for (size_t i = 0; i < inputs.size(); i++) {
        GameReader reader;
        if (!reader.open(inputs[i])) {
            report.error = reader.error();
            return report;
        }
        const FileHeader &h = reader.header();
        // Common settings survive only if every input has them: depths 8, 8 and 10 give a mixed
        // header at the third file, and so does any headerless input.
        if (reader.headerless() || (i > 0 && !same_settings(h, merged))) {
            merged = make_header(PART_MERGED);
            merged.flags = FLAG_MIXED;
        } else if (i == 0) {
            // The seed and the other fields outside the comparison stay those of the first input.
            merged = h;
            merged.part = PART_MERGED;
        }
    }
    std::FILE *file = nullptr;
    if (!out.empty()) {
        file = std::fopen(out.c_str(), "wb");
        if (!file || !write_header(file, merged)) {
            if (file) std::fclose(file);
            report.error = out + ": cannot be written";
            return report;
        }
    }
    // 2. The games, in order, each taken once.
    GameKeys seen;
    Game game;
    for (const std::string &path : inputs) {
        GameReader reader;
        long games = 0;
        if (reader.open(path)) {
            while (reader.next(game)) {
                games++;
                // A headerless game gets its hash and count from the reader in the same way, so it
                // also matches a marked copy with the same records.
                if (!seen.insert({game.mark.game_hash, game.mark.records}).second) {
                    report.repeated++;
                    report.repeated_records += game.mark.records;
                    continue;
                }
                if (file && !write_game(file, game)) {
                    report.error = out + ": cannot be written";
                    // Leaves only the inner loop; the error set here ends the outer one below.
                    break;
                }
                report.games++;
                report.records += game.mark.records;
            }
        }
        // Added even when the input failed, so that the counts line up with inputs by index, as
        // merge_main prints them.
        report.input_games.push_back(games);
        // A torn input also fails the whole merge. An earlier write error is kept.
        if (report.error.empty()) report.error = reader.error();
        if (!report.error.empty()) break;
    }
    // Buffered data may reach the disk only at the close, so a full disk can show up first here.
    if (file && std::fclose(file) != 0 && report.error.empty()) report.error = out + ": cannot be written";
    // A partial output is not left behind to be taken for a complete one; it is already closed at
    // this point.
    if (!report.error.empty() && !out.empty()) {
        std::filesystem::remove(out, ec);
    }
    return report;
}

} // namespace datagen
