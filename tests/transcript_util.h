// Expected texts of the engine's transcripts: banner, memory report, prompt and diagrams.
#pragma once

#include <string>

namespace test {

const std::string BANNER =
    "\nMovraKM version 1.4.4 RV\nby Zorbeck\n\nKnightmate variant support by\nQuillane [28-05-08]\n";
const std::string PROMPT = "Movra> ";

// The division is done in integers and drops any remainder: 262144 entries give 262144 * 24 / 1024
// = 6144 kb, and 32768 give 768 kb.
inline std::string memory_report(unsigned long entries) {
    return "\nMemory Allocation:\n" + std::to_string(entries) +
           " hash entries * 24 bytes/entry = " + std::to_string(entries * 24 / 1024) + " kb of RAM\n";
}
const std::string DEFAULT_MEMORY = memory_report(262144);

// The diagram of a position given as eight ranks from 8 down to 1, one character per file a..h
// (upper case White, lower case Black, '.' empty), seen from White's side or from Black's.
inline std::string board_text(const char *const (&ranks)[8], bool from_white) {
    // The rule carries its own newline, and its two leading blanks match the rank digit and blank
    // that open each row.
    const std::string rule = "  +----+----+----+----+----+----+----+----+\n";
    std::string text = rule;
    for (int i = 0; i < 8; i++) {
        // Row 0 is rank 8. For Black, i = 0 picks row 7, labelled 8 - 7 = 1, so rank 1 comes out
        // on top.
        const int row = from_white ? i : 7 - i;
        text += std::to_string(8 - row) + " |";
        for (int f = 0; f < 8; f++) {
            // Files are mirrored along with the ranks, so Black's first cell reads index 7, file
            // h. Each rank text must hold at least eight characters, as nothing here checks its
            // length.
            const char c = ranks[row][from_white ? f : 7 - f];
            const char mark = c == '.' ? ' ' : (c >= 'a' && c <= 'z') ? '*' : ' ';
            // Both colours print in upper case ('n' becomes 'N'), which leaves the star as the
            // only sign of a black piece.
            const char letter = c == '.' ? ' ' : static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            // Starting from a std::string makes each + append text; a bare literal plus a char
            // would be pointer arithmetic.
            text += std::string(" ") + mark + letter + " |";
        }
        text += "\n" + rule;
    }
    text += from_white ? "\n     a    b    c    d    e    f    g    h\n\n"
                       : "\n     h    g    f    e    d    c    b    a\n\n";
    return text;
}

constexpr const char *START_RANKS[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                        "........", "........", "PPPPPPPP", "RNBQKBNR"};

// The start of every interactive session without options: banner, memory report, diagram, prompt.
inline std::string session_start(const std::string &memory = DEFAULT_MEMORY) {
    // The memory report already ends its line, so the extra newline leaves a blank line above the
    // diagram. The prompt ends without a newline, so whatever is output next continues on its
    // line.
    return BANNER + memory + "\n" + board_text(START_RANKS, true) + PROMPT;
}

const std::string HELP_TEXT = "\n-------------------------------------------------\n\n"
                              "diagram/d: toggle diagram display\n"
                              "exit/quit: terminate Movra\n"
                              "go:        make Movra play the side to move\n"
                              "new:       start a new game\n"
                              "level <x>: the xboard style command to set time\n"
                              "  <x> should be in the form: <a> <b> <c> where:\n"
                              "  a -> moves to TC (0 if using an ICS style TC)\n"
                              "  b -> minutes per game\n"
                              "  c -> increment in seconds\n"
                              "nodes:     outputs the number of nodes searched\n"
                              "nps:       outputs Movra's NPS in search\n"
                              "perft <x>: compute raw nodes to depth x\n"
                              "post:      toggles thinking output\n"
                              "xboard:    put Movra into xboard mode\n"
                              "\n-------------------------------------------------\n\n";

// The adjacent literals join into a single line, so the blank closing each of the first two pieces
// is needed to separate the features.
const std::string FEATURES = "feature colors=1 myname=\"MovraKM 1.4.4 RV by Zorbeck\" time=1 "
                             "variants=\"normal,knightmate\" name=1 reuse=0 ping=1 draw=1 analyze=0 "
                             "setboard=0 sigint=0 sigterm=0 ics=1 done=1\n";

} // namespace test
