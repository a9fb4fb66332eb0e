// GuiDropshadowText: a caption with a one-pixel outline. The front text is
// drawn over four copies shifted one pixel up, down, left and right, drawn
// in the shadow profile. When the caption carries a colour tag, the copies
// get it without any tags, so the outline keeps the shadow colour while the
// front keeps its colours. It carries a delayed tooltip.
//
// GuiPurchaseText: a markup text that shows fully for 64 ticks (2 s) after
// it is added and then fades out by itself, invisible from tick 500.
//
// GuiChatText: the markup text of chat windows; its links report clicks to
// scripts (onURL).
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/fadable.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <memory>

#include <string>

namespace Thaumarchs
{
class GuiDropshadowText : public GuiControl
{
public:
   typedef GuiControl Parent;
   // The most characters getText hands out.
   static constexpr U32 MaxTextLength = 64;

   GuiDropshadowText();
   DECLARE_CONOBJECT(GuiDropshadowText);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   void setText(const std::string& text);
   // Lays the caption out at a width: its texts wrap inside it with the
   // outline, and it grows down to the lines the front needs (never below
   // minHeight). Answers the height of the lines with their outline.
   // Laying the front out may run its onResize script.
   S32 layOut(S32 width, S32 minHeight);
   // At most the first 64 characters of the front text's markup.
   std::string getText() const;
   void setTooltip(const std::string& text);
   // The timer's tick: the tooltip's step.
   void onTimerTick();

   // The text without its tags when it has a colour tag, else the text.
   static std::string shadowText(const std::string& text);

   GuiMLTextCtrl* getFront() const { return mFront; }
   // The four shadows: above, below, left, right.
   GuiMLTextCtrl* getShadow(U32 index) const { return index < 4 ? mShadows[index] : nullptr; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

private:
   GuiMLTextCtrl* makeText(const Point2I& position, StringTableEntry profile);

   SimObjectPtr<GuiMLTextCtrl> mFront;
   SimObjectPtr<GuiMLTextCtrl> mShadows[4];
   std::shared_ptr<ScheduledTooltip> mTooltip;
   std::shared_ptr<CallbackTimer> mTimer;
   StringTableEntry mTextProfile = nullptr;
   StringTableEntry mShadowProfile = nullptr;
};

class GuiPurchaseText : public GuiMLTextCtrl, public Fadable
{
public:
   typedef GuiMLTextCtrl Parent;
   static constexpr S32 OpaqueTicks = 64;
   static constexpr S32 ClearTicks = 500;

   DECLARE_CONOBJECT(GuiPurchaseText);
   bool onAdd() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
};

class GuiChatText : public GuiMLTextCtrl
{
public:
   typedef GuiMLTextCtrl Parent;
   DECLARE_CONOBJECT(GuiChatText);
};
} // namespace Thaumarchs
