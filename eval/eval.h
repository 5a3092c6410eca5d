// Static evaluation: one evaluator per game phase, chosen by the number of pieces left.
#pragma once

#include "board/board.h"

int evaluate(const Position &pos);            // from the side to move's view
int evaluate_opening(const Position &pos);    // piece_count above 11
int evaluate_middlegame(const Position &pos); // 5 to 11
int evaluate_endgame(const Position &pos);    // below 5
int evaluate_strong(const Position &pos);     // the strong profile's evaluation, its own weights
