// The tooltips (stormgild/gui/tooltips/): the tooltip box (this header),
// the carriers that give a control a tooltip (tooltipCarrier.h,
// guiTooltipCarriers.h) and the scheduled tooltip that shows one after a
// hover delay. Owned by their parent controls, main thread only.
//
// GuiTooltip: the tooltip box: a thin-framed GuiResizableBox holding one
// markup text child (profile `textprofile`), sized to its text (at most 200
// pixels of text plus an 8-pixel margin on every side) and fading in over
// 8 ticks whenever it is shown or hidden. A tiled and a stretched picture
// lie under the frame. It never reacts to the mouse, so it cannot steal the
// hover from the control it explains.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/fadable.h"
#include "stormgild/gui/kit/guiResizableBox.h"

namespace Thaumarchs
{
class GuiTooltip : public GuiResizableBox, public Fadable
{
public:
   typedef GuiResizableBox Parent;
   // Ticks of the fade-in after every setVisible.
   static constexpr S32 FadeTicks = 8;
   // Widest text area before the text wraps.
   static constexpr S32 MaxTextWidth = 200;

   GuiTooltip();
   ~GuiTooltip() override;
   DECLARE_CONOBJECT(GuiTooltip);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The mouse passes through the box.
   void onMouseUp(const GuiEventInfo&) override {}
   void onMouseDown(const GuiEventInfo&) override {}
   void onMouseMove(const GuiEventInfo&) override {}
   void onMouseDragged(const GuiEventInfo&) override {}
   void onMouseEnter(const GuiEventInfo&) override {}
   void onMouseLeave(const GuiEventInfo&) override {}
   void onMouseEnterArea(const GuiEventInfo&) override {}
   void onMouseLeaveArea(const GuiEventInfo&) override {}
   void enterHoverChain(const GuiEventInfo&) override {}
   void leaveHoverChain(const GuiEventInfo&) override {}
   bool onMouseWheelUp(const GuiEventInfo&) override { return false; }
   bool onMouseWheelDown(const GuiEventInfo&) override { return false; }
   void onRightMouseDown(const GuiEventInfo&) override {}
   void onRightMouseUp(const GuiEventInfo&) override {}
   void onRightMouseDragged(const GuiEventInfo&) override {}
   void onMiddleMouseDown(const GuiEventInfo&) override {}
   void onMiddleMouseUp(const GuiEventInfo&) override {}
   void onMiddleMouseDragged(const GuiEventInfo&) override {}

   // Fills the text child and sizes the box to it; nothing without a child.
   virtual void setText(const char* text);
   // The box becomes the text child plus the margin on every side.
   virtual void fitToText();
   // Width (longest line in visible characters, in the child's font, + 20)
   // and height (font height x lines) of a markup text; tags do not count,
   // newlines and "<br>" end lines.
   Point2I measureText(const char* text) const;

   GuiMLTextCtrl* getTextCtrl() const { return mTextCtrl; }

private:
   void drawTiles(const Point2I& offset, const RectI& updateRect);

   SimObjectPtr<GuiMLTextCtrl> mTextCtrl; // the markup text child
   S32 mMargin = 8;
   StringTableEntry mTextProfile = nullptr;
   GFXTexHandle mTileTexture;
   GFXTexHandle mStretchTexture;
};
} // namespace Thaumarchs
