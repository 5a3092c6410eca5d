// Static evaluation: one evaluator per game phase, chosen by the number of pieces left.
#pragma once

#include "board/board.h"

struct PhaseParams;

int evaluate(const Position &pos);            // from the side to move's view
int evaluate_opening(const Position &pos);    // piece_count above 11
int evaluate_middlegame(const Position &pos); // 5 to 11
int evaluate_endgame(const Position &pos);    // below 5
int evaluate_strong(const Position &pos);     // the strong profile's evaluation, its own weights
int evaluate_with(const Position &pos, const PhaseParams &params); // the frame with any record (the tuner's)
const PhaseParams &
strong_phase_params(const Position &pos); // the strong record of the position's number of pieces
