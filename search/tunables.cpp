// Setting a tunable by its name, as a command line or the tuner gives it.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "search/search.h"

bool set_tunable(StrongTunables &t, const char *assignment) {
    const char *eq = std::strchr(assignment, '=');
    if (eq == nullptr || eq == assignment || eq[1] == '\0') return false;
    const size_t length = static_cast<size_t>(eq - assignment);
    for (const Tunable &entry : tunable_table) {
        // The name ends at '=' rather than at a null, so the lengths must agree too: "see" does
        // not match see_depth.
        if (std::strlen(entry.name) != length || std::strncmp(entry.name, assignment, length) != 0) continue;
        // strtol never clears errno, so an older error would refuse a good value.
        errno = 0;
        char *end = nullptr;
        const long value = std::strtol(eq + 1, &end, 10);
        // Trailing text fails as well: "rfp_depth=8x" stops at x.
        if (errno != 0 || *end != '\0' || value < entry.lowest || value > entry.highest) return false;
        t.*entry.field = static_cast<int>(value);
        return true;
    }
    return false;
}
