# SPDX-License-Identifier: MIT
# WebAssembly build with Debian's emscripten (em++ is clang 14 behind a Python driver); used
# by scripts/wasm. The programs are JavaScript that Node runs:
#   node --no-experimental-fetch build/wasm/build/trace/trevalo-trace.js
# (Node 18 and later have a fetch of their own, which this emscripten's loader would take
# for a browser's and use to read the .wasm file beside the program.)
#
# The project's -ffp-contract=off and the configure check (ExactArithmetic.cmake) hold here as
# everywhere. WebAssembly has no fused multiply-add, and its float operations are IEEE's with
# one rounding mode and subnormals kept, so nothing here depends on a host's mode.
#
# The header-only libraries (CLI11, nlohmann-json, Boost, fmt) are looked up in the emscripten
# sysroot and in TREVALO_WASM_DEPS (default build/wasm/deps, where scripts/wasm links their
# headers), never in the build machine's /usr, whose C library headers are not the target's.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT TREVALO_WASM_DEPS)
  get_filename_component(TREVALO_WASM_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/wasm/deps" ABSOLUTE)
endif()
# try_compile projects read this file again; hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREVALO_WASM_DEPS)
list(APPEND CMAKE_FIND_ROOT_PATH "${TREVALO_WASM_DEPS}")

# With TREVALO_WASM_THREADS (scripts/wasm's build for Node) std::thread is a Web Worker on
# memory shared between workers; a page opened without cross-origin isolation has no shared
# memory, so the web module's build goes without, and there a thread never starts (the
# parallel loops then run on the calling thread, with the same results).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREVALO_WASM_THREADS)
set(_trevalo_threads "")
if(TREVALO_WASM_THREADS)
  # Memory that grows is slower to reach from JavaScript when shared; the programs reach it
  # from JavaScript only to read and write files.
  set(_trevalo_threads "-pthread -Wno-pthreads-mem-growth")
endif()

# C++ exceptions are part of the program (the option parser reports through them, a thread
# that cannot start is an answer to give); emscripten leaves them out unless asked.
# Its libc++ 13 lacks std::bit_cast, std::jthread and the charconv of a double;
# libcxx13-compat.h supplies them, with fmt's headers from the prefix.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions ${_trevalo_threads} -isystem ${TREVALO_WASM_DEPS}/include -include ${CMAKE_CURRENT_LIST_DIR}/libcxx13-compat.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions ${_trevalo_threads} -sALLOW_MEMORY_GROWTH=1")
