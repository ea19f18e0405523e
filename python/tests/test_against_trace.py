# SPDX-License-Identifier: MIT
"""The module against trevalo-trace (TREVALO_TRACE names it) for the same ships: the golden
table's hashes, a trace's CSV, a summary's row and a sweep's rows, bit for bit, and a bad
ship file's message."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import trevalo

TRACE = os.environ.get("TREVALO_TRACE", "")
# The tool's figure options and the def's fields, in the tool's order.
FIELDS = {"maxspeed": "max_speed", "baseorbit": "base_orbit", "mass": "mass", "agility": "agility", "delta": "delta"}


def tool(*args):
    return subprocess.run([TRACE, *args], capture_output=True, text=True, check=True).stdout


def golden_table():
    """trevalo-trace --hash: (name, frames, hash, {figure: value}) per ship."""
    lines = tool("--hash").splitlines()
    assert lines[0] == "ship,frames,fnv1a64,options", lines[0]
    table = []
    for line in lines[1:]:
        name, frames, digest, options = line.split(",", 3)
        words = options.split()
        figures = {words[k][2:]: float(words[k + 1]) for k in range(0, len(words), 2)}
        table.append((name, int(frames), digest, figures))
    return table


def ship_def(figures):
    return trevalo.ShipDef(**{FIELDS[k]: v for k, v in figures.items()})


def options(figures):
    return [w for k, v in figures.items() for w in ("--" + k, repr(v))]


def fnv1a64(data):
    """The tool's frame hash over the bytes of x, y, vx, vy per frame, least significant first."""
    h = 0xCBF29CE484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def bits(x):
    return struct.pack("<d", x)


class AgainstTheTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.golden = golden_table()

    def test_the_golden_table_hashes_from_a_trace_and_from_a_batch(self):
        self.assertGreaterEqual(len(self.golden), 5)
        defs = [ship_def(figures) for _, _, _, figures in self.golden]
        frames = self.golden[0][1]
        self.assertTrue(all(f == frames for _, f, _, _ in self.golden))
        batch = trevalo.Batch(defs)
        stepped = np.empty((len(defs), frames, 4))
        for n in range(frames):
            if n:
                batch.step()
            stepped[:, n] = np.stack([batch.position_x, batch.position_y, batch.velocity_x, batch.velocity_y], 1)
        for i, (name, _, digest, _) in enumerate(self.golden):
            with self.subTest(ship=name):
                a = trevalo.trace(defs[i], frames)
                self.assertEqual(fnv1a64(a.astype("<f8", copy=False).tobytes()), digest, "trace")
                self.assertEqual(fnv1a64(stepped[i].astype("<f8").tobytes()), digest, "batch")

    def test_a_trace_is_the_tools_csv(self):
        for name, _, _, figures in self.golden:
            with self.subTest(ship=name):
                lines = tool("--frames", "2500", *options(figures)).splitlines()
                self.assertEqual(lines[0], "frame,x,y,vx,vy")
                rows = [line.split(",") for line in lines[1:]]
                self.assertEqual([int(r[0]) for r in rows], list(range(2500)))
                csv = np.array([[float(v) for v in r[1:]] for r in rows])
                self.assertEqual(trevalo.trace(ship_def(figures), 2500).tobytes(), csv.tobytes())

    def assertRowEqual(self, header, fields, got, where):
        """A --summary row's fields against the module's values: an empty field is undefined
        (None, or NaN in a sweep), numbers are the same bits."""
        for column, text in zip(header, fields):
            value = got[column]
            if text == "":
                self.assertTrue(value is None or np.isnan(value), f"{column} {where}: {value} for an empty field")
            elif column in ("settled", "inside"):
                self.assertEqual(bool(value), text == "1", f"{column} {where}")
            elif column in ("frames", "laps"):
                self.assertEqual(int(value), int(text), f"{column} {where}")
            else:
                self.assertEqual(bits(float(value)), bits(float(text)), f"{column} {where}")

    def test_a_summary_is_the_tools_row(self):
        cases = [(name, figures, []) for name, _, _, figures in self.golden]
        cases += [("defaults over 3000 frames", {}, ["--frames", "3000"]),
                  ("unsettled over 700 frames", {"baseorbit": 0.0}, ["--frames", "700"])]
        for name, figures, extra in cases:
            with self.subTest(ship=name):
                header, row = tool("--summary", *extra, *options(figures)).splitlines()
                header = header.split(",")
                got = trevalo.summary(ship_def(figures), frames=int(extra[1]) if extra else None)
                self.assertEqual(list(got), header)
                self.assertRowEqual(header, row.split(","), got, name)

    def test_a_sweep_is_the_tools_sweep(self):
        # A range with a step that is no binary fraction, a list, and a ship that never settles.
        figures = {"agility": "0.1:0.9:0.2", "delta": "0.5,1", "maxspeed": "9000:10000:1000"}
        for base, extra in [({}, []), ({"baseorbit": 0.0}, ["--frames", "600"])]:
            with self.subTest(base=base):
                # The tool's rows are the same for any jobs; one, as its TSan build cannot start
                # its small-stack threads.
                text = tool("--summary", "--jobs", "1", *extra, *options(base),
                            *[w for k, v in figures.items() for w in ("--" + k, v)])
                header, *rows = text.splitlines()
                header = header.split(",")
                got = trevalo.sweep(ship_def(base), frames=int(extra[1]) if extra else None, jobs=2, **figures)
                self.assertEqual(list(got), header)
                self.assertEqual(len(rows), 20)
                self.assertTrue(all(len(v) == len(rows) for v in got.values()))
                for i, row in enumerate(rows):
                    self.assertRowEqual(header, row.split(","), {c: got[c][i].item() for c in header}, f"row {i}")

    def test_a_bad_ship_file_gets_the_tools_message(self):
        with tempfile.TemporaryDirectory() as work:
            cases = {"missing.json": None, "broken.json": "{", "huge.json":
                     '{"format":"trevalo-ship","version":1,"figures":{"maxspeed":1e999}}',
                     "other.json": '{"format":"something","version":1}'}
            for name, text in cases.items():
                path = os.path.join(work, name)
                if text is not None:
                    with open(path, "w") as f:
                        f.write(text)
                with self.subTest(file=name):
                    told = subprocess.run([TRACE, "--ship", path], capture_output=True, text=True)
                    self.assertEqual(told.returncode, 2)
                    with self.assertRaises(ValueError) as refused:
                        trevalo.ShipDef.from_file(path)
                    self.assertEqual(told.stderr, f"trevalo-trace: option --ship: {refused.exception}\n")


if __name__ == "__main__":
    if not os.access(TRACE, os.X_OK):
        print(f"TREVALO_TRACE={TRACE!r} is not trevalo-trace", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
