// GFXTextureManager: creates, shares and reloads textures.
#pragma once

namespace GFXTextureManager
{
// Registers the texture preference variables (library start-up).
void init();
} // namespace GFXTextureManager
