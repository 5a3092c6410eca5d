// The usage text of --help (every command-line option in one screen) and the text of --version.
#include <cstdio>

#include "shell/shell.h"

// Holds the program's help and version texts and writes them to the stream the caller chooses. The
// short synopsis is kept apart because it has two uses: print_usage opens with it, and
// parse_command_line prints it to stderr when the user mode meets an unknown option. It carries no
// newline, so whoever prints it adds one. For --help and --version parse_command_line returns 0
// after printing, which ends the program before the banner and the hash table.
const char *const USAGE_LINE =
    "Usage: movra [-user] [-search classic|strong] [-book FILE] [-hash SIZE] [-threads N] [-ponder]"
    " [-tune NAME=VALUE]... [-evalfile FILE] [-nopause]";

// The version as GNU programs give it: the name and version, the copyright and the licence.
void print_version(std::FILE *out) {
    std::fprintf(out, "MovraKM %s\n", ENGINE_VERSION);
    // fputs writes the text as it stands and adds no newline of its own, so the last line must
    // keep its "\n". The adjacent literals join into one string.
    std::fputs("Copyright (C) 2026-2027 the MovraKM developers\n"
               "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               out);
}

// The figures in this text are typed by hand and must follow the code: 20 half-moves is
// DEFAULT_BOOK_PLY, the two-second pause is BANNER_PAUSE_SECONDS, and the 3 to 5 men with default
// 4 come from tables_option. A new option needs an entry here as well as its branch in the parser
// or its row in VALUE_OPTIONS.
void print_usage(std::FILE *out) {
    std::fprintf(out, "%s\n", USAGE_LINE);
    // The seven leading spaces match the width of "Usage: ", so these forms line up under the
    // "movra" of the synopsis. Being no format string, the text could hold a percent sign without
    // doubling it.
    std::fputs("       movra -mbook GAMES.PGN [MAX-PLY]\n"
               "       movra bench [DEPTH] [classic|strong]\n"
               "       movra --help | -h | --version\n"
               "\n"
               "MovraKM plays Knightmate at its prompt \"Movra> \" and under the xboard protocol.\n"
               "\n"
               "  -user             the engine at its best, for a person or a GUI: the strong search,\n"
               "                    the book shipped with the engine, pondering, no start-up pause,\n"
               "                    and a feature line with analysis, set-up positions, threads,\n"
               "                    memory and options\n"
               "  -search PROFILE   classic (the default) or strong\n"
               "  -book FILE        the opening book (default movra.obk in the working directory;\n"
               "                    with -user the shipped book, found beside the engine)\n"
               "  -hash SIZE        the hash table's budget in half megabytes (default 8)\n"
               "  -threads N        search threads, 1 to 64 (default 1)\n"
               "  -ponder           think on the opponent's time; \"hard\" and \"easy\" switch it\n"
               "  -tune NAME=VALUE  one of the strong search's numbers (search/tunables.h), for tuning\n"
               "  -evalfile FILE    another network for the strong profile than the one built in\n"
               "  -nopause          start without the banner's two-second pause (-user does too)\n"
               "  -mbook GAMES.PGN [MAX-PLY]\n"
               "                    build movra.obk from the games' first MAX-PLY half-moves (20) and exit\n"
               "  bench [DEPTH] [classic|strong]\n"
               "                    as the first argument: search the bench positions, print the\n"
               "                    nodes (\"Nodes searched: N\") and the speed, and exit\n"
               "  -mktables FOLDER [-men N] [-threads N] [-only TABLE]\n"
               "                    generate the endgame tables of up to N men (3 to 5, default 4)\n"
               "                    into FOLDER on N threads (default every core) and exit; with\n"
               "                    -only, one table (such as KRNvKR) and those of fewer men\n"
               "  -checktables FOLDER [STEP]\n"
               "                    check every STEP-th position of the tables there by the rules\n"
               "  --help, -h        this text\n"
               "  --version         the version\n"
               "\n"
               "Options may be written in capitals or begin with / instead of -. Without -user an\n"
               "argument that is not an option is reported and skipped; with -user it is an error\n"
               "(exit status 2). Type \"help\" at the prompt for the commands.\n",
               out);
}
