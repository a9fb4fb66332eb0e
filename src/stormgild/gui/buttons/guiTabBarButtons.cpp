/*
 * Sizes, draws and handles tabs built from a left cap, a stretched middle and a right cap,
 * together with their close and scroll buttons. Waking loads one set of pieces per draw state;
 * every draw then derives the latched look, places the children, sets the extent and paints the
 * pieces under the children. Releases reach the tab book through mOwner for selection and removal,
 * while the scroll arrow only keeps a count. Where the tab's overrides call a base, they go
 * straight to GuiControl or GuiButtonBaseCtrl, passing over GuiButtonCtrl.
 */
#include "stormgild/gui/buttons/guiTabBarButtons.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiResizableButton);
IMPLEMENT_CONOBJECT(GuiCloseTabButton);
IMPLEMENT_CONOBJECT(GuiScrollTabBarButton);

namespace
{
// Indexed by KitDrawState, so a new or moved state needs its letter at the same place;
// KitStateInactive is 3 and gives 'i'.
const char kTabStateLetters[KitStateCount] = {'n', 'h', 'd', 'i', 'p'}; // KitDrawState order
constexpr U32 kCaptionBuffer = 64;

template <class T> T* firstChildOf(GuiControl& control)
{
   for (U32 i = 0; GuiControl* child = control.getChild(i); ++i)
      if (auto* typed = dynamic_cast<T*>(child))
         return typed;
   return nullptr;
}
} // namespace

GuiResizableButton::GuiResizableButton(bool useFixedTextWidth, F32 fixedTextWidth)
    : mUseFixedTextWidth(useFixedTextWidth), mFixedTextWidth(fixedTextWidth)
{
   mBounds.extent.set(50, 30);
}

GuiResizableButton::~GuiResizableButton() = default;

// The control's fields and the three image names; none of the button base's.
void GuiResizableButton::registerFields()
{
   GuiControl::registerFields();
   addField("LeftImage", TypeFilename, Offset(mLeftBitmapName, GuiResizableButton));
   addField("MiddleImage", TypeFilename, Offset(mMiddleBitmapName, GuiResizableButton));
   addField("RightImage", TypeFilename, Offset(mRightBitmapName, GuiResizableButton));
   addField("Pressable", TypeBool, Offset(mPressable, GuiResizableButton));
}

void GuiResizableButton::setOwner(GuiResizableTabbook* owner)
{
   mOwner = owner;
}

// The cast holds because setOwner is the only writer of mOwner, which is a GuiControl pointer
// while the header only forward-declares the tab book. The result is null without an owner.
GuiResizableTabbook* GuiResizableButton::getOwner() const
{
   return static_cast<GuiResizableTabbook*>(mOwner.getObject());
}

void GuiResizableButton::removeFromOwner()
{
   if (GuiResizableTabbook* owner = getOwner())
      owner->removeTab(this);
}

bool GuiResizableButton::onAdd()
{
   SimObjectPtr<GuiResizableButton> self = this; // scripts may delete it while it is added
   if (!GuiControl::onAdd())
      return false;
   // The add itself succeeded, so true is returned, but no member may be touched any more.
   if (!self)
      return true;
   auto* animation = new GuiBitmapAnimation;
   animation->setDataField(StringTable::insert("profile"), nullptr,
                           "gui_profile_lobbychat_flash_animation");
   animation->storePosition(Point2I(0, 0));
   animation->setDataField(StringTable::insert("AnimationFrameDelay"), nullptr, "100");
   animation->setDataField(StringTable::insert("BoundsCorrect"), nullptr, "true");
   animation->setVisible(false);
   mAnimation = adoptChild(this, animation);
   return true;
}

void GuiResizableButton::onRemove()
{
   if (mAnimation)
      mAnimation->deleteObject();
   GuiControl::onRemove();
}

void GuiResizableButton::afterFieldEdit()
{
   GuiControl::afterFieldEdit();
   const Point2I left = mPieces[KitStateNormal].size(ThreePieces::Left);
   // An extent of 0 x 0 is replaced by the left cap's size, but only once that picture is loaded,
   // which needs the tab to be awake.
   if (mBounds.extent.x == 0 && mBounds.extent.y == 0 && mPieces[KitStateNormal].piece[0])
      mBounds.extent = left;
}

bool GuiResizableButton::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!GuiControl::onWake() || !self)
      return false;
   setActive(true);
   loadPieces();
   return true;
}

void GuiResizableButton::onSleep()
{
   for (ThreePieces& pieces : mPieces)
      pieces.release();
   GuiControl::onSleep();
}

void GuiResizableButton::loadPieces()
{
   if (!mAwake)
      return;
   const StringTableEntry names[ThreePieces::Count] = {mLeftBitmapName, mMiddleBitmapName,
                                                        mRightBitmapName};
   // A piece without a name is skipped in every state. A LeftImage of "a/tab" loads "a/tab_n",
   // "a/tab_h", "a/tab_d", "a/tab_i" and "a/tab_p".
   for (S32 piece = 0; piece < ThreePieces::Count; ++piece)
      for (S32 state = 0; names[piece] && state < KitStateCount; ++state)
      {
         const char suffix[] = {'_', kTabStateLetters[state], 0};
         loadKitTexture(mPieces[state].piece[piece], std::string(names[piece]) + suffix);
      }
   invalidate();
}

// --- drawing -------------------------------------------------------------------------------------

void GuiResizableButton::placeChildren(S32& textWidth, S32& closeSpace)
{
   // This is still the extent set by the previous draw, because onRender resizes the tab only
   // after this call.
   const Point2I size = mBounds.extent;
   closeSpace = 0;
   if (GuiBitmapButtonCtrl* close = firstChildOf<GuiBitmapButtonCtrl>(*this))
   {
      const Point2I closeSize = close->getExtent();
      // For a 100 x 30 tab with a 10 x 10 close button, closeSpace is 20 and the button sits at
      // (80, 10), leaving 10 pixels to its right.
      closeSpace = 2 * closeSize.x;
      close->setVisible(mDrawPressed);
      if (mDrawPressed)
         close->setPosition(Point2I(size.x - closeSpace, size.y / 2 - closeSize.y / 2));
   }
   textWidth = 0;
   GuiMLTextCtrl* caption = firstChildOf<GuiMLTextCtrl>(*this);
   if (!caption)
      return;
   char text[kCaptionBuffer];
   caption->copyText(text, sizeof(text));
   GuiControlProfile* profile = caption->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   textWidth = mUseFixedTextWidth ? S32(mFixedTextWidth) : font ? S32(font->getStrWidth(text)) : 0;
   const S32 fontHeight = font ? S32(font->getHeight()) : 0;
   // Centres the caption in what the close button leaves: in a tab 100 wide with a closeSpace of
   // 20, a caption 40 wide starts at 50 - 20 - 10 = 20 when latched and at 30 otherwise.
   caption->setPosition(Point2I(size.x / 2 - textWidth / 2 - (mDrawPressed ? closeSpace / 2 : 0),
                                size.y / 2 - fontHeight / 2));
}

void GuiResizableButton::onRender(Point2I offset, const RectI& updateRect)
{
   mDrawPressed = mActive && mPressed;
   const KitDrawState state = chooseKitDrawState(mActive, mPressed, mMouseDown, mMouseOver);
   S32 textWidth = 0, closeSpace = 0;
   placeChildren(textWidth, closeSpace);
   const ThreePieces& normal = mPieces[KitStateNormal];
   const S32 space = textWidth + (mDrawPressed ? closeSpace : 0);
   // Measured on the normal pieces in every state, so hover or press pictures of another size
   // cannot resize the tab. Caps of 8 each, a caption of 40 and a close space of 20 give a width
   // of 76.
   setExtent(Point2I(normal.size(ThreePieces::Left).x + normal.size(ThreePieces::Right).x + space,
                     normal.size(ThreePieces::Left).y));
   if (mAnimation)
      mAnimation->setExtent(mBounds.extent);
   mPieces[state].draw(offset, space);
   drawChildren(offset, updateRect);
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiResizableButton::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiResizableButton> self = this; // focus changes may run scripts
   GuiButtonBaseCtrl::onMouseDown(event);
   // A latched tab takes only the parent's part of the press: no down look and no click sound.
   if (!self || mPressed)
      return;
   mMouseDown = true;
   if (mInHoverChain && mActive)
      playKitClickSound();
}

void GuiResizableButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiResizableButton> self = this; // the action may delete the tab
   GuiButtonBaseCtrl::onMouseUp(event);
   if (!self)
      return;
   mMouseDown = false;
   if (mAnimation && mAnimation->isVisible())
      mAnimation->setVisible(false);
   if (!mPressable)
      return;
   // The action has already run with the old latch, unlike in GuiPressableButton. A click on the
   // latched tab turns it off here and leaves it to selectTabByButton to select it again.
   mPressed = !mPressed;
   if (GuiResizableTabbook* owner = getOwner())
      owner->selectTabByButton(this);
}

// Parent::onMouseUp is not called, so the mouse has to be released here, and before the tab is
// deleted.
void GuiCloseTabButton::onMouseUp(const GuiEventInfo&)
{
   SimObjectPtr<GuiCloseTabButton> self = this;
   releaseMouse(); // the control under the cursor hears of it: its scripts may delete this
   if (!self)
      return;
   if (auto* tab = dynamic_cast<GuiResizableButton*>(getParent()))
      tab->removeFromOwner(); // deletes the tab and this button with it
}

void GuiScrollTabBarButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiScrollTabBarButton> self = this;
   GuiButtonBaseCtrl::onMouseUp(event);
   // The count is a member, so it may be raised only if the parent's action left the button alive.
   if (self)
      ++mClickCount;
}
} // namespace Thaumarchs
