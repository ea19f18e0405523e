#!/usr/bin/env bash
# A build for x86-64-v3 (AVX2 and FMA, so the compiler could fuse a*b+c) prints what the
# baseline build prints. Builds only trevalo-trace, in BUILD_DIR, kept between runs.
#   march_v3.sh CMAKE SOURCE_DIR BUILD_DIR BASELINE_TOOL
set -euo pipefail
cmake=$1
source=$2
build=$3
baseline=$4
here=$(dirname "$0")
for feature in avx2 fma bmi2; do
  if ! grep -qw "$feature" /proc/cpuinfo; then
    echo "skipped: this processor lacks $feature, so it cannot run an x86-64-v3 build"
    exit 77
  fi
done
"$cmake" -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVALO_GUI=OFF \
  -DTREVALO_BENCH=OFF -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS=-march=x86-64-v3 > /dev/null
"$cmake" --build "$build" --target trevalo-trace > /dev/null
"$here/same_bytes.sh" "$baseline" "$build/trace/trevalo-trace"
