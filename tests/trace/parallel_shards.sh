#!/usr/bin/env bash
# A sweep spread over shards by GNU parallel joins, in shard order, to exactly the
# unsharded output.   parallel_shards.sh TREVALO_TRACE
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sweep=(--summary --maxspeed 8000,9870 --agility 1:2:0.25 --delta 1,0.5 --frames 4000)
"$tool" "${sweep[@]}" > "$work/whole.csv"
parallel --will-cite --keep-order --jobs 2 "$tool" "${sweep[@]}" --jobs 1 --shard {}/7 ::: 1 2 3 4 5 6 7 > "$work/joined.csv"
cmp "$work/whole.csv" "$work/joined.csv"
rows=$(wc -l < "$work/whole.csv")
[[ $rows -eq 21 ]] || { echo "expected a header and 20 rows, got $rows lines"; exit 1; }
echo "7 shards through GNU parallel join to the whole sweep ($rows lines)"
