// -mktables DIR [-men N] [-threads N]: generates the endgame tables into the folder and exits.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "egtb/egtb.h"
#include "shell/shell.h"

namespace {

// Runs two command-line modes that end the program: one generates endgame tables into a folder,
// the other checks the tables loaded from one. parse_command_line passes the whole argument list
// with the option's index, and the value returned here becomes the exit status. Bad arguments end
// in fail, whose 1 is that status, before any table work starts.
int fail(const std::string &message) {
    std::fputs(message.c_str(), stderr);
    return 1;
}

} // namespace

int tables_option(int argc, char **argv, int i) {
    constexpr const char *usage =
        "movra -mktables <folder> [-men 3|4|5] [-threads <count>] [-only <table>]\n";
    if (i + 1 >= argc) return fail(std::string("You must specify a folder: ") + usage);
    const std::string folder = argv[i + 1];
    int men = 4;
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the number of cores is unknown.
    if (threads < 1) threads = 1;
    std::string only;
    // Arguments are taken in pairs, a name and its value. -only comes first because its value is a
    // table name, which the number test below would refuse; a name left without a value ends in
    // the usage message.
    for (int k = i + 2; k < argc; k += 2) {
        const std::string_view option = argv[k];
        if (option == "-only" && k + 1 < argc) {
            only = argv[k + 1];
            continue;
        }
        long value = 0;
        const char *end = nullptr;
        if (k + 1 >= argc || !read_long(argv[k + 1], &value, &end) || *end != '\0')
            return fail(std::string("Bad -mktables options: ") + usage);
        if (option == "-men" && value >= 3 && value <= 5) men = static_cast<int>(value);
        else if (option == "-threads" && value >= 1 && value <= MAX_THREADS)
            threads = static_cast<int>(value);
        else return fail(std::string("Bad -mktables options: ") + usage);
    }
    std::error_code ignored; // a folder that cannot be made is reported by the first table's write
    std::filesystem::create_directories(folder, ignored);
    return make_tables(folder, men, threads, stdout, only);
}

int check_tables_option(int argc, char **argv, int i) {
    if (i + 1 >= argc) return fail("You must specify a folder: movra -checktables <folder> [<step>]\n");
    long step = 1;
    const char *end = nullptr;
    // Without a step the default 1 stands; "10" is accepted, while "0", "-5" and "10x" are
    // refused.
    if (i + 2 < argc && (!read_long(argv[i + 2], &step, &end) || *end != '\0' || step < 1))
        return fail("The step must be a positive number: movra -checktables <folder> [<step>]\n");
    EndgameTables tables;
    std::vector<std::string> messages;
    load_tables(tables, argv[i + 1], messages);
    for (const std::string &m : messages) std::printf("%s\n", m.c_str());
    int faults = 0;
    for (const EndgameTable &t : tables.tables) {
        uint64_t checked = 0;
        const std::string fault = check_table(tables, t.name, static_cast<uint64_t>(step), checked);
        std::printf("%-8s %10llu positions checked: %s\n", t.name.c_str(),
                    static_cast<unsigned long long>(checked), fault.empty() ? "ok" : fault.c_str());
        std::fflush(stdout);
        faults += !fault.empty();
    }
    // A Unix exit status keeps only the low eight bits, so a bare count of 256 would read as 0.
    return faults ? 1 : 0;
}
