// GuiMessageVectorCtrl: shows an attached MessageVector inside a scroll
// control. Each message is wrapped to the control's width (continuation
// lines indented by "lineContinuedIndex"); words that start with one of the
// "allowedMatches" followed by "://" are links, drawn in "matchColor" and
// underlined, and a press and release on the same link raise
// "urlClickCallback" (link text) - the one script the control runs, after
// which it touches nothing of itself unless it still exists. The control
// sizes itself to its physical lines and keeps the scroll control at the
// bottom while it was at the bottom.
//
// A view is attached only while awake: sleeping detaches it, and the
// vector's removal detaches it too (its height becomes one line). The
// wrapping, links and runs of each message are owned by the view. Main
// thread only.
#pragma once

#include "core/color.h"
#include "gui/core/guiControl.h"
#include "gui/utility/messageVector.h"

#include <vector>

class GuiMessageVectorCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr U32 MaxAllowedMatches = 16;

   // Byte indices into a message, end inclusive.
   struct TextRange
   {
      S32 start;
      S32 end;
   };
   struct LinkSpan
   {
      S32 matchIndex; // into allowedMatches
      S32 start;
      S32 end;
   };
   // One run of text on one physical line; linkIndex -1 for plain text.
   struct TextElement
   {
      S32 linkIndex;
      S32 start;
      S32 end;
   };
   struct MessageLayout
   {
      std::vector<TextRange> lineRanges;          // the physical lines
      std::vector<LinkSpan> spans;
      std::vector<std::vector<TextElement>> runs; // per physical line
      U32 firstWrappedLine = 0; // among all physical lines
   };

   GuiMessageVectorCtrl();
   ~GuiMessageVectorCtrl() override;
   DECLARE_CONOBJECT(GuiMessageVectorCtrl);
   static void registerFields();

   void onRemove() override;
   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;

   virtual void lineInserted(U32 index);
   virtual void lineDeleted(U32 index);
   virtual void vectorDeleted();

   bool attach(MessageVector* vector);
   void detach();
   bool isAttached() const { return mMessageVector != nullptr; }
   // (message line, link index), both -1 when no link lies under the point
   // (control coordinates).
   void findLinkAtPoint(const Point2I& point, S32& line, S32& link) const;
   const MessageLayout& getLayout(U32 line) const { return mLayouts[line]; }
   U32 getLayoutCount() const { return U32(mLayouts.size()); }

   // The pieces of the layout, usable alone: hard and wrapped lines of a
   // text at a width, and the links of a text.
   std::vector<TextRange> wrapText(const char* text, S32 width) const;
   std::vector<LinkSpan> findLinks(const char* text) const;
   static std::vector<std::vector<TextElement>> buildRuns(const std::vector<TextRange>& lines,
                                                          const std::vector<LinkSpan>& spans);

private:
   static void spectatorCallback(void* key, MessageVector::MessageCode code, U32 argument);
   void relayout();
   S32 lineHeight() const;
   void drawRuns(const char* text, const std::vector<TextElement>& runs, Point2I at,
                 ColorI& lineColor);

   MessageVector* mMessageVector = nullptr;
   S32 mLineSpacing = 0;
   S32 mLineContinuedIndex = 10;
   StringTableEntry mAllowedMatches[MaxAllowedMatches] = {};
   ColorI mMatchColor{0, 0, 255, 255};
   S32 mMaxColorIndex = 9;
   bool mMouseDown = false;
   S32 mPressedLinkLine = -1;
   S32 mPressedLinkIndex = -1;
   std::vector<MessageLayout> mLayouts; // one per message line
};
