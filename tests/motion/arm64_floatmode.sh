#!/usr/bin/env bash
# motion::DefaultFloatMode on ARM64 (FPCR), under qemu-user: floatmode_arm64.cpp, built here
# with the cross compiler.   arm64_floatmode.sh SOURCE_DIR QEMU_AARCH64
set -euo pipefail
source=$1 qemu=$2
cxx=aarch64-linux-gnu-g++
command -v $cxx >/dev/null || { echo "FAIL: no $cxx found (scripts/install-deps installs it)"; exit 1; }
[[ -x $qemu ]] || { echo "FAIL: no qemu-aarch64 found (Debian's qemu-user; scripts/install-deps installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$cxx -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -I"$source" "$source/tests/motion/floatmode_arm64.cpp" \
  "$source/motion/floatmode.cpp" -o "$work/floatmode"
"$qemu" -L /usr/aarch64-linux-gnu "$work/floatmode"
