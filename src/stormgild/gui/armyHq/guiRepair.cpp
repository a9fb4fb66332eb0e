/*
 * Turns two slider positions into repair points, a tribute cost and the repair requests. setItem
 * places the sliders at the item's present state and runs both slider handlers by hand, so that
 * points, lines and cost belong to the new item. A drag takes the same way through onSlider to
 * updateCost, which adds up the points of both sliders, so moving either one refreshes the common
 * total. sendRepairRequest sends the stored points and does not read the sliders again.
 */
#include "stormgild/gui/armyHq/guiRepair.h"

#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiMarket.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
using namespace ArmyHqPanes;

namespace
{
const char* const kRepairButtonPicture = "vexa/client/gui/images/button";
const char* const kRepairKnobPicture = "vexa/client/gui/images/slider_button_repair";
// Keeps a slider's lower limit just above 0 for an item that has nothing left.
constexpr F32 kLowestLimit = 0.00001f;

void setRepairLine(GuiMLTextCtrl* line, const std::string& text)
{
   if (line)
      line->setText(text.c_str(), U32(text.size()));
}

// ceil(rate x points), as the game server charges it.
F64 repairCost(F32 rate, S32 points)
{
   // Both factors are widened first, so the product is not rounded to F32 before ceil sees it. A
   // rate of 0.25 for 10 points gives 2.5 and costs 3.
   return std::ceil(F64(rate) * F64(points));
}

// The server's rates may be anything: the sum is kept within the range of
// the cost's type, and a cost that is no number is more than anyone has.
S32 costWithinRange(F64 cost)
{
   // NaN fails both comparisons inside clamp and would pass through it, and converting it to S32
   // is undefined. The test must therefore come first.
   if (std::isnan(cost))
      return S32_MAX;
   return S32(std::clamp(cost, F64(S32_MIN), F64(S32_MAX)));
}
} // namespace

bool GuiRepair::onAdd()
{
   SimObjectPtr<GuiRepair> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const S32 w = FrameWidth;
   const S32 h = FrameHeight;
   auto* frame = new GuiResizableBox;
   // Centres the frame once, from the extent the dialog has now: at 1024 x 768 the 320 x 238 frame
   // goes to (352, 265).
   frame->setPosition(Point2I(getExtent().x / 2 - w / 2, getExtent().y / 2 - h / 2));
   frame->setExtent(Point2I(w, h));
   mFrame = buildScreenChild(this, frame, nullptr);
   if (!self || !mFrame)
      return true;

   // The weak pointer is captured by reference, so the lambda notices when building a line deletes
   // the dialog, and then returns null.
   const auto text = [this, &self](const Point2I& extent, const char* profile,
                                   const std::string& content) -> GuiMLTextCtrl*
   {
      auto* line = new GuiMLTextCtrl;
      line->setExtent(extent);
      GuiMLTextCtrl* held = buildScreenChild<GuiMLTextCtrl>(mFrame, line, nullptr,
                                                            {{"profile", profile}});
      if (held && self && !content.empty())
         setRepairLine(held, content);
      return self ? held : nullptr;
   };
   const auto button = [this](void (GuiRepair::*operation)(), const char* caption)
   {
      auto* made = new GuiCallbackButton(this, operation);
      made->setText(screenPhrase(caption).c_str());
      return buildScreenChild<GuiCallbackButton>(mFrame, made, nullptr, {{"Bitmap", kRepairButtonPicture}});
   };
   const auto slider = [this](void (GuiRepair::*operation)(F32))
   {
      auto* made = new GuiSlider(this, operation);
      made->setExtent(Point2I(FrameWidth - 64, 27));
      return buildScreenChild<GuiSlider>(mFrame, made, nullptr, {{"buttonbitmap", kRepairKnobPicture}});
   };
   mRepairButton = button(&GuiRepair::sendRepairRequest, "repair_repairbutton");
   if (self)
      mCloseButton = button(&GuiRepair::close, "gui_close");
   if (self)
      mDurabilitySlider = slider(&GuiRepair::onDurabilitySlider);
   if (self)
      mDurationSlider = slider(&GuiRepair::onDurationSlider);
   if (self)
      mDurabilityText = text(Point2I(w, 27), "gui_profile_small_ml_text", "");
   if (self)
      mDurationText = text(Point2I(w, 27), "gui_profile_small_ml_text", "");
   if (self)
      mCostText = text(Point2I(w, 48), "gui_profile_small_ml_text", "");
   if (self)
      mHeaderText = text(Point2I(w, 27), "gui_profile_medium_ml_text",
                         "<just:center>" + screenPhrase("repair_header"));
   if (self)
      mDescriptionText = text(Point2I(w - 64, 128), "gui_profile_small_ml_text",
                              "<just:center>" + screenPhrase("repair_description"));
   // The placement below derives one control's position from another's size, so it runs only when
   // all of them exist. The dialog counts as added either way.
   if (!self || !mRepairButton || !mCloseButton || !mDurabilitySlider || !mDurationSlider ||
       !mDurabilityText || !mDurationText || !mCostText || !mHeaderText || !mDescriptionText)
      return true;

   mRepairButton->setPosition(Point2I(42, h - 48));
   mCloseButton->setPosition(Point2I(180, h - 48));
   GuiSlider* durability = mDurabilitySlider;
   // With sliders of 256 x 27, the first stands at (32, 96) and the second 38 lower at y 134.
   // Their lines follow at 119 and 157, and the cost line at 172, above the buttons at 190. Moving
   // the first slider moves all of these but the buttons.
   durability->setPosition(Point2I(w / 2 - durability->getExtent().x / 2, h - 142));
   mDurationSlider->setPosition(durability->getPosition() + Point2I(0, 38));
   mDurabilityText->setPosition(
       Point2I(0, durability->getPosition().y + durability->getExtent().y - 4));
   mDurationText->setPosition(
       Point2I(0, mDurationSlider->getPosition().y + mDurationSlider->getExtent().y - 4));
   mHeaderText->setPosition(Point2I(0, 15));
   mDescriptionText->setPosition(Point2I(w / 2 - mDescriptionText->getExtent().x / 2, 43));
   mCostText->setPosition(Point2I(42, mDurationText->getPosition().y + 15));
   return true;
}

void GuiRepair::onRemove()
{
   // The frame holds the other controls, so it is deleted last.
   deleteParts(mRepairButton, mCloseButton, mDurabilitySlider, mDurationSlider, mDurabilityText,
               mDurationText, mCostText, mHeaderText, mDescriptionText, mFrame);
   mItem.reset();
   Parent::onRemove();
}

GuiRepair::Wear GuiRepair::durability() const
{
   // Without an item the result is 0 of 0, which the slider handlers treat like an item without a
   // maximum and leave at once.
   return mItem ? Wear{mItem->getDurability(), mItem->getMaxDurability()} : Wear{0, 0};
}

GuiRepair::Wear GuiRepair::duration() const
{
   return mItem ? Wear{mItem->getDuration(), mItem->getMaxDuration()} : Wear{0, 0};
}

// A maximum of 0 has no share to show: the slider stands full and inactive.
void GuiRepair::showLevel(GuiSlider* slider, const Wear& wear)
{
   if (!slider)
      return;
   // Divided as floats: 30 of 120 gives 0.25, where whole numbers would give 0.
   const F32 value = wear.maximum != 0 ? F32(wear.remaining) / F32(wear.maximum) : 1.0f;
   slider->setValue(value);
   // A full item has nothing to restore, so its slider is inactive as well.
   const bool active = wear.maximum != 0 && wear.remaining != wear.maximum;
   slider->setActive(active);
   if (GuiControl* knob = slider->getKnob())
      knob->setActive(active);
}

void GuiRepair::setItem(S32 entryId, const ArmyHq::ItemPtr& item)
{
   // A null item is ignored and the former one stays, which also makes refresh() harmless before
   // the first item.
   if (!item)
      return;
   SimObjectPtr<GuiRepair> self = this;
   mItem = item;
   mEntryId = entryId;
   showLevel(mDurabilitySlider, durability());
   showLevel(mDurationSlider, duration());
   if (GuiSlider* slider = mDurabilitySlider)
      onDurabilitySlider(slider->getValue());
   if (!self)
      return;
   if (GuiSlider* slider = mDurationSlider)
      onDurationSlider(slider->getValue());
   for (GuiSlider* slider : {mDurabilitySlider.getObject(), mDurationSlider.getObject()})
      if (slider)
      {
         // The knob cannot go below the present state: with 30 of 120 the range is 0.25 to 1. The
         // clamp also covers odd wear values, so 150 of 120 gives a lower limit of 1 and a
         // negative state the smallest limit.
         slider->mMinLimit = std::clamp(slider->getValue(), kLowestLimit, 1.0f);
         slider->mMaxLimit = 1.0f;
      }
}

void GuiRepair::onSlider(F32 value, const Wear& wear, GuiSlider* slider, GuiMLTextCtrl* line,
                         const char* phrase, S32& points)
{
   // The server's wear values may be anything: the level and the points are
   // worked out wide and kept within the range of their type.
   const F64 wide = std::clamp(F64(wear.maximum) * F64(value), F64(S32_MIN), F64(S32_MAX));
   // The fraction is dropped. With a maximum of 120, 30 remaining and the slider at 0.75, the
   // level is 90 and the points are 60.
   const S32 level = S32(wide);
   points = S32(std::clamp<S64>(S64(level) - S64(wear.remaining), S32_MIN, S32_MAX));
   std::string text = "<just:center>" + screenPhrase(phrase);
   // An inactive slider shows only its name, without level and maximum.
   if (slider && slider->isActive())
      text += ": <color:efd783>" + std::to_string(level) + "/" + std::to_string(wear.maximum);
   setRepairLine(line, text);
   updateCost();
}

void GuiRepair::onDurabilitySlider(F32 value)
{
   const Wear wear = durability();
   if (wear.maximum == 0)
      return;
   // Sets the close button's right edge 42 from the frame's right side, as far as the repair
   // button stands from the left. A button 98 wide goes to x = 180.
   if (GuiCallbackButton* closeButton = mCloseButton)
      if (GuiCallbackButton* repairButton = mRepairButton)
         closeButton->setPosition(Point2I(FrameWidth - closeButton->getExtent().x - 42,
                                          repairButton->getPosition().y));
   onSlider(value, wear, mDurabilitySlider, mDurabilityText, "repair_durability", mDurabilityPoints);
}

void GuiRepair::onDurationSlider(F32 value)
{
   const Wear wear = duration();
   if (wear.maximum == 0)
      return;
   onSlider(value, wear, mDurationSlider, mDurationText, "repair_duration", mDurationPoints);
}

void GuiRepair::updateCost()
{
   if (!mItem)
      return;
   // Each part is rounded up on its own, so 2.5 and 2.5 cost 6 and not 5.
   mCost = costWithinRange(repairCost(mItem->getTypeFactorA(), mDurabilityPoints) +
                           repairCost(mItem->getTypeFactorB(), mDurationPoints));
   auto* market = findPane<GuiMarket>("GUI_L_Market");
   // A cost equal to the tribute is still affordable. Without a market pane there is no tribute to
   // compare with, and the repair stays allowed.
   const bool affordable = !market || mCost <= market->getTribute();
   setRepairLine(mCostText, screenPhrase("repair_cost") + ": " +
                          (affordable ? "<color:efd783>" : "<color:ea3f3f>") +
                          std::to_string(mCost) + " <bitmap:vexa/client/gui/images/tribute_small>");
   if (GuiCallbackButton* button = mRepairButton)
   {
      button->setActive(affordable);
      const std::string caption = button->getText() ? button->getText() : "";
      button->setText(caption.c_str());
   }
}

void GuiRepair::sendRepairRequest()
{
   if (!mItem)
      return;
   const U32 itemId = U32(mItem->getTypeId());
   ArmyHq::ArmyHqEntryPtr byDurability, byDuration;
   // A count of 0 creates no request, and its pointer in the list below stays null.
   if (mDurabilityPoints != 0)
      byDurability = std::make_shared<ArmyHq::ArmyHqRepairRequest>(
          itemId, U32(mEntryId), ArmyHq::ArmyHqRepairRequest::Durability, U32(mDurabilityPoints));
   if (mDurationPoints != 0)
      byDuration = std::make_shared<ArmyHq::ArmyHqRepairRequest>(
          itemId, U32(mEntryId), ArmyHq::ArmyHqRepairRequest::Duration, U32(mDurationPoints));
   sendArmyHqEntries({byDurability, byDuration});
}

void GuiRepair::close()
{
   // Destroys the dialog, whose onRemove deletes the children, so nothing may touch this object
   // afterwards.
   deleteObject();
}
} // namespace Thaumarchs
