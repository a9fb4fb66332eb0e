// The cooldown overlays of the battle's buttons: a translucent sector that
// covers the part of a full turn still to wait, from 12 o'clock
// counter-clockwise on screen around the rectangle's centre out to its
// outline (each eighth of the turn covers half an edge, linearly along it)
// and clipped to the rectangle; and its round form, a sector of the ellipse
// inscribed in the rectangle (the precautions screen's turn countdown uses
// it too).
#pragma once

#include "core/color.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <vector>

namespace Thaumarchs
{
// fraction: the part of a turn to cover, at most 1 (a NaN counts as 0);
// nothing is drawn when it is not above 0. Drawn with alpha blending as a
// triangle fan of ceil(8 x fraction) + 2 vertices: the centre, that many
// outline points (top middle, top left, left middle, ... top right) and the
// sector's end; the clip rectangle, set to rect meanwhile, is restored and
// blending switched off afterwards.
void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction);

// The round sweep: a fan from the centre through m points of the inscribed
// ellipse, m = 32 + (33 x (fraction - 1) truncated toward zero), starting
// at the top middle and running counter-clockwise on screen, 31 steps to
// the full circle. The fraction is limited as above; nothing is drawn when
// fewer than two points remain (a fraction of at most about 1/33). The clip
// rectangle is left as it is.
void drawRoundCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction);
// The outline points of the round sweep for a fraction (empty: nothing to
// draw), in drawing order after the centre.
std::vector<Point2F> roundSweepOutline(const RectI& rect, F32 fraction);
} // namespace Thaumarchs
