#!/usr/bin/env python3
"""Tests of scripts/match without xboard: its sequential test, with the games from a stand-in
for its job runner, and a game's time limit (a ctest entry, match_script; about a second)."""

import contextlib
import importlib.machinery
import importlib.util
import io
import json
import os
import random
import re
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def load_match():
    loader = importlib.machinery.SourceFileLoader("match", os.path.join(HERE, "match"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("match", loader))
    loader.exec_module(module)
    return module


match = load_match()
match.find_program = lambda name: "/bin/true"  # no xboard or Xvfb is started


class FakeGames:
    """Plays games at once: the engine (White in the odd games) wins with probability win, draws
    with probability draw; after `interrupt_after` games it raises KeyboardInterrupt (Ctrl-C)."""

    def __init__(self, seed, win=0.5, draw=0.3, interrupt_after=None):
        self.rng = random.Random(seed)
        self.win, self.draw, self.interrupt_after = win, draw, interrupt_after
        self.played = []

    def __call__(self, config, args, numbers):
        state = {"failed": [], "stopped": False}
        state["stop"] = lambda: state.__setitem__("stopped", True)
        yield state
        for n in numbers:
            if state["stopped"]:
                return
            if self.interrupt_after is not None and len(self.played) == self.interrupt_after:
                raise KeyboardInterrupt
            self.played.append(n)
            engine_white = n % 2 == 1
            u = self.rng.random()
            won = None if u < self.draw else u < self.draw + self.win
            result = "1/2-1/2" if won is None else ("1-0" if won == engine_white else "0-1")
            game = {"number": n, "result": result, "termination": "test", "hung": False, "opening": None,
                    "seconds": 1.0, "moves": 30, "plies": 60, "white_name": "a", "black_name": "b",
                    "text": '[Round "?"]\n\n1. e4 *\n\n', "sans": [], "illegal": [], "complaints": [],
                    "xboard_messages": [], "other_output": 0, "white_status": {}, "black_status": {},
                    "white_killed": False, "black_killed": False}
            yield match.RESULT_MARK + json.dumps(game) + "\n"


class SequentialMatch(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="match-test-")
        self.addCleanup(shutil.rmtree, self.out, True)

    def run_match(self, fake, *words):
        match.run_games = fake
        text = io.StringIO()
        with contextlib.redirect_stdout(text), contextlib.redirect_stderr(io.StringIO()):
            try:
                status = match.main(["match", "--out", self.out] + list(words))
            except SystemExit as e:
                status = e.code
        return status, text.getvalue()

    def test_resumes_where_it_stopped(self):
        words = ["-n", "40", "-e", "/bin/true", "-o", "/bin/echo", "--sprt", "0", "50"]
        first = FakeGames(1, win=0.35, interrupt_after=9)
        status, _ = self.run_match(first, *words)
        self.assertEqual((status, first.played), (1, list(range(1, 10))))
        second = FakeGames(2, win=0.35)
        status, text = self.run_match(second, *words)
        self.assertIn("resuming: 9 games", text)
        self.assertEqual(second.played[0], 10)  # nothing played twice
        self.assertIn("score of true: ", text)
        with open(os.path.join(self.out, "games.jsonl")) as f:
            games = [json.loads(line)["number"] for line in f]
        self.assertEqual(sorted(games), list(range(1, len(games) + 1)))

    def test_another_setup_in_the_same_directory_is_refused(self):
        self.run_match(FakeGames(1, interrupt_after=4), "-n", "8", "-e", "/bin/true", "-o", "/bin/echo",
                       "--sprt", "0", "10")
        status, _ = self.run_match(FakeGames(1), "-n", "8", "-e", "/bin/true", "-o", "/bin/echo",
                                   "--sprt", "0", "20")
        self.assertEqual(status, 2)
        status, _ = self.run_match(FakeGames(1), "-n", "8", "-e", "/bin/true", "-o", "/bin/echo")
        self.assertEqual(status, 2)  # a plain match would overwrite the test's games
        with open(os.path.join(self.out, "games.jsonl")) as f:
            self.assertEqual(len(f.readlines()), 4)

    def test_a_decision_stops_new_games_and_prints_the_pairs(self):
        fake = FakeGames(3, win=0.7, draw=0.2)  # about +300 Elo
        status, text = self.run_match(fake, "-n", "2000", "-e", "/bin/true", "-o", "/bin/echo",
                                      "--sprt", "0", "10")
        self.assertEqual(status, 0)
        self.assertLess(len(fake.played), 2000)
        self.assertRegex(text, r"SPRT \[0, 10\]: \d+ games, pairs 0-1/2-1-3/2-2: \d+ \d+ \d+ \d+ \d+, LLR ")
        self.assertRegex(text, r"H1 accepted after \d+ games, \d+ pairs")
        rate = re.search(r"^(\d+) games in (\d+) s: ", text, re.M)
        self.assertEqual(int(rate.group(1)), len(fake.played))
        self.assertLess(int(rate.group(2)), 60)  # the seconds of this run

    def test_the_same_build_is_refused_only_for_a_gain(self):
        cases = [(["--sprt", "0", "5"], 2), (["--sprt", "-5", "0"], 0)]
        for bounds, expected in cases:
            shutil.rmtree(self.out, True)
            status, _ = self.run_match(FakeGames(4), "-n", "4", "-e", "/bin/true", "-o", "/bin/true", *bounds)
            self.assertEqual(status, expected, bounds)


class GameTimeLimit(unittest.TestCase):
    def test_a_long_game_fits_its_clocks_limit(self):
        # Seconds each side may think in a game of `moves` moves a side, by its clocks.
        cases = [("1+0.6", 60, 0.6), ("0:10+0.1", 10, 0.1), ("0:05+0.05", 5, 0.05)]
        for tc, base, increment in cases:
            _, longest = match.parse_tc(tc)
            for moves in (150, 240, 300):
                self.assertGreaterEqual(longest, 2 * (base + increment * moves), (tc, moves))
        _, longest = match.parse_tc("40/1")
        self.assertGreaterEqual(longest, 2 * 60 * 300 / 40, "40/1")


if __name__ == "__main__":
    unittest.main()
