// Book building speed: games per second read from a PGN file of 10,000 random legal games of 40
// half-moves that the benchmark writes itself in SAN, and SAN moves parsed per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"

namespace {

constexpr int GAMES = 10000;
constexpr int GAME_PLIES = 40;

struct LegalMoves {
    Move moves[MAX_MOVES];
    int count;
};

// gen_moves may return moves that fail the legality test, so each is made and kept only if
// try_move accepts it. take_back follows in both cases, because a rejected move has been made as
// well, and pos ends as it began.
LegalMoves legal_moves(Position &pos) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    LegalMoves out{};
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (try_move(pos, list, i, undo)) out.moves[out.count++] = list.moves[i];
        take_back(pos, list, i, undo);
    }
    return out;
}

// Returns the same capital letter for both colours, as SAN requires. A pawn gives 0, which sends
// to_san into its pawn branch.
char piece_letter(int code) {
    switch (code) {
    case WKING:
    case BKING:
        return 'K';
    case WQUEEN:
    case BQUEEN:
        return 'Q';
    case WROOK:
    case BROOK:
        return 'R';
    case WKNIGHT:
    case BKNIGHT:
        return 'N';
    case WBISHOP:
    case BBISHOP:
        return 'B';
    default:
        return 0;
    }
}

inline char file_char(Square sq) { return static_cast<char>('a' + file_of(sq)); }
inline char rank_char(Square sq) { return static_cast<char>('0' + rank_of(sq)); }

// Standard SAN of a legal move: piece, the least disambiguation, capture, target, promotion,
// check mark.
std::string to_san(Position &pos, const Move &m, const LegalMoves &legal) {
    std::string s;
    if (m.castle != NO_CASTLE) {
        s = (m.castle == CASTLE_WK || m.castle == CASTLE_BK) ? "O-O" : "O-O-O";
    } else {
        const int code = pos.board[m.from];
        const bool capture = m.captured != EMPTY || m.ep;
        if (const char letter = piece_letter(code)) {
            s += letter;
            bool clash = false, same_file = false, same_rank = false;
            for (int i = 0; i < legal.count; i++) {
                const Move &o = legal.moves[i];
                // Only another piece of the same kind and colour that can legally reach the same
                // square makes the text ambiguous; a pinned one that cannot go there is absent
                // from legal.
                if (o.from == m.from || o.target != m.target || pos.board[o.from] != code) continue;
                clash = true;
                same_file |= file_of(o.from) == file_of(m.from);
                same_rank |= rank_of(o.from) == rank_of(m.from);
            }
            // The file alone is enough unless a rival shares it. Knights on b1 and f3 going to d2
            // give Nbd2; rooks on a1 and a5 going to a3 give R1a3. With one rival on the same file
            // and another on the same rank, both characters are written.
            if (clash && (!same_file || same_rank)) s += file_char(m.from);
            if (clash && same_file) s += rank_char(m.from);
        } else if (capture) {
            // A pawn capture names its starting file: a pawn on e7 that takes on d8 and becomes a
            // queen gives exd8=Q.
            s += file_char(m.from);
        }
        if (capture) s += 'x';
        s += file_char(m.target);
        s += rank_char(m.target);
        if (m.promoted) {
            s += '=';
            s += piece_letter(m.promoted);
        }
    }
    MoveList one;
    // try_move takes a list and an index, so the move is wrapped in a list of one. Check is tested
    // after the move, then the move is undone; mate gets the same plus sign.
    one.moves[0] = m;
    one.count = 1;
    Undo undo;
    try_move(pos, one, 0, undo);
    const bool check = in_check(pos);
    take_back(pos, one, 0, undo);
    if (check) s += '+';
    return s;
}

// Random legal games with tags, move numbers and results; every move's SAN is read back by
// the parser before it is written, so the file holds only moves the builder accepts.
std::string write_games(const char *name) {
    // An empty return means success; other text is the error that game_file keeps.
    std::FILE *out = std::fopen(name, "w");
    if (!out) return "cannot write the game file";
    uint32_t seed = 2024;
    Position pos;
    for (int g = 0; g < GAMES; g++) {
        std::fprintf(out, "[Event \"Random %d\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"*\"]\n\n", g + 1);
        init_game(pos);
        for (int p = 0; p < GAME_PLIES; p++) {
            const LegalMoves legal = legal_moves(pos);
            // Mate or stalemate ends a game before GAME_PLIES.
            if (legal.count == 0) break;
            // The fixed seed and wrapping 32-bit arithmetic repeat the same number sequence on
            // every run. The low 8 bits are dropped below because in such a generator they repeat
            // with short periods.
            seed = seed * 1664525u + 1013904223u;
            const Move m = legal.moves[(seed >> 8) % static_cast<uint32_t>(legal.count)];
            const std::string san = to_san(pos, m, legal);
            const Move back = parse_san_move(pos, san.c_str());
            if (back.from != m.from || back.target != m.target || back.promoted != m.promoted) {
                std::fclose(out);
                return "SAN not read back: " + san;
            }
            if (p % 2 == 0) std::fprintf(out, "%d. ", p / 2 + 1);
            std::fprintf(out, "%s ", san.c_str());
            play_game_move(pos, m);
        }
        std::fprintf(out, "*\n\n");
    }
    std::fclose(out);
    return "";
}

struct GameFile {
    std::string path;
    std::string error;
};

char bench_dir[] = "/tmp/movra_book_bench_XXXXXX"; // holds the game file while the benchmark runs
char bench_pgn[sizeof bench_dir + 16];

void remove_game_file() {
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(bench_pgn);
    rmdir(bench_dir);
}

const GameFile &game_file() {
    // The static initialiser runs once, on the first call, so both benchmarks share one file and
    // one error text.
    static GameFile file = [] {
        GameFile f;
        // mkdtemp overwrites the X characters in place, so bench_dir must be a writable array.
        if (!mkdtemp(bench_dir)) {
            f.error = "no temporary directory";
            return f;
        }
        std::snprintf(bench_pgn, sizeof bench_pgn, "%s/games.pgn", bench_dir);
        // Registered before writing, so a file left half written by an error is removed at exit
        // too.
        std::atexit(remove_game_file);
        f.path = bench_pgn;
        f.error = write_games(bench_pgn);
        return f;
    }();
    return file;
}

// The builder prints progress dots and table lines; they are sent away while it runs.
struct QuietStream {
    std::FILE *file = std::fopen("/dev/null", "w");
    ~QuietStream() {
        if (file) std::fclose(file);
    }
};

void BM_BuildBookFromPgn(benchmark::State &state) {
    const GameFile &file = game_file();
    if (!file.error.empty()) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    int64_t games = 0;
    uint32_t positions = 0;
    QuietStream quiet;
    BookBuilder b;
    if (!quiet.file || !alloc_book_table(b, quiet.file)) {
        state.SkipWithError("no memory for the book table");
        return;
    }
    for (auto _ : state) {
        std::FILE *in = std::fopen(file.path.c_str(), "r");
        // Each pass reads the file again from the start position; the table is allocated once,
        // outside the timed loop.
        init_game(b.pos);
        uint32_t found = 0;
        read_pgn_games(b, in, GAME_PLIES, quiet.file, &found);
        games += found;
        std::fclose(in);
    }
    for (uint32_t i = 0; i <= BOOK_MASK; i++) positions += b.table[i].count != 0;
    free_book_table(b);
    state.counters["games_per_second"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["positions"] = positions;
}
BENCHMARK(BM_BuildBookFromPgn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One SAN parse per move of a middlegame position's legal moves.
void BM_ParseSanMove(benchmark::State &state) {
    if (!game_file().error.empty()) {
        state.SkipWithError(game_file().error.c_str());
        return;
    }
    Position pos;
    init_game(pos);
    for (const char *m : {"e2e4", "e7e5", "e1f3", "e8f6", "f1c4", "f8c5", "d2d3", "d7d6"}) {
        Move mv;
        if (parse_coord_move(pos, m, &mv)) play_game_move(pos, mv);
    }
    const LegalMoves legal = legal_moves(pos);
    // The texts are built before timing, so the loop measures parsing alone.
    std::vector<std::string> texts;
    for (int i = 0; i < legal.count; i++) texts.push_back(to_san(pos, legal.moves[i], legal));
    int64_t parsed = 0;
    for (auto _ : state) {
        for (const std::string &t : texts) benchmark::DoNotOptimize(parse_san_move(pos, t.c_str()));
        parsed += static_cast<int64_t>(texts.size());
    }
    state.SetItemsProcessed(parsed);
}
BENCHMARK(BM_ParseSanMove);

} // namespace
