// The engine shell: start-up and shutdown, the command loop of the prompt and of the xboard
// protocol, the engine's turn, the board diagram and the game-end announcements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/board.h"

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
constexpr const char *ENGINE_VERSION = "1.4.4 RV"; // banner and feature line
extern int32_t hash_size;                          // -hash value; 0 = table default
int movra_main(int argc, char **argv);
void parse_command_line(int argc, char **argv);
void print_banner();
void pause_seconds(int seconds);
[[noreturn]] void exit_program(int code);
[[noreturn]] void exit_after_book(int code);

// ---- Command loop (command_loop.cpp, input.cpp, commands.cpp).
constexpr int LINE_SIZE = 256; // 255 characters and the terminating zero
[[noreturn]] void command_loop();
void handle_line(char *line);                         // one line: SAN, coordinates, then commands
int read_input_line(char *buffer, std::FILE *stream); // 0 when the stream ended before any character
int is_move_text(const char *line);
void lower_in_place(char *text);
int run_command(const char *line); // the lower-cased line; 0 when no command matches (commands.cpp)

// ---- Numbers of commands and arguments (numbers.cpp); the readers saturate, never wrap.
int read_long(const char *text, long *out, const char **end); // leading decimal; 0 and *out kept if none
long leading_number(const char *text);                        // 0 when the text has none
int clamp_to_int(long value);
long saturating_mul(long a, long b);
long saturating_add(long a, long b);
int read_centiseconds(const char *text, long *out, const char **end); // seconds with decimals

// ---- The rest of the shell.
void display_board(std::FILE *stream, int orientation); // 1 = from White's side
void announce_game_end();                               // "tellics" lines of gameend.txt
void engine_turn();                                     // search, play, print, announce
void print_result_line(int code);                       // the line of a game_result code
void protocol_move_text(char *out, Move m);             // coordinates, one-step promotion as m
extern long search_clock_start;                         // process milliseconds around the last search
extern long search_clock_end;
