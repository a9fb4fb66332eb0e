// The controls page: the bindings table and the three check boxes.
#include "stormgild/gui/options/guiControlsOptions.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/options/guiOptionsDlg.h"

namespace Thaumarchs
{
// Builds a fixed table of striped text rows inside a scroll box, plus three check boxes whose
// handlers write to the shared settings record. onAdd makes the scroll box and its empty content
// first, then the boxes, and then feeds kTable line by line to addRow or addGap, which move a
// shared row position and stripe flag down the content. onWake goes the other way and sets the
// boxes from the record. Adding a child or setting a box can run scripts that delete the page, so
// the methods hold a SimObjectPtr to it and test that before going on.
IMPLEMENT_CONOBJECT(GuiExMLTextCtrl);

namespace
{
// One line of the table: a heading (right null), a gap (both null) or a
// control key's phrase beside its function's.
struct TableLine
{
   // Both are phrase keys, not display text: onAdd passes them through screenPhrase. A null left
   // is tested first, so a gap never reaches the phrase lookup.
   const char* left;
   const char* right;
};
// The order here is the order on screen. There are 19 lines of 17 pixels, so the content ends up
// 323 pixels high inside the 200-pixel scroll box.
const TableLine kTable[] = {
    {"lobby", nullptr},
    {"options_controls_mouse3", "options_function_rotcam"},
    {"options_controls_mousew", "options_function_zoomcam"},
    {"options_controls_tab", "options_function_switchchannels"},
    {"options_controls_alt", "options_function_cvtags"},
    {nullptr, nullptr},
    {"general_combat", nullptr},
    {"options_controls_mouse1", "options_function_selectsquad"},
    {"options_controls_mouse2", "options_function_ordersquad"},
    {"options_controls_mouse3", "options_function_rotcam"},
    {"options_controls_mousew", "options_function_zoomcam"},
    {"options_controls_tab", "options_function_switchsquads"},
    {"options_controls_alt", "options_function_showhealth"},
    {"options_controls_keyup", "options_function_scrollup"},
    {"options_controls_keydown", "options_function_scrolldown"},
    {"options_controls_keyleft", "options_function_scrollleft"},
    {"options_controls_keyright", "options_function_scrollright"},
    {"options_controls_letter", "options_function_letter"},
    {"options_controls_sletter", "options_function_sletter"},
};
constexpr const char* kHeadingColour = "<color:9ed5ff>";
} // namespace

// --- the striped row -----------------------------------------------------------------------------

void GuiExMLTextCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   // The fill must come before the parent draws, or it would cover the text. The second corner is
   // the last pixel inside the control: a 380 x 17 row at (0, 0) is filled from (0, 0) to (379,
   // 16).
   if (GuiControlProfile* profile = getControlProfile(); device && profile)
      device->drawRectFill(offset, offset + getExtent() - Point2I(1, 1), profile->mFillColor);
   Parent::onRender(offset, updateRect);
}

// --- building ------------------------------------------------------------------------------------

bool GuiControlsOptions::onAdd()
{
   SimObjectPtr<GuiControlsOptions> self = this;
   if (!Parent::onAdd())
      return false;
   // Only a failed parent makes onAdd return false. If the table can't be built, it still returns
   // true and leaves out the boxes and rows.
   if (!self || !buildTable())
      return true;
   mInvertXBox = addCheckBox("options_invertmousex", 40, &GuiControlsOptions::invertXToggled);
   if (self)
      mInvertYBox = addCheckBox("options_invertmousey", 60, &GuiControlsOptions::invertYToggled);
   if (self)
      mLockCameraBox = addCheckBox("options_lock_camera", 80, &GuiControlsOptions::lockCameraToggled);
   for (const TableLine& line : kTable)
   {
      // Tested on each pass because addRow adopts a new control, and a script run by that may
      // delete the page between two lines.
      if (!self)
         return true;
      if (!line.left)
         addGap();
      else if (!line.right)
         addRow(kHeadingColour + screenPhrase(line.left), "");
      else
         addRow(screenPhrase(line.left), screenPhrase(line.right));
   }
   if (!self)
      return true;
   addInfo(mInvertXBox, screenPhrase("options_invertmousex_info"));
   addInfo(mInvertYBox, screenPhrase("options_invertmousey_info"));
   addInfo(mLockCameraBox, screenPhrase("options_lock_camera_info"));
   return true;
}

// The scroll box, its content and the two column headings; false when
// scripts deleted the page or a part could not be made.
bool GuiControlsOptions::buildTable()
{
   SimObjectPtr<GuiControlsOptions> self = this;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setStaticField("Profile", "gui_profile_scroll");
   scroll->setExtent(Point2I(400, 200));
   scroll->setPosition(Point2I(40, 45));
   mTableScroll = adoptChild(this, scroll);
   if (!self || !mTableScroll)
      return false;
   // The content starts empty and grows by a row's height per line.
   auto* content = new GuiControl;
   // The minimum extent is lowered before the extent is set, because a larger minimum could hold
   // the height above 0. The rows' growth is counted from 0, so the content's height would then no
   // longer match them.
   content->setStaticField("minExtent", "0 0");
   content->setExtent(Point2I(mTableScroll->getExtent().x, 0));
   GuiControl* added = adoptChild(mTableScroll.getObject(), content);
   if (!self || !added)
      return false;
   mTableContent = added;
   mControlsHeading = addOptionsText(this, "gui_profile_small_bl_ml_text", Point2I(40, 25),
                                     Point2I(100, 18), screenPhrase("options_controls"));
   if (!self)
      return false;
   mFunctionHeading = addOptionsText(this, "gui_profile_small_bl_ml_text", Point2I(360, 25),
                                     Point2I(100, 18), screenPhrase("options_function"));
   return bool(self);
}

// Makes one box in the right-hand column and returns what adoptChild gives back. The member
// pointer is the handler the box reports to on this page, so a new box needs a handler with the
// same bool signature.
GuiCallbackCheckBox* GuiControlsOptions::addCheckBox(const char* key, S32 y,
                                                     void (GuiControlsOptions::*toggled)(bool))
{
   auto* box = new GuiCallbackCheckBox(this, toggled);
   box->setStaticField("profile", "gui_profile_checkbox");
   const std::string caption = screenPhrase(key);
   box->setText(caption.c_str());
   box->setStaticField("autoSizeWidth", "true");
   box->setPosition(Point2I(450, y));
   return adoptChild(this, box);
}

// Appends one line at mNextRowY. The first row is light at y 0, the second dark at y 17; after the
// lobby block and the gap, the battle heading is the seventh line, at y 102, and light again.
void GuiControlsOptions::addRow(const std::string& left, const std::string& right)
{
   GuiControl* content = mTableContent;
   if (!content)
      return;
   SimObjectPtr<GuiControlsOptions> self = this;
   auto* row = new GuiExMLTextCtrl;
   row->setStaticField("profile", mDarkRow ? "gui_profile_small_ml_text_darkbg"
                                           : "gui_profile_small_ml_text_lightbg");
   // The content grows before the row is placed, so the new row lies within its bounds.
   content->setExtent(content->getExtent() + Point2I(0, RowHeight));
   // The row is 20 pixels narrower than the scroll box, 380 of 400. If the scroll box is gone, the
   // content's own width, which was copied from it, is used instead.
   const S32 scrollWidth = mTableScroll ? mTableScroll->getExtent().x : content->getExtent().x;
   row->setExtent(Point2I(scrollWidth - 20, RowHeight));
   row->setPosition(Point2I(0, mNextRowY));
   // Both phrases share one line of markup, one at each edge. A heading passes an empty right
   // part.
   const std::string text = "<just:left>" + left + "<just:right>" + right;
   row->setText(text.c_str(), U32(text.size()));
   GuiExMLTextCtrl* added = adoptChild(content, row);
   // The position and stripe below are members, so they may only be touched while the page still
   // exists.
   if (!self)
      return;
   if (added)
      mRows.emplace_back(added);
   mNextRowY += RowHeight;
   mDarkRow = !mDarkRow;
}

// Leaves one row's height empty without making a control. The stripe flag still flips, so the
// colours go on as if a row stood there.
void GuiControlsOptions::addGap()
{
   mNextRowY += RowHeight;
   if (GuiControl* content = mTableContent)
      content->setExtent(content->getExtent() + Point2I(0, RowHeight));
   mDarkRow = !mDarkRow;
}

void GuiControlsOptions::onRemove()
{
   // The rows are children of the content and can go with it. mRows holds SimObjectPtrs, which
   // turn null when their object is deleted, so the loop below only meets rows that are still
   // there.
   deleteParts(mTableContent, mTableScroll, mControlsHeading, mFunctionHeading, mInvertXBox,
               mInvertYBox, mLockCameraBox);
   for (SimObjectPtr<GuiExMLTextCtrl>& row : mRows)
      deleteIfSet(row);
   mRows.clear();
   deleteParts(mInfoBox);
   Parent::onRemove();
}

// --- the record ----------------------------------------------------------------------------------

bool GuiControlsOptions::onWake()
{
   SimObjectPtr<GuiControlsOptions> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // The three values are copied from the record before any box is set, so a change to the record
   // during one box's action doesn't alter what the later boxes show.
   const std::pair<SimObjectPtr<GuiCallbackCheckBox>*, bool> boxes[] = {
       {&mInvertXBox, mSettings->invertMouseX},
       {&mInvertYBox, mSettings->invertMouseY},
       {&mLockCameraBox, mSettings->cameraLocked}};
   // A box's action may run scripts: each is read when its turn comes.
   for (const auto& [slot, on] : boxes)
      if (GuiCallbackCheckBox* box = self ? slot->getObject() : nullptr)
         box->setStateViaAction(on);
   return bool(self);
}

void GuiControlsOptions::invertXToggled(bool on)
{
   mSettings->invertMouseX = on;
}

void GuiControlsOptions::invertYToggled(bool on)
{
   mSettings->invertMouseY = on;
}

void GuiControlsOptions::lockCameraToggled(bool on)
{
   mSettings->cameraLocked = on;
}
} // namespace Thaumarchs
