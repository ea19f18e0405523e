#!/usr/bin/env bash
# The library flies the golden table to the hashes trevalo-trace prints: golden_table (a C
# program on the library alone) reads `trevalo-trace --hash` and must print it back byte for
# byte, in the default floating-point mode and in each mode a game may leave on (flush-to-zero,
# each rounding direction). A mismatch names the platform, the mode and the ships whose
# hashes differ.
#   golden_table.sh PLATFORM TREVALO_TRACE GOLDEN_TABLE_COMMAND...
# GOLDEN_TABLE_COMMAND runs the consumer (an emulator and the program, or the program).
set -euo pipefail
platform=$1 tool=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" --hash >"$work/tool"
ships=$(($(wc -l <"$work/tool") - 1))
((ships >= 5)) || { echo "FAIL: trevalo-trace --hash printed $ships ships"; exit 1; }
failed=0
# The default mode, then each mode a game may leave on while it calls the library.
for mode in "" flush upward downward toward-zero; do
  status=0
  "$@" ${mode:+"$mode"} <"$work/tool" >"$work/library.crlf" || status=$?
  # A Windows console's text mode ends lines with "\r\n".
  tr -d '\r' <"$work/library.crlf" >"$work/library"
  if ((status == 0)) && cmp -s "$work/tool" "$work/library"; then
    echo "ok   golden table through the library on $platform${mode:+, $mode}: $ships ships the same"
  else
    echo "FAIL golden table through the library on $platform${mode:+, $mode} (exit status $status):"
    diff "$work/tool" "$work/library" || true
    failed=1
  fi
done
exit $failed
