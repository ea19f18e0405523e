#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How a ship's settled orbit follows its mass: a sweep with the trevalo module, plotted
with matplotlib when it is there, else printed as a table.

    python3 sweep_plot.py [--out sweep.png]
"""
import argparse

import numpy as np

import trevalo

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--out", default="sweep_plot.png", help="where the plot goes (with matplotlib)")
out = parser.parse_args().out

# %% The sweep: mass from 0.25 to 4 in steps of 0.25 (trevalo-trace's range text, so the
# values are the tool's), every other figure the defaults, each run until it settles.
masses = "0.25:4:0.25"
rows = trevalo.sweep(mass=masses)
settled = rows["settled"]
print(f"{len(rows['mass'])} ships, {settled.sum()} settled (libtrevalo {trevalo.version()}, "
      f"model {trevalo.model_version()})")

# %% The settled orbit's mean radius and the time to capture, against the mass. An
# undefined figure (a ship that did not settle) is NaN and leaves a gap in the line.
try:
    import matplotlib

    matplotlib.use("Agg")  # a file, no window
    import matplotlib.pyplot as plt
except ImportError:
    plt = None

if plt is None:
    print(f"{'mass':>8} {'settled':>7} {'r_mean':>12} {'capture_time':>12}")
    for m, s, r, c in zip(rows["mass"], settled, rows["r_mean"], rows["capture_time"]):
        print(f"{m:8.3f} {'yes' if s else 'no':>7} {r:12.2f} {c:12.2f}")
else:
    fig, radius = plt.subplots(figsize=(7, 4))
    radius.plot(rows["mass"], rows["r_mean"], "o-", label="mean radius")
    radius.set_xlabel("mass")
    radius.set_ylabel("settled mean radius (length units)")
    capture = radius.twinx()
    capture.plot(rows["mass"], rows["capture_time"], "s--", color="tab:orange", label="capture time")
    capture.set_ylabel("capture time (s of model time)")
    fig.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(out, dpi=100)
    print(f"plotted to {out}")

# %% A settled ship's mean radius is a number; NaN only where the ship did not settle.
assert np.all(np.isnan(rows["r_mean"]) == ~settled)
