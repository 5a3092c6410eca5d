// Reading the text of moves and games, shared by the notation and the book's PGN reader.
#pragma once

#include <cstddef>
#include <string_view>

// A position past the end of the text reads as the terminating zero, which is in no class.
inline unsigned char at(std::string_view t, size_t i) {
    return i < t.size() ? static_cast<unsigned char>(t[i]) : 0;
}
