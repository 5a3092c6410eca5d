// The engine shell: the engine record that owns the game, the session, the table, the search
// state and the book; start-up and shutdown, the command loop of the prompt and of the xboard
// protocol, the engine's turn, the board diagram and the game-end announcements.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "board/board.h"
#include "book/book.h"
#include "search/search.h"

// ---- The game: the position and what goes with it.
struct Game {
    Position pos;          // the position on the board
    TimeControl clock;     // the clocks and the control, from "level", "time" and "otim"
    int time_bank = 0;     // time saved under a conventional control; may go negative
    int game_result = 0;   // 0 on, 1 stalemate, 2 Black mates, 3 White mates, 4 fifty, 5 repetition
    int computer_side = BLACK; // the side the engine plays
    int force_mode = 0;    // on: moves are only played, the engine never answers
};

// ---- The session's settings.
struct Session {
    int xboard_mode = 0;  // protocol mode, set by "xboard" for good: no prompt, "move" lines, polling
    int post_output = 1;  // thinking output; every new game turns it on
    int show_diagram = 1; // diagram after moves typed and before prompts
    int perft_depth = 4;  // depth of a bare "perft"
    int search_profile = PROFILE_CLASSIC; // -search: the classic or the strong search
};

// ---- What the search reports to the shell: thinking lines, and whether the interface has sent
// a line (under the protocol only; at the prompt, lines typed during a search wait).
struct Engine;
struct ShellReport : SearchReport {
    Engine *engine = nullptr;
    void thinking(const SearchState &s, int score) override;
    bool input_waiting() override;
};

// ---- The engine record: everything one engine process works on.
struct Engine {
    Game game;
    Session session;
    TranspositionTable table;           // shared by every search
    std::unique_ptr<SearchState> search; // the search's state; its figures outlive the search
    ShellReport report;                 // the search's way back to the shell
    Book book;
    int32_t hash_size = 0;              // -hash value in half megabytes; 0 = the table's default
    long search_clock_start = 0;        // process milliseconds just before the last search
    long search_clock_end = 0;          // and just after it; "nps" divides by the difference
    int exit_code = -1;                 // set when the program is to end, with its exit code
};

// A fresh record with its search state; the table is allocated by start-up (or a test).
std::unique_ptr<Engine> new_engine();
void new_game(Engine &e); // the start position and the per-game settings

// ---- Start-up and shutdown (startup.cpp).
constexpr const char *ENGINE_VERSION = "1.4.4 RV"; // banner and feature line
int movra_main(int argc, char **argv);
// -1 to go on, or the exit code when the command line has done all there is to do.
int parse_command_line(Engine &e, int argc, char **argv);
void print_banner();
void pause_seconds(int seconds);
void print_memory_report(const TranspositionTable &tt);

// ---- Command loop (command_loop.cpp, input.cpp, commands.cpp).
constexpr int LINE_SIZE = 256; // 255 characters and the terminating zero
int command_loop(Engine &e); // until "quit" or the end of the input; returns the exit code
void handle_line(Engine &e, char *line);              // one line: SAN, coordinates, then commands
int read_input_line(char *buffer, std::FILE *stream); // 0 when the stream ended before any character
int is_move_text(const char *line);
void lower_in_place(char *text);
int run_command(Engine &e, const char *line); // the lower-cased line; 0 when no command matches
int input_pending();                          // a zero-timeout poll of standard input

// ---- Numbers of commands and arguments (numbers.cpp); the readers saturate, never wrap.
int read_long(const char *text, long *out, const char **end); // leading decimal; 0 and *out kept if none
long leading_number(const char *text);                        // 0 when the text has none
int clamp_to_int(long value);
long saturating_mul(long a, long b);
long saturating_add(long a, long b);
int read_centiseconds(const char *text, long *out, const char **end); // seconds with decimals

// ---- The rest of the shell.
void display_board(const Position &pos, std::FILE *stream, int orientation); // 1 = from White's side
void announce_game_end();                                    // "tellics" lines of gameend.txt
void engine_turn(Engine &e);                                 // book or search, play, print, announce
void print_result_line(int code);                            // the line of a game_result code
void protocol_move_text(char *out, Move m);                  // coordinates, one-step promotion as m
void print_thinking(const SearchState &s, int xboard_mode, int score); // one thinking line
