// GuiActionAvailableSquadsButton: one offer of a selected building in the
// action field (a unit to spawn, an upgrade): its icon, a shade, the cost in
// the lower part and a cover. Each frame it is active only while the
// building has at least the offer's cost in points and the offer may be
// bought; a click asks the building to perform it. The building is held by
// a safe pointer and reached through its GUIBuildingListener: once it is
// gone the button stays inactive and ignores clicks. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <string>

namespace Thaumarchs
{
class GUIBuildingListener;

class GuiActionAvailableSquadsButton : public GuiCallbackBitmapButton
{
public:
   typedef GuiCallbackBitmapButton Parent;
   DECLARE_CONOBJECT(GuiActionAvailableSquadsButton);

   struct Offer
   {
      S32 actionType = 0;
      S32 actionData = 0;
      S32 cost = 0;
      S32 available = 0; // non-zero: may be bought
      std::string icon;
      std::string tooltip;
   };

   // The text shown for an offer without its own tooltip.
   static const char* const NoInformationText;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onAction() override;

   // Takes the offer and the building that made it (a simulation object
   // implementing GUIBuildingListener; anything else counts as none).
   void setOffer(const Offer& offer, SimObject* building);
   const Offer& getOffer() const { return mOffer; }
   // Sets the cost text, right-aligned 4 pixels inside the button.
   void setCostText(const std::string& text);
   // The frame's update: active while the building can pay and the offer
   // may be bought, then the cost text.
   void updateFromBuilding();

   GuiDropshadowText* getCostText() const { return mCostText; }

private:
   GUIBuildingListener* listener() const;

   SimObjectPtr<GuiDropshadowText> mCostText;
   SimObjectPtr<GuiBitmapCtrl> mShade;
   SimObjectPtr<GuiControl> mCover;
   Offer mOffer;
   SimObjectPtr<SimObject> mBuilding;
};
} // namespace Thaumarchs
