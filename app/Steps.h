// The motion steps of the two scenes: canvas pixels per move, x to the right, y downwards.
#pragma once

struct STEP {
  int dx;
  int dy;
};

// Down and right, up and left, up and right, down and left.
extern const STEP g_freeSteps[4];
// The same four steps; Against Move uses the first two.
extern const STEP g_againstSteps[4];
