#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The module's trace of 1,000,000 frames against trevalo-trace's, best of a few runs each:

    PYTHONPATH=build/plain/python /usr/bin/python3 python/bench_trace.py build/plain/trace/trevalo-trace

trevalo.trace     the (n, 4) array: the library's step and reads per frame, GIL let go
Ship.step         the library stepping the same frames with no reads: the floor under it
trevalo-trace     the tool writing the same frames as CSV to /dev/null (--jobs 1 and all cores)
"""
import os
import subprocess
import sys
import time

import trevalo

FRAMES = 1_000_000
RUNS = 5


def best(run, runs=RUNS):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else "build/plain/trace/trevalo-trace"
    ship = trevalo.ShipDef()
    rows = [
        ("trevalo.trace", best(lambda: trevalo.trace(ship, FRAMES))),
        ("Ship.step (no reads)", best(lambda: trevalo.Ship(ship).step(FRAMES - 1))),
    ]
    with open(os.devnull, "w") as null:
        for jobs in ["1", "0"]:
            args = [tool, "--frames", str(FRAMES)] + (["--jobs", jobs] if jobs != "0" else [])
            rows.append((f"trevalo-trace --jobs {jobs if jobs != '0' else 'all'} (CSV)",
                         best(lambda: subprocess.run(args, stdout=null, check=True), 3)))
    floor = rows[1][1]
    print(f"{FRAMES:,} frames of the default ship, best of {RUNS} (the tool: of 3)")
    for name, seconds in rows:
        print(f"{name:32} {seconds * 1e3:8.1f} ms  {FRAMES / seconds / 1e6:6.2f} M frames/s  "
              f"{seconds / floor:5.2f} x the bare steps")


if __name__ == "__main__":
    main()
