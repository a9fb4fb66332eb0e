/*
 * Implements two separate buttons that stack full-size textures, each skipped when it is not
 * loaded. Mouse handlers change flags, and the next draw turns those flags into layers: the first
 * button picks a single overlay, the second adds a layer for each flag that is set. Both start
 * their tooltip carrier in the constructor, drop it in onRemove and let go of its timer in the
 * destructor. Calls that may delete the button come last or are followed by a check.
 */
#include "stormgild/gui/buttons/guiLightweightButton.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/buttons/kitButtonLook.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiLightweightButton);
IMPLEMENT_CONOBJECT(GuiGeneralButton);

namespace
{
const char* const kHilightPicture = "vexa/client/gui/images/button_hilight";
const char* const kDepressedPicture = "vexa/client/gui/images/button_depressed";
const char* const kInactivePicture = "vexa/client/gui/images/button_inactive";
const char* const kFramePicture = "vexa/client/gui/combat/images/main_action_button_frame_ability";

// The whole picture stretched over the control, when loaded.
void drawLayer(GFXTextureObject* texture, const Point2I& offset, const Point2I& extent)
{
   GFXDevice* device = GFXDevice::getActive();
   if (texture && device)
      device->drawBitmapSubRect(texture, RectI(offset, extent),
                                RectI(Point2I(0, 0), getBitmapExtent(texture)));
}

void loadIfNamed(GFXTexHandle& texture, const std::string& file)
{
   if (!file.empty())
      loadKitTexture(texture, file);
}
} // namespace

// --- GuiLightweightButton ------------------------------------------------------------------------

GuiLightweightButton::GuiLightweightButton()
{
   mCarrier.start(this);
}

GuiLightweightButton::~GuiLightweightButton()
{
   mCarrier.timer.reset();
}

void GuiLightweightButton::registerFields()
{
   Parent::registerFields();
   addField("pressable", TypeBool, Offset(mPressable, GuiLightweightButton));
}

void GuiLightweightButton::setImages(const std::string& picture, const std::string& hilight,
                                     const std::string& depressed, const std::string& pressed,
                                     const std::string& inactive, const std::string& frame)
{
   loadIfNamed(mImageTexture, picture);
   loadIfNamed(mHilightTexture, hilight);
   loadIfNamed(mDepressedTexture, depressed);
   loadIfNamed(mPressedTexture, pressed);
   loadIfNamed(mInactiveTexture, inactive);
   loadIfNamed(mFrameTexture, frame);
}

void GuiLightweightButton::setEnabled(bool enabled)
{
   // Two flags are kept in step here: the base class has its active flag, while this class's
   // press, release and overlay code reads mEnabled. Calling setActive alone does not change how
   // those react.
   setActive(enabled);
   mEnabled = enabled;
}

// A button its onAdd script deleted counts as added; nothing more touches it.
bool GuiLightweightButton::onAdd()
{
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // The empty first name leaves mImageTexture alone, so a picture already set by the onAdd script
   // survives. Depressed and pressed share one file, so a latched button looks like one held down.
   setImages("", kHilightPicture, kDepressedPicture, kDepressedPicture, kInactivePicture,
             kFramePicture);
   return true;
}

void GuiLightweightButton::onRemove()
{
   // Textures follow add and remove, not wake and sleep, so a button that is merely hidden keeps
   // them loaded.
   for (GFXTexHandle* texture : {&mImageTexture, &mHilightTexture, &mDepressedTexture,
                                 &mPressedTexture, &mInactiveTexture, &mFrameTexture})
      *texture = nullptr;
   mCarrier.drop();
   Parent::onRemove();
}

// The order is the priority, and a state whose picture is missing falls through to the next. A
// latched button under the cursor shows the pressed picture; without one it shows the highlight,
// or the depressed picture while held.
GFXTextureObject* GuiLightweightButton::overlay() const
{
   if (!mEnabled && mInactiveTexture)
      return mInactiveTexture;
   if (mPressed && mPressedTexture)
      return mPressedTexture;
   if (mMouseDown && mDepressedTexture)
      return mDepressedTexture;
   if (mInHoverChain && mHilightTexture)
      return mHilightTexture;
   return nullptr;
}

void GuiLightweightButton::onRender(Point2I offset, const RectI& updateRect)
{
   // drawLayer uses whatever modulation is current, so white is set once ahead of the three
   // layers.
   if (GFXDevice* device = GFXDevice::getActive())
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
   drawLayer(mImageTexture, offset, mBounds.extent);
   drawLayer(overlay(), offset, mBounds.extent);
   drawLayer(mFrameTexture, offset, mBounds.extent);
   // The base class draws last, which puts the children above the frame.
   Parent::onRender(offset, updateRect);
}

void GuiLightweightButton::onMouseDown(const GuiEventInfo&)
{
   if (mEnabled)
      mMouseDown = true;
}

void GuiLightweightButton::onMouseUp(const GuiEventInfo& event)
{
   if (!mEnabled)
      return;
   // Cleared ahead of onAction, since the button may be gone afterwards; only the guarded parent
   // call follows.
   mMouseDown = false;
   SimObjectPtr<GuiLightweightButton> self = this; // a callback may delete the button
   onAction();
   if (self)
      Parent::onMouseUp(event);
}

void GuiLightweightButton::onAction()
{
   // overlay() reads this flag for the highlight, so clearing it lets the result of the click show
   // at once. With mPressable set, two clicks bring mPressed back to where it was.
   mInHoverChain = false;
   if (mPressable)
      mPressed = !mPressed;
}

// Showing or hiding the tooltip runs the box's scripts, which may delete
// the button.
void GuiLightweightButton::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiLightweightButton> self = this;
   mCarrier.show(event.mousePoint);
   if (self)
      Parent::onMouseEnter(event);
}

void GuiLightweightButton::onMouseLeave(const GuiEventInfo& event)
{
   // Done first, while the button surely exists. A press carried off the button loses its
   // depressed look and does not regain it on return.
   mMouseDown = false;
   SimObjectPtr<GuiLightweightButton> self = this;
   mCarrier.hide();
   if (self)
      Parent::onMouseLeave(event);
}

// --- GuiGeneralButton ----------------------------------------------------------------------------

GuiGeneralButton::GuiGeneralButton()
{
   mCarrier.start(this);
}

GuiGeneralButton::~GuiGeneralButton()
{
   mCarrier.timer.reset();
}

bool GuiGeneralButton::onAdd()
{
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // Both values are set after the parent's onAdd and replace what was there before, so a subclass
   // that wants others must set them after this method returns.
   mActive = true;
   mTooltipWhenInactive = false;
   return true;
}

void GuiGeneralButton::onRemove()
{
   // Subclasses fill these handles, but they are emptied here, so a subclass cannot use them after
   // calling this onRemove.
   for (GFXTexHandle* texture : {&mBackgroundTexture, &mImageTexture, &mFrameTexture,
                                 &mSelectedFrameTexture, &mHoverFrameTexture,
                                 &mPressedFrameTexture, &mInactiveTexture})
      *texture = nullptr;
   mCarrier.drop();
   Parent::onRemove();
}

void GuiGeneralButton::onRender(Point2I offset, const RectI& updateRect)
{
   const Point2I& extent = mBounds.extent;
   drawLayer(mBackgroundTexture, offset, extent);
   drawLayer(mImageTexture, offset, extent);
   // Drawn below the frame, so an inactive button dims its picture but not its border.
   if (!mActive)
      drawLayer(mInactiveTexture, offset, extent);
   drawLayer(mFrameTexture, offset, extent);
   // The pressed frame needs hover as well, so it disappears when a held press leaves the button.
   // Hovered, held and selected, an active button draws background, picture, frame, hover frame,
   // pressed frame and selected frame, in that order.
   if (mHover)
   {
      drawLayer(mHoverFrameTexture, offset, extent);
      if (mMouseDown)
         drawLayer(mPressedFrameTexture, offset, extent);
   }
   if (mSelected)
      drawLayer(mSelectedFrameTexture, offset, extent);
   Parent::onRender(offset, updateRect);
}

void GuiGeneralButton::onMouseDown(const GuiEventInfo& event)
{
   Parent::onMouseDown(event);
   if (mActive)
      mMouseDown = true;
}

void GuiGeneralButton::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   Parent::onMouseUp(event);
   mSelected = !mSelected;
   // The flag is copied and cleared before onAction, which comes last because it may delete the
   // button. A release whose press began elsewhere finds it false: the selection flips but no
   // action runs. Leaving does not clear it, so a press that leaves and comes back still acts.
   const bool wasDown = mMouseDown;
   mMouseDown = false;
   if (wasDown)
      onAction();
}

void GuiGeneralButton::onMouseEnter(const GuiEventInfo& event)
{
   if (mActive)
   {
      Parent::onMouseEnter(event);
      // Set before the carrier is shown, because the box's scripts may delete the button and
      // nothing may touch it after that.
      mHover = true;
      mCarrier.show(event.mousePoint);
   }
   else if (mTooltipWhenInactive)
      mCarrier.show(event.mousePoint);
}

void GuiGeneralButton::onMouseLeave(const GuiEventInfo& event)
{
   if (mActive)
   {
      Parent::onMouseLeave(event);
      // Cleared before hide() for the same reason as on entering: no member is used once the box's
      // scripts have run.
      mHover = false;
      mCarrier.hide();
   }
   else if (mTooltipWhenInactive)
      mCarrier.hide();
}
} // namespace Thaumarchs
