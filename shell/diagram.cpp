// The board diagram: eight boxed ranks with rank numbers at the left and file letters below.
#include <cstdio>

#include "board/board.h"
#include "shell/shell.h"

namespace {

constexpr const char *RULE = "+----+----+----+----+----+----+----+----+";

// Two characters per code; Black's pieces carry an asterisk. FRAME cells are never printed.
constexpr const char *cell_text[PIECE_CODES] = {
    "", " P", "*P", " N", "*N", " K", "*K", " R", "*R", " Q", "*Q", " B", "*B", "  ",
};

constexpr int ROW_CELLS = 12; // a row of the array: two frame cells, eight squares, two frame cells

// Prints one rank by walking its whole array row; the frame cells print nothing.
void print_rank(const Position &pos, std::FILE *stream, int rank, bool from_white) {
    const int row_start = make_square(0, rank - 1) - 2;
    std::fprintf(stream, "%d |", rank);
    for (int i = 0; i < ROW_CELLS; i++) {
        const int code = pos.board[from_white ? row_start + i : row_start + ROW_CELLS - 1 - i];
        if (code == FRAME) continue;
        std::fprintf(stream, " %s |", cell_text[code]);
    }
    std::fprintf(stream, "\n  %s\n", RULE);
}

} // namespace

void display_board(const Position &pos, std::FILE *stream, int orientation) {
    const bool from_white = orientation & 1;
    std::fprintf(stream, "  %s\n", RULE);
    if (from_white) {
        for (int rank = 8; rank >= 1; rank--) print_rank(pos, stream, rank, true);
        std::fprintf(stream, "\n     a    b    c    d    e    f    g    h\n\n");
    } else {
        for (int rank = 1; rank <= 8; rank++) print_rank(pos, stream, rank, false);
        std::fprintf(stream, "\n     h    g    f    e    d    c    b    a\n\n");
    }
}
