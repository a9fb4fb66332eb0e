/*
 * Draws one picture scaled to the control's rectangle, with the children on top. Waking picks the
 * name, from the control's own field or the bound variable, and loads the texture; rendering uses
 * whatever is loaded, and sleeping drops it. Changing the picture of an awake control therefore
 * goes through a sleep and a wake. Either may delete the control, so a safe pointer is checked
 * after each.
 */
#include "gui/controls/guiChunkedBitmapCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiChunkedBitmapCtrl);

void setLinearBitmapFiltering()
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
      device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterLinear);
   }
}

GuiChunkedBitmapCtrl::GuiChunkedBitmapCtrl()
{
   mBitmapName = StringTable::insert("");
}

void GuiChunkedBitmapCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiChunkedBitmapCtrl));
   addField("useVariable", TypeBool, Offset(mUseVariable, GuiChunkedBitmapCtrl));
   addField("tile", TypeBool, Offset(mTile, GuiChunkedBitmapCtrl));
   endGroup("Misc");
}

void GuiChunkedBitmapCtrl::setBitmap(const char* name)
{
   // Sleeping and waking run the control's scripts, which may delete it.
   SimObjectPtr<GuiControl> self = this;
   const bool awake = mAwake;
   if (awake)
      onSleep();
   if (!self)
      return;
   // Must stand between sleep and wake: onSleep has dropped the old texture, which onWake would
   // otherwise keep by returning early, and onWake reads the new name. A sleeping control only
   // stores it.
   mBitmapName = StringTable::insert(name ? name : "");
   if (awake && (!onWake() || !self))
      return;
   invalidate();
}

bool GuiChunkedBitmapCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   if (mTexHandle)
      return true;
   // The variable is read only here, so a later change to it shows after the next wake; when it is
   // empty, mBitmapName is not tried instead.
   const char* name = mUseVariable ? readVariable() : mBitmapName;
   if (name && *name)
      mTexHandle.setFromFile(name, &GFXDefaultGUIProfile);
   return true;
}

void GuiChunkedBitmapCtrl::onSleep()
{
   mTexHandle = nullptr;
   Parent::onSleep();
}

// Drawn at the control's screen offset (a nested background still lands on
// its own rectangle).
void GuiChunkedBitmapCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mTexHandle)
   {
      setLinearBitmapFiltering();
      device->drawBitmapSubRect(mTexHandle, RectI(offset, mBounds.extent),
                                RectI(Point2I(0, 0), getBitmapExtent(mTexHandle)));
   }
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiChunkedBitmapCtrl, setBitmap, void, 3, 3, "(file name)")
{
   object->setBitmap(argv[2]);
}
