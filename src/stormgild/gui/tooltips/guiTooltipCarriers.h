// Three thin controls that give a plain control, a bitmap and a markup text
// the kit's delayed tooltip: GuiCtrlWithTooltip (over GuiControl; the
// screens' hover areas over icons and numbers), GuiBitmapWithTooltip (over
// GuiBitmapCtrl; item and unit pictures) and GuiMLTextTooltipCtrl (over
// GuiMLTextCtrl). Each follows the carrier protocol of tooltipCarrier.h;
// hiding the control or the text control hides its tooltip at once (the
// bitmap keeps the plain setVisible). No fields or methods of their own.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
// The carrier behaviour over a base control class; hideOnSetVisible says
// whether hiding the control hides the tooltip.
template <class Base, bool hideOnSetVisible> class WithTooltip : public Base
{
public:
   typedef Base Parent;

   WithTooltip() { mCarrier.start(this); }
   ~WithTooltip() override { mCarrier.timer.reset(); }

   virtual void onTimerTick() { mCarrier.tick(); }
   void setTooltip(const std::string& text) { mCarrier.set(text); }
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   // Drops the tooltip; a shown box goes with it.
   void clearTooltip() { mCarrier.tooltip.reset(); }

   void onRemove() override
   {
      mCarrier.drop();
      Base::onRemove();
   }
   // Hiding deletes a shown box, whose onRemove script may delete this.
   void setVisible(bool visible) override
   {
      SimObjectPtr<GuiControl> self = this;
      if (hideOnSetVisible && !visible)
         mCarrier.hide();
      if (self)
         Base::setVisible(visible);
   }
   void onMouseEnter(const GuiEventInfo& event) override
   {
      SimObjectPtr<GuiControl> self = this;
      Base::onMouseEnter(event);
      if (self)
         mCarrier.show(event.mousePoint);
   }
   void onMouseLeave(const GuiEventInfo& event) override
   {
      SimObjectPtr<GuiControl> self = this;
      Base::onMouseLeave(event);
      if (self)
         mCarrier.hide();
   }

protected:
   TooltipCarrier mCarrier;
};

class GuiCtrlWithTooltip : public WithTooltip<GuiControl, true>
{
public:
   DECLARE_CONOBJECT(GuiCtrlWithTooltip);
};

class GuiBitmapWithTooltip : public WithTooltip<GuiBitmapCtrl, false>
{
public:
   DECLARE_CONOBJECT(GuiBitmapWithTooltip);
};

class GuiMLTextTooltipCtrl : public WithTooltip<GuiMLTextCtrl, true>
{
public:
   DECLARE_CONOBJECT(GuiMLTextTooltipCtrl);
};
} // namespace Thaumarchs
