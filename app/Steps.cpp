/*
 * Defines the diagonal step tables that the two scenes index.
 */
#include "Steps.h"

const STEP g_freeSteps[4] = {{2, 2}, {-2, -2}, {2, -2}, {-2, 2}};
const STEP g_againstSteps[4] = {{2, 2}, {-2, -2}, {2, -2}, {-2, 2}};
