// Static evaluation: one evaluator per game phase, chosen by the number of pieces left.
#pragma once

int evaluate();            // the current position, from the side to move's view
int evaluate_opening();    // piece_count above 11
int evaluate_middlegame(); // 5 to 11
int evaluate_endgame();    // below 5
