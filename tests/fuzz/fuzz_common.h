// Shared set-up of the fuzz targets: the key tables once, and a position reached by a random
// legal game whose length and moves come from the input's first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"

namespace fuzz {

// Plays up to `plies` random legal moves from the start; returns early at a game end. The
// moves are tried from a random place in the list on, so a ply costs one or two trial moves
// rather than one per generated move: the position checks after make and unmake are dear.
inline void random_game(Position &pos, uint32_t seed, int plies) {
    init_game(pos);
    uint32_t state = seed | 1u;
    for (int n = 0; n < plies; n++) {
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        if (list.count == 0) return;
        state = state * 1664525u + 1013904223u;
        const int start = static_cast<int>((state >> 8) % static_cast<uint32_t>(list.count));
        int chosen = -1;
        for (int k = 0; k < list.count && chosen < 0; k++) {
            const int i = (start + k) % list.count;
            Undo undo;
            if (try_move(pos, list, i, undo)) chosen = i;
            take_back(pos, list, i, undo);
        }
        if (chosen < 0) return;
        play_game_move(pos, list.moves[chosen]);
    }
}

// Whether the move is a legal move of the side to move here.
inline bool is_legal_here(Position &pos, const Move &m) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    bool legal = false;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        const Move &g = list.moves[i];
        if (g.from != m.from || g.target != m.target || g.promoted != m.promoted) continue;
        legal = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
    }
    return legal;
}

inline uint32_t read_u32(const uint8_t *data, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < size; i++) v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

// Each input runs inside a temporary directory of the target's own, since the engine reads and
// writes its files in the working directory; the fuzzer's directory is restored afterwards, as
// libFuzzer reads and writes corpus paths relative to it. Returns the directory to go back to.
// At exit the directory goes, with the files the engine writes there.
inline char temp_dir[64];
inline void remove_temp_dir() {
    for (const char *file : {"movra.obk", "gameend.txt"}) {
        const std::string path = std::string(temp_dir) + "/" + file;
        unlink(path.c_str());
    }
    rmdir(temp_dir);
}

inline int enter_temp_dir(const char *name) {
    static int dir_fd = -1;
    if (dir_fd < 0) {
        std::snprintf(temp_dir, sizeof temp_dir, "/tmp/movra_%s_XXXXXX", name);
        if (!mkdtemp(temp_dir)) std::abort();
        dir_fd = open(temp_dir, O_RDONLY | O_DIRECTORY);
        std::atexit(remove_temp_dir);
    }
    const int home = open(".", O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0 || home < 0 || fchdir(dir_fd) != 0) std::abort();
    return home;
}

inline void leave_temp_dir(int home) {
    if (fchdir(home) != 0) std::abort();
    close(home);
}

} // namespace fuzz
