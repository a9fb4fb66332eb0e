/*
 * Shows the outcome of an unranked battle by reusing the common result frame with its list parts
 * hidden. onAdd lets the parent build everything, hides the rows and column headings and adds one
 * text; setResolution later writes the heading.
 */
#include "stormgild/gui/combatres/guiUnrankedFrame.h"

#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiCResRows.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUnrankedFrame);

bool GuiUnrankedFrame::onAdd()
{
   SimObjectPtr<GuiUnrankedFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   if (GuiCResObjectContainer* rows = mRows)
      rows->setVisible(false);
   for (SimObjectPtr<GuiMLTextCtrl>& column : mColumnTexts)
      if (GuiMLTextCtrl* text = column)
         text->setVisible(false);
   // Leaves 200 on both sides: a frame 940 wide gives a text 540 wide.
   if (self)
      mUnrankedText = CombatRes::addMarkup(
          this, "gui_profile_small_ml_text", Point2I(200, 256), Point2I(getExtent().x - 400, 256),
          "<just:center>" + screenPhrase("combatres_unranked_text"));
   return true;
}

void GuiUnrankedFrame::onRemove()
{
   deleteParts(mUnrankedText);
   Parent::onRemove();
}

// The heading's two words are the frame's own, not phrases.
void GuiUnrankedFrame::setResolution(const GameServer::CombatResolutionInit*,
                                     GameServer::MatchPlayer*)
{
   // Only mDefeated decides, so both arguments may be null.
   setPaneMarkup(mTitle, mDefeated == 0 ? "<just:center>Victory" : "<just:center>Defeat");
}
} // namespace Thaumarchs
