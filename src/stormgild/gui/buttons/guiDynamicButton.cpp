/*
 * Draws a text button from a table of textures, left, middle and right for each state, with the
 * caption in a markup text child. Waking brings the two together: setBitmap fills the table, then
 * setText measures the caption and sizes the control from the normal caps. A change of the active
 * state goes through setText again, since the caption's colour is part of its markup. The textures
 * live from wake to sleep, the caption child from add to remove.
 */
#include "stormgild/gui/buttons/guiDynamicButton.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "platform/platformString.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <cstring>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiDynamicButton);

namespace
{
const char* const kActivePrefix = "<color:ffffff>";
const char* const kInactivePrefix = "<color:909090>";
const char* const kCaptionProfile = "gui_profile_small_ml_text";
const Point2I kCaptionExtent(300, 12);

// The file suffix letters of the states, in KitDrawState order, and of the pieces.
const char kStateLetters[KitStateCount] = {'n', 'h', 'd', 'i', 'p'};
const char kPieceLetters[ThreePieces::Count] = {'l', 'm', 'r'};
} // namespace

GuiDynamicButton::GuiDynamicButton() = default;
GuiDynamicButton::~GuiDynamicButton() = default;

// The pressable button's fields, then a second "bitmap": a look-up by name
// finds the bitmap button's own, so this one is never written by scripts.
void GuiDynamicButton::registerFields()
{
   Parent::registerFields();
   addField("bitmap", TypeFilename, Offset(mPieceBitmapName, GuiDynamicButton));
}

bool GuiDynamicButton::onAdd()
{
   SimObjectPtr<GuiDynamicButton> self = this; // scripts may delete it while it is added
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mActiveTextPrefix = kActivePrefix;
   mInactiveTextPrefix = kInactivePrefix;
   auto* caption = new GuiMLTextCtrl;
   caption->setDataField(StringTable::insert("profile"), nullptr, kCaptionProfile);
   caption->setExtent(kCaptionExtent);
   // Without an adopted child mTextCtrl stays null, and setText then stores the text but leaves
   // the button's size alone.
   if (GuiMLTextCtrl* added = adoptChild(this, caption))
      mTextCtrl = added;
   return true;
}

void GuiDynamicButton::onRemove()
{
   if (mTextCtrl)
      mTextCtrl->deleteObject();
   Parent::onRemove();
}

bool GuiDynamicButton::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // Pieces come first: setText reads the cap sizes from mPieces, which onSleep has emptied.
   setBitmap(mPieceBitmapName);
   setText(mButtonText);
   return true;
}

void GuiDynamicButton::onSleep()
{
   releasePieces();
   Parent::onSleep();
}

// --- caption -------------------------------------------------------------------------------------

void GuiDynamicButton::setText(const char* text)
{
   // The true asks for a case-sensitive match; otherwise "Attack" could come back as an "ATTACK"
   // stored earlier.
   mButtonText = StringTable::insert(text ? text : "", true);
   if (!mTextCtrl)
      return;
   const std::string markup = (mActive ? mActiveTextPrefix : mInactiveTextPrefix) + mButtonText;
   mTextCtrl->setText(markup.c_str(), U32(markup.size()));
   GuiControlProfile* profile = mTextCtrl->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   // Measures the bare caption, as the colour tag takes no room. With caps 10 wide and 20 high and
   // a caption of 40 by 12, the button becomes 60 by 20 and the caption sits at (10, 4).
   const S32 width = font ? S32(font->getStrWidth(mButtonText)) : 0;
   const S32 height = font ? S32(font->getHeight()) : 0;
   const ThreePieces& normal = mPieces[KitStateNormal];
   mBounds.extent.set(normal.size(ThreePieces::Left).x + normal.size(ThreePieces::Right).x + width,
                      normal.size(ThreePieces::Left).y);
   mTextCtrl->setPosition(
       Point2I(mBounds.extent.x / 2 - width / 2, mBounds.extent.y / 2 - height / 2));
}

void GuiDynamicButton::setActive(bool active)
{
   GuiControl::setActive(active);
   // Must follow the base call, because setText picks the prefix by mActive.
   setText(mButtonText);
}

// --- pieces --------------------------------------------------------------------------------------

void GuiDynamicButton::setBitmap(const char* name)
{
   mPieceBitmapName = StringTable::insert(name ? name : "");
   // Asleep, only the name is kept; onWake loads the pieces from it.
   if (!mAwake)
      return;
   if (!*mPieceBitmapName)
      releasePieces();
   std::string file = mPieceBitmapName; // the base name, then each piece's suffix
   const size_t baseLength = file.size();
   for (S32 state = 0; *mPieceBitmapName && state < KitStateCount; ++state)
      for (S32 piece = 0; piece < ThreePieces::Count; ++piece)
      {
         GFXTexHandle& texture = mPieces[state].piece[piece];
         if (texture)
            continue;
         const char suffix[] = {'_', kPieceLetters[piece], '_', kStateLetters[state], 0};
         // Cuts off the last suffix, so that "btn_l_n" is followed by "btn_m_n" and not by
         // "btn_l_n_m_n".
         file.resize(baseLength);
         loadKitTexture(texture, file += suffix);
      }
   invalidate();
}

void GuiDynamicButton::releasePieces()
{
   for (ThreePieces& pieces : mPieces)
      pieces.release();
}

void GuiDynamicButton::onRender(Point2I offset, const RectI& updateRect)
{
   const ThreePieces& pieces = mPieces[getDrawState()];
   // The width left between the caps of the state being drawn: 60 wide with caps of 12 leaves 36,
   // even if the normal caps are 10.
   const S32 gap = mBounds.extent.x - pieces.size(ThreePieces::Left).x -
                   pieces.size(ThreePieces::Right).x;
   pieces.draw(offset, gap);
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiDynamicButton, setText, void, 2, 3, "(text)")
{
   // The method name and the object count as arguments, so argc is 2 when no text is given, and
   // the caption is cleared.
   object->setText(argc > 2 ? argv[2] : "");
}

// Scripts reach the caption's recolouring too.
ConsoleMethod(GuiDynamicButton, setActive, void, 3, 3, "(active)")
{
   object->setActive(strToBool(argv[2]));
}
} // namespace Thaumarchs
