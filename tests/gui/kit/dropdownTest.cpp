// The game's drop-downs: arrow keys and the first-letter search while the
// list is open, choosing by code (only "onCancel" reported), the callback
// drop-down's report on closing, and the label-and-drop-down pair.
#include "widgetTestSupport.h"

#include "platform/platformInput.h"
#include "platform/platformString.h"
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"

using namespace Thaumarchs;

namespace
{
constexpr U8 KeyB = KEY_A + 1, KeyQ = KEY_A + 16, Key7 = KEY_0 + 7;

class DropdownTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      installFixedFont(16);
      eval("new GuiControlProfile(gui_profile_dropdown) { fontType = \"Fixed\"; fontSize = 16; };"
           "new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Fixed\"; fontSize = 16; };"
           "$cancels = 0; function Drop::onCancel(%this) { $cancels++; }");
   }
   // A drop-down named Drop on the page with entries of the texts, ids 0 up.
   GuiExPopUpMenuCtrl* makeDropdown(std::initializer_list<const char*> texts)
   {
      auto* drop = new GuiExPopUpMenuCtrl;
      drop->setStaticField("profile", "gui_profile_dropdown");
      drop->setExtent(Point2I(120, 20));
      EXPECT_TRUE(drop->registerObject("Drop"));
      find("Page")->addObject(drop);
      S32 id = 0;
      for (const char* text : texts)
         drop->appendEntry(text, id++, 0);
      return drop;
   }
   static bool press(GuiControl* control, U8 keyCode, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.keyCode = keyCode;
      event.modifier = modifier;
      return control->onKeyDown(event);
   }
   static S32 cancels() { return S32(strToInt(Con::getVariable("$cancels"))); }
};
} // namespace

TEST_F(DropdownTest, LettersJumpToTheNextEntryBeginningWithThem)
{
   GuiExPopUpMenuCtrl* drop = makeDropdown({"Apple", "Berry", "Bean", "7 seas", "apricot"});
   drop->setSelected(0);
   EXPECT_TRUE(press(drop, KeyB)); // closed: handled, but nothing moves
   EXPECT_EQ(0, drop->getSelectedIndex());

   drop->onAction();
   ASSERT_TRUE(drop->isPopupOpen());
   const struct
   {
      U8 key;
      U8 modifier;
      S32 index;
   } presses[] = {
       {KeyB, 0, 1},          // the first B
       {KeyB, 0, 2},          // the next one
       {KeyB, 0, 1},          // the one after is no B: back to the first
       {KeyQ, 0, 1},          // no Q: stays
       {Key7, 0, 3},          // digits too
       {KEY_A, SI_LSHIFT, 3},  // a modifier: nothing
       {KEY_A, 0, 0},          // upper-case only: "apricot" is never found
       {KEY_UP, 0, 0},         // the first has none above
       {KEY_DOWN, 0, 1},
       {KEY_RIGHT, 0, 2},
       {KEY_LEFT, 0, 1},
   };
   for (const auto& p : presses)
   {
      EXPECT_TRUE(press(drop, p.key, p.modifier));
      EXPECT_EQ(p.index, drop->getSelectedIndex()) << int(p.key);
   }
   EXPECT_STREQ("Berry", drop->getText()); // the caption follows
   drop->closeList();
}

TEST_F(DropdownTest, TheLastEntryStaysAndDownStopsThere)
{
   GuiExPopUpMenuCtrl* drop = makeDropdown({"Apple", "Berry", "Bean"});
   drop->onAction();
   drop->setSelected(2);
   press(drop, KeyB);
   EXPECT_EQ(2, drop->getSelectedIndex());
   press(drop, KEY_DOWN);
   EXPECT_EQ(2, drop->getSelectedIndex());
   drop->closeList();
}

TEST_F(DropdownTest, ChoosingByCodeReportsOnlyCancel)
{
   eval("function Drop::onSelect(%this) { $selects++; } $selects = 0;");
   GuiExPopUpMenuCtrl* drop = makeDropdown({"Apple", "Berry"});
   drop->setSelected(1);
   EXPECT_EQ(1, drop->getSelectedIndex());
   EXPECT_STREQ("Berry", drop->getText());
   drop->setSelected(7); // no such id: nothing changes, still reported
   EXPECT_EQ(1, drop->getSelectedIndex());
   EXPECT_STREQ("Berry", drop->getText());
   EXPECT_EQ(2, cancels());
   EXPECT_EQ("0", std::string(Con::getVariable("$selects")));
}

namespace
{
std::vector<S32> gClosed;
void recordClose(SimObject*, GuiCallbackPopupCtrl*, S32 id)
{
   gClosed.push_back(id);
}
} // namespace

TEST_F(DropdownTest, TheCallbackDropdownReportsEachClosingWhileAwake)
{
   gClosed.clear();
   auto* drop = new GuiCallbackPopupCtrl(find("Page"), &recordClose);
   drop->setStaticField("profile", "gui_profile_dropdown");
   ASSERT_TRUE(drop->registerObject());
   drop->appendEntry("Low", 3, 0);
   drop->appendEntry("High", 4, 0);
   drop->setSelected(4);
   drop->closeList(); // asleep: ignored
   EXPECT_TRUE(gClosed.empty());
   find("Page")->addObject(drop);
   drop->onAction();
   drop->setSelected(4); // chosen while open: the closing keeps it
   drop->closeList();
   EXPECT_EQ(std::vector<S32>{4}, gClosed);
}

TEST_F(DropdownTest, TheLabelledDropdownSplitsItsWidthAndSelectsByText)
{
   auto* pair = new GuiDropdownWithText;
   pair->setExtent(Point2I(200, 24));
   ASSERT_TRUE(pair->registerObject());
   find("Page")->addObject(pair);
   GuiExPopUpMenuCtrl* drop = pair->getDropdown();
   ASSERT_TRUE(drop && pair->getLabel());
   EXPECT_EQ(RectI(100, 0, 100, 24), drop->getBounds());
   EXPECT_EQ(RectI(0, 4, 96, 24), pair->getLabel()->getBounds());
   pair->setExtent(Point2I(300, 30));
   EXPECT_EQ(RectI(150, 0, 150, 30), drop->getBounds());
   EXPECT_EQ(Point2I(150, 30), pair->getLabel()->getExtent());

   pair->setLabel("Quality");
   EXPECT_STREQ("<just:right>Quality", pair->getLabel()->getText());
   for (const char* text : {"Low", "Medium", "High"})
      pair->addEntry(text, S32(drop->getEntryCount()));
   pair->selectByText("High");
   EXPECT_EQ(2, pair->getSelected());
   EXPECT_EQ("High", pair->getSelectedText());
   pair->selectByText("Ultra"); // unknown: the entry with id 0
   EXPECT_EQ(0, pair->getSelected());
   EXPECT_EQ("Low", pair->getSelectedText());
}
