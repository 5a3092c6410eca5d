# The WebAssembly build of the engine for the page in web/ (scripts/web runs it twice):
#
#   emcmake cmake -S . -B build-wasm -DMOVRA_WASM_SIMD=ON && cmake --build build-wasm
#
# The same sources as the native engine, compiled by emscripten. The files of wasm/ stand in for
# the few native ones that a browser cannot run (MOVRA_NATIVE_ONLY), each in the library of the
# layer it belongs to: the network's arithmetic (wasm SIMD or portable loops instead of AVX2), the
# embedded network (a C array instead of the assembler's .incbin) and the input's reader (text
# handed in by the Web Worker instead of a thread reading standard input).
#
# The engine keeps its threads: the build uses wasm threads (SharedArrayBuffer), its command loop
# runs on a thread of its own (PROXY_TO_PTHREAD) so that the worker's thread stays free to hand it
# input, and the search runs on the service's thread as in the native engine. A page that runs
# it must be served with the headers Cross-Origin-Opener-Policy: same-origin and
# Cross-Origin-Embedder-Policy: require-corp (web/serve.mjs sends them).
#
# Programs, in the build directory:
#   movra[-simd].js/.wasm/.worker.js   the engine with its book (/movra.obk), -user as xboard knows it
#   movra_bench[-simd].js/.wasm        the fixed-depth bench of both profiles, for node and a Web Worker
option(MOVRA_WASM_SIMD "Build with wasm SIMD (movra-simd.*); off: the portable arithmetic (movra.*)" ON)
set(MOVRA_TESTS OFF CACHE BOOL "" FORCE)
set(MOVRA_BENCH OFF CACHE BOOL "" FORCE)
set(MOVRA_NATIVE_ONLY eval/nnue_simd.cpp eval/nnue_embedded.cpp shell/input_reader.cpp)
add_compile_options(-pthread)
add_link_options(-pthread)
if(MOVRA_WASM_SIMD)
  add_compile_options(-msimd128)
  set(MOVRA_WEB_SUFFIX "-simd")
else()
  set(MOVRA_WEB_SUFFIX "")
endif()

# The network's bytes as a C array, written again whenever the file changes.
function(movra_web_network_array)
  set(out ${CMAKE_BINARY_DIR}/movra_nnue_bytes.inc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MOVRA_NNUE_FILE})
  file(READ ${MOVRA_NNUE_FILE} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  file(WRITE ${out}.new "${bytes}\n")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
endfunction()

function(movra_web_layers)
  movra_web_network_array()
  target_sources(movra_eval PRIVATE ${CMAKE_SOURCE_DIR}/wasm/nnue_simd.cpp ${CMAKE_SOURCE_DIR}/wasm/nnue_embedded.cpp)
  target_include_directories(movra_eval PRIVATE ${CMAKE_BINARY_DIR})
  target_sources(movra_shell PRIVATE ${CMAKE_SOURCE_DIR}/wasm/input_reader.cpp)
endfunction()

function(movra_web_programs)
  set_target_properties(movra PROPERTIES OUTPUT_NAME movra${MOVRA_WEB_SUFFIX} SUFFIX ".js")
  target_link_options(movra PRIVATE
    -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=4 -sDEFAULT_PTHREAD_STACK_SIZE=8MB -sTOTAL_STACK=8MB
    -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
    -sMODULARIZE=1 -sEXPORT_NAME=createMovra -sENVIRONMENT=web,worker,node -sEXIT_RUNTIME=1
    -sEXPORTED_FUNCTIONS=_main,_movra_input,_movra_input_end -sEXPORTED_RUNTIME_METHODS=ccall
    --embed-file ${CMAKE_SOURCE_DIR}/books/movra.obk@/movra.obk)
  add_executable(movra_bench ${CMAKE_SOURCE_DIR}/wasm/bench_main.cpp)
  target_link_libraries(movra_bench PRIVATE movra_shell)
  set_target_properties(movra_bench PROPERTIES OUTPUT_NAME movra_bench${MOVRA_WEB_SUFFIX} SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(movra_bench PRIVATE -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
    -sTOTAL_STACK=8MB -sENVIRONMENT=node,worker -sEXIT_RUNTIME=1)
endfunction()
