/*
 * Draws one objective as a status icon with its text beside it. The object id in the "objectives"
 * field must be set before the row is added, as onAdd looks the objective up once and refuses the
 * row without it. Each draw then reads the text and status afresh, so changes need no notice. All
 * rows share one set of icons, loaded by the first row and released by the last.
 */
#include "stormgild/gui/combat/guiObjectives.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <array>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiObjectives);

namespace
{
// By status: Completed, Failed, Active (Inactive rows draw nothing).
const char* const kIconFiles[] = {
   "vexa/client/gui/combat/images/objective_small_completed",
   "vexa/client/gui/combat/images/objective_small_failed",
   "vexa/client/gui/combat/images/objective_small_new",
};
std::array<GFXTexHandle, 3> gIcons;
// Rows holding a share of gIcons; mCounted marks those that are included.
U32 gLiveRows = 0;
} // namespace

void GuiObjectives::registerFields()
{
   Parent::registerFields();
   addField("objectives", TypeS32, Offset(mObjectiveId, GuiObjectives));
}

// The status is also the index, so kIconFiles must keep the order of the status values. Any status
// outside the range gives null.
GFXTextureObject* GuiObjectives::iconFor(S32 status)
{
   if (status < Objectives::Completed || status > Objectives::Active)
      return nullptr;
   return gIcons[status];
}

GuiMLTextCtrl* GuiObjectives::getTextCtrl() const { return mTextCtrl; }

bool GuiObjectives::onAdd()
{
   // The base class's onAdd may lead to the row's deletion; the members are touched only if it is
   // still there.
   SimObjectPtr<GuiObjectives> self = this;
   if (!GuiControl::onAdd())
      return false;
   if (!self)
      return true;
   if (gLiveRows++ == 0)
      for (U32 i = 0; i < gIcons.size(); ++i)
         gIcons[i].setFromFile(kIconFiles[i], &GFXDefaultGUIProfile);
   // Set before the checks below, so that each failing path can give the share back through
   // uncount.
   mCounted = true;

   // Ids of 0 or less are not looked up, and an object of another type counts as missing.
   auto* objective =
      mObjectiveId > 0 ? dynamic_cast<Objectives*>(Sim::findObjectById(U32(mObjectiveId))) : nullptr;
   if (!objective)
   {
      Con::errorf("Error, GuiObjectives requires a objectives reference to work");
      uncount();
      return false;
   }
   mObjective = objective;
   GuiControlProfile* profile = nullptr;
   if (!Sim::findObject("GuiTextArrayProfile", profile))
   {
      Con::errorf("Error, objectives text profile was not found");
      uncount();
      return false;
   }

   auto* text = new GuiMLTextCtrl;
   text->setProfile(profile);
   text->setWidth(300);
   text->setText(objective->mText.c_str(), U32(objective->mText.size()));
   mTextCtrl = adoptChild(this, text);
   return true;
}

// A row that is not added (or goes) gives up its share of the icons; the
// last one releases them.
void GuiObjectives::uncount()
{
   // The mark makes a second call harmless, as when removal follows a failed add; without it the
   // unsigned count could wrap below 0.
   if (mCounted && --gLiveRows == 0)
      for (GFXTexHandle& icon : gIcons)
         icon = nullptr;
   mCounted = false;
}

void GuiObjectives::onRemove()
{
   uncount();
   mTextCtrl = nullptr;
   GuiControl::onRemove();
}

void GuiObjectives::onRender(Point2I offset, const RectI& updateRect)
{
   Objectives* objective = mObjective;
   GuiMLTextCtrl* text = mTextCtrl;
   if (objective && text)
   {
      const char* current = text->getText();
      // Set only on a difference, so unchanged text is not set again at every draw.
      if (objective->mText != (current ? current : ""))
         text->setText(objective->mText.c_str(), U32(objective->mText.size()));
   }
   GFXTextureObject* icon = objective ? iconFor(objective->mStatus) : nullptr;
   const Point2I iconSize = icon ? getBitmapExtent(icon) : Point2I(0, 0);
   if (text)
   {
      text->setPosition(Point2I(iconSize.x + 5, 2));
      // With an icon of 24 x 24 and text of 300 x 14, the text starts at x 29 and the row becomes
      // 344 x 38.
      setExtent(Point2I(iconSize.x + text->getExtent().x + 20, iconSize.y + text->getExtent().y));
   }
   const bool allLoaded = gIcons[0] && gIcons[1] && gIcons[2];
   // The row's size is already updated here, so a row without an icon still takes up room while
   // drawing neither icon nor text.
   if (!objective || !allLoaded || !icon)
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
   device->drawBitmapInRect(icon, RectI(offset, iconSize));
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs
