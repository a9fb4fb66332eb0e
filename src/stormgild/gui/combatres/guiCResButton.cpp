/*
 * Builds and drives the buttons of the combat result rows and the information box inside them. The
 * children are made in onAdd, once the parent class has registered, and later methods test each
 * pointer before use because scripts may have deleted the child. A row fills a button through
 * setInfo, which hands the texts on to the box and the caption, while setSelectable switches
 * between the two looks. Pointer enter and leave go to the row before the button reacts itself.
 */
#include "stormgild/gui/combatres/guiCResButton.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiCResRows.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCResInfo);
IMPLEMENT_CONOBJECT(GuiCResButton);
IMPLEMENT_CONOBJECT(GuiCResResurrectButton);

using CombatRes::addMarkup;

namespace
{
// The text a caption keeps when it is centred again.
constexpr size_t kCaptionLimit = 128;
// The widths of the box's texts: the lines beside the icon, the cost line
// (right-aligned in it) and the count.
constexpr S32 kLineWidth = 180;
constexpr S32 kCostWidth = 120;
constexpr S32 kCountWidth = 80;

void loadGuiTexture(GFXTexHandle& texture, const std::string& path)
{
   // An empty path drops the reference to the texture. Otherwise the path is interned, so the
   // pointer handed over outlives the caller's string.
   if (path.empty())
      texture = nullptr;
   else
      texture.setFromFile(StringTable::insert(path.c_str()), &GFXDefaultGUIProfile);
}
} // namespace

// --- the information box -------------------------------------------------------------------------

bool GuiCResInfo::onAdd()
{
   SimObjectPtr<GuiCResInfo> self = this;
   if (!Parent::onAdd())
      return false;
   // These are starting positions: once the icon and frame are loaded, onRender moves the first
   // two lines, the cost and the count, while the third line stays where it is put here.
   const struct
   {
      SimObjectPtr<GuiMLTextCtrl>* text;
      const char* profile;
      Point2I position;
      Point2I extent;
      const char* markup;
   } texts[] = {
       {&mLine1, "gui_profile_small_ml_text", Point2I(51, 7), Point2I(kLineWidth, 12), "TITLE"},
       {&mLine2, "gui_profile_small_ml_text", Point2I(51, 19), Point2I(kLineWidth, 12), "TITLE"},
       {&mLine3, "gui_profile_small_ml_text", Point2I(51, 45), Point2I(kLineWidth, 12), ""},
       {&mCostText, "gui_profile_small_ml_text", Point2I(85, 35), Point2I(kCostWidth, 12), ""},
       {&mCountText, "gui_profile_halflarge_text", Point2I(75, 35), Point2I(kCountWidth, 20), ""},
   };
   for (const auto& text : texts)
      if (self)
         *text.text = addMarkup(this, text.profile, text.position, text.extent, text.markup);
   mOutlineColor.alpha = 0;
   mCompact = false;
   return true;
}

void GuiCResInfo::onRemove()
{
   deleteParts(mLine1, mLine2, mLine3, mCostText, mCountText);
   // Clearing the handles releases the box's hold on its textures at removal instead of at
   // destruction.
   mIcon = nullptr;
   mFrameImage = nullptr;
   mCostIcon = nullptr;
   Parent::onRemove();
}

void GuiCResInfo::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   // The icon and its frame are drawn as a pair: while either is missing neither appears, and the
   // texts keep their last positions.
   if (device && mIcon && mFrameImage)
   {
      const Point2I at = offset + (mCompact ? Point2I(5, 5) : Point2I(7, 7));
      const Point2I iconSize = mIcon->getPictureSize();
      // The texts start 10 pixels past the icon's width; a 41-pixel icon gives x 51, the column
      // onAdd uses for the first two lines.
      const S32 beside = iconSize.x + 10;
      const std::pair<GuiMLTextCtrl*, S32> moved[] = {{mLine1, 7}, {mLine2, 19}, {mCountText, 35}};
      for (const auto& [text, y] : moved)
         if (text)
            text->setPosition(Point2I(beside, y));
      // Keeps the cost text's right edge 34 pixels from the box's. In a box 243 wide the 120-wide
      // text goes to x 89 and ends at 209, where the cost icon starts.
      if (GuiMLTextCtrl* cost = mCostText)
         cost->setPosition(Point2I(getExtent().x - cost->getExtent().x - 34, 41));
      const RectI iconRect(at, iconSize);
      device->drawBitmapInRect(mIcon, iconRect);
      device->drawBitmapInRect(mFrameImage, iconRect);
      if (mOutlineColor.alpha != 0)
         device->drawRectOutlineI(iconRect, mOutlineColor);
   }
   if (device && mCostIcon)
      device->drawBitmapAt(mCostIcon, offset + Point2I(209, 37));
   // Drawn last, so that the texts lie over the pictures and use the positions set above in this
   // same frame.
   drawChildren(offset, updateRect);
}

// The pointer over the box is over the button.
void GuiCResInfo::onMouseEnter(const GuiEventInfo& event)
{
   if (GuiControl* parent = getParent())
      parent->onMouseEnter(event);
}

void GuiCResInfo::onMouseLeave(const GuiEventInfo& event)
{
   if (GuiControl* parent = getParent())
      parent->onMouseLeave(event);
}

void GuiCResInfo::setCountText(const std::string& text)
{
   setPaneMarkup(mCountText, text);
}

void GuiCResInfo::setCostText(const std::string& text)
{
   setPaneMarkup(mCostText, text);
}

void GuiCResInfo::setLine3(const std::string& text)
{
   setPaneMarkup(mLine3, text);
}

void GuiCResInfo::setLine2(const std::string& text)
{
   setPaneMarkup(mLine2, text);
}

void GuiCResInfo::setLine1(const std::string& text)
{
   setPaneMarkup(mLine1, text);
}

void GuiCResInfo::setIcon(const std::string& path)
{
   loadGuiTexture(mIcon, path);
}

void GuiCResInfo::setFrameImage(const std::string& path)
{
   loadGuiTexture(mFrameImage, path);
}

void GuiCResInfo::setCostIcon(const std::string& path)
{
   loadGuiTexture(mCostIcon, path);
}

// --- the row button ------------------------------------------------------------------------------

GuiCResButton::GuiCResButton(GuiCResObject* row, Action action)
{
   mCallback.bind(row, action);
}

bool GuiCResButton::onAdd()
{
   // Registering a child may run scripts that delete the button. The safe pointer then turns null,
   // and it is tested before each further child is made.
   SimObjectPtr<GuiCResButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const Point2I extent = getExtent();
   auto* overlay = new GuiBitmapCtrl;
   overlay->setBitmap("vexa/client/gui/combat_res/images/button_item_keep_p");
   mPressedOverlay = adoptChildAt(this, overlay, "gui_profile_default", Point2I(0, 0), extent);
   // Hidden at first; from then on setSelectable decides whether the overlay shows.
   if (GuiBitmapCtrl* made = mPressedOverlay)
      made->setVisible(false);
   if (self)
      mInfo = adoptChildAt(this, new GuiCResInfo, "gui_profile_default", Point2I(0, 0), extent);
   if (self)
      mCaption = addMarkup(this, "gui_profile_small_ml_text", Point2I(0, 0), extent, "");
   return true;
}

void GuiCResButton::onRemove()
{
   deleteParts(mInfo, mCaption, mImage, mImageText);
   mPressedOverlay = nullptr; // goes with the children
   Parent::onRemove();
}

GuiCResObject* GuiCResButton::getRow() const
{
   // Found through the parent, not through the row given to the constructor, so it is null for a
   // button placed in any other control and callers have to test it.
   return dynamic_cast<GuiCResObject*>(getParent());
}

void GuiCResButton::onMouseEnter(const GuiEventInfo& event)
{
   // The row's handler runs first and may delete this button, so self is tested before any member
   // is read.
   SimObjectPtr<GuiCResButton> self = this;
   if (GuiCResObject* row = getRow())
      row->onButtonEnter(event, this);
   if (!self)
      return;
   if (mActive)
      Parent::onMouseEnter(event); // shows the tooltip after its delay too
   else
      mCarrier.show(event.mousePoint);
}

void GuiCResButton::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCResButton> self = this;
   if (GuiCResObject* row = getRow())
      row->onButtonLeave(event, this);
   if (!self)
      return;
   if (mActive)
      Parent::onMouseLeave(event);
   else
      mCarrier.hide();
}

void GuiCResButton::onMouseDown(const GuiEventInfo& event)
{
   // The same two conditions as in onMouseUp, so that press and release are accepted or dropped by
   // one rule.
   if (mActive && !mImage)
      Parent::onMouseDown(event);
}

// A click reaches the row only on an active button without an image; the
// button then loses its highlighted look until the pointer comes back.
void GuiCResButton::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive || mImage)
      return;
   // The base's handling may run the row's action, which can delete the row and this button with
   // it; mMouseOver is written only if the button is still there.
   SimObjectPtr<GuiCResButton> self = this;
   Parent::onMouseUp(event);
   if (self)
      mMouseOver = false;
}

GuiControl* GuiCResButton::findHitControl(const Point2I&, S32)
{
   return this;
}

void GuiCResButton::setSelectable(bool active)
{
   setActive(active);
   // The box and the overlay show together on an inactive button, the caption only on an active
   // one.
   if (GuiCResInfo* info = mInfo)
      info->setVisible(!active);
   if (GuiMLTextCtrl* caption = mCaption)
      caption->setVisible(active);
   if (GuiBitmapCtrl* overlay = mPressedOverlay)
      overlay->setVisible(!active);
}

void GuiCResButton::setInfo(const CResButtonInfo& info, S32 layout)
{
   if (GuiCResInfo* box = mInfo)
   {
      // An empty icon path keeps the icon loaded earlier and skips the frame image as well,
      // whereas the text lines below are passed on even when empty.
      if (!info.icon.empty())
      {
         box->setIcon(info.icon);
         if (!info.frameImage.empty())
            box->setFrameImage(info.frameImage);
      }
      box->setLine1(info.name);
      box->setLine2(info.line2);
      box->setLine3(info.line3);
      box->setCostText(info.cost);
      box->setCountText(info.count);
   }
   GuiMLTextCtrl* caption = mCaption;
   if (!caption)
      return;
   setPaneMarkup(caption, info.caption);
   switch (layout)
   {
   case 1:
      caption->setPosition(Point2I(75, 28));
      break;
   case 2:
      caption->setPosition(Point2I(105, 28));
      break;
   case 3:
   {
      // The caption gets the button's full width first, because centring works within the text's
      // own extent.
      caption->setExtent(getExtent());
      caption->setPosition(Point2I(0, 48));
      // Copied out before the caption's text is set again. The limit counts any markup in the text
      // too: of 150 bytes the last 22 are lost. The centring tag goes in front after the cut and
      // does not count.
      const std::string text = std::string(caption->getText()).substr(0, kCaptionLimit);
      setPaneMarkup(caption, "<just:center>" + text);
      break;
   }
   default:
      break;
   }
}

void GuiCResButton::setImageText(const std::string& image, const std::string& text)
{
   SimObjectPtr<GuiCResButton> self = this;
   // Removes the picture and text of an earlier call, so repeated calls do not stack children.
   deleteParts(mImage, mImageText);
   if (!self)
      return;
   auto* picture = new GuiBitmapCtrl;
   picture->setBitmap(image.c_str());
   // A non-null mImage is what makes onMouseDown and onMouseUp ignore clicks.
   mImage = adoptChildAt(this, picture, "gui_profile_default", Point2I(0, 0), getExtent());
   if (self)
      mImageText = addMarkup(this, "gui_profile_small_ml_text", Point2I(80, 28), getExtent(), text);
}

// --- the resurrection rows' button ---------------------------------------------------------------

bool GuiCResResurrectButton::onAdd()
{
   SimObjectPtr<GuiCResResurrectButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mNoteText = addMarkup(this, "gui_profile_small_bl_ml_text", Point2I(0, 23),
                         Point2I(getExtent().x, 15), "");
   // Stays hidden until setInfo brings a note that is not empty.
   if (GuiMLTextCtrl* note = mNoteText)
      note->setVisible(false);
   return true;
}

void GuiCResResurrectButton::onRemove()
{
   // Deleted here because the parent's onRemove does not list the note among its parts.
   deleteParts(mNoteText);
   Parent::onRemove();
}

void GuiCResResurrectButton::setSelectable(bool active)
{
   // Parent::setSelectable is not called, since it would hide the box on an active button; here
   // the count decides that, in setInfo.
   setActive(active);
}

void GuiCResResurrectButton::setInfo(const CResButtonInfo& info, S32 layout)
{
   SimObjectPtr<GuiCResResurrectButton> self = this;
   Parent::setInfo(info, layout);
   if (!self)
      return;
   if (GuiCResInfo* box = mInfo)
   {
      box->setCompact(true);
      // Tested here because setCostIcon would release the present icon on an empty path.
      if (!info.costIcon.empty())
         box->setCostIcon(info.costIcon);
      // The comparison is with the exact text: only "x 0" hides the box, and an empty count leaves
      // it visible.
      box->setVisible(info.count != "x 0");
   }
   if (GuiMLTextCtrl* note = mNoteText)
   {
      note->setVisible(!info.note.empty());
      // A hidden note keeps its old text, which is replaced before it can show again, since
      // showing it takes a new one.
      if (!info.note.empty())
         setPaneMarkup(note, info.note);
   }
}
} // namespace Thaumarchs
