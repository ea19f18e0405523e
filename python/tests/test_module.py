# SPDX-License-Identifier: MIT
"""The module on its own: traces, ships, the batch and the summary agree with each other bit
for bit, bad input raises ValueError with the library's text, and long calls let other
Python threads run. test_against_trace.py holds them against trevalo-trace."""
import _thread
import contextlib
import gc
import math
import os
import struct
import sys
import tempfile
import threading
import unittest

import numpy as np

import trevalo

DEFAULT = trevalo.ShipDef()
# A few ships unlike each other: the defaults, a fast agile one, one through the centre that
# never settles, one starting elsewhere and already moving.
SHIPS = [
    ("defaults", DEFAULT),
    ("agile", trevalo.ShipDef(max_speed=40000, base_orbit=5000, mass=0.2, agility=0.1, delta=0.05)),
    ("unsettled", trevalo.ShipDef(base_orbit=0, agility=0)),
    ("moving", trevalo.ShipDef(position=(3000.5, -7000.25), velocity=(-120.0, 455.5))),
]


def bits(x):
    return struct.pack("<d", x)


def flown_alone(ship_def, frames):
    """Frames 0 .. frames - 1 of a Ship stepped one frame at a time, as rows x, y, vx, vy."""
    ship = trevalo.Ship(ship_def)
    rows = []
    for n in range(frames):
        if n:
            ship.step()
        rows.append(ship.position + ship.velocity)
    return np.array(rows, dtype=np.float64).reshape(frames, 4)


class Trace(unittest.TestCase):
    def test_rows_are_the_frames_of_a_ship_stepped_alone(self):
        for name, ship_def in SHIPS:
            with self.subTest(ship=name):
                a = trevalo.trace(ship_def, 300)
                self.assertEqual((a.shape, a.dtype), ((300, 4), np.float64))
                self.assertTrue(a.flags.c_contiguous)
                self.assertEqual(a.tobytes(), flown_alone(ship_def, 300).tobytes())
                # Frame 0 is the start; the first tick holds the start velocity.
                self.assertEqual(tuple(a[0]), ship_def.position + ship_def.velocity)

    def test_a_longer_trace_begins_with_a_shorter_one(self):
        short, long = trevalo.trace(SHIPS[1][1], 1000), trevalo.trace(SHIPS[1][1], 2500)
        self.assertEqual(long[:1000].tobytes(), short.tobytes())
        self.assertEqual(trevalo.trace(DEFAULT, 0).shape, (0, 4))
        self.assertEqual(trevalo.trace(DEFAULT, 1).tobytes(), flown_alone(DEFAULT, 1).tobytes())


class Ships(unittest.TestCase):
    def test_frame_and_tick_count_the_steps(self):
        ship = trevalo.Ship(DEFAULT)
        for steps, frame in [(0, 0), (9, 9), (1, 10), (25, 35)]:
            ship.step(steps)
            self.assertEqual((ship.frame, ship.tick), (frame, frame // 10))

    def test_set_state_at_a_tick_goes_on_as_a_new_run(self):
        ship = trevalo.Ship(DEFAULT)
        ship.step(7)
        with self.assertRaisesRegex(ValueError, "^the ship is not at a tick boundary$"):
            ship.set_state((1.0, 2.0), (3.0, 4.0))
        ship.step(3)
        ship.set_state((1000.0, -2000.0), (30.0, 40.0))
        fresh = trevalo.trace(trevalo.ShipDef(position=(1000.0, -2000.0), velocity=(30.0, 40.0)), 50)
        for n in range(50):
            if n:
                ship.step()
            self.assertEqual(ship.position + ship.velocity, tuple(fresh[n]))
        self.assertEqual(ship.frame, 59)


class BatchFlight(unittest.TestCase):
    def test_every_ship_flies_as_alone_for_any_jobs_and_pieces(self):
        defs = [d for _, d in SHIPS] * 3
        alone = [trevalo.trace(d, 120) for d in defs]
        for jobs, pieces in [(1, [119]), (1, [1] * 119), (3, [10, 0, 33, 76]), (2, [55, 64])]:
            with self.subTest(jobs=jobs, pieces=pieces):
                batch = trevalo.Batch(defs)
                for frames in pieces:
                    batch.step(frames, jobs=jobs)
                self.assertEqual(batch.frame, 119)
                for i, a in enumerate(alone):
                    got = (batch.position_x[i], batch.position_y[i], batch.velocity_x[i], batch.velocity_y[i])
                    self.assertEqual([bits(v) for v in got], [bits(v) for v in a[119]], f"ship {i}")

    def test_state_arrays_are_read_only_views_that_keep_the_batch(self):
        batch = trevalo.Batch([DEFAULT, SHIPS[1][1]])
        views = [batch.position_x, batch.position_y, batch.velocity_x, batch.velocity_y, batch.course_x,
                 batch.course_y]
        before = [v.copy() for v in views]
        batch.step(40)
        self.assertTrue(any(not np.array_equal(v, b) for v, b in zip(views, before)), "a view is a copy")
        for v in views:
            self.assertEqual((v.shape, v.dtype, v.flags.writeable), ((2,), np.float64, False))
            with self.assertRaises(ValueError):
                v[0] = 1.0
        x = batch.position_x.copy()
        del batch
        gc.collect()
        self.assertEqual(views[0].tobytes(), x.tobytes())  # still the batch's memory, still alive

    def test_set_state_and_an_empty_batch(self):
        batch = trevalo.Batch([DEFAULT, DEFAULT])
        batch.step(10)
        batch.set_state(1, (500.0, 0.0), (0.0, 100.0))
        batch.step(5)
        fresh = trevalo.trace(trevalo.ShipDef(position=(500.0, 0.0), velocity=(0.0, 100.0)), 6)
        self.assertEqual((batch.position_x[1], batch.position_y[1]), (fresh[5][0], fresh[5][1]))
        self.assertEqual(batch.position_x[0], trevalo.trace(DEFAULT, 16)[15][0])
        empty = trevalo.Batch([])
        empty.step(100, jobs=4)
        self.assertEqual((len(empty), empty.frame, empty.position_x.shape), (0, 100, (0,)))


class Summaries(unittest.TestCase):
    COLUMNS = ["maxspeed", "baseorbit", "mass", "agility", "delta", "frames", "laps", "settled", "capture_time",
               "period", "r_min", "r_mean", "r_max", "offset", "closest_approach", "inside", "speed_min",
               "speed_mean", "speed_max"]

    def test_undefined_figures_are_none(self):
        settled = trevalo.summary(DEFAULT)
        self.assertEqual(list(settled), self.COLUMNS)
        self.assertTrue(settled["settled"])
        self.assertTrue(all(settled[c] is not None for c in self.COLUMNS))
        unsettled = trevalo.summary(SHIPS[2][1], frames=500)
        self.assertEqual((unsettled["frames"], unsettled["settled"], unsettled["period"]), (500, False, None))

    def test_a_sweep_is_the_summary_of_each_combination_in_order(self):
        masses, deltas = [0.5, 1.201179, 3.0], [0.5, 1.0]
        for jobs in [1, 2, 0]:
            with self.subTest(jobs=jobs):
                s = trevalo.sweep(mass=masses, delta=np.array(deltas), baseorbit=0.0, jobs=jobs, frames=700)
                self.assertEqual(list(s), self.COLUMNS)
                self.assertTrue(all(len(v) == 6 for v in s.values()))
                for i in range(6):
                    d = trevalo.ShipDef(mass=masses[i // 2], delta=deltas[i % 2], base_orbit=0.0)
                    row = trevalo.summary(d, frames=700)
                    for c in self.COLUMNS:
                        want = math.nan if row[c] is None else row[c]
                        got = s[c][i].item()
                        self.assertEqual(bits(got) if isinstance(got, float) else got,
                                         bits(want) if isinstance(want, float) else want, f"{c} of row {i}")

    def test_a_sweep_takes_the_other_figures_from_its_ship(self):
        tuned = trevalo.ShipDef(max_speed=12000, agility=1.5)
        s = trevalo.sweep(tuned, delta="0.5:1:0.25")
        self.assertEqual(list(s["delta"]), [0.5, 0.75, 1.0])
        self.assertEqual(set(s["maxspeed"]), {12000.0})
        self.assertEqual(s["r_max"][2], trevalo.summary(trevalo.ShipDef(max_speed=12000, agility=1.5))["r_max"])


class Files(unittest.TestCase):
    def test_a_ship_file_gives_its_figures_at_the_start_at_rest(self):
        text = '{"format":"trevalo-ship","version":1,"figures":{"maxspeed":12345.5,"delta":0.25}}'
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "tuned.json")
            with open(path, "w") as f:
                f.write(text)
            for d in [trevalo.ShipDef.from_file(path), trevalo.ShipDef.from_string(text),
                      trevalo.ShipDef.from_string(text.encode())]:
                self.assertEqual((d.max_speed, d.delta, d.mass), (12345.5, 0.25, DEFAULT.mass))
                self.assertEqual((d.position, d.velocity), (DEFAULT.position, DEFAULT.velocity))


class BadInput(unittest.TestCase):
    def test_refused_with_the_librarys_text(self):
        nan, inf = math.nan, math.inf
        not_finite = "^a figure or state is not a finite number$"
        batch = trevalo.Batch([DEFAULT])
        ship = trevalo.Ship(DEFAULT)
        cases = [
            ("NaN figure, trace", lambda: trevalo.trace(trevalo.ShipDef(mass=nan), 10), not_finite),
            ("infinite figure, Ship", lambda: trevalo.Ship(trevalo.ShipDef(delta=inf)), not_finite),
            ("NaN start, summary", lambda: trevalo.summary(trevalo.ShipDef(position=(nan, 0))), not_finite),
            ("NaN figure, Batch", lambda: trevalo.Batch([DEFAULT, trevalo.ShipDef(agility=-inf)]), not_finite),
            ("NaN in a sweep", lambda: trevalo.sweep(mass=[1.0, nan]), not_finite),
            ("NaN state", lambda: ship.set_state((nan, 0.0), (0.0, 0.0)), not_finite),
            ("negative frames, trace", lambda: trevalo.trace(DEFAULT, -1), "^frames must be 0 or more, not -1$"),
            ("negative frames, step", lambda: ship.step(-5), "^frames must be 0 or more, not -5$"),
            ("negative frames, batch", lambda: batch.step(-1), "^frames must be 0 or more"),
            ("no jobs", lambda: batch.step(1, jobs=0), "^jobs must be 1 or more$"),
            ("summary of 0 frames", lambda: trevalo.summary(DEFAULT, 0), "^frames must be 1 or more"),
            ("summary elsewhere", lambda: trevalo.summary(SHIPS[3][1]),
             "^a summary is of a run from the start point at rest$"),
            ("ship past the batch", lambda: batch.set_state(1, (0.0, 0.0), (0.0, 0.0)),
             "^a number is out of its range$"),
            ("bad range", lambda: trevalo.sweep(mass="1:2"),
             "^option mass: '1:2' is not a range start:stop:step of numbers$"),
            ("range backwards", lambda: trevalo.sweep(delta="2:1:0.5"), "steps away from its end$"),
            ("empty list", lambda: trevalo.sweep(mass=[]), "^mass: no values$"),
            ("too many", lambda: trevalo.sweep(mass="1:10000:1", delta="1:100000:1"),
             "^the figures make more than 100000000 combinations$"),
            ("not JSON", lambda: trevalo.ShipDef.from_string("{"), "^is not JSON"),
            ("no file", lambda: trevalo.ShipDef.from_file("/nonexistent/ship.json"),
             "^/nonexistent/ship.json: No such file or directory$"),
            ("NUL in a file name", lambda: trevalo.ShipDef.from_file("/tmp\0/ship.json"), "^embedded null byte$"),
            ("too many frames", lambda: trevalo.trace(DEFAULT, 2**62), "^frames: too many for one array$"),
            # 32 TB: an array the machine's memory cannot hold is refused before allocating.
            ("frames past the memory", lambda: trevalo.trace(DEFAULT, 10**12),
             r"^frames: 1000000000000 frames need 32000000000000 bytes, more than this machine's memory"),
        ]
        for name, call, text in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, text):
                    call()
        self.assertEqual((ship.frame, batch.frame), (0, 0), "a refused call changed nothing")

    def test_wrong_types_are_type_errors(self):
        for name, call in [("float frames", lambda: trevalo.trace(DEFAULT, 1.5)),
                           ("unknown figure", lambda: trevalo.sweep(speed=[1.0])),
                           ("text figure", lambda: trevalo.ShipDef(mass="heavy"))]:
            with self.subTest(name), self.assertRaises(TypeError):
                call()


@contextlib.contextmanager
def handing_over_only_where_released():
    """A switch interval far beyond the test: this thread hands the interpreter to another
    only where it waits or where a call lets go of it."""
    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        yield
    finally:
        sys.setswitchinterval(old)


def with_another_thread(call, other_work, seen=lambda: None):
    """Starts a thread that does `other_work` as soon as it has the interpreter, then makes
    `call`; returns what `seen` says right after the call, before waiting for the thread."""
    go = threading.Event()
    other = threading.Thread(target=lambda: (go.wait(), other_work()))
    other.start()
    go.set()
    try:
        call()
        return seen()
    finally:
        other.join()


class Threads(unittest.TestCase):
    @staticmethod
    def ran_during(call):
        ran = []
        return with_another_thread(call, lambda: ran.append(True), lambda: bool(ran))

    def test_other_threads_run_while_a_long_call_computes(self):
        # Each call computes a few million frames, a few tenths of a second: time enough for
        # the other thread to wake.
        batch = trevalo.Batch([trevalo.ShipDef(mass=1 + i / 1000) for i in range(1000)])
        calls = [("trace", lambda: trevalo.trace(DEFAULT, 2_000_000)),
                 ("batch step", lambda: batch.step(3000, jobs=2)),
                 ("sweep", lambda: trevalo.sweep(maxspeed="5000:15000:250", frames=50000, jobs=1))]
        with handing_over_only_where_released():
            for name, call in calls:
                with self.subTest(name):
                    # The other thread runs before the call returns exactly when the call lets
                    # go; it may wake only after a fast call, so a few tries.
                    during = any(self.ran_during(call) for _ in range(5))
                    self.assertTrue(during, f"no other thread ran during 5 calls of {name}")

    def test_threads_sharing_a_ship_or_batch_take_turns(self):
        ship, batch = trevalo.Ship(DEFAULT), trevalo.Batch([DEFAULT, SHIPS[1][1]])

        def fly():
            for _ in range(100):
                ship.step(997)
                batch.step(13, jobs=2)
                ship.position, ship.frame, batch.frame  # not the views: they change as another thread steps

        threads = [threading.Thread(target=fly) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual((ship.frame, batch.frame), (400 * 997, 400 * 13))
        self.assertEqual(ship.position + ship.velocity, tuple(trevalo.trace(DEFAULT, 400 * 997 + 1)[-1]))
        self.assertEqual(batch.position_x[1], trevalo.trace(SHIPS[1][1], 400 * 13 + 1)[-1][0])

    def test_ctrl_c_stops_a_long_call(self):
        # The other thread interrupts the main thread as Ctrl-C does, once the call has let
        # go; a call that never looked at signals would run for days.
        ship, batch = trevalo.Ship(DEFAULT), trevalo.Batch([DEFAULT] * 100)
        calls = [("Ship.step", lambda: ship.step(10**15)), ("Batch.step", lambda: batch.step(10**13, jobs=2)),
                 ("trace", lambda: trevalo.trace(DEFAULT, 2 * 10**7)),
                 ("sweep", lambda: trevalo.sweep(mass="0.1:100:0.001", jobs=2))]
        with handing_over_only_where_released():
            for name, call in calls:
                with self.subTest(name), self.assertRaises(KeyboardInterrupt):
                    with_another_thread(call, _thread.interrupt_main)
        self.assertLess(ship.frame, 10**15)
        self.assertEqual(ship.frame % 2**20, 0)
        ship.step(3)  # still usable

    def test_ctrl_c_stops_a_wait_for_a_ship_and_the_other_threads_call(self):
        # A worker steps the ship for days; the main thread's read waits for it. Ctrl-C, sent
        # while the main thread waits, stops both. Until the worker holds the ship the read
        # may not wait and the interrupt lands elsewhere, so the main thread tries again until
        # the worker has stopped.
        ship = trevalo.Ship(DEFAULT)
        stopped = []

        def worker():
            try:
                ship.step(10**15)
            except KeyboardInterrupt:
                stopped.append(ship.frame)

        other = threading.Thread(target=worker)
        other.start()
        while other.is_alive():
            with self.assertRaises(KeyboardInterrupt):
                with_another_thread(lambda: ship.frame, _thread.interrupt_main)
        other.join()
        self.assertEqual(len(stopped), 1)
        self.assertLess(stopped[0], 10**15)
        self.assertEqual(stopped[0] % 2**20, 0)

    def test_steps_past_the_last_frame_are_refused_at_once(self):
        # Each piece of 2^20 frames would pass the library's check: the whole call is checked.
        ship, batch = trevalo.Ship(DEFAULT), trevalo.Batch([DEFAULT] * 2)
        ship.step(5)
        batch.step(5)
        for name, call in [("Ship.step", lambda: ship.step(2**64 - 1)),
                           ("Batch.step", lambda: batch.step(np.uint64(2**64 - 1))),
                           ("Ship.step from 5", lambda: ship.step(2**64 - 5)),
                           ("trace", lambda: trevalo.trace(DEFAULT, 2**64)),
                           ("Ship.step 2^64", lambda: ship.step(2**64))]:
            with self.subTest(name), self.assertRaises(ValueError):
                call()
        self.assertEqual((ship.frame, batch.frame), (5, 5))


if __name__ == "__main__":
    unittest.main(verbosity=2)
