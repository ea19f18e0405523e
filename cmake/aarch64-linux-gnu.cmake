# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. Used by scripts/arm64;
# the programs run under qemu-aarch64 -L /usr/aarch64-linux-gnu.
#
# GCC fuses a*b+c into one fmadd by default on this target (-ffp-contract=fast in GNU
# mode); the project's -ffp-contract=off and the configure check (ExactArithmetic.cmake)
# hold here as everywhere, and tests/cmake/arm64_fused.sh counts what reached the code.
#
# Libraries for the target (the header-only CLI11, nlohmann-json and Boost) are looked up
# only in the cross sysroot and in TREVALO_ARM64_DEPS (default build/arm64/deps, where
# scripts/arm64 links their headers), never in the build machine's /usr, whose C library
# headers are not the target's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT TREVALO_ARM64_DEPS)
  get_filename_component(TREVALO_ARM64_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/arm64/deps" ABSOLUTE)
endif()
# try_compile projects read this file again; hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREVALO_ARM64_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu "${TREVALO_ARM64_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TREVALO_ARM64_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# qemu-user runs the programs on the cross compiler's C library.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# GCC notes that std::pair arguments pass differently from GCC 9's (Boost's root finder);
# everything here is built by one compiler, so the note says nothing about this build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
