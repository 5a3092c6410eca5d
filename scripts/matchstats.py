"""Statistics of match results, shared by the match scripts (match, ponder-match, smp-match).

Scores are per game: 1 a win, 1/2 a draw, 0 a loss, from the side of the engine under test.

Elo. The logistic model: a score s means an Elo difference elo_of(s) = -400 log10(1/s - 1), and
score_of is its inverse. A score of 0 is -inf, a score of 1 is +inf.

Two ways to count a match:
- trinomial: wins, losses, draws, each game an independent sample (x in {0, 1/2, 1});
- pentanomial: game pairs, the two games of an opening with colours swapped, counted by the
  pair's points (0, 1/2, 1, 3/2, 2); a pair is one sample, x = points / 2 in {0, 1/4, 1/2, 3/4, 1}.
  The two games of a pair are not independent (the opening favours one colour), and a pair's
  score varies less than two free games would: counting pairs gives the right, narrower error
  bar and a quicker sequential test.

For N samples x_i: the mean m = sum(x_i) / N (the mean score per game) and the variance of one
sample v = sum((x_i - m)^2) / N. The 95 % interval of the score is m -/+ 1.959964 sqrt(v / N),
mapped to Elo by elo_of; an end at or beyond 0 or 1 is -inf or +inf.

The sequential probability ratio test (generalised, as fishtest does it): H0 says the score is
s0 = score_of(elo0), H1 says s1 = score_of(elo1). The sample mean m is taken as normal with the
variance v / N measured from the samples themselves, which gives the log-likelihood ratio

    LLR = N (s1 - s0) (2 m - s0 - s1) / (2 v)

(the log of the ratio of the normal densities at m with means s1 and s0: ((m - s0)^2 -
(m - s1)^2) N / (2 v)). The test goes on while log(beta / (1 - alpha)) < LLR < log((1 - beta) /
alpha), accepts H0 at or below the lower bound and H1 at or above the upper one.

Edge cases, the same everywhere:
- no games (or no complete pair): no estimate and no ratio (None);
- every sample the same (v = 0: all won, all lost, all drawn, every pair 1-1): the estimate is the
  point elo_of(m) (-inf at 0 %, +inf at 100 %) with no error bar, and the ratio is None: the
  test waits for a game that differs.
"""

import collections
import math

Z95 = 1.959964  # the two-sided 95 % quantile of the normal distribution
PAIR_POINTS = (0.0, 0.5, 1.0, 1.5, 2.0)

Estimate = collections.namedtuple("Estimate", "elo low high score margin samples")


def elo_of(score):
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0) + 0.0  # + 0.0: never "-0.0"


def score_of(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def stats(samples):
    """(N, mean, variance of one sample) of [(value, count), ...]; None without samples."""
    n = sum(count for _, count in samples)
    if n == 0:
        return None
    mean = sum(value * count for value, count in samples) / n
    variance = sum(count * (value - mean) ** 2 for value, count in samples) / n
    return n, mean, variance


def trinomial(wins, losses, draws):
    return [(1.0, wins), (0.0, losses), (0.5, draws)]


def pentanomial(counts):
    """counts[k]: the pairs that scored k half points (k = 0..4, i.e. 0, 1/2, 1, 3/2, 2 points)."""
    if len(counts) != 5:
        raise ValueError("a pentanomial count has five numbers")
    return [(k / 4.0, c) for k, c in enumerate(counts)]


def estimate(samples):
    """The Elo difference and its 95 % interval, or None without samples (see the module's text)."""
    s = stats(samples)
    if s is None:
        return None
    n, mean, variance = s
    margin = Z95 * math.sqrt(variance / n)
    return Estimate(elo_of(mean), elo_of(mean - margin), elo_of(mean + margin), mean, margin, n)


def llr(samples, elo0, elo1):
    """The log-likelihood ratio of H1 (elo1) against H0 (elo0); None without samples or variance."""
    s = stats(samples)
    if s is None or s[2] <= 0:
        return None
    n, mean, variance = s
    s0, s1 = score_of(elo0), score_of(elo1)
    return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance)


def sprt_bounds(alpha, beta):
    """(lower, upper) bounds of the LLR."""
    return math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)


def sprt_decision(value, alpha, beta):
    """"H0", "H1" or None (go on) for an LLR (None: no ratio yet)."""
    if value is None:
        return None
    low, high = sprt_bounds(alpha, beta)
    if value <= low:
        return "H0"
    if value >= high:
        return "H1"
    return None


def pair_counts(results):
    """The pentanomial counts of {game number: score of the engine (1, 1/2, 0)}: games 2k-1 and 2k
    are pair k; a pair counts once both of its games have a score."""
    counts = [0] * 5
    for number, score in results.items():
        if number % 2 == 1 and number + 1 in results:
            counts[int(round(2 * (score + results[number + 1])))] += 1
    return counts


def format_elo(value):
    return "%+.1f" % (value + 0.0) if math.isfinite(value) else ("+inf" if value > 0 else "-inf")


def describe(est, unit="game"):
    """"+12.3 +/- 20.1 (95 %: -7.9 to +32.6)", or the point alone when there is no error bar;
    unit names a sample ("game", "pair")."""
    if est is None:
        return "no %ss" % unit
    if est.margin == 0:
        return "%s (no error bar while every %s has the same result)" % (format_elo(est.elo), unit)
    text = format_elo(est.elo)
    if math.isfinite(est.low) and math.isfinite(est.high):
        text += " +/- %.1f" % ((est.high - est.low) / 2)
    return text + " (95 %%: %s to %s)" % (format_elo(est.low), format_elo(est.high))
