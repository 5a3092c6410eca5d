// The movra executable: everything lives in the engine library.
#include "shell/shell.h"

int main(int argc, char **argv) { return movra_main(argc, argv); }
