#!/usr/bin/env bash
# motion::DefaultFloatMode on ARM64 (FPCR), under qemu-user: floatmode_arm64.cpp, built here
# with the cross compiler.   arm64_floatmode.sh SOURCE_DIR QEMU_AARCH64
set -euo pipefail
source=$1 qemu=$2
cxx=aarch64-linux-gnu-g++
if ! command -v $cxx >/dev/null || [[ ! -x $qemu ]]; then
  echo "SKIP: no $cxx or qemu-aarch64 (scripts/install-deps --arm64 installs them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$cxx -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -I"$source" "$source/tests/motion/floatmode_arm64.cpp" \
  "$source/motion/floatmode.cpp" -o "$work/floatmode"
"$qemu" -L /usr/aarch64-linux-gnu "$work/floatmode"
