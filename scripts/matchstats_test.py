#!/usr/bin/env python3
"""Tests of scripts/matchstats.py, without games: hand-worked figures, the edge cases, and
sequential tests on simulated game pairs (a ctest entry, match_stats; a few seconds)."""

import math
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchstats as ms  # noqa: E402


class Figures(unittest.TestCase):
    def test_elo_and_score_are_inverse(self):
        for elo in (-800, -100, -3.5, 0, 10, 240):
            self.assertAlmostEqual(ms.elo_of(ms.score_of(elo)), elo, places=9)
        self.assertAlmostEqual(ms.elo_of(0.75), 190.85, places=2)  # 400 log10(3)

    def test_pentanomial_llr_worked_by_hand(self):
        # 100 pairs: 2 scored 0 points, 10 scored 1/2, 30 scored 1, 40 scored 3/2, 18 scored 2.
        # Per pair x = points / 2 in 0, .25, .5, .75, 1.
        # m = (0*2 + .25*10 + .5*30 + .75*40 + 1*18) / 100 = (2.5 + 15 + 30 + 18) / 100 = .655
        # v = (2*.655^2 + 10*.405^2 + 30*.155^2 + 40*.095^2 + 18*.345^2) / 100
        #   = (.85805 + 1.64025 + .72075 + .361 + 2.14245) / 100 = .057225
        # s0 = score_of(0) = .5, s1 = score_of(10) = 1 / (1 + 10^-.025) = 1 / 1.944061 = .514387
        # LLR = 100 (.514387 - .5) (2 * .655 - .5 - .514387) / (2 * .057225)
        #     = 100 * .014387 * .295613 / .11445 = 3.716
        counts = [2, 10, 30, 40, 18]
        n, mean, variance = ms.stats(ms.pentanomial(counts))
        self.assertEqual(n, 100)
        self.assertAlmostEqual(mean, 0.655, places=12)
        self.assertAlmostEqual(variance, 0.057225, places=12)
        self.assertAlmostEqual(ms.llr(ms.pentanomial(counts), 0, 10), 3.716, places=3)
        self.assertEqual(ms.sprt_decision(3.716, 0.05, 0.05), "H1")  # the upper bound is log(19) = 2.944

    def test_bounds(self):
        low, high = ms.sprt_bounds(0.05, 0.05)
        self.assertAlmostEqual(low, -math.log(19), places=12)
        self.assertAlmostEqual(high, math.log(19), places=12)
        self.assertIsNone(ms.sprt_decision(-2.9, 0.05, 0.05))
        self.assertEqual(ms.sprt_decision(-2.95, 0.05, 0.05), "H0")

    def test_trinomial_interval(self):
        # 30 wins, 10 losses, 10 draws: m = .7, v = (30*.09 + 10*.49 + 10*.04) / 50 = .16,
        # margin 1.959964 * sqrt(.16 / 50) = 1.959964 * .0565685 = .110872.
        est = ms.estimate(ms.trinomial(30, 10, 10))
        self.assertAlmostEqual(est.score, 0.7, places=12)
        self.assertAlmostEqual(est.margin, 0.110872, places=6)
        self.assertAlmostEqual(est.elo, ms.elo_of(0.7), places=9)
        self.assertAlmostEqual(est.low, ms.elo_of(0.7 - 0.110872), places=3)
        self.assertIn("95 %", ms.describe(est))

    def test_pairs_from_game_numbers(self):
        # Pair 1: 1 + 1/2; pair 2: 0 + 0; pair 3: 1/2 + 1/2; game 7 has no partner yet.
        results = {1: 1.0, 2: 0.5, 3: 0.0, 4: 0.0, 5: 0.5, 6: 0.5, 7: 1.0}
        self.assertEqual(ms.pair_counts(results), [1, 0, 1, 1, 0])


class EdgeCases(unittest.TestCase):
    def test_no_games(self):
        self.assertIsNone(ms.estimate(ms.trinomial(0, 0, 0)))
        self.assertIsNone(ms.estimate(ms.pentanomial([0] * 5)))
        self.assertIsNone(ms.llr(ms.trinomial(0, 0, 0), 0, 5))
        self.assertEqual(ms.describe(None), "no games")

    def test_every_result_the_same(self):
        cases = [  # samples, Elo, text
            (ms.trinomial(7, 0, 0), math.inf, "+inf"),
            (ms.trinomial(0, 7, 0), -math.inf, "-inf"),
            (ms.trinomial(0, 0, 7), 0.0, "+0.0"),
            (ms.pentanomial([0, 0, 9, 0, 0]), 0.0, "+0.0"),
            (ms.pentanomial([0, 0, 0, 0, 3]), math.inf, "+inf"),
        ]
        for samples, elo, text in cases:
            est = ms.estimate(samples)
            self.assertEqual(est.elo, elo)
            self.assertEqual(est.margin, 0)
            self.assertTrue(ms.describe(est).startswith(text + " (no error bar"), ms.describe(est))
            self.assertIsNone(ms.llr(samples, 0, 5))

    def test_interval_reaching_an_end_is_infinite(self):
        est = ms.estimate(ms.trinomial(9, 0, 1))  # m = .95, margin .135: the top end passes 1
        self.assertEqual(est.high, math.inf)
        self.assertTrue(math.isfinite(est.low))
        self.assertNotIn("+/-", ms.describe(est))

    def test_pentanomial_needs_five_counts(self):
        with self.assertRaises(ValueError):
            ms.pentanomial([1, 2, 3])


def simulated_pair(rng, elo, draws=0.4, spread=0.15):
    """The points of one game pair for an engine whose expected score is score_of(elo): each game
    is a draw with probability `draws`; the opening shifts a win from one game of the pair to
    the other (both colours), by an amount drawn per pair, so the two games are correlated and
    the mean score stays score_of(elo)."""
    win = ms.score_of(elo) - draws / 2
    shift = rng.uniform(0, spread)
    points = 0.0
    for w in (win + shift, win - shift):
        u = rng.random()
        points += 1.0 if u < w else (0.5 if u < w + draws else 0.0)
    return points


def run_test(rng, elo, elo0, elo1, alpha=0.05, beta=0.05, most_pairs=20000):
    """One sequential test on simulated pairs: ("H0" or "H1" or None if it did not end, pairs)."""
    counts = [0] * 5
    for pairs in range(1, most_pairs + 1):
        counts[int(2 * simulated_pair(rng, elo))] += 1
        decision = ms.sprt_decision(ms.llr(ms.pentanomial(counts), elo0, elo1), alpha, beta)
        if decision:
            return decision, pairs
    return None, most_pairs


class SimulatedTests(unittest.TestCase):
    RUNS = 300
    ELO0, ELO1 = 0.0, 20.0

    def error_rate(self, true_elo, wrong, seed):
        rng = random.Random(seed)
        decisions = [run_test(rng, true_elo, self.ELO0, self.ELO1)[0] for _ in range(self.RUNS)]
        self.assertNotIn(None, decisions)
        return decisions.count(wrong) / self.RUNS

    def test_accepts_h0_at_elo0(self):
        # alpha = .05 over 300 tests: a standard error of .0126; the test's overshoot of the bound
        # makes the real rate a little lower than stated.
        rate = self.error_rate(self.ELO0, "H1", seed=1)
        self.assertGreater(rate, 0.005)
        self.assertLess(rate, 0.09)

    def test_accepts_h1_at_elo1(self):
        rate = self.error_rate(self.ELO1, "H0", seed=2)
        self.assertGreater(rate, 0.005)
        self.assertLess(rate, 0.09)

    def test_a_clear_difference_is_found_quickly(self):
        rng = random.Random(4)
        runs = [run_test(rng, 60, self.ELO0, self.ELO1, most_pairs=400) for _ in range(50)]
        self.assertEqual([d for d, _ in runs].count("H1"), 50)


if __name__ == "__main__":
    unittest.main()
