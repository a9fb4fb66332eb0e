// Material: a surface description with stages, textures and blend operations.
#pragma once

namespace Material
{
// Advances the materials' animation clock (every time event).
void updateTime();
} // namespace Material
