#!/usr/bin/env bash
# The configure refuses flags that would change the frames' bits, and accepts the rest.
#   exact_flags.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {
  rm -rf "$work/build"
  "$cmake" -S "$source" -B "$work/build" -G Ninja -DTREVALO_GUI=OFF -DTREVALO_BENCH=OFF \
    -DBUILD_TESTING=OFF "$@" > "$work/log" 2>&1
}

refused=(
  -DCMAKE_CXX_FLAGS=-ffast-math
  "-DCMAKE_CXX_FLAGS=-O2 -ffp-contract=fast"
  -DCMAKE_CXX_FLAGS_RELEASE=-Ofast
  -DCMAKE_CXX_FLAGS_DEBUG=-funsafe-math-optimizations
  -DCMAKE_EXE_LINKER_FLAGS=-ffast-math
  -DCMAKE_CXX_FLAGS=-mfpmath=387
)
for flag in "${refused[@]}"; do
  if configure "$flag"; then
    echo "configure accepted $flag"
    exit 1
  fi
  grep -q "CMake Error at cmake/ExactArithmetic.cmake" "$work/log" || { cat "$work/log"; exit 1; }
done
for flag in "-DCMAKE_CXX_FLAGS=-O3 -march=x86-64-v3 -fno-fast-math" -DCMAKE_BUILD_TYPE=Release; do
  configure "$flag" || { echo "configure refused $flag"; cat "$work/log"; exit 1; }
done
echo "${#refused[@]} inexact flags refused, exact ones accepted"
