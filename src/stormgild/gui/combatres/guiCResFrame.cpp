/*
 * Builds, draws and tears down the parts shared by the combat result pages. onAdd picks two
 * pictures by outcome, then creates the texts, the rows container and the next button, keeping
 * each control in a safe pointer that later code tests before use. The first setVisible(true)
 * hands mExtraTime to the screen, so a subclass has to set that value beforehand. onRender paints
 * the pictures beneath the children, and onRemove deletes the frame's controls before the base
 * class does its own removal.
 */
#include "stormgild/gui/combatres/guiCResFrame.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiCResRows.h"
#include "stormgild/gui/combatres/guiFrameCombatRes.h"

namespace Thaumarchs
{
using CombatRes::addMarkup;

namespace
{
constexpr const char* kFrameImages = "vexa/client/gui/combat_res/images/";
} // namespace

GuiCResFrame::GuiCResFrame(S32 defeated) : mDefeated(defeated) {}

bool GuiCResFrame::onAdd()
{
   // Registering the frame or adding a child can run scripts that delete this frame, so self is
   // tested again before the steps that touch members.
   SimObjectPtr<GuiCResFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const std::string images = kFrameImages;
   const bool defeat = mDefeated == 1;
   mBackground.setFromFile(
       (images + (defeat ? "combat_res_background_red" : "combat_res_background_blue")).c_str(),
       &GFXDefaultGUIProfile);
   mBanner.setFromFile(
       (images + (defeat ? "combat_res_top_defeat" : "combat_res_top_victory")).c_str(),
       &GFXDefaultGUIProfile);

   // The full-width texts take the width the frame has now, so its extent must be set before it is
   // registered.
   const S32 width = getExtent().x;
   // Named before it is registered, so that its name's namespace is linked
   // (every frame's container has this name).
   auto* rows = new GuiCResObjectContainer;
   rows->assignName("GUI_CR_Gains");
   mRows = adoptChildAt(this, rows, "gui_profile_default", Point2I(17, 123), Point2I(770, 414));
   if (self)
      mTitle = addMarkup(this, "gui_profile_very_large_ml_text", Point2I(0, 22), Point2I(width, 15),
                         "<just:center>" + screenPhrase(mDefeated != 0 ? "combatres_defeat"
                                                                       : "combatres_victory"));
   if (self)
      mMessage =
          addMarkup(this, "gui_profile_medium_ml_text", Point2I(0, 56), Point2I(width, 15), "");
   if (self)
      mSubtitle =
          addMarkup(this, "gui_profile_medium_bl_ml_text", Point2I(0, 95), Point2I(width, 15), "");
   // Left, middle and right headings, in the index order of getColumnText. The outer two cover x
   // 25 to 275 and 515 to 765; the middle one spans the whole width and so overlaps both.
   const std::pair<Point2I, Point2I> columns[3] = {{Point2I(25, 118), Point2I(250, 10)},
                                                   {Point2I(0, 118), Point2I(width, 20)},
                                                   {Point2I(515, 118), Point2I(250, 10)}};
   for (U32 i = 0; i < 3 && self; ++i)
      mColumnTexts[i] = addMarkup(this, "gui_profile_small_ml_text", columns[i].first,
                                  columns[i].second, "Set in implementation");
   if (self)
      mNextButton = CombatRes::addTextButton(this, &GuiCResFrame::onNextPressed, "combatres_next",
                                             "combatres_next_tooltip");
   if (self)
   {
      // The note sits at y 150, inside the rows' area (y 123 to 537), so it starts hidden.
      mNote =
          addMarkup(this, "gui_profile_small_bl_ml_text", Point2I(0, 150), Point2I(width, 15), "");
      if (GuiMLTextCtrl* note = mNote)
         note->setVisible(false);
   }
   return true;
}

void GuiCResFrame::onRemove()
{
   removeFrameControls();
   Parent::onRemove();
}

void GuiCResFrame::removeFrameControls()
{
   mBackground = nullptr;
   deleteParts(mTitle, mMessage, mSubtitle, mColumnTexts[0], mColumnTexts[1], mColumnTexts[2],
               mNextButton, mRows, mNote);
}

// The first showing adds the frame's time to the screen's count-down.
void GuiCResFrame::setVisible(bool visible)
{
   SimObjectPtr<GuiCResFrame> self = this;
   Parent::setVisible(visible);
   if (!self || !visible || mShown)
      return;
   // Set before the call below, so that a nested setVisible cannot add the time twice.
   mShown = true;
   GuiFrameCombatRes* screen = nullptr;
   if (findCombatResFrame(screen))
      screen->addTimerTime(mExtraTime);
}

void GuiCResFrame::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      if (mBackground)
         device->drawBitmapAt(mBackground, offset);
      if (mBanner)
         device->drawBitmapAt(mBanner, offset);
   }
   // Worked out at each draw from the current sizes, and before drawChildren so that the move
   // counts in the same draw. In an 800 x 600 frame a button 150 wide lands at (620, 548).
   if (GuiCallbackButton* next = mNextButton)
      next->setPosition(Point2I(getExtent().x - next->getExtent().x - 30, getExtent().y - 52));
   drawChildren(offset, updateRect);
}

void GuiCResFrame::onNextPressed()
{
   onCombatResNext();
}
} // namespace Thaumarchs
