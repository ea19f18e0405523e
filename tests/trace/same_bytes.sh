#!/usr/bin/env bash
# Two ways of running trevalo-trace print the same bytes for a trace, summaries, a sweep
# and the golden hashes.   same_bytes.sh "TOOL [ARGS]" "OTHER TOOL [ARGS]"   (each split on spaces)
set -euo pipefail
read -ra one <<< "$1"
read -ra other <<< "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=(
  "--agility 0.5 --mass 0.5 --delta 1.5 --frames 3000"
  "--agility 0.3 --mass 0.75 --delta 0.05 --frames 2000 --baseorbit 30000"
  "--summary"
  "--summary --baseorbit -30000 --maxspeed 20000"
  "--summary --agility 0.3:4:0.1 --mass 0.5:3:0.25 --delta 0.05,0.25,1,1.5"
  "--hash"
)
for args in "${runs[@]}"; do
  read -ra a <<< "$args"
  "${one[@]}" "${a[@]}" > "$work/one.csv"
  "${other[@]}" "${a[@]}" > "$work/other.csv"
  if ! cmp "$work/one.csv" "$work/other.csv"; then
    echo "differ: $args"
    diff "$work/one.csv" "$work/other.csv" | head -6
    exit 1
  fi
done
echo "${#runs[@]} runs print the same bytes both ways"
