/*
 * Draws a button as one of four pictures, chosen at each draw from its active, pressed, toggled
 * and hover state. Setting the name stores it; the pictures load at once if the button is awake,
 * otherwise on the next wake, and sleeping releases them. Missing pictures are replaced by others
 * at loading time, and a draw that still finds none is left to the parent class. The caption
 * variant shares the loading and replaces just the drawing.
 */
#include "gui/controls/guiBitmapButtonCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

#include <string>

IMPLEMENT_CONOBJECT(GuiBitmapButtonCtrl);
IMPLEMENT_CONOBJECT(GuiBitmapButtonTextCtrl);

namespace
{
bool loadState(GFXTexHandle& texture, const std::string& name)
{
   return texture.setFromFile(name.c_str(), &GFXDefaultGUIProfile);
}
} // namespace

GuiBitmapButtonCtrl::GuiBitmapButtonCtrl()
{
   mBitmapName = StringTable::insert("");
   mBounds.extent.set(140, 30);
}

GuiBitmapButtonCtrl::~GuiBitmapButtonCtrl() = default;

// The base button's fields, then "bitmap" outside any group.
void GuiBitmapButtonCtrl::registerFields()
{
   Parent::registerFields();
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiBitmapButtonCtrl));
}

void GuiBitmapButtonCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (!mAwake)
      return;
   if (!*mBitmapName)
      releaseTextures();
   else
   {
      const std::string base = mBitmapName;
      // Order matters, since each fallback copies a handle settled above it. With just "ok_n" and
      // "ok_h" on disk, the name "ok" gives ok_n for normal and inactive, and ok_h for highlight
      // and depressed.
      if (!loadState(mTextureNormal, base))
         loadState(mTextureNormal, base + "_n");
      if (!loadState(mTextureHilight, base + "_h"))
         mTextureHilight = mTextureNormal;
      if (!loadState(mTextureDepressed, base + "_d"))
         mTextureDepressed = mTextureHilight;
      if (!loadState(mTextureInactive, base + "_i"))
         mTextureInactive = mTextureNormal;
   }
   invalidate();
}

void GuiBitmapButtonCtrl::releaseTextures()
{
   mTextureNormal = nullptr;
   mTextureHilight = nullptr;
   mTextureDepressed = nullptr;
   mTextureInactive = nullptr;
}

bool GuiBitmapButtonCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // Each wake makes the button active again, so one deactivated while asleep does not stay so.
   setActive(true);
   // Loads from the stored name; this relies on the parent's onWake having set mAwake, or
   // setBitmap would return early.
   setBitmap(mBitmapName);
   return true;
}

void GuiBitmapButtonCtrl::onSleep()
{
   releaseTextures();
   Parent::onSleep();
}

void GuiBitmapButtonCtrl::afterFieldEdit()
{
   SimObjectPtr<GuiControl> self = this; // waking again runs its onWake script
   Parent::afterFieldEdit();
   if (!self)
      return;
   if (mBounds.extent.x == 0 && mBounds.extent.y == 0 && mTextureNormal)
      mBounds.extent = getBitmapExtent(mTextureNormal);
}

// --- drawing -------------------------------------------------------------------------------------

GuiBitmapButtonCtrl::ButtonState GuiBitmapButtonCtrl::getButtonState() const
{
   // Tested first, so an inactive button does not show as pressed or highlighted, even with
   // mStateOn set.
   if (!mActive)
      return StateInactive;
   if (mDepressed || mStateOn)
      return StateDepressed;
   return mMouseOver ? StateHilight : StateNormal;
}

GFXTextureObject* GuiBitmapButtonCtrl::getStateTexture(ButtonState state) const
{
   switch (state)
   {
   case StateHilight:
      return mTextureHilight ? mTextureHilight : mTextureNormal;
   case StateDepressed:
      return mTextureDepressed;
   case StateInactive:
      return mTextureInactive ? mTextureInactive : mTextureNormal;
   default:
      return mTextureNormal;
   }
}

void GuiBitmapButtonCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   drawButtonImage(getStateTexture(getButtonState()), offset, updateRect);
}

void GuiBitmapButtonCtrl::drawButtonImage(GFXTextureObject* texture, const Point2I& offset,
                                          const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!texture || !device)
   {
      Parent::onRender(offset, updateRect);
      return;
   }
   device->mBitmapModulation = kWhite;
   device->drawBitmapSubRect(texture, RectI(offset, mBounds.extent),
                             RectI(Point2I(0, 0), getBitmapExtent(texture)));
   drawChildren(offset, updateRect);
}

// The text button shows the highlight picture itself, never the normal one
// in its place.
void GuiBitmapButtonTextCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   const ButtonState state = getButtonState();
   GFXTextureObject* texture =
       state == StateHilight ? mTextureHilight.get() : getStateTexture(state);
   GFXDevice* device = GFXDevice::getActive();
   if (!texture || !device || !mProfile)
   {
      // The parent class picks the picture again with its own fallbacks, and the caption step
      // below is skipped.
      Parent::onRender(offset, updateRect);
      return;
   }
   device->mBitmapModulation = kWhite;
   device->drawBitmapSubRect(texture, RectI(offset, mBounds.extent),
                             RectI(Point2I(0, 0), getBitmapExtent(texture)));
   // Set after the picture is drawn, or the font colour would tint the picture too.
   device->mBitmapModulation = mProfile->mFontColor;
   // The caption moves one pixel right and down while the button is held; one that is merely
   // toggled on shows the depressed picture with its caption in place.
   drawAlignedText(mDepressed ? offset + Point2I(1, 1) : offset, mBounds.extent, mButtonText);
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiBitmapButtonCtrl, setBitmap, void, 3, 3, "(base file name)")
{
   object->setBitmap(argv[2]);
}
