/*
 * Defines init with an empty body, so calling it does nothing.
 */
#include "gfx/gfxTextureManager.h"

void GFXTextureManager::init() {}
