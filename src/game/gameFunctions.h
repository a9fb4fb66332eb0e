// Registration steps of the engine's game objects, called by the game start-up.
#pragma once

void registerGameFunctions();
void registerMoveVariables();
// The chat bad-word filter's start-up.
void initBadWordFilter();
