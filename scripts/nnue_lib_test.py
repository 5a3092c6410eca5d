#!/usr/bin/python3
"""Tests of the data generator's files as its programs use them: the trainer's reader
(scripts/nnue_lib.py, read_data) on a headerless file of the first version, on the same games
converted by `movra_datagen -merge` (the C++ side's writer) and on damaged files; and the
generator's resume (settings checked, a torn last game cut off). A ctest entry, datagen_files;
a few seconds. Skipped (status 77) without numpy.

    /usr/bin/python3 scripts/nnue_lib_test.py MOVRA_DATAGEN"""

import os
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy as np
except ImportError:
    print("numpy is missing (python3-numpy): skipped")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nnue_lib as nl  # noqa: E402

DATAGEN = None


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def records(plies, white, pieces=20):
    r = np.zeros(len(plies), dtype=nl.RECORD)
    r["occupied"] = (1 << pieces) - 1
    r["ply"] = plies
    r["side"] = [nl.WHITE if p % 2 == 0 else nl.BLACK for p in plies]
    r["result"] = np.where(r["side"] == nl.WHITE, white, -white)
    r["score"] = np.arange(len(plies)) * 13 - 50
    return r


class Reader(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        # Four games: the ply falls, the result changes, the pieces grow.
        self.games = [records([9, 11, 12], 1), records([8, 10], 0), records([14, 15, 17], -1),
                      records([16, 18], -1, pieces=24)]
        self.old = os.path.join(self.dir.name, "old.bin")
        np.concatenate(self.games).tofile(self.old)

    def tearDown(self):
        self.dir.cleanup()

    def test_headerless_and_converted_files_give_the_same_games(self):
        data, starts = nl.read_data(self.old)
        self.assertEqual(starts.tolist(), [0, 3, 5, 8])
        self.assertEqual(data.tobytes(), np.concatenate(self.games).tobytes())
        new = os.path.join(self.dir.name, "new.bin")
        subprocess.run([DATAGEN, "-merge", new, self.old], check=True, capture_output=True)
        self.assertEqual(os.path.getsize(new), 64 + 32 * (4 + 10))
        data2, starts2 = nl.read_data(new)
        self.assertEqual(starts2.tolist(), [0, 3, 5, 8])
        self.assertEqual(data2.tobytes(), data.tobytes())
        self.assertEqual(nl.read_records(new).tobytes(), data.tobytes())

    def test_damaged_files_are_refused(self):
        new = os.path.join(self.dir.name, "new.bin")
        subprocess.run([DATAGEN, "-merge", new, self.old], check=True, capture_output=True)
        good = read_bytes(new)
        bad = os.path.join(self.dir.name, "bad.bin")
        for what, data in [("torn", good[:-5]), ("short header", good[:40]),
                           ("version", good[:8] + b"\x03" + good[9:]),
                           ("a game cut short", good[:-32]), ("old torn", read_bytes(self.old)[:-3])]:
            with open(bad, "wb") as f:
                f.write(data)
            with self.assertRaises(ValueError, msg=what):
                nl.read_data(bad)


class Holdout(unittest.TestCase):
    def test_the_held_out_share_begins_with_a_game(self):
        starts = np.array([0, 40, 75, 90, 97])
        # The last game (97-99) alone spans a share of 2: split where the share begins.
        for share, cut in [(0.02, 98), (0.03, 97), (0.05, 97), (0.1, 90), (0.2, 90), (0.25, 75), (0.26, 75)]:
            self.assertEqual(nl.holdout_cut(starts, 100, share), cut, share)
        # One game alone: split where the share begins; never the whole data held out.
        self.assertEqual(nl.holdout_cut(np.array([0]), 100, 0.1), 90)


class Resume(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "part.bin")

    def tearDown(self):
        self.dir.cleanup()

    def run_datagen(self, positions, *extra):
        return subprocess.run([DATAGEN, "-o", self.out, "-threads", "1", "-depth", "1", "-part", "4",
                               "-positions", str(positions), *extra], capture_output=True, text=True)

    def test_resume_checks_the_settings_and_cuts_a_torn_game(self):
        self.assertEqual(self.run_datagen(200).returncode, 0)
        data, starts = nl.read_data(self.out)
        self.assertGreaterEqual(len(starts), 2)
        header = np.fromfile(self.out, dtype=nl.DATA_HEADER, count=1)[0]
        self.assertEqual((header["part"], header["depth"], header["nodes"]), (4, 1, 0))
        # Other settings: refused, the file as it was.
        size = os.path.getsize(self.out)
        other = subprocess.run([DATAGEN, "-o", self.out, "-threads", "1", "-depth", "2", "-part", "4",
                                "-positions", "1"], capture_output=True, text=True)
        self.assertEqual(other.returncode, 1)
        self.assertIn("other settings", other.stderr)
        self.assertEqual(os.path.getsize(self.out), size)
        # A killed run's torn last game: cut off, then the run goes on with whole games.
        with open(self.out, "r+b") as f:
            f.truncate(size - 5)
        again = self.run_datagen(len(data) + 1)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("torn last game", again.stderr)
        data2, starts2 = nl.read_data(self.out)
        self.assertGreaterEqual(len(starts2), len(starts))
        self.assertGreater(len(data2), len(data) - 1)
        self.assertEqual(data2[:starts[-1]].tobytes(), data[:starts[-1]].tobytes())
        check = subprocess.run([DATAGEN, "-check", self.out], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)


if __name__ == "__main__":
    DATAGEN = sys.argv.pop(1)
    unittest.main()
