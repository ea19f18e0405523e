#!/usr/bin/env bash
# The examples fly the golden ships to the hashes `trevalo-trace --hash` prints: each row's
# options become a ship file, which the example reads and flies.
#   example_hashes.sh shipinfo TREVALO_TRACE SHIPINFO   (also: a bad file and bad options)
#   example_hashes.sh gameloop TREVALO_TRACE GAMELOOP   (one thread and two, differing frame times)
set -euo pipefail
mode=$1 tool=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

"$tool" --hash >"$work/table"
names=() frames=() hashes=() deltas=()
while IFS=, read -r name count hash options; do
  # "--maxspeed 9870 --baseorbit 5000 ..." as a ship file's figures
  figures=$(sed -E 's/--([a-z]+) ([^ ]+)/"\1": \2/g; s/ ("[a-z]+":)/, \1/g' <<<"$options")
  printf '{"format": "trevalo-ship", "version": 1, "figures": {%s}}\n' "$figures" >"$work/$name.json"
  names+=("$name") frames+=("$count") hashes+=("$hash")
  deltas+=("$(sed -E 's/.*--delta ([^ ]+).*/\1/' <<<"$options")")
done < <(tail -n +2 "$work/table")
((${#names[@]} >= 5)) || { echo "FAIL trevalo-trace --hash printed ${#names[@]} ships"; exit 1; }

case $mode in
shipinfo)
  for i in "${!names[@]}"; do
    out=$("$program" --frames "${frames[i]}" "$work/${names[i]}.json") || { fail "${names[i]}: exit status $?"; continue; }
    got=$(sed -nE "s/^fnv1a64 of ${frames[i]} frames: ([0-9a-f]{16})$/\1/p" <<<"$out")
    [[ $got == "${hashes[i]}" ]] || fail "${names[i]}: hash '$got', trevalo-trace's ${hashes[i]}"
    grep -Eq '^(settled|not settled) after [0-9]+ frames' <<<"$out" || fail "${names[i]}: no summary in: $out"
  done
  # A file the library refuses: its message (the tool's for the same file), exit status 1.
  printf '{"format": "trevalo-ship", "version": 1, "figures": {"mass": "heavy"}}\n' >"$work/bad.json"
  printf 'not json\n' >"$work/garbage.json"
  for bad in bad.json garbage.json missing.json; do
    status=0
    "$program" "$work/$bad" >"$work/out" 2>"$work/err" || status=$?
    expected=$("$tool" --ship "$work/$bad" --frames 1 2>&1 >/dev/null || true)
    ((status == 1)) || fail "$bad: exit status $status, not 1"
    [[ -s $work/err ]] && grep -qF "$(head -n 1 "$work/err")" <<<"$expected" ||
      fail "$bad: message '$(cat "$work/err")' is not in trevalo-trace's '$expected'"
    [[ ! -s $work/out ]] || fail "$bad: printed $(cat "$work/out")"
  done
  for args in "--frames 0 $work/defaults.json" "--frames x $work/defaults.json" "--speed $work/defaults.json" ""; do
    status=0
    # shellcheck disable=SC2086 # the words are the options
    "$program" $args >/dev/null 2>"$work/err" || status=$?
    ((status == 2)) && [[ -s $work/err ]] || fail "'$args': exit status $status, message '$(cat "$work/err")'"
  done
  ;;
gameloop)
  # The ships that fly by the frame times (a Delta of 1e300 seconds would never fly a frame).
  files=()
  for i in "${!names[@]}"; do
    if awk -v d="${deltas[i]}" 'BEGIN { exit !(d > 0 && d <= 10) }'; then files+=("$work/${names[i]}.json"); fi
  done
  ((${#files[@]} >= 3)) || { echo "FAIL only ${#files[@]} golden ships fly"; exit 1; }
  for run in "--threads 1 --frame-times 16.7,33.3,8,50" "--threads 2 --frame-times 5,70,16.7"; do
    # shellcheck disable=SC2086 # the words are the options
    "$program" --ships 2500 --time-factor 50 --frames 4000 $run "${files[@]}" >"$work/out" ||
      { fail "$run: exit status $?"; continue; }
    for i in "${!names[@]}"; do
      line=$(grep -F "fnv1a64 $work/${names[i]}.json " "$work/out" || true)
      [[ -z $line ]] && continue
      [[ $line == "fnv1a64 $work/${names[i]}.json ${frames[i]} ${hashes[i]}" ]] ||
        fail "$run: ${names[i]}: '$line', trevalo-trace's ${frames[i]} ${hashes[i]}"
    done
    [[ $(grep -c '^fnv1a64 ' "$work/out") == "${#files[@]}" ]] || fail "$run: not every ship's hash in: $(cat "$work/out")"
    grep -q 'ship-frames/s$' "$work/out" || fail "$run: no frame times in: $(cat "$work/out")"
  done
  status=0
  "$program" "$work/missing.json" >/dev/null 2>"$work/err" || status=$?
  ((status == 1)) && grep -qF missing.json "$work/err" || fail "a missing file: exit status $status, '$(cat "$work/err")'"
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
((failed == 0)) && echo "ok   $mode flies ${#names[@]} golden ships to trevalo-trace's hashes"
exit $failed
