/*
 * Offers one squad type for purchase and keeps its price and availability in step with a building.
 * setOffer stores the offer and the building; each draw then reads the building's points again,
 * switches the button on or off and rewrites the cost. A click passes the offer's action to the
 * building. The building is looked up at each use, so the button becomes inactive when the
 * building no longer exists.
 */
#include "stormgild/gui/combat/guiActionAvailableSquadsButton.h"

#include "gfx/font/gFont.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/battle/guiBuildingListener.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiActionAvailableSquadsButton);

// The tooltip setOffer uses when an offer brings none of its own.
const char* const GuiActionAvailableSquadsButton::NoInformationText =
   "<color:ffffff>No information available\nfor this unit type...";

bool GuiActionAvailableSquadsButton::onAdd()
{
   if (!GuiControl::onAdd())
      return false;
   SimObjectPtr<GuiActionAvailableSquadsButton> self = this;
   auto* shade = new GuiBitmapCtrl;
   shade->setStaticField("profile", "gui_profile_default");
   shade->setPosition(Point2I(0, 0));
   shade->setExtent(getExtent());
   shade->setBitmap("vexa/client/gui/combat/images/squad_portrait_shade");
   mShade = adoptChild(this, shade);
   if (!self)
      return true;
   auto* cost = new GuiDropshadowText;
   cost->setStaticField("profile", "gui_profile_default");
   cost->setStaticField("textprofile", "gui_profile_small_ml_text");
   cost->setStaticField("shadowprofile", "gui_profile_small_ml_text_shadow");
   // Only the height lasts: setCostText keeps y = 22 but replaces x to align the text to the
   // right.
   cost->setPosition(Point2I(8, 22));
   cost->setExtent(Point2I(40, 20));
   mCostText = adoptChild(this, cost);
   if (!self)
      return true;
   auto* cover = new GuiControl;
   cover->setStaticField("profile", "gui_profile_default");
   cover->setPosition(Point2I(0, 0));
   cover->setExtent(getExtent());
   mCover = adoptChild(this, cover);
   return true;
}

void GuiActionAvailableSquadsButton::onRemove()
{
   deleteParts(mCostText, mShade, mCover);
   Parent::onRemove();
}

GUIBuildingListener* GuiActionAvailableSquadsButton::listener() const
{
   // Null when the building is gone and also when the object is not a building listener, so
   // callers need a single test.
   return dynamic_cast<GUIBuildingListener*>(mBuilding.getObject());
}

void GuiActionAvailableSquadsButton::setOffer(const Offer& offer, SimObject* building)
{
   // The cost and active state are not refreshed here; the next onRender does that through
   // updateFromBuilding.
   mOffer = offer;
   mBuilding = building;
   setTooltip(offer.tooltip.empty() ? std::string(NoInformationText) : offer.tooltip);
}

void GuiActionAvailableSquadsButton::setCostText(const std::string& text)
{
   GuiDropshadowText* cost = mCostText;
   if (!cost)
      return;
   cost->setText(text);
   if (!cost)
      return;
   // Without a font the width counts as 0, and the text then starts 4 pixels from the right edge.
   S32 width = 0;
   GuiMLTextCtrl* front = cost->getFront();
   GuiControlProfile* look = front ? front->getControlProfile() : nullptr;
   if (look && look->mFont)
      width = S32(look->mFont->getStrWidth(text.c_str()));
   // A 16-pixel text in a 64-pixel button starts at 64 - 16 - 4 = 44.
   cost->setPosition(Point2I(getExtent().x - width - 4, cost->getPosition().y));
}

void GuiActionAvailableSquadsButton::updateFromBuilding()
{
   GUIBuildingListener* building = listener();
   // Points are compared as floats, so 49.5 does not cover a cost of 50. An availability of 0
   // blocks the purchase whatever the points.
   const bool canBuy =
      building && building->getTacticalPoints() >= F32(mOffer.cost) && mOffer.available != 0;
   if (canBuy != isActive())
      setActive(canBuy);
   setCostText(std::to_string(mOffer.cost));
}

void GuiActionAvailableSquadsButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiActionAvailableSquadsButton> self = this;
   // Runs before the parent draws, so the frame shows the current price and state.
   updateFromBuilding();
   if (self)
      Parent::onRender(offset, updateRect);
}

void GuiActionAvailableSquadsButton::onAction()
{
   SimObjectPtr<GuiActionAvailableSquadsButton> self = this;
   Parent::onAction();
   // Tested after the parent's handling, which may have deleted or deactivated the button. The
   // active state dates from the latest update; the points are not compared again here.
   if (!self || !isActive())
      return;
   if (GUIBuildingListener* building = listener())
      building->performAction(mOffer.actionType, mOffer.actionData);
}
} // namespace Thaumarchs
