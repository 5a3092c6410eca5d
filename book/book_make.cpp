// Building "movra.obk" from PGN: the token reader, the game replay, the position table with its
// forward runs, the table report and the sorted book file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "book/book.h"
#include "book/text.h"

namespace {

constexpr uint32_t COUNTER_MAX = BOOK_COUNTER_MAX;
constexpr uint16_t COUNT_MAX = 65535; // a position's count saturates here
constexpr size_t TOKEN_MAX = 255;     // longer tokens are cut to this length

inline bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline void count_up(uint32_t &counter) {
    if (counter < COUNTER_MAX) counter++;
}

// Reads one white-space-delimited token; the rest of a token longer than TOKEN_MAX is read and
// dropped. The delimiter stays in the stream, so a tag's line end is still there to skip to.
bool read_token(std::FILE *in, char (&token)[TOKEN_MAX + 1]) {
    int c;
    do c = std::getc(in);
    while (c != EOF && is_space(c));
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !is_space(c)) {
        if (n < TOKEN_MAX) token[n++] = static_cast<char>(c);
        c = std::getc(in);
    }
    token[n] = 0;
    if (c != EOF) std::ungetc(c, in);
    return true;
}

void skip_line(std::FILE *in) {
    int c;
    do c = std::getc(in);
    while (c != EOF && c != '\n');
}

// The answer of a "%e" conversion as the move-number rule wants it: true when the token begins
// with a decimal number, or ends inside what could still become one (a lone sign or point, as
// the "-" placeholder left at the end of the file). glibc's sscanf calls a lone sign a mismatch,
// so the test is written out rather than left to the C library.
// Like the C library, it also reads the words inf and nan, in any case, as numbers.
bool reads_as_number(std::string_view t) {
    size_t i = (at(t, 0) == '+' || at(t, 0) == '-') ? 1 : 0;
    if (i == t.size() || is_digit(at(t, i))) return true;
    auto starts_with_word = [&](const char *w) {
        for (size_t k = 0; w[k]; k++)
            if ((at(t, i + k) | 0x20) != w[k]) return false;
        return true;
    };
    if (starts_with_word("inf") || starts_with_word("nan")) return true;
    if (at(t, i) != '.') return false;
    return i + 1 == t.size() || is_digit(at(t, i + 1));
}

bool is_ignored_word(std::string_view t) {
    return t == "ep" || t == "e.p." || t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

void show_progress(std::FILE *out, uint32_t games) {
    if (games % 100 == 0) std::fprintf(out, ".");
    if (games % 5000 == 0) std::fprintf(out, " (%ld)\n", static_cast<long>(games));
    if (games % 100 == 0) std::fflush(out);
}

void write_u32_le(unsigned char *b, uint32_t v) {
    for (int i = 0; i < 4; i++) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

int is_tag_token(const char *token) {
    while (is_space(static_cast<unsigned char>(*token))) token++;
    return *token == '[';
}

int is_move_token(const char *token) {
    const std::string_view t(token);
    SanPattern p;
    const int read = read_san_pattern(t, p, WHITE); // the shape is the same for either side
    if (read < 0) return 0;
    size_t i = static_cast<size_t>(read);
    if (p.pawn_move) {
        if (at(t, i) == '=') i++;
        const char c = static_cast<char>(at(t, i));
        if (promotion_code(c, WHITE) != 0 || c == 'K' || c == 'k') i++;
    }
    while (at(t, i) == '+' || at(t, i) == '#') i++;
    const std::string_view rest = t.substr(i);
    return rest.empty() || rest == "ep" || rest == "e.p.";
}

bool alloc_book_table(BookBuilder &b, std::FILE *out) {
    free_book_table(b);
    const uint32_t n = book_slot_count();
    b.table = static_cast<BookEntry *>(std::malloc(sizeof(BookEntry) * n));
    if (!b.table) return false;
    std::fprintf(out, "\nBook Creation Memory Allocation:\n");
    std::fprintf(out, "%lu book hash entries * %lu bytes/entry = %lu kb of RAM\n",
                 static_cast<unsigned long>(n), static_cast<unsigned long>(sizeof(BookEntry)),
                 static_cast<unsigned long>(sizeof(BookEntry) * n / 1024));
    std::memset(b.table, 0, sizeof(BookEntry) * n);
    b.collisions = 0;
    return true;
}

void free_book_table(BookBuilder &b) {
    std::free(b.table);
    b.table = nullptr;
}

void book_insert(BookBuilder &b) {
    BookEntry *book_table = b.table;
    constexpr uint32_t book_mask = BOOK_MASK;
    const HashKey k = b.pos.key;
    const uint32_t home = k.low & book_mask;
    // Positions of one home slot fill consecutive slots from it; the run ends at this key, at a
    // free slot, at another home slot's position or at the table's end.
    uint32_t i = home;
    while (book_table[i].count != 0 &&
           !(book_table[i].key_low == k.low && book_table[i].key_high == k.high) &&
           (book_table[i].key_low & book_mask) == home && i != book_mask)
        i++;
    BookEntry &slot = book_table[i];
    if (slot.count == 0) {
        slot.key_low = k.low;
        slot.key_high = k.high;
        slot.count = 1;
    } else if (slot.key_low == k.low && slot.key_high == k.high) {
        if (slot.count < COUNT_MAX) slot.count++;
    } else {
        count_up(b.collisions);
    }
}

int read_pgn_games(BookBuilder &b, std::FILE *pgn, int max_ply, std::FILE *out, uint32_t *games_found) {
    *games_found = 0;
    if (std::feof(pgn) || std::ferror(pgn)) return BUILD_OK;
    Position &pos = b.pos;
    enum { BEFORE_FIRST_GAME, TAG_SECTION, MOVE_TEXT } state = BEFORE_FIRST_GAME;
    uint32_t games = 0;
    bool recording = true;
    char token[TOKEN_MAX + 1];
    for (;;) {
        // 1. At the end of the file nothing is read and the placeholder stands as the token.
        if (!read_token(pgn, token)) std::strcpy(token, "-");

        // 2. The first tag after move text starts the next game.
        if (is_tag_token(token)) {
            skip_line(pgn);
            if (state != TAG_SECTION) {
                games++;
                *games_found = games;
                show_progress(out, games);
                if (state == MOVE_TEXT) {
                    init_game(pos);
                    recording = true;
                }
                state = TAG_SECTION;
            }
        } else {
            // 3. Move text: moves are replayed and counted up to the max ply; a move that does not
            // parse ends the counting of the game.
            state = MOVE_TEXT;
            if (is_move_token(token)) {
                if (recording) {
                    const Move m = parse_san_move(pos, token);
                    if (m.from == 0) {
                        recording = false;
                    } else {
                        play_game_move(pos, m);
                        if (pos.history_count > max_ply) recording = false;
                        else book_insert(b);
                    }
                }
            } else if (!reads_as_number(token) && !is_ignored_word(token)) {
                std::fprintf(out, "Unexpected input: %s\n", token);
            }
        }

        // 4. End of input, or a game counter that cannot go on.
        if (std::feof(pgn) || std::ferror(pgn)) break;
        if (games == COUNTER_MAX) return BUILD_GAME_LIMIT;
    }
    return BUILD_OK;
}

void book_report(const BookBuilder &b, std::FILE *out) {
    const BookEntry *book_table = b.table;
    constexpr uint32_t book_mask = BOOK_MASK;
    uint32_t found = 0, over_100 = 0, over_50 = 0, over_10 = 0, over_1 = 0, once = 0;
    for (uint32_t i = 0; i <= book_mask; i++) {
        const uint16_t c = book_table[i].count;
        if (c == 0) continue;
        count_up(found);
        if (c > 100) count_up(over_100);
        else if (c > 50) count_up(over_50);
        else if (c > 10) count_up(over_10);
        else if (c > 1) count_up(over_1);
        else count_up(once);
    }
    std::fprintf(out, "\nBook Hash Table Report\n");
    std::fprintf(out, "(Counter max is %lu)\n\n", static_cast<unsigned long>(COUNTER_MAX));
    std::fprintf(out, "Positions found: %lu\n", static_cast<unsigned long>(found));
    std::fprintf(out, "Number of Hash Collisions: %lu\n", static_cast<unsigned long>(b.collisions));
    std::fprintf(out, "Positions occuring > 100 times: %lu\n", static_cast<unsigned long>(over_100));
    std::fprintf(out, "50 < Positions occuring <= 100 times: %lu\n", static_cast<unsigned long>(over_50));
    std::fprintf(out, "10 < Positions occuring <= 50 times: %lu\n", static_cast<unsigned long>(over_10));
    std::fprintf(out, "1 < Positions occuring <= 10 times: %lu\n", static_cast<unsigned long>(over_1));
    std::fprintf(out, "Positions occuring 1 time: %lu\n", static_cast<unsigned long>(once));
}

int write_book(const BookBuilder &builder, std::FILE *report) {
    const BookEntry *book_table = builder.table;
    constexpr uint32_t book_mask = BOOK_MASK;
    std::FILE *out = std::fopen("movra.obk", "wb");
    if (!out) return BUILD_CANNOT_WRITE;
    // Slot order is book-index order, so the entries come out sorted as the lookup needs.
    uint32_t n = 0;
    unsigned char b[BOOK_ENTRY_BYTES];
    for (uint32_t i = 0; i <= book_mask; i++) {
        const BookEntry &e = book_table[i];
        if (e.count <= 1) continue;
        write_u32_le(b, e.key_low);
        write_u32_le(b + 4, e.key_high);
        b[8] = static_cast<unsigned char>(e.count & 0xff);
        b[9] = static_cast<unsigned char>(e.count >> 8);
        b[10] = b[11] = 0;
        std::fwrite(b, 1, sizeof b, out);
        n++;
    }
    write_u32_le(b, n);
    std::fwrite(b, 1, 4, out);
    std::fprintf(report, "\nBook File Creation:\n");
    std::fprintf(report, "%lu book entries * %lu bytes/entry ~= %lu kb book size\n",
                 static_cast<unsigned long>(n), static_cast<unsigned long>(BOOK_ENTRY_BYTES),
                 static_cast<unsigned long>(BOOK_ENTRY_BYTES * n / 1024));
    std::fclose(out);
    return BUILD_OK;
}

int make_book(const char *pgn_file, int max_ply, std::FILE *out) {
    std::FILE *pgn = std::fopen(pgn_file, "r");
    if (!pgn) return BUILD_NO_PGN;
    BookBuilder b;
    if (!alloc_book_table(b, out)) {
        std::fclose(pgn);
        return BUILD_NO_MEMORY;
    }
    init_game(b.pos);
    std::fprintf(out, "\nMaking a new book from input file %s.\n", pgn_file);
    std::fprintf(out, "(Max book ply of %d)\n", max_ply);
    std::fprintf(out, "(Each \".\" represents 100 games processed)\n\n");

    uint32_t games = 0;
    int result = read_pgn_games(b, pgn, max_ply, out, &games);
    if (result == BUILD_OK) {
        std::fprintf(out, "\n\nTotal games found: %ld\n", static_cast<long>(games));
        book_report(b, out);
        result = write_book(b, out);
    }
    std::fclose(pgn);
    free_book_table(b);
    return result;
}
