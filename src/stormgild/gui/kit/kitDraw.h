// Small drawing steps shared by the widget kit's controls: flat-coloured
// quads as four-vertex triangle strips in the screen's pixel space, and the
// size of the screen the kit's full-screen controls cover.
#pragma once

#include "core/color.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <string>

class GFXTextureObject;
class GFont;
class GuiControl;

namespace Thaumarchs
{
// A quad from (x0, y0) to (x1, y1) in one colour, on the device's current
// state.
void drawColorQuad(F32 x0, F32 y0, F32 x1, F32 y1, const ColorF& color);
// The same with alpha blending on (source alpha over inverse source alpha)
// and off again afterwards.
void drawBlendedQuad(F32 x0, F32 y0, F32 x1, F32 y1, const ColorF& color);
// Alpha blending on or off, with the source-over factors.
void setAlphaBlend(bool enabled);
// The whole picture stretched over the rectangle, in opaque white; nothing
// when the picture is missing or the rectangle has no area.
void drawWholeBitmap(GFXTextureObject* texture, const RectI& destination);
// The font of the control's profile (loaded while the control is awake, or
// otherwise in use); null without one.
GFont* controlFont(const GuiControl* control);
// The width of the text in that font; 0 without a font.
S32 textWidthInFont(const GuiControl* control, const std::string& text);
// The resolution of the device's current video mode; 800 x 600 without a
// device.
Point2I currentScreenSize();
} // namespace Thaumarchs
