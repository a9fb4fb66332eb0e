// FadeManager: the cross-fade between screens. Just before a new screen is
// shown, the last picture of the old one is copied out of the back buffer
// (captureScreen); startFade lays it over everything as a top-most dialog,
// fully visible for 32 ticks (1024 ms) while the new screen builds behind
// it, then fading out over 16 ticks, after which the manager deletes itself.
//
//   FadeManager::getInstance()->captureScreen();
//   FadeManager::getInstance()->startFade();
//
// One manager at a time, made on demand: the simulation owns it (it is a
// registered object), the holder behind getInstance only finds it and is
// emptied when it goes. A screen change during a fade reuses it: the new
// picture replaces the old and the fade starts again. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/fadable.h"

#include <memory>

namespace Thaumarchs
{
class FadeManager : public GuiControl, public Fadable
{
public:
   typedef GuiControl Parent;

   // Ticks of the fade: opaque up to the first, clear from the second.
   static constexpr S32 OpaqueTicks = 32;
   static constexpr S32 ClearTicks = 48;
   // The delay of the self-deletion once the picture has faded out.
   static constexpr U32 DeleteDelayMs = 100;

   FadeManager();
   ~FadeManager() override;

   // The manager, made, given the default profile and registered when none
   // exists. The pointer does not own it.
   static std::shared_ptr<FadeManager> getInstance();

   // Takes the back buffer's picture and sizes the manager to it; when the
   // device gives none, the picture is dropped and the size kept.
   void captureScreen();
   // Restarts the fade and pushes the manager on the canvas's layer 0.
   void startFade();

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GFXTextureObject* getTexture() const { return mTexture; }

private:
   GFXTexHandle mTexture;
};

// What the back buffer shows now, stretched to the current video mode's
// size, as a texture for the screen drawing; empty when the device cannot
// read its back buffer.
GFXTexHandle captureBackBuffer();
} // namespace Thaumarchs
