// GuiPaneControl: a collapsible section. A header (an expand/collapse
// picture, the caption and a bar) over one content child, its first child,
// which fills the rest of the pane and is hidden while the pane is
// collapsed. Clicking the header of a collapsable pane toggles it;
// collapsing keeps the pane's extent to give back on expanding (with the
// width it has by then).
//
// The profile's bitmap array: 0 the picture of a collapsed pane, 1 of an
// expanded one, 2, 3, 4 the bar's left end, middle and right end. Without
// two pictures the header is 20 high and shows no picture; without five
// there is no bar. The caption can come from the language table (captionID
// names the variable holding its id).
#pragma once

#include "gui/core/guiControl.h"

class GuiPaneControl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiPaneControl();
   ~GuiPaneControl() override;
   DECLARE_CONOBJECT(GuiPaneControl);
   static void registerFields();

   virtual void setCaptionID(const char* variableName);
   virtual void setCaptionID(S32 id);

   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   void setCollapsed(bool collapsed);
   bool isCollapsed() const { return mCollapsed; }
   S32 getHeaderHeight() const { return mThumbSize.y; }
   const char* getCaption() const { return mCaption; }

private:
   bool onHeader(const GuiEventInfo& event) const;
   // The bar's three pieces from x to the pane's right edge.
   void renderBar(const Point2I& offset, S32 x);

   Resource<GFont> mFont;
   bool mCollapsable = true;
   bool mCollapsed = false;
   bool mBarBehindText = true;
   Point2I mExpandedExtent{10, 10};
   StringTableEntry mCaption = nullptr;
   StringTableEntry mCaptionID = nullptr;
   Point2I mThumbSize{20, 20};
   bool mMouseOver = false;
   bool mDepressed = false;
   bool mPlacingContent = false; // the content's resize is running
};
