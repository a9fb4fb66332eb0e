// The pop-up menu through the canvas: opening below or reversed above the
// control, choosing and cancelling, keys, schemes and the script interface.
#include "guiTestSupport.h"

#include "gui/controls/guiPopUpCtrl.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"

#include <strings.h>

namespace
{
class PopUpTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("$GUI::fontCacheDirectory = \"cache\";"
           "new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Arial\";"
           "  fontSize = 14; tab = true; canKeyFocus = true; fontColor = \"1 1 1 255\";"
           "  fontColorHL = \"2 2 2 255\"; fontColorSEL = \"3 3 3 255\"; };"
           "$Log = \"\";"
           "function Menu::onSelect(%this, %id, %text) { $Log = $Log @ \"select\" @ %id @ \"=\" @ %text @ \";\"; }"
           "function Menu::onCancel(%this) { $Log = $Log @ \"cancel;\"; }");
      mCanvas->drawFrame(false);
      Platform::advanceTime(10000);
   }

   // A menu at y with `count` entries "entry<i>" of id i.
   GuiPopUpMenuCtrl* makeMenu(S32 y, S32 count, const std::string& fields = "")
   {
      eval("new GuiControl(Page) { Extent = \"800 600\";"
           "  new GuiPopUpMenuCtrl(Menu) { Position = \"100 " + std::to_string(y) +
           "\"; Extent = \"120 20\"; " + fields + " }; };"
           "Canvas.setContent(Page);"
           "for ($i = 0; $i < " + std::to_string(count) + "; $i++) Menu.add(\"entry\" @ $i, $i);");
      return find<GuiPopUpMenuCtrl>("Menu");
   }
   static std::string takeScriptLog()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }
   void click(S32 x, S32 y)
   {
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }
   // The screen rectangle of the open list's scroll control.
   static RectI listRect(GuiPopUpMenuCtrl* menu)
   {
      GuiScrollCtrl* scroll = menu->getListScroll();
      return scroll ? RectI(scroll->localToGlobalCoord(Point2I(0, 0)), scroll->getExtent()) : RectI();
   }
};
} // namespace

TEST_F(PopUpTest, AListWithRoomOpensBelowAndAClickedRowIsChosen)
{
   GuiPopUpMenuCtrl* menu = makeMenu(100, 3, "Variable = \"$Chosen\";");
   click(150, 110);
   ASSERT_TRUE(menu->isPopupOpen());
   GuiPopUpTextListCtrl* list = menu->getOpenList();
   ASSERT_NE(nullptr, list);
   EXPECT_EQ(list, mCanvas->getFirstResponder());
   const RectI rect = listRect(menu);
   EXPECT_EQ(Point2I(100, 120), rect.point); // right under the control
   EXPECT_EQ(119, rect.extent.x);
   EXPECT_EQ(0, menu->getReverseBase());
   const S32 rowHeight = list->getCellSize().y;
   click(150, 120 + rowHeight + rowHeight / 2); // row 1
   EXPECT_FALSE(menu->isPopupOpen());
   EXPECT_EQ(nullptr, menu->getOpenList());
   EXPECT_EQ(nullptr, menu->getListScroll());
   EXPECT_EQ("select1=entry1;", takeScriptLog());
   EXPECT_STREQ("entry1", menu->getText());
   EXPECT_EQ("1", eval("return $Chosen;"));
   EXPECT_EQ(menu, mCanvas->getFirstResponder());
   // A press outside cancels and keeps the caption.
   click(150, 110);
   click(600, 500);
   EXPECT_FALSE(menu->isPopupOpen());
   EXPECT_EQ("cancel;", takeScriptLog());
   EXPECT_STREQ("entry1", menu->getText());
}

// Near the bottom the list opens upward in reverse order; ids keep mapping
// to their own entries afterwards, and the next opening below is in entry
// order again.
TEST_F(PopUpTest, NearTheBottomTheListOpensReversedAboveAndIdsStillMapToEntries)
{
   GuiPopUpMenuCtrl* menu = makeMenu(560, 20);
   eval("Menu.setSelected(3);");
   EXPECT_EQ("select3=entry3;", takeScriptLog());
   click(150, 565);
   ASSERT_TRUE(menu->isPopupOpen());
   GuiPopUpTextListCtrl* list = menu->getOpenList();
   EXPECT_EQ(19, menu->getReverseBase());
   EXPECT_EQ("entry19", std::string(list->getRow(0)->text));
   EXPECT_EQ(16, list->getSelectedCell().y); // the chosen entry, counted from the end
   const RectI rect = listRect(menu);
   EXPECT_LT(rect.point.y + rect.extent.y, 560); // above the control
   // The visually top row reports the last entry.
   click(150, rect.point.y + 2);
   EXPECT_EQ("select19=entry19;", takeScriptLog());
   // Ids map to entries whatever the last opening did.
   eval("Menu.setSelected(5);");
   EXPECT_EQ("select5=entry5;", takeScriptLog());
   EXPECT_STREQ("entry5", menu->getText());
   EXPECT_EQ("5", eval("return Menu.getSelected();"));
   // Opened below again, row 0 is entry 0.
   menu->setPosition(Point2I(100, 20));
   click(150, 25);
   ASSERT_TRUE(menu->isPopupOpen());
   EXPECT_EQ(0, menu->getReverseBase());
   EXPECT_EQ("entry0", std::string(menu->getOpenList()->getRow(0)->text));
   click(150, listRect(menu).point.y + 2);
   EXPECT_EQ("select0=entry0;", takeScriptLog());
}

TEST_F(PopUpTest, KeysStepThroughTheEntriesAndTheOpenListChoosesOrCancels)
{
   GuiPopUpMenuCtrl* menu = makeMenu(100, 3);
   eval("Menu.makeFirstResponder(true); Menu.setSelected(1);");
   takeScriptLog();
   key(KEY_UP);
   EXPECT_EQ("select0=entry0;", takeScriptLog());
   key(KEY_UP); // nothing before the first
   key(KEY_DOWN);
   key(KEY_DOWN);
   key(KEY_DOWN);
   EXPECT_EQ("select1=entry1;select2=entry2;", takeScriptLog());
   key(KEY_RETURN);
   ASSERT_TRUE(menu->isPopupOpen());
   key(KEY_ESCAPE);
   EXPECT_FALSE(menu->isPopupOpen());
   EXPECT_EQ("cancel;", takeScriptLog());
   EXPECT_STREQ("entry2", menu->getText()); // a cancel keeps the caption
   key(KEY_RETURN);
   key(KEY_DOWN); // the list's own keys move its row
   key(KEY_DOWN);
   key(KEY_RETURN);
   EXPECT_EQ("select1=entry1;", takeScriptLog());
   // replaceText 0 reports the choice but keeps the caption.
   eval("Menu.replaceText(0); Menu.setText(\"caption\");");
   key(KEY_RETURN);
   key(KEY_DOWN);
   key(KEY_RETURN);
   EXPECT_EQ("select0=entry0;", takeScriptLog());
   EXPECT_STREQ("caption", menu->getText());
}

TEST_F(PopUpTest, AnEntryWiderThanTheControlWidensTheList)
{
   GuiPopUpMenuCtrl* menu = makeMenu(100, 0);
   const std::string wide(40, 'W');
   eval("Menu.add(\"" + wide + "\", 1);");
   click(150, 110);
   ASSERT_TRUE(menu->isPopupOpen());
   GFont* font = menu->getControlProfile()->mFont.getObject();
   ASSERT_NE(nullptr, font);
   EXPECT_EQ(S32(font->getStrWidth(wide.c_str())) + 10 - 1, listRect(menu).extent.x);
}

TEST_F(PopUpTest, SchemesColourTheirEntriesAndUnknownSchemesUseTheProfile)
{
   GuiPopUpMenuCtrl* menu = makeMenu(100, 0);
   eval("Menu.addScheme(2, \"10 20 30\", \"40 50\", \"70 80 90 100\"); Menu.addScheme(0, \"1 1 1\", \"1 1 1\", \"1 1 1\");"
        "Menu.add(\"a\", 1, 2); Menu.add(\"b\", 2, 7); Menu.add(\"c\", 3);");
   const struct
   {
      S32 id;
      bool selected, mouseOver;
      ColorI expected;
   } cases[] = {
      {1, false, false, ColorI(10, 20, 30, 255)}, {1, false, true, ColorI(40, 50, 0, 255)},
      {1, true, true, ColorI(70, 80, 90, 255)},   {2, false, false, ColorI(1, 1, 1, 255)},
      {3, false, true, ColorI(2, 2, 2, 255)},     {3, true, false, ColorI(3, 3, 3, 255)},
   };
   for (const auto& c : cases)
   {
      ColorI color;
      EXPECT_TRUE(menu->entryColor(color, c.id, c.selected, c.mouseOver));
      EXPECT_EQ(c.expected, color) << c.id << c.selected << c.mouseOver;
   }
   ColorI color;
   EXPECT_FALSE(menu->entryColor(color, 99, false, false));
}

TEST_F(PopUpTest, TheScriptInterfaceFindsSortsClearsAndFillsFromEnumerations)
{
   makeMenu(100, 0);
   eval("Menu.add(\"beta\", 2); Menu.add(\"Alpha\", 1); Menu.add(\"gamma\", 3);");
   EXPECT_EQ("3", eval("return Menu.size();"));
   EXPECT_EQ("1", eval("return Menu.findText(\"Alpha\");"));
   EXPECT_EQ("-1", eval("return Menu.findText(\"alpha\");"));
   EXPECT_EQ("gamma", eval("return Menu.getTextById(3);"));
   eval("Menu.sort();");
   EXPECT_EQ("Alpha", eval("Menu.setSelected(1); return Menu.getText();"));
   eval("Menu.clear();");
   EXPECT_EQ("0 0 ", eval("return Menu.size() SPC Menu.getSelected() SPC Menu.getText();"));
   eval("Menu.setEnumContent(\"guicontrol\", \"horizsizing\");");
   EXPECT_EQ("5", eval("return Menu.size();"));
   EXPECT_EQ("center", eval("return Menu.getTextById(3);"));
   ConsoleCapture capture;
   eval("Menu.setEnumContent(\"NoSuchClass\", \"x\"); Menu.setEnumContent(\"GuiControl\", \"nope\");"
        "Menu.setEnumContent(\"GuiControl\", \"Extent\");");
   EXPECT_EQ((std::vector<std::string>{"failed to locate class rep for 'NoSuchClass'",
                                       "failed to locate field 'nope' for class 'GuiControl'",
                                       "field 'Extent' is not an enumeration for class 'GuiControl'"}),
             capture.warnings());
   EXPECT_EQ("5", eval("return Menu.size();"));
}

TEST_F(PopUpTest, GoingToSleepClosesTheList)
{
   GuiPopUpMenuCtrl* menu = makeMenu(100, 3);
   click(150, 110);
   ASSERT_TRUE(menu->isPopupOpen());
   eval("Canvas.setContent(new GuiControl());");
   EXPECT_FALSE(menu->isPopupOpen());
   EXPECT_EQ(nullptr, menu->getOpenList());
   EXPECT_EQ("cancel;", takeScriptLog());
}

// Opening the list registers its parts (the scroll, the list, the layer
// behind them), and each part's onAdd runs script: a script that deletes
// the menu, the part itself, another part or the canvas (and the page with
// it) stops the opening, and nothing is used after it is freed. The menu,
// when it stays, is closed and opens again once the script is gone.
TEST_F(PopUpTest, APartsOnAddDeletingTheMenuAPartOrTheCanvasStopsTheOpening)
{
   const struct
   {
      int addition; // the part's onAdd (1: the scroll, 2: the list, 3: the layer)
      const char* deletes;
      bool menuStays;
   } cases[] = {
      {1, "Menu", false},     {2, "Menu", false},     {3, "Menu", false},
      {1, "%this", true},     {2, "%this", true},     {3, "%this", true},
      {2, "$FirstPart", true}, {3, "$FirstPart", true}, {3, "Canvas", false},
   };
   int package = 0;
   for (const auto& c : cases)
   {
      const std::string name = "PopUpPartAdd" + std::to_string(++package);
      const std::string what = std::to_string(c.addition) + " " + c.deletes;
      GuiPopUpMenuCtrl* menu = makeMenu(100, 3);
      eval("$Additions = 0; $FirstPart = 0;"
           "package " + name + " { function GuiControl::onAdd(%this) {"
           "  $Additions++; if ($Additions == 1) $FirstPart = %this;"
           "  if ($Additions == " + std::to_string(c.addition) + ") " + c.deletes + ".delete(); } };"
           "activatePackage(" + name + ");");
      moveTo(150, 110);
      mouseButton(KEY_BUTTON0, true); // opens the list
      eval("deactivatePackage(" + name + ");");
      if (Canvas)
         mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(c.menuStays, find<GuiPopUpMenuCtrl>("Menu") != nullptr) << what;
      if (!Canvas)
      {
         // The test's own canvas went: a new one for the next case.
         mCanvas = new GuiCanvas;
         ASSERT_TRUE(mCanvas->registerObject("Canvas"));
         Canvas = mCanvas;
      }
      if (c.menuStays && find<GuiPopUpMenuCtrl>("Menu"))
      {
         EXPECT_FALSE(menu->isPopupOpen()) << what;
         EXPECT_EQ(nullptr, menu->getOpenList()) << what;
         EXPECT_EQ(nullptr, menu->getListScroll()) << what;
         click(150, 110);
         EXPECT_TRUE(menu->isPopupOpen()) << what;
      }
      if (find<GuiControl>("Page"))
         eval("Page.delete();");
   }
}

// Closing the list puts its layer to sleep, and a part's onSleep script may
// delete the menu: the closing stops using it, whether a row was chosen or
// the press fell outside the list.
TEST_F(PopUpTest, APartsOnSleepDeletingTheMenuWhileTheListClosesStopsTheClosing)
{
   int package = 0;
   for (const bool onARow : {false, true})
   {
      GuiPopUpMenuCtrl* menu = makeMenu(100, 3);
      click(150, 110);
      ASSERT_TRUE(menu->isPopupOpen());
      const S32 rowHeight = menu->getOpenList()->getCellSize().y;
      const std::string name = "PopUpPartSleep" + std::to_string(++package);
      eval("package " + name + " { function GuiControl::onSleep(%this) {"
           "  if (isObject(Menu)) Menu.delete(); } };"
           "activatePackage(" + name + ");");
      if (onARow)
         click(150, 120 + rowHeight + rowHeight / 2);
      else
         click(700, 500);
      eval("deactivatePackage(" + name + ");");
      EXPECT_EQ(nullptr, find<GuiPopUpMenuCtrl>("Menu")) << onARow;
      // The list's layer went: the page is all the canvas holds.
      EXPECT_EQ("1", eval("return Canvas.getCount();")) << onARow;
      if (find<GuiControl>("Page"))
         eval("Page.delete();");
   }
}

// The class pop-up offers every control class by name (id 0, so scripts read
// the text), sorted, but neither canvases nor input controls and nothing
// that is not a control.
TEST_F(PopUpTest, TheClassListHoldsTheControlClassesSortedWithoutCanvasAndInput)
{
   eval("new GuiControlListPopUp(Classes) { Extent = \"120 20\"; };");
   auto* list = find<GuiControlListPopUp>("Classes");
   ASSERT_NE(nullptr, list);
   std::vector<std::string> names;
   for (U32 i = 0; i < list->getEntryCount(); ++i)
   {
      EXPECT_EQ(0, list->getEntry(i).id) << list->getEntry(i).text;
      names.emplace_back(list->getEntry(i).text);
   }
   EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b)
                              { return strcasecmp(a.c_str(), b.c_str()) < 0; }));
   auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
   for (const char* shown : {"GuiControl", "GuiPopUpMenuCtrl", "GuiControlListPopUp", "GuiGraphCtrl",
                             "DbgFileView", "GuiScrollCtrl"})
      EXPECT_TRUE(has(shown)) << shown;
   for (const char* hidden : {"GuiCanvas", "GuiInputCtrl", "SimObject", "ScriptObject", "GuiControlProfile"})
      EXPECT_FALSE(has(hidden)) << hidden;
   // Every control class but the two kinds is there.
   U32 controls = 0;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      controls += rep->isClass(GuiControl::getStaticClassRep()) &&
                  !rep->isClass(GuiCanvas::getStaticClassRep()) &&
                  !rep->isClass(AbstractClassRep::findClassRep("GuiInputCtrl"));
   EXPECT_EQ(controls, names.size());
   eval("Classes.delete();");
}
