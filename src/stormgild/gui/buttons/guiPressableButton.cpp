/*
 * Runs a bitmap button whose draw state is worked out afresh on every draw from the active,
 * latched, held and hover flags. The mouse handlers change those flags and drive the tooltip
 * through mCarrier, while setBitmap and loadStatePictures fill the textures in two steps. Parent
 * handlers and the deletion of children can run scripts that delete the button, so several methods
 * hold a SimObjectPtr to it and test that before touching members again.
 */
#include "stormgild/gui/buttons/guiPressableButton.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPressableButton);

namespace
{
constexpr S32 kAnimationFrameDelayMs = 100;

// The field's file when set, else base + suffix; else the fallback picture.
void loadStatePicture(GFXTexHandle& texture, StringTableEntry field, const std::string& base,
                      const char* suffix, const GFXTexHandle& fallback)
{
   // Emptied first because, with no field set, the next test would otherwise take an old picture
   // for a loaded one.
   texture = nullptr;
   if (isSet(field))
      loadKitTexture(texture, field);
   if (!texture)
      loadKitTexture(texture, base + suffix);
   if (!texture)
      texture = fallback;
}
} // namespace

GuiPressableButton::GuiPressableButton()
{
   mCarrier.start(this);
}

GuiPressableButton::~GuiPressableButton()
{
   // The timer has run since the constructor, so this also covers a button destroyed without
   // onRemove having run.
   mCarrier.timer.reset();
}

void GuiPressableButton::registerFields()
{
   Parent::registerFields();
   addField("bitmap_h", TypeFilename, Offset(mHoverBitmapName, GuiPressableButton));
   addField("bitmap_d", TypeFilename, Offset(mDownBitmapName, GuiPressableButton));
   addField("bitmap_i", TypeFilename, Offset(mInactiveBitmapName, GuiPressableButton));
   addField("bitmap_p", TypeFilename, Offset(mPressedBitmapName, GuiPressableButton));
   addField("Pressable", TypeBool, Offset(mPressable, GuiPressableButton));
   addField("overlayed", TypeBool, Offset(mOverlayed, GuiPressableButton));
}

void GuiPressableButton::onRemove()
{
   stopAnimation();
   mCarrier.drop();
   Parent::onRemove();
}

// --- tooltip and animation -----------------------------------------------------------------------

void GuiPressableButton::onTimerTick()
{
   mCarrier.tick();
}

void GuiPressableButton::setTooltip(const std::string& text)
{
   mCarrier.set(text);
}

void GuiPressableButton::clearTooltip()
{
   mCarrier.tooltip.reset();
}

void GuiPressableButton::startAnimationOnce(const char* profileName, S32 loops)
{
   SimObjectPtr<GuiPressableButton> self = this; // the old animation's onRemove may delete it
   stopAnimation();
   if (!self)
      return;
   auto* animation = new GuiBitmapAnimationOnce;
   animation->mLoops = loops;
   animation->setExtent(mBounds.extent);
   animation->setDataField(StringTable::insert("profile"), nullptr, profileName);
   animation->setDataField(StringTable::insert("AnimationFrameDelay"), nullptr,
                           std::to_string(kAnimationFrameDelayMs).c_str());
   animation->setDataField(StringTable::insert("BoundsCorrect"), nullptr, "true");
   mAnimation = adoptChild(this, animation);
}

void GuiPressableButton::stopAnimation()
{
   // A SimObjectPtr empties itself when its object is deleted, so calling this again, or with no
   // animation, does nothing.
   if (mAnimation)
      mAnimation->deleteObject();
}

// Called from onRender, so a finished animation stays a child until the button's next draw.
void GuiPressableButton::dropFinishedAnimation()
{
   if (mAnimation && mAnimation->mFinished)
      mAnimation->deleteObject();
}

// --- pictures ------------------------------------------------------------------------------------

void GuiPressableButton::setBitmap(const char* name)
{
   // A null name is stored as the empty string, so the later *mBitmapName reads a valid character.
   mBitmapName = StringTable::insert(name ? name : "");
   if (!mAwake)
      return;
   if (!*mBitmapName)
   {
      releaseTextures();
      mPressedTexture = nullptr;
      mStatePicturesPending = false;
   }
   else
   {
      const std::string base = mBitmapName;
      if (!loadKitTexture(mTextureNormal, base))
         loadKitTexture(mTextureNormal, base + "_n");
      // The other states' pictures go now, because loadStatePictures waits for a draw in another
      // state and the old name's pictures must not linger until then.
      mTextureHilight = mTextureDepressed = mTextureInactive = mPressedTexture = nullptr;
      mStatePicturesPending = true;
   }
   invalidate();
}

void GuiPressableButton::loadStatePictures()
{
   if (!mStatePicturesPending)
      return;
   mStatePicturesPending = false;
   const std::string base = mBitmapName;
   // The order matters: depressed falls back on highlighted, so that one must be settled first.
   // For the name "ok" with only "ok" and "ok_h" on disk and no fields set, highlighted and
   // depressed both get "ok_h", while inactive and pressed get "ok".
   loadStatePicture(mTextureHilight, mHoverBitmapName, base, "_h", mTextureNormal);
   loadStatePicture(mTextureDepressed, mDownBitmapName, base, "_d", mTextureHilight);
   loadStatePicture(mTextureInactive, mInactiveBitmapName, base, "_i", mTextureNormal);
   loadStatePicture(mPressedTexture, mPressedBitmapName, base, "_p", mTextureNormal);
}

KitDrawState GuiPressableButton::getDrawState() const
{
   return chooseKitDrawState(mActive, mPressed, mMouseDown, mMouseOver);
}

GFXTextureObject* GuiPressableButton::getDrawTexture(KitDrawState state) const
{
   switch (state)
   {
   case KitStateHover:
      return mTextureHilight;
   case KitStateDown:
      return mTextureDepressed;
   case KitStateInactive:
      return mTextureInactive;
   case KitStatePressed:
      return mPressedTexture;
   default:
      return mTextureNormal;
   }
}

void GuiPressableButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiPressableButton> self = this; // the animation's onRemove may delete it
   dropFinishedAnimation();
   if (!self)
      return;
   const KitDrawState state = getDrawState();
   // Loading has to come before getDrawTexture, which returns the handles as they stand.
   if (state != KitStateNormal)
      loadStatePictures();
   if (!mOverlayed)
   {
      drawButtonImage(getDrawTexture(state), offset, updateRect);
      return;
   }
   drawButtonImage(mTextureNormal, offset, updateRect);
   // The state's picture is clipped to updateRect whatever clip rectangle the first draw left.
   if (GFXDevice* device = GFXDevice::getActive())
      device->setClipRect(updateRect);
   if (state != KitStateNormal)
      drawButtonImage(getDrawTexture(state), offset, updateRect);
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiPressableButton::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   SimObjectPtr<GuiPressableButton> self = this; // focus changes may run scripts
   Parent::onMouseDown(event);
   if (!self)
      return;
   mMouseDown = true;
   // The parent's scripts may have deactivated the button, so mActive is asked again before the
   // sound.
   if (mInHoverChain && mActive)
      playClickSound();
}

void GuiPressableButton::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   // This toggles, so a second click unlatches, and a release away from the button leaves the
   // latch alone. The action run by Parent::onMouseUp reads the new isPressed().
   if (mPressable && mMouseOver)
      setPressed(!mPressed);
   mMouseDown = false;
   SimObjectPtr<GuiPressableButton> self = this; // the box's onRemove script may delete it
   mCarrier.hide();
   if (self)
      Parent::onMouseUp(event);
}

void GuiPressableButton::onMouseEnter(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   SimObjectPtr<GuiPressableButton> self = this;
   Parent::onMouseEnter(event);
   if (self)
      mCarrier.show(event.mousePoint);
}

void GuiPressableButton::onMouseLeave(const GuiEventInfo& event)
{
   // There is no test of mActive here: a button deactivated while its tooltip is up must still
   // hide it.
   SimObjectPtr<GuiPressableButton> self = this;
   Parent::onMouseLeave(event);
   if (self)
      mCarrier.hide();
}

void GuiPressableButton::onMouseLeaveArea(const GuiEventInfo&)
{
   mCarrier.hide();
}
} // namespace Thaumarchs
