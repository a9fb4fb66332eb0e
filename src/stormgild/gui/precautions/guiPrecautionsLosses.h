// GuiPrecautionsLosses: a player's event log on the precautions screen (what
// happened to the player's side: units killed, disabled or harmed,
// precautions that worked or failed, skipped turns). A framed box with a
// scroll control whose content holds the entries, newest at the top: a new
// entry stays hidden at the top while the older ones slide down 4 pixels a
// tick to make room (eleven ticks, offsets 0 to 40), then shows. An entry
// added during a slide joins it from the offset reached. Entries are only
// added and greyed; they go with the log, but for the oldest, which goes
// when a log of MaxEntries takes one more (the server decides how many
// results come).
//
// GuiPrecautionsLossContainer: one entry, 170 x 40: a 40 x 40 large icon
// with a 15 x 15 small icon on its upper right corner, and a line of text
// beside them. Greying keeps the text without its tags, in grey.
//
// Both are owned by their parents; the log's parts are held by safe
// pointers. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "platform/iTickable.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiPrecautionsLossContainer : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiPrecautionsLossContainer);

   static constexpr S32 Width = 170;
   static constexpr S32 Height = 40;
   // The most characters of an entry's text that greying keeps.
   static constexpr size_t GreyedLength = 128;

   bool onAdd() override;
   void onRemove() override;

   void setEntry(const std::string& text, const std::string& largeIcon,
                 const std::string& smallIcon);
   void greyOut();
   // The markup without the tags: "<" up to the next ">" dropped.
   static std::string withoutTags(const std::string& markup);

   GuiMLTextCtrl* getTextCtrl() const { return mText; }
   GuiBitmapCtrl* getLargeIcon() const { return mLargeIcon; }
   GuiBitmapCtrl* getSmallIcon() const { return mSmallIcon; }

private:
   SimObjectPtr<GuiMLTextCtrl> mText;
   SimObjectPtr<GuiBitmapCtrl> mLargeIcon;
   SimObjectPtr<GuiBitmapCtrl> mSmallIcon;
};

class GuiPrecautionsLosses : public GuiResizableBox, public virtual ITickable
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiPrecautionsLosses);

   static constexpr S32 SlideStep = 4;
   static constexpr S32 SlideEnd = 40;
   static constexpr size_t MaxEntries = 200;

   bool onAdd() override;
   void onRemove() override;

   // Adds an entry ("<color:ffffff>" + text) at the top, hidden until the
   // slide that this starts ends.
   void addEntry(const std::string& text, const std::string& largeIcon,
                 const std::string& smallIcon);
   void greyOutEntries();

   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32) override {}

   // Oldest first; an entry deleted from outside reads null.
   const std::vector<SimObjectPtr<GuiPrecautionsLossContainer>>& getEntries() const
   {
      return mEntries;
   }
   GuiControl* getContent() const { return mContent; }
   bool isAnimating() const { return mAnimating; }

private:
   void slideStep();

   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiControl> mContent;
   std::vector<SimObjectPtr<GuiPrecautionsLossContainer>> mEntries;
   bool mAnimating = true;
   S32 mSlideOffset = 0;
};
} // namespace Thaumarchs
