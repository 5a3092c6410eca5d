// The book's moves checked by the strong profile, and a book rewritten from the checks.
//
//     movra_book_check judge BOOK RESULTS [-depth D] [-threads N] [-until HH:MM]
//     movra_book_check write BOOK RESULTS OUT [-margin CP]
//     movra_book_check tree BOOK
//
// The book's tree is what the engine can play from it: from the starting position, every legal
// move whose position is in the book is a book move, and the positions it reaches are searched
// on while the game is young enough for the book (each position once, by key). `judge` visits
// the tree's positions breadth first (the ones met earliest, which every game meets, first) and
// for each scores its book moves by the strong profile: a search of the position to depth D gives
// the best move, and a search to depth D - 1 of the position after that move and after each book
// move gives each its score, so that all are scored by the same search; the best of those is the
// position's score. Each position's line is appended to RESULTS at once, so the run
// stops at any time (INT, TERM, or the -until time, UTC) and the same command goes on from there.
// `write` makes a book of the same format from BOOK and the judged positions: a book move that
// loses more than the margin (30 centipawns) against the best move gives its count to the best
// move, which enters the book in its place when it was not a book move yet; the bad move leaves
// the book when its line ends there, and a line that goes on from it stays at a count of 1. A
// position that good book moves reach from at least as many judged positions as bad ones keeps
// its count, and the best move joins the bad one as a book move. `tree` prints the tree's figures.
#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "book/book.h"
#include "search/search.h"

namespace {

std::atomic<bool> stop_asked{false};
void on_signal(int) { stop_asked = true; }

uint64_t key_of(const HashKey &k) { return static_cast<uint64_t>(k.high) << 32 | k.low; }

std::string coord(const Move &m) {
    char text[8];
    move_to_coord(text, m);
    return text;
}

// A book position: the moves that reach it from the start, and its book moves with their counts.
struct Node {
    std::vector<Move> path;
    uint64_t key;
    std::vector<Move> moves;
    std::vector<int> counts;
    std::vector<uint64_t> child_keys;
};

Position replay(const std::vector<Move> &path) {
    Position pos;
    init_game(pos);
    for (const Move &m : path) play_game_move(pos, m);
    return pos;
}

// Breadth first over the book's tree.
std::vector<Node> book_tree(const char *path) {
    Book book;
    book.path = path;
    std::vector<Node> nodes;
    std::set<uint64_t> seen;
    std::vector<std::vector<Move>> queue{{}};
    for (size_t q = 0; q < queue.size(); q++) {
        Position pos = replay(queue[q]);
        if (!seen.insert(key_of(pos.key)).second || pos.history_count > BOOK_MAX_PLY) continue;
        MoveList list;
        std::array<int, MAX_MOVES> count;
        if (book_counts(book, pos, list, count) != 0) {
            std::fprintf(stderr, "book_check: cannot read %s\n", path);
            std::exit(1);
        }
        Node n{queue[q], key_of(pos.key), {}, {}, {}};
        for (int i = 0; i < list.count; i++) {
            if (count[i] <= 0) continue;
            n.moves.push_back(list.moves[i]);
            n.counts.push_back(count[i]);
            Undo undo;
            try_move(pos, list, i, undo);
            n.child_keys.push_back(key_of(pos.key));
            take_back(pos, list, i, undo);
            std::vector<Move> next = queue[q];
            next.push_back(list.moves[i]);
            queue.push_back(next);
        }
        if (!n.moves.empty()) nodes.push_back(n);
    }
    return nodes;
}

// One judged position, as a RESULTS line: key, best move, its score, then move:score pairs and
// "=S", the score of the best move by the same search as the others (the position after it, one
// ply less). A line "key =S" adds that score to a position judged before it was recorded.
constexpr int NO_SCORE = INT_MIN;
struct Judged {
    uint64_t key;
    std::string best;
    int best_score;
    std::vector<std::pair<std::string, int>> scores;
    int best_child = NO_SCORE;
    // The best score of the position: the best of its moves scored alike, when they all were.
    int reference() const {
        if (best_child == NO_SCORE) return best_score;
        int r = best_child;
        for (const auto &[m, v] : scores) r = std::max(r, m == best ? best_child : v);
        return r;
    }
    // The move of that score: the best of the parent's search, or a book move scored higher.
    std::string top_move() const {
        if (best_child == NO_SCORE) return best;
        std::string top = best;
        int r = best_child;
        for (const auto &[m, v] : scores)
            if (m != best && v > r) {
                r = v;
                top = m;
            }
        return top;
    }
    int score_of(const std::string &move) const {
        if (move == best) return best_child == NO_SCORE ? best_score : best_child;
        for (const auto &[m, v] : scores)
            if (m == move) return v;
        return NO_SCORE;
    }
};

std::map<uint64_t, Judged> read_results(const char *path) {
    std::map<uint64_t, Judged> out;
    std::FILE *f = std::fopen(path, "r");
    if (!f) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        if (!std::strchr(line, '\n')) break; // a line cut by a stop: judged again
        Judged j;
        char best[16];
        int used = 0, child = 0;
        unsigned long long key = 0;
        if (std::sscanf(line, "%llx =%d", &key, &child) == 2) {
            const auto it = out.find(key);
            if (it != out.end()) it->second.best_child = child;
            continue;
        }
        if (std::sscanf(line, "%llx %15s %d%n", &key, best, &j.best_score, &used) != 3) continue;
        j.key = key;
        j.best = best;
        const char *p = line + used;
        char move[16];
        int score = 0, n = 0;
        while (std::sscanf(p, " %15[^:=]:%d%n", move, &score, &n) == 2) {
            j.scores.push_back({move, score});
            p += n;
        }
        if (std::sscanf(p, " =%d", &child) == 1) j.best_child = child;
        out[j.key] = j;
    }
    std::fclose(f);
    return out;
}

struct Judge {
    const std::vector<Node> *nodes;
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::FILE *out;
    int depth;
    std::time_t until;
    long done = 0;
};

// One search of the position from a clean worker (the table is the position's, shared by its
// searches): every move of a position is scored by the same search.
int strong_search(SearchService &service, const Position &pos, int depth, Move *best) {
    clear_search_memory(service);
    SearchRequest request;
    request.pos = pos;
    request.limits.profile = PROFILE_STRONG;
    request.limits.depth = depth;
    const SearchResult r = run_search_now(service, request);
    if (best) *best = r.best;
    return r.score;
}

Move move_named(Position &pos, const std::string &text) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    for (int i = 0; i < list.count; i++)
        if (coord(list.moves[i]) == text) return list.moves[i];
    return no_move;
}

void judge_worker(Judge &j, const std::map<uint64_t, Judged> &done) {
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 64)) return; // 32 MB
    SearchService s;
    s.tt = &tt;
    s.network = &nnue_embedded();
    for (;;) {
        if (stop_asked || std::time(nullptr) >= j.until) break;
        const size_t i = j.next++;
        if (i >= j.nodes->size()) break;
        const Node &n = (*j.nodes)[i];
        const auto old = done.find(n.key);
        if (old != done.end() && old->second.best_child != NO_SCORE) continue;
        Position pos = replay(n.path);
        wipe_hash_table(tt);
        if (old != done.end()) {
            // Judged before the best move was scored as the others: only that search.
            const Move best = move_named(pos, old->second.best);
            if (best.from == 0) continue;
            Position after = pos;
            play_game_move(after, best);
            const int child = -strong_search(s, after, j.depth - 1, nullptr);
            if (stop_asked) break;
            std::lock_guard<std::mutex> g(j.lock);
            std::fprintf(j.out, "%016llx =%d\n", static_cast<unsigned long long>(n.key), child);
            std::fflush(j.out);
            continue;
        }
        Move best;
        const int best_score = strong_search(s, pos, j.depth, &best);
        char head[64];
        std::snprintf(head, sizeof head, "%016llx %s %d", static_cast<unsigned long long>(n.key),
                      coord(best).c_str(), best_score);
        std::string line = head;
        int best_child = NO_SCORE;
        for (const Move &m : n.moves) {
            Position after = pos;
            play_game_move(after, m);
            const int score = -strong_search(s, after, j.depth - 1, nullptr);
            if (same_move(m, best)) best_child = score;
            line += ' ';
            line += coord(m);
            line += ':';
            line += std::to_string(score);
            if (stop_asked) break;
        }
        if (best_child == NO_SCORE && best.from != 0 && !stop_asked) {
            Position after = pos;
            play_game_move(after, best);
            best_child = -strong_search(s, after, j.depth - 1, nullptr);
        }
        line += " =" + std::to_string(best_child);
        if (stop_asked) break; // an unfinished position is not written
        std::lock_guard<std::mutex> g(j.lock);
        std::fprintf(j.out, "%s\n", line.c_str());
        std::fflush(j.out);
        if (++j.done % 50 == 0) std::fprintf(stderr, "%ld positions judged this run\n", j.done);
    }
    free_hash_table(tt);
}

int judge_main(const char *book, const char *results, int depth, int threads, std::time_t until) {
    const std::vector<Node> nodes = book_tree(book);
    const std::map<uint64_t, Judged> done = read_results(results);
    std::fprintf(stderr, "%zu book positions, %zu judged already; depth %d, %d threads\n", nodes.size(),
                 done.size(), depth, threads);
    Judge j;
    j.nodes = &nodes;
    j.depth = depth;
    j.until = until;
    j.out = std::fopen(results, "a");
    if (!j.out) {
        std::fprintf(stderr, "book_check: cannot write %s\n", results);
        return 1;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) pool.emplace_back(judge_worker, std::ref(j), std::cref(done));
    for (auto &t : pool) t.join();
    std::fclose(j.out);
    std::fprintf(stderr, "%ld positions judged this run, %zu in all\n", j.done, done.size() + j.done);
    return 0;
}

// The book's records, by key.
std::map<uint64_t, int> read_book(const char *path) {
    std::map<uint64_t, int> out;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return out;
    unsigned char b[BOOK_ENTRY_BYTES];
    std::fseek(f, 0, SEEK_END);
    const long n = (std::ftell(f) - 4) / BOOK_ENTRY_BYTES;
    std::fseek(f, 0, SEEK_SET);
    for (long i = 0; i < n && std::fread(b, 1, sizeof b, f) == sizeof b; i++) {
        const uint64_t low = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint64_t>(b[3]) << 24;
        const uint64_t high = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint64_t>(b[7]) << 24;
        out[high << 32 | low] = b[8] | b[9] << 8;
    }
    std::fclose(f);
    return out;
}

void put_u32(std::FILE *f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// Sorted by the book index (the low 21 bits of the key's low half), then by key, as -mbook writes.
bool write_book(const char *path, const std::map<uint64_t, int> &records) {
    std::vector<std::pair<uint64_t, int>> sorted(records.begin(), records.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return (a.first & BOOK_MASK) < (b.first & BOOK_MASK);
    });
    std::FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    for (const auto &[key, count] : sorted) {
        put_u32(f, static_cast<uint32_t>(key));
        put_u32(f, static_cast<uint32_t>(key >> 32));
        const unsigned char c[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                    0, 0};
        std::fwrite(c, 1, 4, f);
    }
    put_u32(f, static_cast<uint32_t>(sorted.size()));
    return std::fclose(f) == 0;
}

// Figures of the judged moves: (moves, good moves, count of all, count of the good ones).
struct Share {
    long moves = 0, good = 0;
    double weight = 0, good_weight = 0;
    void add(bool ok, int count) {
        moves++;
        good += ok;
        weight += count;
        good_weight += ok ? count : 0;
    }
    void print(const char *what) const {
        std::printf("%s: %ld of %ld book moves within the margin = %.1f %%; weighted by count: %.1f %%\n",
                    what, good, moves, moves ? 100.0 * good / moves : 0.0,
                    weight ? 100.0 * good_weight / weight : 0.0);
    }
};

int write_main(const char *book, const char *results, const char *out, int margin) {
    const std::vector<Node> nodes = book_tree(book);
    const std::map<uint64_t, Judged> judged = read_results(results);
    std::map<uint64_t, int> records = read_book(book);
    const size_t before = records.size();
    // A position reached by book moves from several positions is changed only when every judged
    // move to it is bad.
    std::map<uint64_t, int> bad_from, good_from;
    std::set<uint64_t> by_key;
    for (const Node &n : nodes) by_key.insert(n.key);
    Share old_share;
    for (const Node &n : nodes) {
        const auto it = judged.find(n.key);
        if (it == judged.end()) continue;
        for (size_t i = 0; i < n.moves.size(); i++) {
            const int score = it->second.score_of(coord(n.moves[i]));
            if (score == NO_SCORE) continue;
            const bool ok = it->second.reference() - score <= margin;
            old_share.add(ok, n.counts[i]);
            (ok ? good_from : bad_from)[n.child_keys[i]]++;
        }
    }
    long replaced = 0, reweighted = 0, kept_shared = 0;
    Share new_share;
    for (const Node &n : nodes) {
        const auto it = judged.find(n.key);
        if (it == judged.end()) continue;
        const Judged &j = it->second;
        Position pos = replay(n.path);
        Move best = no_move;
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        const std::string top = j.top_move();
        for (int i = 0; i < list.count; i++)
            if (coord(list.moves[i]) == top) best = list.moves[i];
        if (best.from == 0) continue;
        Position after = pos;
        play_game_move(after, best);
        const uint64_t best_key = key_of(after.key);
        for (size_t i = 0; i < n.moves.size(); i++) {
            const uint64_t child = n.child_keys[i];
            const int score = j.score_of(coord(n.moves[i]));
            if (score == NO_SCORE || j.reference() - score <= margin) continue;
            const int count = n.counts[i];
            const auto b = records.find(best_key);
            if (good_from.count(child) && good_from[child] >= bad_from[child]) {
                // Good as often as bad elsewhere: it keeps its count; the best move joins it here.
                if (b == records.end()) records[best_key] = count;
                kept_shared++;
                continue;
            }
            if (b == records.end()) {
                records[best_key] = count; // the best move enters the book in the bad one's place
                replaced++;
            } else {
                b->second = std::min(65535, b->second + count - 1);
                reweighted++;
            }
            // A line that goes on from the bad move stays in the book, at the least weight; a bad
            // move that ends its line leaves it.
            if (!by_key.count(child)) records.erase(child);
            else records[child] = 1;
        }
    }
    if (!write_book(out, records)) {
        std::fprintf(stderr, "book_check: cannot write %s\n", out);
        return 1;
    }
    // The new book's figures over the same judged positions.
    const std::vector<Node> new_nodes = book_tree(out);
    for (const Node &n : new_nodes) {
        const auto it = judged.find(n.key);
        if (it == judged.end()) continue;
        for (size_t i = 0; i < n.moves.size(); i++) {
            const int score = it->second.score_of(coord(n.moves[i]));
            if (score != NO_SCORE) new_share.add(it->second.reference() - score <= margin, n.counts[i]);
        }
    }
    std::printf("%zu positions judged, margin %d centipawns\n", judged.size(), margin);
    // How far the judged positions reach, by the number of half-moves played before them.
    std::map<size_t, std::pair<long, long>> by_ply; // ply -> (positions, judged)
    for (const Node &n : nodes) {
        auto &row = by_ply[n.path.size()];
        row.first++;
        row.second += judged.count(n.key) != 0;
    }
    std::printf("ply  positions  judged\n");
    for (const auto &[ply, row] : by_ply) std::printf("%3zu  %9ld  %6ld\n", ply + 1, row.first, row.second);
    old_share.print("old book");
    std::printf("replaced by the best move %ld, re-weighted to 1 (best move already in the book) %ld, "
                "left (a good move from another position) %ld\n",
                replaced, reweighted, kept_shared);
    new_share.print("new book");
    std::printf("records: %zu before, %zu after\n", before, records.size());
    return 0;
}

// Tree figures: positions with book moves, book moves, and the distinct lines (paths from the
// start to a position without book moves, or to ply PLIES).
long lines_to(const std::map<uint64_t, const Node *> &by_key, uint64_t key, int plies,
              std::map<std::pair<uint64_t, int>, long> &memo) {
    const auto it = by_key.find(key);
    if (plies == 0 || it == by_key.end()) return 1;
    const auto m = memo.find({key, plies});
    if (m != memo.end()) return m->second;
    long total = 0;
    for (uint64_t child : it->second->child_keys) total += lines_to(by_key, child, plies - 1, memo);
    memo[{key, plies}] = total;
    return total;
}

int tree_main(const char *book) {
    const std::vector<Node> nodes = book_tree(book);
    std::map<uint64_t, const Node *> by_key;
    long moves = 0;
    for (const Node &n : nodes) {
        by_key[n.key] = &n;
        moves += static_cast<long>(n.moves.size());
    }
    std::map<std::pair<uint64_t, int>, long> memo;
    std::printf(
        "%zu positions with book moves, %ld book moves; distinct lines of 8 half-moves %ld, of 20 %ld\n",
        nodes.size(), moves, lines_to(by_key, nodes.empty() ? 0 : nodes[0].key, 8, memo),
        lines_to(by_key, nodes.empty() ? 0 : nodes[0].key, 20, memo));
    return 0;
}

std::time_t utc_today_at(const char *hhmm) {
    int h = 0, m = 0;
    if (std::sscanf(hhmm, "%d:%d", &h, &m) != 2) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm t = *std::gmtime(&now);
    const long seconds_now = t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
    long wait = h * 3600L + m * 60L - seconds_now;
    if (wait < 0) wait += 86400;
    return now + wait;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    const std::string what = argc > 1 ? argv[1] : "";
    int depth = 12, threads = 1, margin = 30;
    std::time_t until = std::time(nullptr) + 365L * 86400;
    std::vector<const char *> files;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "-depth" && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (a == "-threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
        else if (a == "-margin" && i + 1 < argc) margin = std::atoi(argv[++i]);
        else if (a == "-until" && i + 1 < argc) until = utc_today_at(argv[++i]);
        else files.push_back(argv[i]);
    }
    if (what == "judge" && files.size() == 2) return judge_main(files[0], files[1], depth, threads, until);
    if (what == "write" && files.size() == 3) return write_main(files[0], files[1], files[2], margin);
    if (what == "tree" && files.size() == 1) return tree_main(files[0]);
    std::fprintf(stderr, "usage: movra_book_check judge BOOK RESULTS [-depth D] [-threads N] [-until HH:MM]\n"
                         "       movra_book_check write BOOK RESULTS OUT [-margin CP]\n"
                         "       movra_book_check tree BOOK\n");
    return 2;
}
