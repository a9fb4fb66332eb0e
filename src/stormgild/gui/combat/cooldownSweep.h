// The cooldown overlay of the battle's buttons: a translucent sector that
// covers the part of a full turn still to wait, from 12 o'clock
// counter-clockwise on screen around the rectangle's centre, reaching its
// outline (each eighth of the turn covers half an edge, linearly along it).
#pragma once

#include "core/color.h"
#include "math/mRect.h"

namespace Thaumarchs
{
// fraction: the part of a turn to cover, at most 1 (a NaN counts as 0);
// nothing is drawn when it is not above 0. Drawn with alpha blending as a
// triangle fan of ceil(8 x fraction) + 2 vertices: the centre, that many
// outline points (top middle, top left, left middle, ... top right) and the
// sector's end; the clip rectangle, set to rect meanwhile, is restored and
// blending switched off afterwards.
void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction);
} // namespace Thaumarchs
