/*
 * Keeps a map from objective id to row control and turns each notice into a row change followed by
 * a new layout of the whole box. Rows hold no fade state of their own: when drawn, each asks its
 * parent box for the alpha, so box, icons and texts fade together. The fade value runs down to 0
 * in both directions, and mFadingIn decides whether it is read as is or inverted. Adding, waking
 * and laying out text can run scripts that delete controls, so methods hold a safe pointer to
 * themselves and test it before touching members again.
 */
#include "stormgild/gui/combat/guiObjectivesBox.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/objectives.h"

#include <cstring>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiObjectivesObjective);
IMPLEMENT_CONOBJECT(GuiObjectivesBox);

const char* const GuiObjectivesBox::IconNew = "vexa/client/gui/combat/images/objective_small_new";
const char* const GuiObjectivesBox::IconCompleted =
   "vexa/client/gui/combat/images/objective_small_completed";
const char* const GuiObjectivesBox::IconFailed = "vexa/client/gui/combat/images/objective_small_failed";
const char* const GuiObjectivesBox::ButtonName = "GUI_C_ObjectivesButton";
const char* const GuiObjectivesBox::FlashProfile = "gui_profile_objectives_flash_animation";

namespace
{
constexpr const char* kTextProfile = "gui_profile_small_ml_text";
constexpr S32 kTextHeight = 50; // before the first layout
constexpr S32 kRowPadding = 8;  // the row's height over its text's

GuiPressableButton* objectivesButton()
{
   return dynamic_cast<GuiPressableButton*>(Sim::findObject(GuiObjectivesBox::ButtonName));
}
} // namespace

// --- a row -----------------------------------------------------------------------------------------

bool GuiObjectivesObjective::onAdd()
{
   SimObjectPtr<GuiObjectivesObjective> self = this; // the onAdd script may delete the row
   if (!Parent::onAdd())
      return false;
   // The add itself succeeded even if the script deleted the row, so the result is true, but no
   // member may be touched any more.
   if (!self)
      return true;
   auto* text = new GuiMLTextCtrl;
   setScreenField(text, "profile", kTextProfile);
   // The text's width is fixed here from the row's width: a row of 300 gets a text of 252, which
   // from TextX 24 leaves 24 free on the right.
   text->setExtent(Point2I(getExtent().x - TextMargin, kTextHeight));
   mText = buildScreenChild(this, text, nullptr);
   return true;
}

void GuiObjectivesObjective::onRemove()
{
   deleteParts(mText);
   mIcon = nullptr;
   Parent::onRemove();
}

void GuiObjectivesObjective::setIcon(const char* iconPath)
{
   mIconPath = iconPath ? iconPath : "";
   // The old picture goes first, so a null or empty path leaves the row without an icon and
   // without a warning. After a failed load mIconPath still holds the path asked for.
   mIcon = nullptr;
   if (!mIconPath.empty() && !mIcon.setFromFile(mIconPath.c_str(), &GFXDefaultGUIProfile))
      Con::warnf("Objective icon %s could not be loaded", mIconPath.c_str());
}

// The text is laid out at once (which may run its resize script), so that
// the row knows its height before the box stacks it.
void GuiObjectivesObjective::setContent(const char* text, const char* iconPath)
{
   setIcon(iconPath);
   GuiMLTextCtrl* textCtrl = mText;
   if (!textCtrl)
      return;
   text = text ? text : "";
   textCtrl->setText(text, U32(std::strlen(text)));
   textCtrl->setPosition(Point2I(TextX, TextY));
   SimObjectPtr<GuiObjectivesObjective> self = this;
   textCtrl->reflow();
   // The resize script may have deleted the row or just its text, so both are tested. A text 20
   // high makes the row 28 high.
   if (self && mText)
      setExtent(Point2I(getExtent().x, mText->getExtent().y + kRowPadding));
}

// Only the icon changes, so the row keeps its height and the box needs no new layout.
void GuiObjectivesObjective::setCompleted() { setIcon(GuiObjectivesBox::IconCompleted); }

void GuiObjectivesObjective::setFailed() { setIcon(GuiObjectivesBox::IconFailed); }

GuiObjectivesBox* GuiObjectivesObjective::getBox() const
{
   // Null under any other parent; the row then draws its children without icon or fade.
   return dynamic_cast<GuiObjectivesBox*>(getParent());
}

void GuiObjectivesObjective::onRender(Point2I offset, const RectI& updateRect)
{
   if (GuiObjectivesBox* box = getBox())
   {
      GFXDevice::getActive()->mBitmapModulation = ColorI(255, 255, 255, box->getDrawAlpha());
      // The text draws itself in drawChildren below, so it must have this frame's alpha before
      // that call.
      if (GuiMLTextCtrl* text = mText)
         text->mAlpha = box->getTextAlpha();
      if (mIcon)
         GFXDevice::getActive()->drawBitmapInRect(mIcon, RectI(offset, Point2I(IconSize, IconSize)));
   }
   drawChildren(offset, updateRect);
}

// --- the box ---------------------------------------------------------------------------------------

// The base's wake runs the box's onWake script, which may delete the box.
bool GuiObjectivesBox::onWake()
{
   SimObjectPtr<GuiObjectivesBox> self = this;
   if (!Parent::onWake())
      return false;
   if (self)
      setTicking(true);
   return true;
}

void GuiObjectivesBox::onRemove()
{
   setTicking(false);
   // Each row's removal may run scripts that delete other rows: the map is
   // emptied first and every row read from its safe pointer.
   auto rows = std::move(mObjectives);
   // A moved-from map is valid but its content is unspecified; clearing makes it certainly empty
   // for scripts that look up rows during the deletions.
   mObjectives.clear();
   for (auto& [id, row] : rows)
      deleteIfSet(row);
   Parent::onRemove();
}

GuiObjectivesObjective* GuiObjectivesBox::findRow(U32 objectiveId) const
{
   auto found = mObjectives.find(objectiveId);
   // Null stands for two cases, an id never listed and a listed row that was deleted elsewhere. In
   // the second case addObjective makes a new row and overwrites the dead entry.
   return found == mObjectives.end() ? nullptr : found->second.getObject();
}

// A second notice for a listed id gives its row the new content; it never
// makes a second row for one objective.
void GuiObjectivesBox::addObjective(const char* text, U32 objectiveId, const char* iconPath)
{
   SimObjectPtr<GuiObjectivesBox> self = this;
   GuiObjectivesObjective* row = findRow(objectiveId);
   if (!row)
   {
      auto* made = new GuiObjectivesObjective;
      // The width has to be set before the row is added, because its onAdd derives the text's
      // width from it.
      made->setExtent(Point2I(getExtent().x, GuiObjectivesObjective::IconSize));
      row = adoptChild(this, made);
      if (!self || !row)
         return;
      mObjectives[objectiveId] = row;
   }
   SimObjectPtr<GuiObjectivesObjective> keepRow = row;
   row->setContent(text, iconPath);
   if (!self)
      return;
   if (!mFadingIn)
      if (GuiPressableButton* button = objectivesButton())
         button->startAnimationOnce(FlashProfile, -1);
   if (self)
      layoutRows();
}

bool GuiObjectivesBox::setObjectiveCompleted(U32 objectiveId)
{
   GuiObjectivesObjective* row = findRow(objectiveId);
   if (row)
      row->setCompleted();
   // True means the id has a row, not that the icon file could be loaded.
   return row != nullptr;
}

bool GuiObjectivesBox::setObjectiveFailed(U32 objectiveId)
{
   GuiObjectivesObjective* row = findRow(objectiveId);
   if (row)
      row->setFailed();
   return row != nullptr;
}

// Rows from the top in id order; the box grows upwards, its bottom edge a
// fixed distance above the bottom of the screen.
void GuiObjectivesBox::layoutRows()
{
   S32 y = RowsTop;
   // Rows deleted elsewhere are skipped and leave no gap. Text heights of 20 and 34 give rows of
   // 28 and 42 at y 12 and 40, and a box 82 + 16 = 98 high.
   for (auto& [id, row] : mObjectives)
      if (GuiObjectivesObjective* shown = row)
      {
         shown->setPosition(Point2I(RowsLeft, y));
         y += shown->getExtent().y;
      }
   // The height must be set before the position, which is computed from it. With a box 98 high on
   // a screen 768 high, y is 768 - 98 - 150 = 520.
   setExtent(Point2I(getExtent().x, y + RowsBottom));
   const S32 screenHeight = currentScreenSize().y;
   setPosition(Point2I(getPosition().x, screenHeight - getExtent().y - BottomGap));
}

// --- fading ----------------------------------------------------------------------------------------

void GuiObjectivesBox::startFade(bool fadeIn)
{
   SimObjectPtr<GuiObjectivesBox> self = this;
   if (fadeIn)
   {
      // onRender hides the box after a fade-out, and a hidden control is not drawn, so it has to
      // be shown before it can fade in.
      setVisible(true);
      if (GuiPressableButton* button = self ? objectivesButton() : nullptr)
         button->stopAnimation();
      if (!self)
         return;
   }
   restartFade(0, FadeTicks);
   mFadingIn = fadeIn;
   // The layout reads the screen size anew, so a box shown after a change of resolution lands in
   // the right place.
   layoutRows();
}

F32 GuiObjectivesBox::getTextAlpha() const { return mFadingIn ? 1.0f - mFade : mFade; }

// Truncates: a fade-in with mFade at 0.25 gives a text alpha of 0.75 and a draw alpha of 191.
U8 GuiObjectivesBox::getDrawAlpha() const { return U8(getTextAlpha() * 255.0f); }

void GuiObjectivesBox::onRender(Point2I offset, const RectI& updateRect)
{
   // The test is for exactly 0: with any remainder the box would stay visible and be drawn almost
   // transparent.
   if (!mFadingIn && mFade == 0.0f)
   {
      setVisible(false);
      return;
   }
   mBoxColor = ColorI(255, 255, 255, getDrawAlpha());
   Parent::onRender(offset, updateRect);
}

// --- the match's side ------------------------------------------------------------------------------

bool GuiObjectivesBox::acceptFailed(Objectives& objective)
{
   return setObjectiveFailed(objective.getId());
}

bool GuiObjectivesBox::acceptCompleted(Objectives& objective)
{
   return setObjectiveCompleted(objective.getId());
}

void GuiObjectivesBox::showNotice(const std::string& icon, const std::string& text, S32 objectId)
{
   // The object id becomes the row's key and must equal the getId() of the objective passed to
   // acceptCompleted or acceptFailed, or those find no row. Note that text and icon change places
   // in this call.
   addObjective(text.c_str(), U32(objectId), icon.c_str());
}
} // namespace Thaumarchs
