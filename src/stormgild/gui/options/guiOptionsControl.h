// GuiOptionsControl: the base of the options dialog's pages. A page edits
// the dialog's settings record through a plain pointer (the dialog outlives
// its pages) and shows, in the information box at its bottom, the
// explanatory text of the first listed control under the mouse.
//
// GuiOptionsInfoBox: that box, 540 x 100 at (30, 210) of the page: a
// one-tab book titled "options_information" holding a markup text.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/screenBuilding.h"

#include <string>
#include <utility>
#include <vector>

namespace Thaumarchs
{
struct OptionsSettings;

class GuiOptionsInfoBox : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiOptionsInfoBox);

   bool onAdd() override;
   void onRemove() override;
   void setText(const std::string& text);

   GuiResizableTabbook* getTabBook() const { return mTabBook; }
   GuiMLTextCtrl* getTextCtrl() const { return mText; }

private:
   SimObjectPtr<GuiResizableTabbook> mTabBook;
   SimObjectPtr<GuiMLTextCtrl> mText;
};

class GuiOptionsControl : public GuiControl
{
public:
   typedef GuiControl Parent;

   static constexpr S32 InfoX = 30;
   static constexpr S32 InfoY = 210;
   static constexpr S32 InfoWidth = 540;
   static constexpr S32 InfoHeight = 100;

   explicit GuiOptionsControl(OptionsSettings* settings) : mSettings(settings) {}

   bool onAdd() override;
   void onMouseMove(const GuiEventInfo& event) override;

   // Lists the control's information text (after those listed before).
   void addInfo(GuiControl* control, const std::string& text);

   GuiOptionsInfoBox* getInfoBox() const { return mInfoBox; }
   GuiControl* getShownInfoControl() const { return mShownInfoControl; }

protected:
   OptionsSettings* mSettings;
   SimObjectPtr<GuiOptionsInfoBox> mInfoBox;
   std::vector<std::pair<std::string, SimObjectPtr<GuiControl>>> mInfoEntries;
   SimObjectPtr<GuiControl> mShownInfoControl;
};

// The phrase of key in the current language.
std::string screenPhrase(const char* key);
// Makes a markup text of the profile at the position and extent with the
// text, registers it and adds it to parent; null when that failed or
// scripts deleted it or the parent.
GuiMLTextCtrl* addOptionsText(GuiControl* parent, const char* profile, const Point2I& position,
                              const Point2I& extent, const std::string& text);
} // namespace Thaumarchs
