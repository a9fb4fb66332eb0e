#include "game/gameFunctions.h"

void registerGameFunctions() {}
void initBadWordFilter() {}
