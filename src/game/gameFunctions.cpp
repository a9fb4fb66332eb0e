#include "game/gameFunctions.h"

void registerGameFunctions() {}
void registerMoveVariables() {}
void initBadWordFilter() {}
