# Cross-compiling the engine for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64,
# its POSIX-threads compiler, which std::thread needs):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMOVRA_TESTS=OFF -DMOVRA_BENCH=OFF
#
# scripts/package-windows does that and makes the zip. The program is linked statically (the C
# and C++ runtimes and the threads library inside movra.exe), the network is embedded as on
# Linux, and the AVX2 paths are chosen at run time as there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MOVRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${MOVRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MOVRA_MINGW_PREFIX}-windres)
set(CMAKE_STRIP /usr/bin/${MOVRA_MINGW_PREFIX}-strip)
set(CMAKE_FIND_ROOT_PATH /usr/${MOVRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows keeps the stack 16-byte aligned, and GCC's spills of AVX registers assume 32 bytes
# (GCC bug 54412): the assembler turns the aligned vector moves into unaligned ones.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
