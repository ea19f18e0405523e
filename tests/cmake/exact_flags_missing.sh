#!/usr/bin/env bash
# exact_flags.sh fails, naming it, when a compiler it checks is missing, rather than passing
# with that compiler's flags unchecked: run with a PATH that holds all it needs but em++.
#   exact_flags_missing.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1 source=$2
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in bash mktemp mkdir ln rm grep cat g++ clang++ aarch64-linux-gnu-g++ ninja; do
  found=$(command -v $tool) || { echo "FAIL: no $tool found (scripts/install-deps installs it)"; exit 1; }
  ln -s "$found" "$bin/$tool"
done
status=0
out=$(PATH=$bin "$(dirname "$0")/exact_flags.sh" "$cmake" "$source" 2>&1) || status=$?
if ((status != 0)) && grep -q 'no em++ found' <<<"$out"; then
  echo "ok   without em++: $out"
  exit 0
fi
echo "FAIL exact_flags.sh without em++ on PATH: exit status $status"
head -n 5 <<<"$out"
exit 1
