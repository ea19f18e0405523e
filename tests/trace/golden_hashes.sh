#!/usr/bin/env bash
# Another platform's build prints the golden hashes this build prints (trevalo-trace --hash).
# A mismatch names the platform, the ship and the first frame whose trace differs.
#   golden_hashes.sh PLATFORM TREVALO_TRACE FOREIGN_COMMAND...
# FOREIGN_COMMAND runs the other build's trevalo-trace (an emulator and the binary).
set -euo pipefail
platform=$1 tool=$2
shift 2
foreign=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" --hash >"$work/native"
# A header and a line a ship, or the comparison below proves nothing.
(($(wc -l <"$work/native") >= 2)) || { echo "FAIL golden hashes: this build printed no table"; exit 1; }
# Byte for byte: a table printed with "\r\n" line ends (a Windows stream in text mode) fails.
"${foreign[@]}" --hash >"$work/foreign"
if cmp -s "$work/native" "$work/foreign"; then
  echo "ok   golden hashes on $platform: $(($(wc -l <"$work/native") - 1)) ships the same"
  exit 0
fi
failed=0
while IFS=, read -r ship frames hash options; do
  [[ $ship == ship ]] && continue
  theirs=$(awk -F, -v s="$ship" '$1 == s { print $3 }' "$work/foreign")
  [[ $theirs == "$hash" ]] && continue
  failed=1
  read -r -a args <<<"$options"
  "$tool" "${args[@]}" --frames "$frames" >"$work/trace.native"
  "${foreign[@]}" "${args[@]}" --frames "$frames" | tr -d '\r' >"$work/trace.foreign"
  # Line 1 is the header, line n + 2 is frame n.
  line=$( (cmp "$work/trace.native" "$work/trace.foreign" 2>/dev/null || true) | sed -n 's/.* line \([0-9]*\)$/\1/p')
  where="none in the trace"
  [[ -z $line ]] || where="frame $((line - 2))"
  echo "FAIL golden hash on $platform: ship $ship hashes to ${theirs:-nothing}, not $hash;" \
       "first difference: $where"
done <"$work/native"
((failed)) || { echo "FAIL golden hashes on $platform: the tables differ"; diff "$work/native" "$work/foreign" || true; }
exit 1
