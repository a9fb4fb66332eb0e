// The effects players ask for through gPlayerHooks: landing shakes on the
// local camera, the camera effects' transform, and particle emitters for
// splashes, dust and bubbles.
#pragma once

// Points the player's effect hooks at the camera effect list and at
// particle emitters. Called once where the scenes start.
void installPlayerEffectHooks();
