// The strong profile's tunable numbers: one list of name, default, range and step, from which the
// record the search reads, the names a caller may set and the tuner's table are all made. Every
// thread of a search reads its own copy, handed over with the limits.
#pragma once

// X(name, default, lowest, highest, step): the step is the tuner's perturbation of the value.
// clang-format off
#define STRONG_TUNABLES(X)                                                                              \
    X(rfp_depth, 7, 3, 12, 1)           /* reverse futility up to this depth */                         \
    X(rfp_margin, 80, 40, 160, 8)       /* centipawns a ply */                                         \
    X(null_base, 3, 2, 5, 1)            /* null move: plies taken off at least */                       \
    X(null_depth_div, 3, 2, 6, 1)       /* and one more every this many plies of depth */               \
    X(null_eval_div, 200, 100, 400, 20) /* and one more every this many centipawns above beta */        \
    X(null_eval_max, 3, 1, 5, 1)        /* at most this many for the score */                           \
    X(null_verify_depth, 10, 6, 16, 1)  /* verified from this depth on */                               \
    X(iir_depth, 4, 3, 8, 1)            /* internal iterative reduction from this depth on */           \
    X(lmp_depth, 8, 4, 12, 1)           /* late-move pruning up to this depth */                        \
    X(lmp_base, 3, 1, 8, 1)             /* quiet moves tried before it: (base + depth^2) / 2 */         \
    X(futility_depth, 8, 4, 12, 1)      /* futility pruning up to this depth */                         \
    X(futility_base, 100, 40, 200, 10)  /* margin: base + per depth * depth */                          \
    X(futility_per_depth, 100, 40, 200, 10)                                                             \
    X(see_depth, 6, 3, 10, 1)           /* exchange pruning up to this depth */                         \
    X(see_quiet, 60, 20, 120, 5)        /* a quiet move may lose this much a ply */                     \
    X(see_capture, 100, 40, 200, 10)    /* a capture this much */                                       \
    X(lmr_base, 75, 25, 125, 5)         /* reduction: base / 100 + log d * log m * 100 / divisor */    \
    X(lmr_divisor, 225, 150, 350, 10)                                                                   \
    X(lmr_history, 6000, 3000, 12000, 500) /* one ply less or more a this much history */              \
    X(history_mult, 16, 8, 32, 2)       /* history bonus: depth^2 * this, at most the cap */            \
    X(history_cap, 1600, 800, 3200, 100)                                                                \
    X(delta_margin, 200, 100, 400, 20)  /* quiescence: delta pruning margin */                          \
    X(aspiration, 25, 10, 60, 3)        /* half width of the first window */                            \
    X(contempt, 20, 0, 50, 5)           /* the draw score against the side that stands far ahead */     \
    X(time_base, 60, 40, 90, 5)         /* soft limit factor: (base + instability * best-move changes) */ \
    X(time_instability, 70, 30, 110, 5) /* / 100, times drop / 100 after a score drop, at most max */   \
    X(time_drop, 140, 100, 200, 10)                                                                     \
    X(time_max, 250, 150, 400, 10)                                                                      \
    X(time_stop, 55, 35, 80, 3)         /* no new depth past this share (%) of the budget */            \
    X(moves_estimate, 20, 12, 40, 2)    /* moves still to play without a period's count */              \
    X(hard_factor, 4, 2, 8, 1)          /* the hard limit: at most this many soft limits */ \
    /* Rules that a switch turns on (1) or off (0), with their numbers. */                              \
    X(singular, 0, 0, 1, 1)             /* singular extension of the table move, multi-cut */           \
    X(singular_depth, 8, 5, 12, 1)      /* from this depth on */                                        \
    X(singular_margin, 2, 1, 6, 1)      /* the singular bound: table score less this a ply */           \
    X(capture_history, 0, 0, 1, 1)      /* captures ordered and pruned by their own history */          \
    X(correction, 0, 0, 1, 1)           /* the static score corrected by pawn and material history */   \
    X(probcut, 0, 0, 1, 1)              /* a capture beating beta by a margin at a shallow search */    \
    X(probcut_margin, 200, 100, 400, 20)                                                                \
    X(history_prune, 0, 0, 6000, 500)   /* quiet moves below minus this a ply pruned (0: none) */       \
    X(improving_futility, 0, 0, 1, 1)   /* futility margins grow when the score is not improving */     \
    X(time_nodes, 1, 0, 1, 1)           /* the time budget follows the best move's share of nodes */    \
    X(qsearch_table, 0, 0, 1, 1)        /* the quiescence search takes bounds from the table */       \
    X(singular_double, 0, 0, 1, 1)      /* a move far more singular than the bound: two plies */        \
    X(razoring, 0, 0, 1, 1)             /* far below alpha at a shallow depth: the captures decide */   \
    X(razor_margin, 250, 100, 500, 25)  /* centipawns a ply */
// clang-format on

struct StrongTunables {
#define MOVRA_TUNABLE_FIELD(name, value, lowest, highest, step) int name = value;
    STRONG_TUNABLES(MOVRA_TUNABLE_FIELD)
#undef MOVRA_TUNABLE_FIELD
};

// One tunable as the tuner and a caller see it.
struct Tunable {
    const char *name;
    int StrongTunables::*field;
    int value, lowest, highest, step;
};
inline constexpr Tunable tunable_table[] = {
#define MOVRA_TUNABLE_ENTRY(name, value, lowest, highest, step)                                              \
    {#name, &StrongTunables::name, value, lowest, highest, step},
    STRONG_TUNABLES(MOVRA_TUNABLE_ENTRY)
#undef MOVRA_TUNABLE_ENTRY
};

// Sets NAME=VALUE; false, and nothing changes, for an unknown name or a value out of its range.
bool set_tunable(StrongTunables &t, const char *assignment);
