// The engine shell: start-up and shutdown, the command loop of the prompt and of the xboard
// protocol, the engine's turn, the board diagram and the game-end announcements.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- Settings the search reads (command_loop.cpp).
extern int xboard_mode;       // protocol mode: no prompt, "move %s" lines, input polling
extern int post_output;       // thinking output on or off
extern int game_result;       // 0 on, 1 stalemate, 2 Black mates, 3 White mates, 4 fifty, 5 repetition
extern long time_left;        // engine's clock, centiseconds
extern long opp_time;         // opponent's clock, centiseconds
extern long moves_to_tc;      // moves per period; 0 = one period for the whole game
extern long minutes_per_game; // base time of the period, whole minutes as the level line gave them
extern long base_time;        // the same base in centiseconds, exact for minutes:seconds levels
extern long increment;        // centiseconds added per move

// ---- Turn state of the loop.
extern int computer_side; // side the engine plays
extern int force_mode;    // engine never moves by itself
extern int show_diagram;  // diagram after moves and before prompts
extern int perft_depth;   // depth of a bare "perft"

// ---- Start-up and shutdown (startup.cpp).
extern int32_t hash_size; // -hash value; 0 = table default
int movra_main(int argc, char **argv);
void parse_command_line(int argc, char **argv);
void print_banner();
void pause_seconds(int seconds);
[[noreturn]] void exit_program(int code);
[[noreturn]] void exit_after_book(int code);

// ---- Command loop (command_loop.cpp).
constexpr int LINE_SIZE = 256; // 255 characters and the terminating zero
[[noreturn]] void command_loop();
void handle_line(char *line);                       // one line: SAN, coordinates, then commands
int read_input_line(char *buffer, std::FILE *stream); // 0 when the stream ended before any character
int is_move_text(const char *line);

// ---- The rest of the shell.
void display_board(std::FILE *stream, int orientation); // 1 = from White's side
void announce_game_end();                               // "tellics" lines of gameend.txt
void engine_turn();                                     // search, play, print, announce
