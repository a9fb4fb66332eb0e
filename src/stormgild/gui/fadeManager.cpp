/*
 * Copies the back buffer into a texture and draws it over the canvas with falling opacity until
 * the manager posts its own deletion. getInstance finds or makes the single manager, captureScreen
 * fills mTexture and startFade puts it on the canvas, in that order. The simulation owns the
 * object, while the shared pointer in holder only refers to it, so the destructor has to empty the
 * holder.
 */
#include "stormgild/gui/fadeManager.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/gui/objectDeleteEvent.h"

namespace Thaumarchs
{
namespace
{
// Frees nothing: the simulation owns the manager.
void nullDeleter(FadeManager*) {}

std::shared_ptr<FadeManager>& holder()
{
   static std::shared_ptr<FadeManager> instance;
   return instance;
}
} // namespace

FadeManager::FadeManager() = default;

FadeManager::~FadeManager()
{
   // The comparison matters when registration fails: that manager was never put in the holder.
   if (holder().get() == this)
      holder().reset();
   mTexture = nullptr;
}

std::shared_ptr<FadeManager> FadeManager::getInstance()
{
   if (!holder())
   {
      auto* manager = new FadeManager;
      manager->setStaticField("profile", "gui_profile_default");
      // A script run by its onAdd may delete it: registration then answers
      // true for a manager that is gone, which the safe pointer tells.
      SimObjectPtr<FadeManager> made(manager);
      if (!manager->registerObject())
      {
         // Still set means the failed registration left the object alive, so it is freed here;
         // otherwise it is already gone.
         if (made)
            delete manager;
         return nullptr;
      }
      if (!made)
         return nullptr;
      holder() = std::shared_ptr<FadeManager>(made.getObject(), nullDeleter);
   }
   return holder();
}

void FadeManager::captureScreen()
{
   // Lets go of the old picture first, so two full-screen textures need not exist at once and a
   // failed capture leaves none.
   mTexture = nullptr;
   mTexture = captureBackBuffer();
   if (mTexture)
      setExtent(Point2I(S32(mTexture.getWidth()), S32(mTexture.getHeight())));
}

void FadeManager::startFade()
{
   restartFade(OpaqueTicks, ClearTicks);
   if (Canvas)
      Canvas->pushDialog(this, 0);
}

bool FadeManager::onWake()
{
   SimObjectPtr<SimObject> self = this; // its onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   setTicking(true);
   return true;
}

void FadeManager::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiControl> self = this; // children a script gave it may delete it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   if (mFade <= 0.0f)
   {
      // Deletion is posted because the canvas is still drawing this control.
      Sim::postEvent(this, new ObjectDeleteEvent, Sim::getCurrentTime() + DeleteDelayMs);
      return;
   }
   if (!mTexture)
      return;
   GFXDevice* device = GFXDevice::getActive();
   // Opacity follows mFade, cut to a whole number: 0.5 gives 127.
   device->mBitmapModulation = ColorI(255, 255, 255, U8(mFade * 255.0f));
   device->drawBitmapInRect(mTexture, RectI(offset, getExtent()));
}

GFXTexHandle captureBackBuffer()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return GFXTexHandle();
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   // Checked before the unsigned casts, where -1 would become 4294967295.
   if (mode.width <= 0 || mode.height <= 0)
      return GFXTexHandle();
   const U32 width = U32(mode.width), height = U32(mode.height);
   GFXTexHandle target(width, height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   if (!target || !device->stretchBackBufferTo(target))
      return GFXTexHandle();
   auto* bitmap = new GBitmap(width, height, false, GFXFormatR8G8B8A8);
   if (!target->copyToBitmap(bitmap))
   {
      delete bitmap;
      return GFXTexHandle();
   }
   // The last argument hands the bitmap to the texture; on the failed copy above it is still ours
   // to delete.
   return GFXTexHandle(bitmap, &GFXDefaultGUIProfile, true);
}
} // namespace Thaumarchs
