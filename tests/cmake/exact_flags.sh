#!/usr/bin/env bash
# The configure refuses flags that would change the frames' bits, and accepts the rest,
# with g++, with clang++, with the ARM64 cross compiler and with emscripten's em++ (each one
# required).
#   exact_flags.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cross builds reach the header-only libraries through a prefix, as scripts/arm64 and
# scripts/wasm do.
mkdir -p "$work/arm64-deps/include"
for d in CLI nlohmann boost fmt; do ln -s "/usr/include/$d" "$work/arm64-deps/include/$d"; done

configure() {
  rm -rf "$work/build"
  local chosen=(-DCMAKE_CXX_COMPILER="$compiler")
  if [[ $compiler == aarch64-linux-gnu-g++ ]]; then
    chosen=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-linux-gnu.cmake" -DTREVALO_ARM64_DEPS="$work/arm64-deps")
  elif [[ $compiler == em++ ]]; then
    chosen=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/wasm32-emscripten.cmake" -DTREVALO_WASM_DEPS="$work/arm64-deps"
            -DTREVALO_WASM_THREADS=ON)
  fi
  "$cmake" -S "$source" -B "$work/build" -G Ninja -DTREVALO_GUI=OFF -DTREVALO_BENCH=OFF \
    -DBUILD_TESTING=OFF "${chosen[@]}" "$@" > "$work/log" 2>&1
}

refused=(
  -DCMAKE_CXX_FLAGS=-ffast-math
  "-DCMAKE_CXX_FLAGS=-O2 -ffp-contract=fast"
  -DCMAKE_CXX_FLAGS=-ffp-contract=fast-honor-pragmas
  -DCMAKE_CXX_FLAGS_RELEASE=-Ofast
  -DCMAKE_CXX_FLAGS_DEBUG=-funsafe-math-optimizations
  -DCMAKE_EXE_LINKER_FLAGS=-ffast-math
  -DCMAKE_CXX_FLAGS=-mfpmath=387
  -DCMAKE_CXX_FLAGS=-ffp-model=fast
  "-DCMAKE_CXX_FLAGS=-O2 -fno-honor-nans"
  -DCMAKE_CXX_FLAGS=-fno-honor-infinities
  -DCMAKE_CXX_FLAGS=-fdenormal-fp-math=preserve-sign
  -DCMAKE_CXX_FLAGS=-fdenormal-fp-math=ieee,positive-zero
  -DCMAKE_CXX_FLAGS=-mdaz-ftz
  -DCMAKE_EXE_LINKER_FLAGS=-mdaz-ftz
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-fapprox-func
)
accepted=(
  "-DCMAKE_CXX_FLAGS=-O3 -march=x86-64-v3 -fno-fast-math"
  -DCMAKE_CXX_FLAGS=-ffp-contract=off
  -DCMAKE_BUILD_TYPE=Release
)
# Every compiler the project builds with; scripts/install-deps installs them all, so one
# missing fails the test by name instead of leaving its flags unchecked.
compilers=(g++ clang++ aarch64-linux-gnu-g++ em++)
# emscripten's tools run on Node with Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
missing=()
for compiler in "${compilers[@]}"; do
  command -v "$compiler" >/dev/null || missing+=("$compiler")
done
if ((${#missing[@]})); then
  echo "FAIL: no ${missing[*]} found, so its flags go unchecked (scripts/install-deps installs it)"
  exit 1
fi
for compiler in "${compilers[@]}"; do
  for flag in "${refused[@]}"; do
    if configure "$flag"; then
      echo "configure with $compiler accepted $flag"
      exit 1
    fi
    grep -q "CMake Error at cmake/ExactArithmetic.cmake" "$work/log" || { echo "$compiler $flag:"; cat "$work/log"; exit 1; }
  done
  for flag in "${accepted[@]}"; do
    [[ $compiler != aarch64-linux-gnu-g++ ]] || flag=${flag/-march=x86-64-v3/-march=armv8.2-a}
    [[ $compiler != em++ ]] || flag=${flag/-march=x86-64-v3/-msimd128}
    configure "$flag" || { echo "configure with $compiler refused $flag"; cat "$work/log"; exit 1; }
  done
done
echo "${#refused[@]} inexact flags refused, ${#accepted[@]} exact ones accepted, with ${compilers[*]}"
