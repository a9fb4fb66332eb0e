// The credits: GuiFrameCredits shows a GuiCreditsContent, read from the
// current language's "vexa/client/ui/mainMenu/credits_<code>.xml", that
// scrolls upwards at 40 pixels a second over the credits picture while the
// city music plays, until OK; the frame then deletes itself 200 ms later and
// the title music returns. A missing or broken credits file falls back to
// the English one; with neither, the frame shows its picture and OK only.
//
// Credits file: root element "credits"; its child elements in order, each
// valued by its first child when that is text: "section" (large title),
// "headline" (32 pixels of space, then a heading), "text" (a line), "img"
// (a picture path), "space" (that many pixels); anything else is skipped.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/callbackTimer.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiCreditsContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 DefaultScrollSpeed = 40;

   bool onAdd() override;
   void onRemove() override;

   void addSpace(S32 height);
   void addImage(const std::string& path);
   void addText(const std::string& text);
   void addHeadline(const std::string& text);
   void addSection(const std::string& text);
   void layoutItems();
   // One 32 ms step of the scroll.
   void scrollTick();
   void stopScrolling();

   GuiControl* getStrip() const { return mStrip; }
   size_t getItemCount() const { return mItems.size(); }
   GuiControl* getItem(size_t index) const { return mItems[index]; }

private:
   void addItem(GuiControl* item);
   void addLabel(const char* profile, S32 height, const std::string& text);

   SimObjectPtr<GuiControl> mStrip;
   std::vector<SimObjectPtr<GuiControl>> mItems;
   S32 mScrollSpeed = DefaultScrollSpeed;
   F32 mElapsed = 0.0f;
   std::shared_ptr<CallbackTimer> mTimer;
};

// A new, registered content read from the file, or null when the file cannot
// be read or has no root element "credits".
GuiCreditsContent* loadCredits(const std::string& path);

class GuiFrameCredits : public GuiControl
{
public:
   typedef GuiControl Parent;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // The OK button: stop scrolling, delete the frame 200 ms later.
   void onOk();

   GuiCreditsContent* getContent() const { return mContent; }
   GuiCallbackBitmapButton* getOkButton() const { return mOkButton; }

private:
   SimObjectPtr<GuiCreditsContent> mContent;
   SimObjectPtr<GuiCallbackBitmapButton> mOkButton;
   GFXTexHandle mBackground;
};
} // namespace Thaumarchs
