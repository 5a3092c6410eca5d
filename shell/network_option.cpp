// The -evalfile option: another network for the strong profile, refused with its reason when it
// cannot be evaluated.
#include <cstdio>

#include "shell/shell.h"

int evalfile_option(Engine &e, const char *path) {
    auto net = std::make_unique<NnueNetwork>();
    const int error = nnue_load(path, *net);
    if (error != NNUE_OK) {
        std::fprintf(stderr, "Network file %s %s!\n", path, nnue_error_text(error));
        return 1;
    }
    e.network_file = std::move(net);
    e.search.network = e.network_file.get();
    return -1;
}
