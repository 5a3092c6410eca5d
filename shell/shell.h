// The engine shell: the engine record that owns the game, the session, the table, the search
// state and the book; start-up and shutdown, the command loop of the prompt and of the xboard
// protocol, the engine's turn, the board diagram and the game-end announcements.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "egtb/egtb.h"
#include "search/search.h"

// ---- The game: the position and what goes with it.
struct Game {
    Position pos;              // the position on the board
    TimeControl clock;         // the clocks and the control, from "level", "time" and "otim"
    int time_bank = 0;         // time saved under a conventional control; may go negative
    int game_result = 0;       // 0 on, 1 stalemate, 2 Black mates, 3 White mates, 4 fifty, 5 repetition
    int computer_side = BLACK; // the side the engine plays
    bool force_mode = false;   // on: moves are only played, the engine never answers
    bool clock_known = false;  // "level" or "time" gave the clock under the protocol: it is real
    int move_time = 0;         // "st": centiseconds per move, never more; 0 when none
    int depth_limit = 0;       // "sd": deepest iteration; 0 when none
    bool result_announced =
        false; // the engine printed the result of this position (the user mode says it once)

    // What take-backs replay: the position the moves start from and the moves since.
    Position start;           // the start of the game, or the position set up
    int start_ply = 0;        // plies before start: 2 * (move number - 1), one more for Black
    std::vector<Move> moves;  // the moves played from start
    std::vector<int> results; // game_result before each of them
    std::vector<int> sides;   // the side to move before each of them ("white" and "black" set it)

    // What the engine's last search said.
    int last_score = 0;            // its score, from the engine's side
    bool score_known = false;      // a search of this game gave last_score
    Move expected_reply = no_move; // the reply its line expected
};

// ---- An edit session: the position placed piece by piece between "edit" and ".".
struct EditSession {
    bool active = false; // lines are pieces and edit commands until "."
    int colour = WHITE;  // the colour of the pieces placed
    Setup setup;         // the position so far
};

// ---- Standard input, read by a thread of its own: its lines wait here until the command loop
// takes them or, during a search, the shell answers them or stops the search for them.
struct InputQueue {
    int fd = 0;                      // the descriptor read
    std::mutex lock;                 // guards lines, ended and the running search's end
    std::condition_variable changed; // a line came, the input ended, or a search has ended
    std::deque<std::string> lines;   // complete lines not yet handled
    bool ended = false;              // the input has ended or broken
    std::thread reader;              // reads fd until it ends or the shell stops it
    int wake[2] = {-1, -1};          // a pipe whose write end tells the reader to stop (Windows:
                                     // wake[0] set under the lock, the read cancelled)
};
bool start_input_reader(InputQueue &q); // false when no thread or pipe could be had
void stop_input_reader(InputQueue &q);  // the reader ends and is joined; nothing is read after it
// Waits for a line; false once the input is over. A line too long to be read comes cut, with
// *overlong set: it is to be refused, not run.
bool next_input_line(InputQueue &q, char *buffer, bool *overlong);
bool is_overlong_line(const std::string &line); // a queued line too long to be read: refused whole
// How a reader cuts the bytes it reads into the queue's lines (input.cpp), under the queue's lock.
struct PartialLine {
    std::string text;     // its first characters
    bool dropped = false; // more came than are kept: the line will be refused whole
};
void take_input_bytes(InputQueue &q, PartialLine &partial, const char *bytes,
                      size_t n);                     // lines done are queued
void end_input(InputQueue &q, PartialLine &partial); // the last line, if any, and the input's end
// A reader's bytes into the queue, under its lock: n > 0 bytes read, n <= 0 the input ended or
// broke. False once the input has ended.
bool queue_input(InputQueue &q, PartialLine &partial, const char *bytes, long n);

// ---- What the system gives differently (platform_posix.cpp, platform_windows.cpp).
void prepare_streams();                             // Windows: binary standard streams; else nothing
std::string executable_path();                      // the engine's own file ("/" between names), or ""
std::string absolute_path(const std::string &path); // the path made absolute, or as given

// ---- What the shell is doing: one state for the session, in place of a flag per activity. The
// search's thread reads it too (its report), so it is atomic.
enum class ShellMode : int {
    Waiting,        // no search runs: a line comes next, or the engine's turn
    Thinking,       // the engine's own search runs
    Pondering,      // a search of the position after the expected reply, on the opponent's time
    PonderHit,      // the expected reply came: the ponder search is the engine's own now
    Analysing,      // analysis mode ("analyze" until "exit"; at the prompt until the next line)
    AnalysisSearch, // analysis mode, while its search runs
};

// ---- The session's settings.
struct Session {
    bool xboard_mode = false; // protocol mode, set by "xboard" for good: no prompt, "move" lines, polling
    std::atomic<bool> post_output{
        true};                // thinking output; every new game turns it on (read by the search's thread)
    bool show_diagram = true; // diagram after moves typed and before prompts
    int perft_depth = 4;      // depth of a bare "perft"
    EditSession edit;         // an edit session in progress
    std::atomic<ShellMode> mode{ShellMode::Waiting};
    std::vector<int> pending_pings; // "ping" numbers to answer once the engine has moved
    bool draw_offered = false;      // a draw was offered during the engine's own search

    // Analysis: an endless search of the game position that plays no move.
    bool analysis_done = false; // the analysis of analysed_key ran to its end by itself
    HashKey analysed_key{0, 0}; // the position analysed last
    int analysed_count = -1;    // and its history count

    // Pondering: a search of the position after the reply the engine expects, on its time off.
    bool ponder_allowed = false;          // -ponder was given: "hard" and "easy" switch pondering
    bool ponder_on = false;               // pondering is switched on
    Move ponder_move = no_move;           // the reply pondered on
    int search_profile = PROFILE_CLASSIC; // -search: the classic or the strong search
    StrongTunables tunables;              // -tune NAME=VALUE: the strong profile's numbers
};
inline bool analysing(const Session &s) {
    const ShellMode m = s.mode;
    return m == ShellMode::Analysing || m == ShellMode::AnalysisSearch;
}
// The engine's own search runs (a ponder search that was hit is its own).
inline bool own_search(const Session &s) {
    const ShellMode m = s.mode;
    return m == ShellMode::Thinking || m == ShellMode::PonderHit;
}
inline bool searching(const Session &s) {
    const ShellMode m = s.mode;
    return m != ShellMode::Waiting && m != ShellMode::Analysing;
}

// ---- The user mode (-user): the strong search, the shipped book found wherever the engine
// lives, pondering, and a feature line that offers xboard every feature the engine has.
struct UserMode {
    bool on = false;          // -user was given
    std::string book_path;    // the book file found or chosen (Book::path points at it); empty: no book
    std::string table_folder; // the endgame tables' folder found or chosen; empty: none
};

// ---- What the search reports to the shell, from the search's thread: thinking lines, the line
// of each accepted iteration, and its end.
struct Engine;
// The last thinking line a search printed: the strong profile prints no line twice with the same
// depth, score and moves (it reports a line when it completes and again when its iteration ends).
struct PrintedLine {
    bool any = false; // a line was printed in this search (run_search starts every search afresh)
    int depth = 0, score = 0;
    std::vector<Move> moves;
    // True when the line is the last one again; otherwise it becomes the last one (thinking.cpp).
    bool repeats(const ThinkingLine &t);
};

struct ShellReport : SearchReport {
    Engine *engine = nullptr;
    PrintedLine last_line;         // the search's thread reads and writes it while a search runs
    bool strong = false;           // the running search is the strong profile's (set before it starts)
    std::mutex lock;               // guards the two moves: "hint" reads them during the search
    Move expected_best = no_move;  // the best move of the last accepted iteration
    Move expected_reply = no_move; // the reply its line expects
    void thinking(const ThinkingLine &line) override;
    void iteration_done(const IterationReport &r) override;
    void finished() override;
};

// ---- The engine record: everything one engine process works on.
struct Engine {
    Game game;
    Session session;
    TranspositionTable table; // shared by every search
    SearchService search;     // the search's threads and workers (-threads or "cores")
    SearchResult last_search; // the figures of the last search, for "nodes" and "nps"
    bool search_done = false; // the running search has ended (under input.lock)
    ShellReport report;       // the search's way back to the shell
    InputQueue input;         // standard input's lines, read by a thread of its own
    Book book;
    UserMode user;               // the user mode's settings; off in a plain start
    int32_t hash_size = 0;       // -hash value in half megabytes; 0 = the table's default
    bool banner_pause = true;    // the banner's two-second pause; off with -nopause and -user
    long search_clock_start = 0; // process milliseconds just before the last search
    long search_clock_end = 0;   // and just after it; "nps" divides by the difference
    int exit_code = -1;          // set when the program is to end, with its exit code
    std::unique_ptr<NnueNetwork>
        network_file;     // the strong profile's network from -evalfile; null: the embedded one
    EndgameTables tables; // the endgame tables the strong search probes (search->tables)
};

// A fresh record with its search state; the table is allocated by start-up (or a test).
std::unique_ptr<Engine> new_engine();
void new_game(Engine &e); // the start position and the per-game settings

// ---- The game's moves (game.cpp).
void play_move(Engine &e, const Move &m);   // plays it and keeps it for take-backs
bool take_back_moves(Engine &e, int count); // false, and nothing changes, when fewer were played
int set_up_game(Engine &e, const Setup &s); // SETUP_OK or why not; the old position stays then
void report_setup_error(const Engine &e, int error);
void edit_line(Engine &e, const char *line); // one line of an edit session
int move_number(const Game &g);              // the number of the move the side to move makes
int moves_made_by_side(const Game &g);       // moves the side to move has made in the game

// ---- Start-up and shutdown (startup.cpp).
constexpr const char *ENGINE_VERSION = "1.4.4 RV"; // banner and feature line
int movra_main(int argc, char **argv);
// -1 to go on, or the exit code when the command line has done all there is to do.
int parse_command_line(Engine &e, int argc, char **argv);
// -evalfile: the strong profile's network from a file (network_option.cpp); -1 to go on, or 1
// with the reason on stderr when the file is missing, short or of another shape.
int evalfile_option(Engine &e, const char *path);
// ---- The endgame tables (tables.cpp): the user mode's folders, as for its book; a folder set
// by "egtpath" or the Engine Settings (false, with the reason shown, when none loads; "" unloads).
std::vector<std::string> table_places(const std::string &exe_path);
void find_user_tables(Engine &e, const std::string &exe_path);
bool set_table_folder(Engine &e, const std::string &folder);
void cmd_tables(const Engine &e); // what is loaded, and the last search's hits
void cmd_probe(Engine &e);        // the game position's value in the tables
// -mktables FOLDER [-men N] [-threads N]: the endgame tables generated (tables_option.cpp).
int tables_option(int argc, char **argv, int i);
// -checktables FOLDER [STEP]: every STEP-th position of every table there checked by the rules.
int check_tables_option(int argc, char **argv, int i);
void print_banner(bool pause);
void pause_seconds(int seconds);
void print_memory_report(const TranspositionTable &tt);
// 0 when the file is a book; else BOOK_FILE_MISSING or BOOK_FILE_DAMAGED.
enum : int { BOOK_FILE_MISSING = 1, BOOK_FILE_DAMAGED = 2 };
int check_book_file(const char *path);

// ---- Usage and the user mode (usage.cpp, user_mode.cpp, options.cpp).
void print_usage(std::FILE *out);    // every option, for --help
void print_version(std::FILE *out);  // name, version, copyright and licence, for --version
extern const char *const USAGE_LINE; // the usage's first line, also printed for an unknown option
// The places the user mode looks for the shipped book, in order, for the engine at exe_path.
std::vector<std::string> book_places(const std::string &exe_path);
void start_user_mode(Engine &e);           // the strong profile, pondering and the book found
void print_user_help();                    // the user mode's "help" (user_help.cpp)
void print_user_features(const Engine &e); // the feature lines of the user mode
// The user mode's commands, in the command table: "option NAME=VALUE" (as typed) and "memory N".
void user_option(Engine &e, const char *arg);
void user_memory(Engine &e, const char *arg);
void user_egtpath(Engine &e, const char *arg); // "egtpath [movra] FOLDER": the endgame tables' folder
void set_option(Engine &e, const char *text);  // one "NAME=VALUE", as typed
void user_error(const Engine &e, const std::string &message); // a refusal the user sees
// The user mode's refusal of a command whose number cannot be used (user_answers.cpp): printed,
// and true; false when the line is not refused (and always in a plain start).
bool refuse_bad_number(const Engine &e, const char *line, const char *typed);
// A line that is neither move nor command: "Illegal move" at the prompt; under the protocol
// silence in a plain start, the protocol's error or illegal-move answer in the user mode.
void answer_unknown_line(const Engine &e, const char *line, const char *typed);
void print_legal_moves(Engine &e); // "legal": the position's FEN, check, status and legal moves

// ---- Command loop (command_loop.cpp, input.cpp, commands.cpp).
constexpr int LINE_SIZE = 256;           // 255 characters and the terminating zero
int command_loop(Engine &e);             // until "quit" or the end of the input; returns the exit code
void handle_line(Engine &e, char *line); // one line: SAN, coordinates, then commands
int read_input_line(char *buffer, std::FILE *stream); // 0 when the stream ended before any character
int is_move_text(const char *line);
void lower_in_place(char *text);
// The lower-cased line, and the line as typed; 0 when no command matches.
int run_command(Engine &e, const char *line, const char *typed = nullptr);
// The lower-cased line is a command that runs beside the search now running, by its column in
// the command table; any other line stops the search and waits for the command loop.
bool runs_during_search(const Engine &e, const char *line);
int input_pending(); // a zero-timeout poll of standard input

// ---- Numbers of commands and arguments (numbers.cpp); the readers saturate, never wrap.
int read_long(const char *text, long *out, const char **end); // leading decimal; 0 and *out kept if none
long leading_number(const char *text);                        // 0 when the text has none
int clamp_to_int(long value);
long saturating_mul(long a, long b);
long saturating_add(long a, long b);
int read_centiseconds(const char *text, long *out, const char **end); // seconds with decimals

// ---- The rest of the shell.
void display_board(const Position &pos, std::FILE *stream, int orientation); // 1 = from White's side
void announce_game_end();                                                    // "tellics" lines of gameend.txt
void engine_turn(Engine &e); // book or search, play, print, announce
// The one way the shell searches, in the mode given (Thinking, Pondering or AnalysisSearch), with
// the session's profile and numbers: the search runs on a thread of its own while this one
// answers the lines that come meanwhile and stops the search for the first that needs the
// command loop (search_run.cpp). The mode holds until the caller sets the next one.
SearchResult run_search(Engine &e, ShellMode mode, SearchRequest request);
void analyse(Engine &e);                           // one analysis search of the position
void ponder(Engine &e);                            // a ponder search, when one is due
bool ponder_due(const Engine &e);                  // the engine may think on the opponent's time
void finish_engine_move(Engine &e, const Move &m); // play the engine's move, print, announce
void play_or_announce(Engine &e, const Move &m);   // that, or the result standing in its place
void answer_dot(const Engine &e);                  // the "stat01" line of the analysis
SearchLimits turn_limits(const Engine &e);         // the limits of the engine's own search
void answer_pings(Engine &e);                      // the "pong" lines kept for after the move
void ponder_hit(Engine &e);                        // the expected reply came: search on as the engine
bool is_ponder_move(Engine &e, const char *line);  // the line is the move pondered on
void print_result_line(int code);                  // the line of a game_result code
void protocol_move_text(char *out, Move m);        // coordinates, one-step promotion as m
void print_thinking(const ThinkingLine &t, bool xboard_mode); // one thinking line

// ---- Answers about the game (answers.cpp).
bool accepts_draw(const Engine &e); // the engine's own score says the game is level
void print_hint(Engine &e);         // "Hint: <move>", the reply the last line expected
void print_book_moves(Engine &e);   // the book's moves of the position, as "bk" shows them

// ---- The fixed-depth bench (bench.cpp), shared by "movra bench", the tests and the benchmarks.
namespace bench {
struct BenchPosition {
    const char *fen;
    int depth; // the classic profile's; the strong one searches STRONG_EXTRA_DEPTH plies deeper
};
constexpr int STRONG_EXTRA_DEPTH = 6;
// One completed iteration of one bench position.
struct IterationRecord {
    int position;     // index into the bench positions
    int depth;        // iteration depth
    std::string best; // best root move in coordinates, "none" when there is none
    int score;        // root score
    long nodes;       // nodes of this position's search so far
    long qnodes;      // of those, the quiescence search's
    int verdict;      // game result code the root search gave (0: none)
    std::string pv;   // principal variation, coordinates separated by blanks
};
struct BenchRun {
    int profile;                // PROFILE_CLASSIC or PROFILE_STRONG
    int depth;                  // every position to this depth; 0: each to its own
    const NnueNetwork *network; // the strong profile's network; null: its hand-written evaluation
};
const std::vector<BenchPosition> &positions();
int position_depth(int index, int profile);
// Searches every position from clean tables; returns the total node count (-1 without memory)
// and, when asked, each position's nodes and the classic profile's iterations.
long run_bench(const BenchRun &run, std::vector<long> *nodes, std::vector<IterationRecord> *trace);
long run_fixed_depth(std::vector<IterationRecord> *trace);                  // the signature "Bench: N"
long run_strong_fixed_depth(const NnueNetwork *network = &nnue_embedded()); // "Strong bench: N"
// The trace as text, one line per iteration, and the signature line "Bench: N nodes".
std::string format_trace(const std::vector<IterationRecord> &trace, long total);
} // namespace bench
// "movra bench [DEPTH] [classic|strong]": each position's nodes, then "Nodes searched: N" and
// "Nodes/second: N"; the exit code.
int bench_main(int argc, char **argv);
extern const char *const BENCH_USAGE;
