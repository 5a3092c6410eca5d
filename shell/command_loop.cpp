// The command loop: the engine's turn when it is due, the prompt, and one line at a time tried
// as a SAN move, as a coordinate move, then as a command.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "shell/shell.h"

namespace {

void print_diagram(const Engine &e) {
    std::printf("\n");
    display_board(e.game.pos, stdout, 1 - e.game.computer_side);
}

// The engine's turn is due. A plain start searches again in a game that is over and prints its
// result at every pass, as its first version did; the user mode says the result once.
bool engine_on_move(const Engine &e) {
    const Game &g = e.game;
    if (g.computer_side != g.pos.side || g.force_mode) return false;
    return !(e.user.on && g.game_result != 0 && g.result_announced);
}

void play_typed_move(Engine &e, const Move &m) {
    play_move(e, m);
    if (e.session.show_diagram) print_diagram(e);
}

} // namespace

void handle_line(Engine &e, char *line) {
    if (e.session.edit.active) {
        edit_line(e, line);
        return;
    }
    // A move is the whole line: "edit" is no pawn capture, "e4 hello" no move.
    const Move san = san_text_is_whole(line, e.game.pos.side) ? parse_san_move(e.game.pos, line) : no_move;
    if (san.from != 0) {
        play_typed_move(e, san);
        return;
    }
    if (is_move_text(line)) {
        // Interfaces write the one-step piece as M; its promotion letter here is n.
        char coord[LINE_SIZE];
        std::snprintf(coord, sizeof coord, "%s", line);
        if (coord[4] == 'm') coord[4] = 'n';
        Move m;
        if (parse_coord_move(e.game.pos, coord, &m)) play_typed_move(e, m);
        else std::printf("Illegal move: %s\n", line);
        return;
    }
    char typed[LINE_SIZE];
    std::snprintf(typed, sizeof typed, "%s", line);
    lower_in_place(line);
    if (refuse_bad_number(e, line, typed)) return;
    if (!run_command(e, line, typed)) answer_unknown_line(e, line, typed);
}

namespace {

bool is_exit_line(const char *line) {
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
    return std::strcmp(lower, "exit") == 0;
}

int run_loop(Engine &e) {
    char line[LINE_SIZE] = "";
    for (;;) {
        const bool prompt_analysis = analysing(e.session) && !e.session.xboard_mode && !e.session.edit.active;
        if (analysing(e.session)) {
            // Not while a position is being edited: its lines, "." above all, belong to the edit.
            if (!e.session.edit.active) analyse(e);
        } else {
            bool played = false; // a result now on the game was printed with the move or instead of it
            if (engine_on_move(e)) {
                engine_turn(e);
                played = true;
            }
            // The opponent's time: think on, where pondering is switched on. A ponder hit plays
            // the engine's move too; pondering needs a game that is not over.
            for (; e.exit_code < 0 && ponder_due(e); played = true) ponder(e);
            if (played && e.game.game_result != 0) e.game.result_announced = true;
        }
        if (e.exit_code >= 0) return e.exit_code;
        if (!e.session.xboard_mode) {
            if (e.session.show_diagram && std::strcmp(line, "help") != 0) print_diagram(e);
            std::printf("Movra> ");
        }
        // The end of the input ends the program as "quit" does.
        bool overlong = false;
        if (!next_input_line(e.input, line, &overlong)) return 0;
        if (overlong) {
            // Its start alone could be another command than the one sent, or a FEN cut short.
            std::printf("Error (line too long): more than %d characters, the line is not read: %.20s...\n",
                        LINE_SIZE - 1, line);
            continue;
        }
        // At the prompt the line typed has ended the analysis already; "exit" ends nothing more.
        if (prompt_analysis && is_exit_line(line)) continue;
        handle_line(e, line);
        if (e.exit_code >= 0) return e.exit_code;
    }
}

} // namespace

// The reader of standard input runs for the loop's life and is joined at its end, so that no
// thread outlives the engine record.
int command_loop(Engine &e) {
    if (!start_input_reader(e.input)) {
        std::fprintf(stderr, "Couldn't start reading the input!\n");
        return 1;
    }
    const int code = run_loop(e);
    stop_input_reader(e.input);
    return code;
}
