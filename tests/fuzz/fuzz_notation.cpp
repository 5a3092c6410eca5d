// SAN and coordinate move text, arbitrary bytes, in positions of random legal games: the parsers
// must leave the position as they found it and only ever answer with a legal move.
#include <cstring>
#include <string>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    Position pos;
    uint32_t seed = fuzz::read_u32(data, size);
    fuzz::random_game(pos, seed, static_cast<int>(data[4] % 160));
    std::string text(reinterpret_cast<const char *>(data + 5), size - 5);
    text = text.c_str(); // up to the first NUL, as a C string would be read

    const Position before = pos;
    Move m = parse_san_move(pos, text.c_str());
    if (pos.key != before.key || pos.board != before.board || pos.history_count != before.history_count ||
        pos.ply != before.ply)
        __builtin_trap();
    Move c{};
    int ok = parse_coord_move(pos, text.c_str(), &c);
    if (pos.key != before.key || pos.board != before.board || pos.ply != before.ply) __builtin_trap();

    // Whatever a parser accepts must be a legal move of the side to move.
    for (Move found : {m, c})
        if (found.from != 0 && !fuzz::is_legal_here(pos, found)) __builtin_trap();
    if (ok && c.from == 0) __builtin_trap();
    return 0;
}
