// One game of the data generator: its opening, its moves, its adjudication and its records.
#include "tools/datagen_game.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace datagen {

namespace {

// Adjudication: a score this high for both sides' last RESIGN_PLIES moves ends the game, as does a
// score this near zero for DRAW_PLIES plies after DRAW_FROM_PLY, or a game of MAX_GAME_PLIES.
constexpr int RESIGN_SCORE = 1500;
constexpr int RESIGN_PLIES = 4;
constexpr int DRAW_SCORE = 8;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_FROM_PLY = 80;
constexpr int MAX_GAME_PLIES = 400;
constexpr int OPENING_LIMIT = 300;  // an opening whose first search gives more than this is dropped
constexpr int OPENING_TRIES = 1000; // openings drawn for one game before the game is dropped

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

bool random_plies(Position &pos, std::mt19937_64 &rng, int plies) {
    MoveList list;
    Move legal[MAX_MOVES];
    for (int p = 0; p < plies; p++) {
        const int n = legal_moves(pos, list, legal);
        if (n == 0) return false;
        play_game_move(pos, legal[rng() % static_cast<uint64_t>(n)]);
    }
    return true;
}

// A line of the book: a book move chosen evenly at each ply, until the book has none or the
// line is `length` plies long. Returns its plies.
int book_line(Position &pos, std::mt19937_64 &rng, const Book &book, int length) {
    MoveList list;
    std::array<int, MAX_MOVES> count;
    int plies = 0;
    for (; plies < length; plies++) {
        if (book_counts(book, pos, list, count) != 0) break;
        Move in_book[MAX_MOVES];
        int n = 0;
        for (int i = 0; i < list.count; i++)
            if (count[i] > 0) in_book[n++] = list.moves[i];
        if (n == 0) break;
        play_game_move(pos, in_book[rng() % static_cast<uint64_t>(n)]);
    }
    return plies;
}

} // namespace

bool OpeningSet::insert(uint64_t key) {
    std::lock_guard<std::mutex> guard(lock);
    if (keys.insert(key).second) return true;
    repeats++;
    return false;
}

bool NodeBudget::ends_here(long budget, long nodes, long last) {
    if (nodes >= budget) return true;
    if (last <= 0 || nodes <= last) return false;
    const double next = static_cast<double>(nodes) * nodes / last;
    return next - budget > budget - nodes;
}

void NodeBudget::iteration_done(const IterationReport &r) {
    if (budget > 0 && limits && ends_here(budget, r.thinking.nodes, last)) limits->depth = r.thinking.depth;
    last = r.thinking.nodes;
}

Player::~Player() { free_hash_table(tt); }

bool make_player(Player &p, const NnueNetwork *net) {
    p.worker->network = net;
    if (!alloc_hash_table(p.tt, 32)) return false; // 16 MB
    p.worker->tt = &p.tt;
    return true;
}

uint64_t key_word(HashKey key) { return uint64_t{key.high} << 32 | key.low; }

int play_opening(Position &pos, std::mt19937_64 &rng, const GameSettings &g) {
    init_game(pos);
    if (!g.book.empty() && static_cast<int>(rng() % 100) < g.book_share) {
        Book book;
        book.path = g.book.c_str();
        const int length = static_cast<int>(rng() % (BOOK_MAX_PLY + 1));
        const int line = book_line(pos, rng, book, length);
        const int extra = g.book_random + static_cast<int>(rng() % 2);
        return random_plies(pos, rng, extra) ? line + extra : -1;
    }
    // One more ply for half of the games, so that both sides start.
    const int plies = g.random_plies + static_cast<int>(rng() % 2);
    return random_plies(pos, rng, plies) ? plies : -1;
}

Played play_game(Player &p, std::mt19937_64 &rng, const GameSettings &g, OpeningSet &openings,
                 const std::atomic<bool> &stop, Game &out) {
    out.records.clear();
    StrongWorker &s = *p.worker;
    Position &pos = s.pos;
    // 1. An opening not played before in this run.
    int plies = -1;
    for (int tries = 0; tries < OPENING_TRIES && plies < 0; tries++) {
        if (stop.load()) return Played::Stopped;
        plies = play_opening(pos, rng, g);
        if (plies >= 0 && !openings.insert(key_word(pos.key))) plies = -1;
    }
    if (plies < 0) return Played::Dropped;
    out.mark = GameMark{};
    out.mark.opening_key = key_word(pos.key);
    out.mark.part = g.part;
    out.mark.opening_plies = static_cast<uint8_t>(std::min(plies, 255));
    clear_hash_table(p.tt);
    clear_strong_tables(s);
    s.last_root_score = 0;
    // 2. The game at a fixed depth or node budget, adjudicated.
    int result_white = 0; // 1 White won, 0 draw, -1 Black won
    int resign_run = 0, draw_run = 0, last_sign = 0;
    for (int ply = plies;; ply++) {
        if (stop.load()) return Played::Stopped;
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        limits.depth = g.depth;
        limits.timed = false;
        p.budget.budget = g.nodes;
        p.budget.start(limits);
        s.report = g.nodes > 0 ? &p.budget : nullptr;
        s.start = wall_now();
        const Move best = think_strong(s, limits);
        s.report = nullptr;
        p.nodes += s.nodes;
        p.moves++;
        const int score = s.root_score;
        if (best.from == 0) {
            const GameStatus status = game_status(pos);
            if (status == GameStatus::WhiteMates) result_white = 1;
            else if (status == GameStatus::BlackMates) result_white = -1;
            break;
        }
        if (ply == plies && std::abs(score) > OPENING_LIMIT) return Played::Dropped;
        // 3. The position is kept when it is quiet: not in check, the best move neither a capture
        // nor a promotion.
        if (!in_check(pos) && best.captured == EMPTY && !best.promoted) {
            Record r = pack(pos);
            r.score = static_cast<int16_t>(std::clamp(score, -SCORE_LIMIT, SCORE_LIMIT));
            r.ply = static_cast<uint16_t>(ply);
            out.records.push_back(r);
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
    if (out.records.empty()) return Played::Dropped;
    for (Record &r : out.records)
        r.result = static_cast<int8_t>(r.side == WHITE ? result_white : -result_white);
    out.mark.records = static_cast<uint32_t>(out.records.size());
    out.mark.result_white = static_cast<int8_t>(result_white);
    out.mark.game_hash = game_hash(out.records.data(), out.records.size());
    return Played::Game;
}

} // namespace datagen
