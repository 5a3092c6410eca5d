// The command loop: the engine's turn when it is due, the prompt, and one line at a time tried
// as a SAN move, as a coordinate move, then as a command.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "shell/shell.h"

int xboard_mode = 0;        // protocol mode, set by "xboard" for good
int post_output = 1;        // thinking output; init_game turns it on for every game
int game_result = 0;        // result code of the game; 0 while it goes on
long time_left = 0;         // engine's clock in centiseconds, from "time" and "level"
long opp_time = 0;          // opponent's clock in centiseconds, from "otim" and "level"
long moves_to_tc = 30;      // moves per time-control period; 0 = the whole game is one period
long minutes_per_game = 10; // base of the period in whole minutes
long base_time = 60000;     // base of the period in centiseconds, seconds of a level line included
long increment = 0;         // centiseconds added per move

int computer_side = BLACK; // the side the engine plays
int force_mode = 0;        // on: moves typed are only played, the engine never answers
int show_diagram = 1;      // diagram after moves typed and before prompts
int perft_depth = 4;       // depth of a bare "perft"

namespace {

void print_diagram() {
    std::printf("\n");
    display_board(stdout, 1 - computer_side);
}

void play_typed_move(const Move &m) {
    play_game_move(m);
    if (show_diagram) print_diagram();
}

} // namespace

void handle_line(char *line) {
    const Move san = parse_san_move(line);
    if (san.from != 0) {
        play_typed_move(san);
        return;
    }
    if (is_move_text(line)) {
        // Interfaces write the one-step piece as M; its promotion letter here is n.
        char coord[LINE_SIZE];
        std::snprintf(coord, sizeof coord, "%s", line);
        if (coord[4] == 'm') coord[4] = 'n';
        Move m;
        if (parse_coord_move(coord, &m))
            play_typed_move(m);
        else
            std::printf("Illegal move: %s\n", line);
        return;
    }
    lower_in_place(line);
    if (!run_command(line) && !xboard_mode) std::printf("Illegal move: %s\n", line);
}

void command_loop() {
    char line[LINE_SIZE] = "";
    for (;;) {
        if (computer_side == pos.side && !force_mode) engine_turn();
        if (!xboard_mode) {
            if (show_diagram && std::strcmp(line, "help") != 0) print_diagram();
            std::printf("Movra> ");
        }
        // The end of the input ends the program as "quit" does.
        if (!read_input_line(line, stdin)) exit_program(0);
        handle_line(line);
    }
}
