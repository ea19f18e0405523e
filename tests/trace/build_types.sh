#!/usr/bin/env bash
# trevalo-trace built in other build types (scripts/build-types: Debug with g++, Release
# with clang) prints the same bytes as this build: traces, summaries, a sweep and the
# golden hashes, and its shared library flies the golden table to the same hashes; a golden
# mismatch names the build, the ship and (for trevalo-trace) its first differing frame.
#   build_types.sh TREVALO_TRACE NAME OTHER_TREVALO_TRACE [NAME OTHER_TREVALO_TRACE...]
set -euo pipefail
tool=$1
shift
here=$(dirname "$0")
failed=0
while (($# >= 2)); do
  name=$1 other=$2
  shift 2
  [[ -x $other ]] || { echo "FAIL: no $other: run scripts/build-types"; failed=1; continue; }
  echo "--- $name: $other"
  "$here/golden_hashes.sh" "$name" "$tool" "$other" || failed=1
  "$here/same_bytes.sh" "$tool" "$other" || failed=1
  # The library of the same build, through a C program (trace/trevalo-trace -> lib/golden_table).
  "$here/../lib/golden_table.sh" "$name" "$tool" "$(dirname "$other")/../lib/golden_table" || failed=1
  # The Python module of the same build: the golden table's hashes from a trace and a batch
  # (a few seconds), against this build's trevalo-trace.
  module_dir=$(dirname "$other")/../python
  if compgen -G "$module_dir/trevalo*.so" >/dev/null; then
    PYTHONPATH=$module_dir TREVALO_TRACE=$tool PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 \
      "$here/../../python/tests/test_against_trace.py" \
      AgainstTheTool.test_the_golden_table_hashes_from_a_trace_and_from_a_batch 2>&1 |
      sed "s/^/$name python: /" || failed=1
  else
    echo "FAIL: $name: no Python module in $module_dir: run scripts/build-types"
    failed=1
  fi
done
exit $failed
