// Numbers read from command lines and protocol commands; every reader saturates at the limits
// of its type, so a huge number never wraps into a small or negative one.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "shell/shell.h"

int read_long(const char *text, long *out, const char **end) {
    char *stop = nullptr;
    const int saved_errno = errno;
    const long value = std::strtol(text, &stop, 10); // out of range gives LONG_MIN or LONG_MAX
    errno = saved_errno;
    if (end) *end = stop == text ? text : stop;
    if (stop == text) return 0;
    *out = value;
    return 1;
}

long leading_number(const char *text) {
    long value = 0;
    read_long(text, &value, nullptr);
    return value;
}

int clamp_to_int(long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

long saturating_mul(long a, long b) {
    long product;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? LONG_MIN : LONG_MAX;
}

long saturating_add(long a, long b) {
    long sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return a < 0 ? LONG_MIN : LONG_MAX;
}

int read_centiseconds(const char *text, long *out, const char **end) {
    char *stop = nullptr;
    const int saved_errno = errno;
    const double seconds = std::strtod(text, &stop);
    errno = saved_errno;
    if (end) *end = stop == text ? text : stop;
    if (stop == text) return 0;
    const double cs = seconds * 100.0;
    // LONG_MAX is not exact as a double; compare against 2^63 so the cast below is defined.
    constexpr double LIMIT = 9223372036854775808.0;
    if (std::isnan(cs)) *out = 0;
    else if (cs >= LIMIT) *out = LONG_MAX;
    else if (cs <= -LIMIT) *out = LONG_MIN;
    else *out = std::lround(cs);
    return 1;
}
