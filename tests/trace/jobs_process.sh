#!/usr/bin/env bash
# The program itself, started as a user starts it, sweeps and checks on several threads and
# prints what one thread prints (its thread set-up runs only here, not in the in-process tests).
#   jobs_process.sh TREVALO_TRACE SHIP_FILE
set -euo pipefail
tool=$1
ship=$2
sweep=(--summary --agility 1:2:0.25 --mass 0.5,1 --frames 3000)
one=$("$tool" "${sweep[@]}" --jobs 1)
for jobs in 2 8; do
    [[ $("$tool" "${sweep[@]}" --jobs "$jobs") == "$one" ]] || { echo "--jobs $jobs differs from --jobs 1"; exit 1; }
done
status=0
"$tool" --check "$ship" "$ship" --jobs 2 > /dev/null || status=$?
[[ $status -le 1 ]] || { echo "--check --jobs 2 exited $status"; exit 1; }
echo "sweeps equal over 1, 2 and 8 jobs; --check ran on 2 threads"
