// One game of the network's data generator: an opening (random plies, or a line of the book and a
// few random plies) not played before in the run, then the strong profile against itself at a
// fixed depth or a node budget per move, adjudicated; its quiet positions become records.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>

#include "book/book.h"
#include "search/internal.h"
#include "tools/datagen_file.h"

namespace datagen {

struct GameSettings {
    int depth = 8;        // deepest iteration per move
    long nodes = 0;       // stop deepening once an iteration ends past this many nodes; 0: none
    int random_plies = 8; // an opening from the start position: this many random plies, or one more
    int book_share = 0;   // percent of openings from the book's lines
    int book_random = 3;  // random plies after a book line, or one more
    std::string book;     // the book file; empty: none
    uint16_t part = 0;    // written into each game's mark
};

// The openings of the run, by the key of the position each leaves: none is played twice.
struct OpeningSet {
    std::mutex lock;
    std::unordered_set<uint64_t> keys;
    long repeats = 0; // openings drawn again and dropped
    bool insert(uint64_t key);
};

// Ends the deepening at the iteration whose end comes nearest the budget: at the first one that
// reaches it, or before, when the next would pass it by more than this one falls short (the
// next's nodes guessed from the last iteration's growth).
struct NodeBudget : SearchReport {
    long budget = 0;
    SearchLimits *limits = nullptr; // of the search in progress
    long last = 0;                  // nodes at the end of the iteration before
    void start(SearchLimits &l) {
        limits = &l;
        last = 0;
    }
    static bool ends_here(long budget, long nodes, long last);
    void thinking(const ThinkingLine &) override {}
    void iteration_done(const IterationReport &r) override;
};

// One thread's player: its search state, table and counts.
struct Player {
    std::unique_ptr<StrongWorker> worker = std::make_unique<StrongWorker>();
    TranspositionTable tt;
    NodeBudget budget;
    long nodes = 0; // searched by this player, over all its moves
    long moves = 0; // searches made
    Player() = default;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;
    ~Player();
};
// The player's table (16 MB) and network (null: the hand-written evaluation); false without memory.
bool make_player(Player &p, const NnueNetwork *net);

uint64_t key_word(HashKey key); // high word, then low word

// The opening's plies from the start position into pos; -1 when a random ply found no legal move.
int play_opening(Position &pos, std::mt19937_64 &rng, const GameSettings &g);

enum class Played { Game, Dropped, Stopped };
// A game into out (Played::Game, at least one record); Dropped: a lopsided opening or a game
// with no quiet position; Stopped: stop was set first. The opening is taken from openings.
Played play_game(Player &p, std::mt19937_64 &rng, const GameSettings &g, OpeningSet &openings,
                 const std::atomic<bool> &stop, Game &out);

} // namespace datagen
