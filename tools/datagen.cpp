// The network's data generator: the strong profile plays itself from random openings at a fixed
// depth on several threads and appends the quiet positions of every finished game, with the
// search's score and the game's result, to a file of datagen::Record (docs/nnue.md).
//
//     movra_datagen -o FILE [-threads N] [-depth D] [-positions N] [-random PLIES] [-seed S]
//                   [-net embedded|NETFILE]
//
// The strong profile evaluates with its hand-written evaluation, or with -net a network: the one
// built into the program or one from a file (the next generation's data).
// It resumes: records are appended to FILE, and the count already there seeds new openings.
// INT or TERM stops it after the games being played are dropped; only whole games are written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/datagen_record.h"
#include "search/internal.h"

namespace {

// Adjudication: a score this high for both sides' last RESIGN_PLIES moves ends the game, as does a
// score this near zero for DRAW_PLIES plies after DRAW_FROM_PLY, or a game of MAX_GAME_PLIES.
constexpr int RESIGN_SCORE = 1500;
constexpr int RESIGN_PLIES = 4;
constexpr int DRAW_SCORE = 8;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_FROM_PLY = 80;
constexpr int MAX_GAME_PLIES = 400;
constexpr int OPENING_LIMIT = 300; // an opening whose first search gives more than this is dropped
constexpr int PROGRESS_SECONDS = 5;

struct Options {
    std::string out;
    int threads = 1;
    int depth = 8;
    long positions = 0; // stop after this many records in the file; 0: until stopped
    int random_plies = 8;
    uint64_t seed = 1;
    std::string net; // "embedded", a network file, or empty: the hand-written evaluation
};

// What the threads share: the file, the counts and the stop flag.
struct Shared {
    std::FILE *file = nullptr;
    std::mutex lock;  // guards the file and the counts below
    long records = 0; // in the file
    long games = 0;   // finished games written by this run
    long written = 0; // records written by this run
    long target = 0;
    std::atomic<bool> stop{false};
};

volatile std::sig_atomic_t signalled = 0; // set by INT or TERM
extern "C" void on_signal(int) { signalled = 1; }

int legal_moves(Position &pos, MoveList &list, Move *legal) {
    list.count = 0;
    gen_moves(pos, list);
    int n = 0;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (try_move(pos, list, i, undo)) legal[n++] = list.moves[i];
        take_back(pos, list, i, undo);
    }
    return n;
}

// Plays one game; returns false when the stop came first (nothing is kept then).
bool play_game(StrongWorker &s, std::mt19937_64 &rng, const Options &o, Shared &sh,
               std::vector<datagen::Record> &out) {
    out.clear();
    Position &pos = s.pos;
    init_game(pos);
    clear_hash_table(*s.tt);
    clear_strong_tables(s);
    s.last_root_score = 0;
    MoveList list;
    Move legal[MAX_MOVES];
    // 1. The opening: random legal moves, one more for half of the games so both sides start.
    const int plies = o.random_plies + static_cast<int>(rng() % 2);
    for (int p = 0; p < plies; p++) {
        const int n = legal_moves(pos, list, legal);
        if (n == 0) return true; // a finished random game teaches nothing: drop it
        play_game_move(pos, legal[rng() % static_cast<uint64_t>(n)]);
    }
    // 2. The game at a fixed depth, adjudicated.
    int result_white = 0; // 1 White won, 0 draw, -1 Black won
    int resign_run = 0, draw_run = 0, last_sign = 0;
    for (int ply = plies;; ply++) {
        if (sh.stop.load()) return false;
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        limits.depth = o.depth;
        limits.timed = false;
        s.start = wall_now();
        const Move best = think_strong(s, limits);
        const int score = s.root_score;
        if (best.from == 0) {
            const GameStatus status = game_status(pos);
            if (status == GameStatus::WhiteMates) result_white = 1;
            else if (status == GameStatus::BlackMates) result_white = -1;
            break;
        }
        if (ply == plies && std::abs(score) > OPENING_LIMIT) return true;
        // 3. The position is kept when it is quiet: not in check, the best move neither a capture
        // nor a promotion.
        if (!in_check(pos) && best.captured == EMPTY && !best.promoted) {
            datagen::Record r = datagen::pack(pos);
            r.score = static_cast<int16_t>(std::clamp(score, -datagen::SCORE_LIMIT, datagen::SCORE_LIMIT));
            r.ply = static_cast<uint16_t>(ply);
            out.push_back(r);
        }
        // 4. Adjudication by score: both sides see the same side winning, or both see a draw.
        const int white_score = pos.side == WHITE ? score : -score;
        const int sign = white_score > RESIGN_SCORE ? 1 : white_score < -RESIGN_SCORE ? -1 : 0;
        resign_run = sign != 0 && sign == last_sign ? resign_run + 1 : sign != 0;
        last_sign = sign;
        if (resign_run >= RESIGN_PLIES) {
            result_white = sign;
            break;
        }
        draw_run = std::abs(score) <= DRAW_SCORE ? draw_run + 1 : 0;
        if (ply >= DRAW_FROM_PLY && draw_run >= DRAW_PLIES) break;
        play_game_move(pos, best);
        // 5. The rules' draws: fifty moves, a third occurrence, and the length limit.
        if (pos.fifty >= FIFTY_LIMIT || third_occurrence(pos) || ply >= MAX_GAME_PLIES) break;
    }
    for (datagen::Record &r : out)
        r.result = static_cast<int8_t>(r.side == WHITE ? result_white : -result_white);
    return true;
}

void worker(int index, const Options &o, Shared &sh, long first_record, const NnueNetwork *net) {
    auto s = std::make_unique<StrongWorker>();
    s->network = net;
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 32)) { // 16 MB
        std::fprintf(stderr, "datagen: no memory for a table\n");
        sh.stop = true;
        return;
    }
    s->tt = &tt;
    std::seed_seq seq{o.seed, static_cast<uint64_t>(index), static_cast<uint64_t>(first_record)};
    std::mt19937_64 rng(seq);
    std::vector<datagen::Record> game;
    while (!sh.stop.load()) {
        if (!play_game(*s, rng, o, sh, game)) break;
        if (game.empty()) continue;
        std::lock_guard<std::mutex> guard(sh.lock);
        if (sh.stop.load()) break;
        std::fwrite(game.data(), sizeof(datagen::Record), game.size(), sh.file);
        std::fflush(sh.file);
        sh.records += static_cast<long>(game.size());
        sh.written += static_cast<long>(game.size());
        sh.games++;
        if (sh.target > 0 && sh.records >= sh.target) sh.stop = true;
    }
    free_hash_table(tt);
}

bool parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        if (a == "-o") o.out = v;
        else if (a == "-threads") o.threads = std::atoi(v);
        else if (a == "-depth") o.depth = std::atoi(v);
        else if (a == "-positions") o.positions = std::atol(v);
        else if (a == "-random") o.random_plies = std::atoi(v);
        else if (a == "-seed") o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "-net") o.net = v;
        else return false;
    }
    return !o.out.empty() && o.threads >= 1 && o.threads <= MAX_THREADS && o.depth >= 1 &&
           o.depth <= MAX_DEPTH && o.random_plies >= 0;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(
            stderr,
            "usage: movra_datagen -o FILE [-threads N] [-depth D] [-positions N] [-random PLIES] [-seed S]"
            " [-net embedded|NETFILE]\n");
        return 2;
    }
    NnueNetwork loaded;
    const NnueNetwork *net = nullptr;
    if (o.net == "embedded") {
        net = &nnue_embedded();
    } else if (!o.net.empty()) {
        const int error = nnue_load(o.net.c_str(), loaded);
        if (error != NNUE_OK) {
            std::fprintf(stderr, "datagen: network file %s %s\n", o.net.c_str(), nnue_error_text(error));
            return 1;
        }
        net = &loaded;
    }
    // 1. Resume: whole records only; a torn last record (a killed run) is cut off.
    std::error_code ec;
    uintmax_t size = std::filesystem::exists(o.out, ec) ? std::filesystem::file_size(o.out, ec) : 0;
    if (size % sizeof(datagen::Record) != 0) {
        size -= size % sizeof(datagen::Record);
        std::filesystem::resize_file(o.out, size, ec);
    }
    Shared sh;
    sh.records = static_cast<long>(size / sizeof(datagen::Record));
    sh.target = o.positions;
    sh.file = std::fopen(o.out.c_str(), "ab");
    if (!sh.file) {
        std::fprintf(stderr, "datagen: cannot open %s\n", o.out.c_str());
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::fprintf(stderr, "datagen: %ld records in %s; %d threads, depth %d, %s evaluation\n", sh.records,
                 o.out.c_str(), o.threads, o.depth, net ? "network" : "hand-written");
    // 2. The players, and the progress line until they are done.
    const long first = sh.records;
    std::vector<std::thread> threads;
    for (int i = 0; i < o.threads; i++)
        threads.emplace_back(worker, i, std::cref(o), std::ref(sh), first, net);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!sh.stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (signalled) sh.stop = true;
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::seconds(PROGRESS_SECONDS) && !sh.stop.load()) continue;
        last = now;
        const double secs = std::chrono::duration<double>(now - start).count();
        std::lock_guard<std::mutex> guard(sh.lock);
        const double rate = sh.written / std::max(secs, 1e-3);
        char left[32] = "-";
        if (sh.target > 0 && rate > 0)
            std::snprintf(left, sizeof left, "%.0f s", std::max(0.0, (sh.target - sh.records) / rate));
        std::fprintf(stderr, "datagen: %ld records (%ld new, %ld games), %.0f/s, %.0f s, left %s\n",
                     sh.records, sh.written, sh.games, rate, secs, left);
    }
    for (std::thread &t : threads) t.join();
    std::fclose(sh.file);
    std::fprintf(stderr, "datagen: done, %ld records in %s (%ld games this run)\n", sh.records, o.out.c_str(),
                 sh.games);
    return 0;
}
