// The cooldown overlay of the battle's buttons: a translucent sector that
// covers the part of a full turn still to wait, swept clockwise from the
// top around the rectangle's centre and clipped to the rectangle.
#pragma once

#include "core/color.h"
#include "math/mRect.h"

namespace Thaumarchs
{
// fraction: the part of a turn to cover, at most 1 (a NaN counts as 0);
// nothing is drawn when it is not above 0. Drawn with alpha blending as a
// triangle fan of ceil(8 x fraction) + 2 vertices; the clip rectangle is
// restored and blending switched off afterwards.
void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction);
} // namespace Thaumarchs
