#!/usr/bin/env bash
# trevalo-trace built for WebAssembly (scripts/wasm), run under Node, prints the same bytes
# as this build: traces (one of a ship file the program reads from the machine's disk),
# summaries, sweeps, a goal seek and the golden hashes; refuses a bad option as this build
# does; starts no more threads than cores for any --jobs; and hands a slow reader its
# whole output.
#   wasm_trace.sh TREVALO_TRACE WASM_TREVALO_TRACE_JS NODE
set -euo pipefail
tool=$1 wasm=$2 node=$3
here=$(dirname "$0")
if [[ ! -x $node ]]; then
  echo "FAIL: no node found (scripts/install-deps installs emscripten, which needs it)"
  exit 1
fi
[[ -f $wasm ]] || { echo "no $wasm: run scripts/wasm"; exit 1; }
# Node 18 and later have a fetch of their own, which this emscripten's loader would use.
foreign=("$node" --no-experimental-fetch "$wasm")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/compare_cases.sh"

cat >"$work/fast.trevalo" <<'SHIP'
{
  "format": "trevalo-ship",
  "version": 1,
  "figures": {"maxspeed": 40000, "baseorbit": 5000, "mass": 0.2, "agility": 0.1, "delta": 0.05}
}
SHIP

failed=0
# Besides the common cases: a ship file read from the machine's disk, and a sweep on two
# threads (Web Workers).
cases=("${common_cases[@]}"
  "ship-file-trace --ship $work/fast.trevalo --frames 2000"
  "sweep-jobs --summary --agility 0.3:4:0.1 --mass 0.5,1 --jobs 2 --frames 3000"
)
compare_cases WebAssembly
"$here/golden_hashes.sh" WebAssembly "$tool" "${foreign[@]}" || failed=1

# A bad option: the same message on standard error and the same exit status.
if "${foreign[@]}" --bogus >"$work/bad.out" 2>"$work/bad.err"; then
  echo "FAIL a bad option: exit status 0 under Node"; failed=1
else
  status=$?
  "$tool" --bogus >/dev/null 2>"$work/bad.native" && true
  native=$?
  if [[ $status -ne $native ]] || ! cmp -s "$work/bad.err" "$work/bad.native"; then
    echo "FAIL a bad option: exit status $status and message differ from this build's ($native)"; failed=1
  else
    echo "ok   a bad option: exit status $status and the same message"
  fi
fi

# More jobs than cores: the same rows, on no more threads than cores (each is a Worker with an
# instance of the program of its own; 256 of them took 2.4 GB). Counted, not timed.
cores=$("$node" -p 'require("os").cpus().length')
jobs=$((cores > 28 ? 2 * cores + 8 : 64))
cases=("many-jobs --summary --agility 0.3:4:0.05 --mass 0.5,1 --frames 3000 --jobs $jobs")
foreign=("$node" --require "$(cd "$here" && pwd)/count_workers.js" --no-experimental-fetch "$wasm")
export TREVALO_WORKER_COUNT=$work/workers
compare_cases WebAssembly
unset TREVALO_WORKER_COUNT
workers=$(cat "$work/workers" 2>/dev/null || echo none)
# The threads that compute, with main's own Worker.
if [[ $workers =~ ^[0-9]+$ ]] && ((workers >= 1 && workers <= cores + 1)); then
  echo "ok   --jobs $jobs on $cores cores started $workers Workers"
else
  echo "FAIL --jobs $jobs on $cores cores started $workers Workers (at most $((cores + 1)) expected)"; failed=1
fi
foreign=("$node" --no-experimental-fetch "$wasm")

# A large output into a slow reader arrives whole. Node makes its standard output a
# non-blocking pipe as soon as anything touches it (here a preload, as under ctest or a
# game's own script), and a write that found the pipe full failed: "writing the output: No
# error information", exit 1, the output cut. The reader starts late; nothing is timed.
echo 'process.stdout;' >"$work/touch_stdout.js"
big=(--frames 30000)
"$tool" "${big[@]}" >"$work/big.native"
set +e
"$node" --require "$work/touch_stdout.js" --no-experimental-fetch "$wasm" "${big[@]}" 2>"$work/big.err" |
  (sleep 2; cat >"$work/big.foreign")
status=${PIPESTATUS[0]}
set -e
if [[ $status -eq 0 && ! -s $work/big.err ]] && cmp -s "$work/big.native" "$work/big.foreign"; then
  echo "ok   $(wc -c <"$work/big.native") bytes into a slow reader, whole"
else
  echo "FAIL into a slow reader: exit status $status, $(wc -c <"$work/big.foreign") of" \
       "$(wc -c <"$work/big.native") bytes, $(head -c 80 "$work/big.err")"; failed=1
fi
# A reader that goes away ends the program (natively SIGPIPE, under Node a failed write)
# rather than leaving it waiting for room.
set +e
"$node" --no-experimental-fetch "$wasm" "${big[@]}" 2>/dev/null | head -c 10 >"$work/head.foreign"
status=${PIPESTATUS[0]}
set -e
if [[ $status -ne 0 ]] && cmp -s <(head -c 10 "$work/big.native") "$work/head.foreign"; then
  echo "ok   a reader gone after 10 bytes: exit status $status"
else
  echo "FAIL a reader gone after 10 bytes: exit status $status, $(wc -c <"$work/head.foreign") bytes"; failed=1
fi

# Standard error that is a file, not a terminal, gets no progress bar, as natively.
"${foreign[@]}" --summary --agility 0.3:1:0.1 --frames 3000 >/dev/null 2>"$work/progress.err"
if [[ -s $work/progress.err ]]; then
  echo "FAIL a sweep wrote to a standard error that is a file: $(head -c 60 "$work/progress.err" | tr '\r' ' ')"; failed=1
else
  echo "ok   no progress bar on a standard error that is a file"
fi
exit $failed
