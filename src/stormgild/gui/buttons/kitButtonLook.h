// What the widget kit's buttons share in how they look and sound:
// - the draw state, chosen the same way by every kit button: inactive;
//   else down while a mouse button is held on it; else pressed when
//   latched; else hover when the cursor is over it; else normal (a latched
//   button shows down, not hover, while held);
// - three-piece images (left cap, stretchable middle, right cap), one set
//   per state, loaded from files ("vexa/.../button_l_n" and the like);
// - the click sound, the sound manager's "button_click".
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPoint.h"

#include <string>

namespace Thaumarchs
{
enum KitDrawState
{
   KitStateNormal,
   KitStateHover,
   KitStateDown,
   KitStateInactive,
   KitStatePressed,
   KitStateCount,
};

KitDrawState chooseKitDrawState(bool active, bool pressed, bool mouseDown, bool mouseOver);

// Loads a picture with the GUI texture profile; false (and the handle
// emptied) when the file gives no texture.
bool loadKitTexture(GFXTexHandle& texture, const std::string& file);

// The left, middle and right pieces of one state.
struct ThreePieces
{
   enum
   {
      Left,
      Middle,
      Right,
      Count,
   };
   GFXTexHandle piece[Count];

   // Width and height of a piece; 0 x 0 when it is not loaded.
   Point2I size(S32 which) const;
   void release();
   // Draws the loaded pieces in opaque white from their whole pictures:
   // the left cap at its size at offset, the middle stretched to its own
   // width plus `space`, the right cap after both at its own size (so it
   // lies the middle's width further right than the caps plus `space`).
   void draw(const Point2I& offset, S32 space) const;
};

// The sound manager's "button_click", without a position.
void playKitClickSound();
} // namespace Thaumarchs
