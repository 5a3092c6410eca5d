// The network's data generator: the strong profile plays itself from varied openings on several
// threads and writes the quiet positions of every finished game, with the search's score and the
// game's result, to a data file (tools/datagen_file.h, docs/nnue.md). It also merges and checks
// the files of several runs.
//
//     movra_datagen -o FILE [-threads N] [-depth D] [-nodes N] [-positions N] [-random PLIES]
//                   [-book BOOK [-book-share PCT] [-book-random PLIES]] [-part K] [-seed S]
//                   [-net embedded|NETFILE]
//     movra_datagen -merge OUT IN...     one file of the inputs' games, each game once
//     movra_datagen -check IN...         the same count without writing; status 1 on a repeat
//
// Each move is searched to depth D (default 8), or with -nodes to the iteration whose end comes
// nearest N nodes (deepest D, default the search's own). With -book, PCT percent of the openings (default
// 50) follow a line of the book and play 3 or 4 random plies after it; the others play PLIES or
// one more random plies from the start. No opening position is played twice in a run.
// The strong profile evaluates with its hand-written evaluation, or with -net a network: the one
// built into the program or one from a file (the next generation's data).
// It resumes: a second run on the same file, with the same settings, appends; the games already
// there seed new openings and none of their openings is played again (a headerless file of the
// first version gets bare records, as before). INT or TERM stops it after the games being played
// are dropped; only whole games are written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/datagen_game.h"

namespace {

constexpr int PROGRESS_SECONDS = 5;

struct Options {
    std::string out;
    int threads = 1;
    long positions = 0; // stop after this many records in the file; 0: until stopped
    uint64_t seed = 1;
    uint32_t part = 0;
    std::string net; // "embedded", a network file, or empty: the hand-written evaluation
    bool depth_given = false;
    datagen::GameSettings game;
};

// What the threads share: the file, the counts and the stop flag.
struct Shared {
    std::FILE *file = nullptr;
    std::mutex lock;  // guards the file and the counts below
    long records = 0; // in the file
    long games = 0;   // finished games written by this run
    long written = 0; // records written by this run
    long nodes = 0;   // searched by this run's finished games and dropped ones
    long moves = 0;   // searches of this run
    long target = 0;
    bool failed = false;     // a write failed
    bool headerless = false; // the file is of the first version: bare records
    std::atomic<bool> stop{false};
    datagen::OpeningSet openings;
};

volatile std::sig_atomic_t signalled = 0; // set by INT or TERM
extern "C" void on_signal(int) { signalled = 1; }

void worker(int index, const Options &o, Shared &sh, long first_game, const NnueNetwork *net) {
    datagen::Player player;
    if (!datagen::make_player(player, net)) {
        std::fprintf(stderr, "datagen: no memory for a table\n");
        sh.stop = true;
        return;
    }
    std::seed_seq seq{o.seed, uint64_t{o.part}, static_cast<uint64_t>(index),
                      static_cast<uint64_t>(first_game)};
    std::mt19937_64 rng(seq);
    datagen::Game game;
    while (!sh.stop.load()) {
        const long nodes_before = player.nodes, moves_before = player.moves;
        const datagen::Played played = datagen::play_game(player, rng, o.game, sh.openings, sh.stop, game);
        if (played == datagen::Played::Stopped) break;
        std::lock_guard<std::mutex> guard(sh.lock);
        sh.nodes += player.nodes - nodes_before;
        sh.moves += player.moves - moves_before;
        if (played != datagen::Played::Game || sh.stop.load()) continue;
        const bool written = sh.headerless ? std::fwrite(game.records.data(), sizeof(datagen::Record),
                                                         game.records.size(), sh.file) == game.records.size()
                                           : datagen::write_game(sh.file, game);
        if (!written || std::fflush(sh.file) != 0) {
            std::fprintf(stderr, "datagen: cannot write %s\n", o.out.c_str());
            sh.failed = true;
            sh.stop = true;
            break;
        }
        sh.records += static_cast<long>(game.records.size());
        sh.written += static_cast<long>(game.records.size());
        sh.games++;
        if (sh.target > 0 && sh.records >= sh.target) sh.stop = true;
    }
}

bool parse(int argc, char **argv, Options &o) {
    bool book_share_given = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        if (a == "-o") o.out = v;
        else if (a == "-threads") o.threads = std::atoi(v);
        else if (a == "-depth") {
            o.game.depth = std::atoi(v);
            o.depth_given = true;
        } else if (a == "-nodes") o.game.nodes = std::atol(v);
        else if (a == "-positions") o.positions = std::atol(v);
        else if (a == "-random") o.game.random_plies = std::atoi(v);
        else if (a == "-book") o.game.book = v;
        else if (a == "-book-share") {
            o.game.book_share = std::atoi(v);
            book_share_given = true;
        } else if (a == "-book-random") o.game.book_random = std::atoi(v);
        else if (a == "-part") o.part = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "-seed") o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "-net") o.net = v;
        else return false;
    }
    if (!o.game.book.empty() && !book_share_given) o.game.book_share = 50;
    if (o.game.book.empty()) o.game.book_share = 0;
    if (o.game.nodes > 0 && !o.depth_given) o.game.depth = MAX_DEPTH;
    o.game.part = static_cast<uint16_t>(o.part);
    return !o.out.empty() && o.threads >= 1 && o.threads <= MAX_THREADS && o.game.depth >= 1 &&
           o.game.depth <= MAX_DEPTH && o.game.nodes >= 0 && o.game.random_plies >= 0 &&
           o.game.book_share >= 0 && o.game.book_share <= 100 && o.game.book_random >= 0 &&
           o.part != datagen::PART_MERGED;
}

datagen::FileHeader header_of(const Options &o, bool network) {
    datagen::FileHeader h = datagen::make_header(o.part);
    h.depth = o.game.depth;
    h.nodes = o.game.nodes;
    h.random_plies = o.game.random_plies;
    h.book_share = o.game.book_share;
    h.book_random = o.game.book_share > 0 ? o.game.book_random : 0;
    h.flags = network ? datagen::FLAG_NETWORK : 0;
    h.seed = o.seed;
    return h;
}

bool same_run(const datagen::FileHeader &a, const datagen::FileHeader &b) {
    return a.part == b.part && a.depth == b.depth && a.nodes == b.nodes && a.random_plies == b.random_plies &&
           a.book_share == b.book_share && a.book_random == b.book_random && a.flags == b.flags &&
           a.seed == b.seed;
}

// A headerless file of the first version goes on as it was made: bare records, no marks, as
// the programs that still write it do; its openings are not known. The records already there
// seed the openings (as they did); a torn last record is cut off.
long append_headerless(const Options &o, Shared &sh) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(o.out, ec);
    if (size % sizeof(datagen::Record) != 0) {
        size -= size % sizeof(datagen::Record);
        std::filesystem::resize_file(o.out, size, ec);
        if (ec) {
            std::fprintf(stderr, "datagen: cannot cut %s\n", o.out.c_str());
            return -1;
        }
    }
    sh.records = static_cast<long>(size / sizeof(datagen::Record));
    sh.headerless = true;
    sh.file = std::fopen(o.out.c_str(), "ab");
    if (!sh.file) {
        std::fprintf(stderr, "datagen: cannot open %s\n", o.out.c_str());
        return -1;
    }
    std::fprintf(stderr,
                 "datagen: %s is a headerless file of the first version: its records go on without marks "
                 "(-merge converts it)\n",
                 o.out.c_str());
    return sh.records;
}

// The file made ready to append to: a new one gets its header; an old one must be of this run's
// settings, its games are counted and their openings noted, and a torn last game is cut off.
// Returns the games already there, or -1 (said on standard error).
long prepare_file(const Options &o, const datagen::FileHeader &header, Shared &sh) {
    std::error_code ec;
    if (!std::filesystem::exists(o.out, ec) || std::filesystem::file_size(o.out, ec) == 0) {
        sh.file = std::fopen(o.out.c_str(), "wb");
        if (!sh.file || !datagen::write_header(sh.file, header) || std::fflush(sh.file) != 0) {
            std::fprintf(stderr, "datagen: cannot write %s\n", o.out.c_str());
            return -1;
        }
        return 0;
    }
    long games = 0, cut = 0;
    {
        datagen::GameReader reader;
        if (!reader.open(o.out)) {
            std::fprintf(stderr, "datagen: %s\n", reader.error().c_str());
            return -1;
        }
        if (reader.headerless()) return append_headerless(o, sh);
        if (!same_run(reader.header(), header)) {
            std::fprintf(stderr,
                         "datagen: %s was made with other settings (part, depth, nodes, openings, "
                         "network or seed)\n",
                         o.out.c_str());
            return -1;
        }
        datagen::Game game;
        while (reader.next(game)) {
            games++;
            sh.records += game.mark.records;
            sh.openings.keys.insert(game.mark.opening_key);
        }
        if (!reader.error().empty() && !reader.torn()) {
            std::fprintf(stderr, "datagen: %s\n", reader.error().c_str());
            return -1;
        }
        if (reader.torn()) cut = reader.offset();
    }
    if (cut > 0) {
        std::fprintf(stderr, "datagen: the torn last game of %s is cut off\n", o.out.c_str());
        std::filesystem::resize_file(o.out, static_cast<uintmax_t>(cut), ec);
        if (ec) {
            std::fprintf(stderr, "datagen: cannot cut %s\n", o.out.c_str());
            return -1;
        }
    }
    sh.file = std::fopen(o.out.c_str(), "ab");
    if (!sh.file) {
        std::fprintf(stderr, "datagen: cannot open %s\n", o.out.c_str());
        return -1;
    }
    return games;
}

int merge_main(int argc, char **argv) {
    const bool check = std::string(argv[1]) == "-check";
    const int first = check ? 2 : 3;
    if (argc <= first) {
        std::fprintf(stderr, "usage: movra_datagen -merge OUT IN... | -check IN...\n");
        return 2;
    }
    const std::string out = check ? "" : argv[2];
    const std::vector<std::string> inputs(argv + first, argv + argc);
    const datagen::MergeReport r = datagen::merge_files(inputs, out);
    for (size_t i = 0; i < r.input_games.size(); i++)
        std::fprintf(stderr, "datagen: %s: %ld games\n", inputs[i].c_str(), r.input_games[i]);
    if (!r.error.empty()) {
        std::fprintf(stderr, "datagen: %s\n", r.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "datagen: %ld games, %ld records%s%s; %ld repeated games (%ld records) skipped\n",
                 r.games, r.records, check ? "" : " in ", out.c_str(), r.repeated, r.repeated_records);
    return check && r.repeated > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (std::string(argv[1]) == "-merge" || std::string(argv[1]) == "-check"))
        return merge_main(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(
            stderr,
            "usage: movra_datagen -o FILE [-threads N] [-depth D] [-nodes N] [-positions N] [-random PLIES]\n"
            "                     [-book BOOK [-book-share PCT] [-book-random PLIES]] [-part K] [-seed S]\n"
            "                     [-net embedded|NETFILE]\n"
            "       movra_datagen -merge OUT IN... | -check IN...\n");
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
    if (!o.game.book.empty()) {
        Position pos;
        init_game(pos);
        MoveList list;
        std::array<int, MAX_MOVES> count;
        Book book;
        book.path = o.game.book.c_str();
        if (book_counts(book, pos, list, count) != 0) {
            std::fprintf(stderr, "datagen: the book %s cannot be read\n", o.game.book.c_str());
            return 1;
        }
    }
    // 1. The file: new, or resumed.
    Shared sh;
    sh.target = o.positions;
    const long first_game = prepare_file(o, header_of(o, net != nullptr), sh);
    if (first_game < 0) return 1;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    char budget[64];
    if (o.game.nodes > 0)
        std::snprintf(budget, sizeof budget, "%ld nodes (depth %d at most)", o.game.nodes, o.game.depth);
    else std::snprintf(budget, sizeof budget, "depth %d", o.game.depth);
    std::fprintf(
        stderr,
        "datagen: %ld records, %s games in %s; part %u, %d threads, %s, %s evaluation, %d%% book openings\n",
        sh.records, sh.headerless ? "unmarked" : std::to_string(first_game).c_str(), o.out.c_str(), o.part,
        o.threads, budget, net ? "network" : "hand-written", o.game.book_share);
    // 2. The players, and the progress line until they are done.
    std::vector<std::thread> threads;
    for (int i = 0; i < o.threads; i++)
        threads.emplace_back(worker, i, std::cref(o), std::ref(sh), first_game, net);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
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
        // The processor time of every thread: what the run had of the cores, when others share them.
        const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        char left[32] = "-";
        if (sh.target > 0 && rate > 0)
            std::snprintf(left, sizeof left, "%.0f s", std::max(0.0, (sh.target - sh.records) / rate));
        std::fprintf(
            stderr,
            "datagen: %ld records (%ld new, %ld games), %.0f/s (%.0f an hour, %.0f a core-hour), %.0f "
            "nodes a move, %.0f s, left %s\n",
            sh.records, sh.written, sh.games, rate, rate * 3600, sh.written / std::max(cpu, 1e-3) * 3600,
            sh.moves ? static_cast<double>(sh.nodes) / sh.moves : 0.0, secs, left);
    }
    for (std::thread &t : threads) t.join();
    const bool closed = std::fclose(sh.file) == 0;
    if (sh.failed || !closed) {
        std::fprintf(stderr, "datagen: writing %s failed\n", o.out.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "datagen: done, %ld records in %s (%ld games this run, %ld repeated openings drawn again)\n",
                 sh.records, o.out.c_str(), sh.games, sh.openings.repeats);
    return 0;
}
