#!/usr/bin/env bash
# trevalo-trace built for ARM64 (scripts/arm64), run under qemu-user, prints the same bytes
# as this build: traces, summaries, a sweep, a goal seek and the golden hashes.
#   arm64_trace.sh TREVALO_TRACE ARM64_TREVALO_TRACE QEMU_AARCH64
set -euo pipefail
tool=$1 arm=$2 qemu=$3
here=$(dirname "$0")
if [[ ! -x $qemu ]]; then
  echo "FAIL: no qemu-aarch64 found (Debian's qemu-user; scripts/install-deps installs it)"
  exit 1
fi
[[ -f $arm ]] || { echo "no $arm: run scripts/arm64"; exit 1; }
foreign=("$qemu" -L /usr/aarch64-linux-gnu "$arm")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/compare_cases.sh"

failed=0
cases=("${common_cases[@]}")
compare_cases ARM64
"$here/golden_hashes.sh" ARM64 "$tool" "${foreign[@]}" || failed=1
exit $failed
