// The kit's controls under scripts that delete parts, siblings or the
// control itself from the callbacks the parts raise (onRemove, onSleep,
// onAdd, onResize): nothing is used after it is freed, nothing is freed
// twice, and what was deleted is gone. And tiled pictures of a huge extent,
// which draw only the tiles the screen shows.
//
// The callbacks live in packages that each test activates and drops, so
// that the class namespaces of the other tests stay as they were.
#include "kitTestSupport.h"

#include "stormgild/gui/kit/guiAnnouncement.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"


using namespace Thaumarchs;

namespace
{
class KitScriptDeletionTest : public KitTest
{
protected:
   void SetUp() override
   {
      KitTest::SetUp();
      addKitPictures({{"btn_n.png", "tooltip_tile.png"}}); // an 8 x 4 tile
      addMessageBoxProfiles();
      // Every other child of the part's parent, last first.
      eval("function deleteSiblings(%part) {"
           "  %parent = %part.getGroup();"
           "  for (%i = %parent.getCount() - 1; %i >= 0; %i--)"
           "    if (%i < %parent.getCount() && %parent.getObject(%i) != %part)"
           "      %parent.getObject(%i).delete();"
           "}");
   }
   void TearDown() override
   {
      dropCallbacks();
      KitTest::TearDown();
   }

   // Defines the callbacks (script text of function definitions) in a
   // package of their own and activates it. A package keeps every function
   // ever defined in it, so each call takes a new one: callbacks of earlier
   // cases and tests never come back.
   void callbacks(const std::string& definitions)
   {
      dropCallbacks();
      static int packages = 0;
      mPackage = "KitDeletion" + std::to_string(++packages);
      eval("package " + mPackage + " { " + definitions + " }; activatePackage(" + mPackage +
           ");");
   }
   void dropCallbacks()
   {
      if (!mPackage.empty())
         eval("deactivatePackage(" + mPackage + ");");
      mPackage.clear();
   }
   std::string mPackage;

   // The ids of the control's children and their children.
   static std::vector<U32> partIds(GuiControl* control)
   {
      std::vector<U32> ids;
      for (U32 i = 0; GuiControl* child = control->getChild(i); ++i)
      {
         ids.push_back(child->getId());
         const std::vector<U32> inner = partIds(child);
         ids.insert(ids.end(), inner.begin(), inner.end());
      }
      return ids;
   }
   static size_t stillThere(const std::vector<U32>& ids)
   {
      size_t count = 0;
      for (U32 id : ids)
         count += Sim::findObject(id) != nullptr;
      return count;
   }

   void draw() { mCanvas->drawFrame(false); }

   // The textured draws of one picture in the last frame.
   size_t drawsOf(const std::string& file) const
   {
      size_t count = 0;
      for (const std::string& texture : drawnTextures())
         count += texture == file;
      return count;
   }

};

// Tiles of `size` from `origin` (count of them) that meet [low, high).
S32 tilesMeeting(S32 origin, S32 size, S32 count, S32 low, S32 high)
{
   S32 meeting = 0;
   for (S32 i = 0; i < count; ++i)
      meeting += origin + (i + 1) * size > low && origin + i * size < high;
   return meeting;
}
} // namespace

// --- parts deleting their siblings while the control goes ------------------------------------

TEST_F(KitScriptDeletionTest, ControlsFreeEachPartOnceWhenAPartsOnRemoveDeletesTheOthers)
{
   const struct
   {
      const char* control; // script that makes the control named Kit
      const char* part;    // the class of the part whose onRemove deletes its siblings
   } cases[] = {
       {"MessageBoxOk(\"Title\", \"Message\"); GUI_MessageBox.setName(Kit);", "GuiResizableBox"},
       {"MessageBoxYesNo2(\"Title\", \"Message\"); GUI_MessageBox.setName(Kit);",
        "GuiCallbackButton"},
       {"Page.add(new GuiSlider(Kit) { Extent = \"200 27\"; });", "GuiResizableBox"},
       {"Page.add(new GuiSlider(Kit) { Extent = \"200 27\"; });", "GuiPressableButton"},
       // The arrows appear on the first frame.
       {"Page.add(new GuiResizableTabbook(Kit) { Extent = \"300 200\"; });"
        "Kit.addTab(\"a\"); Kit.addTab(\"b\", 1);",
        "GuiScrollTabBarButton"},
       {"Page.add(new GuiResizableTabbook(Kit) { Extent = \"300 200\"; });"
        "Kit.addTab(\"a\"); Kit.addTab(\"b\", 1);",
        "GuiResizableButton"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(std::string(c.control) + " / " + c.part);
      eval(c.control);
      draw();
      auto* kit = find("Kit");
      ASSERT_TRUE(kit);
      const std::vector<U32> parts = partIds(kit);
      ASSERT_GE(parts.size(), 3u);
      callbacks(std::string("function ") + c.part + "::onRemove(%this) { deleteSiblings(%this); }");
      eval("Kit.delete();");
      EXPECT_FALSE(find("Kit"));
      EXPECT_EQ(0u, stillThere(parts));
      dropCallbacks();
   }
}

// --- drawing ----------------------------------------------------------------------------------

// A tab book makes its scroll arrows as it first draws; an arrow's onAdd
// script deletes a control whose drawing is still under way around it.
TEST_F(KitScriptDeletionTest, DrawingStopsWhenAChildsScriptDeletesTheControlThatDrawsIt)
{
   const char* const holders[] = {
       "GuiMLTextCtrl", "GuiMLTextEditCtrl", "GuiFadeinBitmapCtrl", "GuiPositionButton",
       "GuiCityInfo",   "GuiCVMember",       "GuiMedalObject",      "GuiIslandCtrl",
       "GuiMarket",     "GuiPvpMatchInit",   "Canvas"};
   for (const char* holder : holders)
   {
      SCOPED_TRACE(holder);
      const std::string doomed = std::string(holder) == "Canvas" ? "Canvas" : "Kit";
      if (doomed == "Kit")
         add(std::string("new ") + holder + "(Kit) { Extent = \"400 300\"; }");
      GuiControl* parent = find(doomed == "Kit" ? "Kit" : "Page");
      ASSERT_TRUE(parent);
      auto* book = new GuiResizableTabbook;
      book->setExtent(Point2I(300, 200));
      ASSERT_TRUE(book->registerObject("Book"));
      parent->addObject(book);
      eval("Book.addTab(\"a\"); Book.addTab(\"b\", 1);");
      callbacks("function GuiScrollTabBarButton::onAdd(%this) { " + doomed + ".delete(); }");
      draw();
      EXPECT_FALSE(find(doomed.c_str()));
      dropCallbacks();
      eval("if (isObject(Book)) Book.delete();");
      if (doomed == "Canvas")
      {
         mCanvas = new GuiCanvas;
         ASSERT_TRUE(mCanvas->registerObject("Canvas"));
         Canvas = mCanvas;
      }
   }
}

// --- a section resized in a pane that lays its text out again ---------------------------------

// A city pane lays out its castle text whenever a child resizes, and the
// text's onResize script deletes the section being resized.
TEST_F(KitScriptDeletionTest, ASectionStopsResizingWhenItsPanesTextScriptDeletesIt)
{
   add("new GuiCityInfo(Kit) { Extent = \"400 300\"; }");
   GuiControl* pane = find("Kit");
   ASSERT_TRUE(pane);
   for (const bool throughContent : {false, true})
   {
      SCOPED_TRACE(throughContent ? "content grows" : "section resized");
      auto* section = new GuiCollapseCtrl;
      section->setExtent(Point2I(200, 10));
      ASSERT_TRUE(section->registerObject("Section"));
      section->mOwner = pane;
      pane->addObject(section);
      auto* content = new GuiControl;
      content->setExtent(Point2I(200, 60));
      ASSERT_TRUE(content->registerObject());
      section->addObject(content);
      SimObjectPtr<GuiCollapseCtrl> held = section;
      callbacks("function GuiMLTextCtrl::onResize(%this) {"
                "  if (isObject(Section)) Section.delete(); }");
      if (throughContent)
         section->updateHeight();
      else
         section->setExtent(Point2I(180, 40));
      EXPECT_FALSE(held);
      dropCallbacks();
      draw();
   }
}

// --- removing a tab ----------------------------------------------------------------------------

TEST_F(KitScriptDeletionTest, RemovingATabSurvivesItsButtonsOnSleepDeletingAnything)
{
   const struct
   {
      const char* callback;
      bool bookStays;
   } cases[] = {
       {"function GuiResizableButton::onSleep(%this) { Kit.delete(); }", false},
       {"function GuiResizableButton::onSleep(%this) { %this.delete(); }", true},
       {"function GuiResizableButton::onSleep(%this) { deleteSiblings(%this); }", true},
       {"function GuiResizableBox::onSleep(%this) { Kit.delete(); }", false},
       {"function GuiResizableBox::onSleep(%this) { deleteSiblings(%this); }", true},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.callback);
      eval("Page.add(new GuiResizableTabbook(Kit) { Extent = \"300 200\"; });"
           "Kit.addTab(\"a\"); Kit.addTab(\"b\"); Kit.addTab(\"c\"); Kit.selectTab(\"a\");");
      draw();
      auto* book = find<GuiResizableTabbook>("Kit");
      ASSERT_TRUE(book);
      SimObjectPtr<GuiControl> button = book->getTabs()[0].button.getObject();
      SimObjectPtr<GuiControl> page = book->getTabs()[0].page.getObject();
      callbacks(c.callback);
      EXPECT_EQ("1", eval("return Kit.removeTab(\"a\");"));
      EXPECT_FALSE(button);
      EXPECT_FALSE(page);
      ASSERT_EQ(c.bookStays, find("Kit") != nullptr);
      if (c.bookStays)
      {
         for (const auto& tab : book->getTabs())
            EXPECT_NE("a", tab.name);
         draw();
         eval("Kit.delete();");
      }
      dropCallbacks();
   }
}

// --- adding a tab ------------------------------------------------------------------------------

TEST_F(KitScriptDeletionTest, AddingATabSurvivesItsPartsOnAddDeletingTheBookOrThemselves)
{
   const struct
   {
      const char* part; // the class of the part whose onAdd runs the body
      const char* body;
      bool bookStays;
      size_t tabs; // the tabs the book keeps when it stays
   } cases[] = {
       {"GuiResizableButton", "Kit.delete();", false, 0},
       {"GuiResizableButton", "%this.delete();", true, 0},
       {"GuiResizableBox", "Kit.delete();", false, 0},
       {"GuiResizableBox", "%this.delete();", true, 1},
       {"GuiMLTextCtrl", "Kit.delete();", false, 0},
       {"GuiMLTextCtrl", "%this.delete();", true, 1},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(std::string(c.part) + " / " + c.body);
      eval("Page.add(new GuiResizableTabbook(Kit) { Extent = \"300 200\";"
           "  TabTextProfile = gui_profile_small_ml_text; });");
      const size_t pageChildren = find<GuiControl>("Page")->size();
      callbacks(std::string("function ") + c.part + "::onAdd(%this) { " + c.body + " }");
      eval("Kit.addTab(\"a\", 1);");
      dropCallbacks();
      auto* book = find<GuiResizableTabbook>("Kit");
      ASSERT_EQ(c.bookStays, book != nullptr);
      if (book)
      {
         EXPECT_EQ(c.tabs, book->getTabs().size());
         draw();
         eval("Kit.delete();");
      }
      // Nothing the book made is left on the page.
      EXPECT_EQ(pageChildren - 1, find<GuiControl>("Page")->size());
      draw();
   }
}

TEST_F(KitScriptDeletionTest, TheCloseButtonSurvivesItsTabsOnSleepDeletingTheBook)
{
   eval("Page.add(new GuiResizableTabbook(Kit) { Extent = \"300 200\";"
        "  TabLeftBitmap = \"art/tab_l\"; TabMiddleBitmap = \"art/tab_m\";"
        "  TabRightBitmap = \"art/tab_r\"; CloseButtonBitmap = \"art/close\";"
        "  TabTextProfile = gui_profile_small_ml_text; });"
        "Kit.addTab(\"a\", 1); Kit.addTab(\"b\"); Kit.selectTab(\"a\");");
   draw();
   draw();
   auto* book = find<GuiResizableTabbook>("Kit");
   GuiControl* close = book->getTabs()[0].button->getChild(2);
   ASSERT_TRUE(close);
   ASSERT_TRUE(close->isVisible());
   callbacks("function GuiResizableButton::onSleep(%this) { Kit.delete(); }");
   const Point2I at = close->localToGlobalCoord(Point2I(4, 4));
   moveTo(at.x, at.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(find("Kit"));
   draw();
}

TEST_F(KitScriptDeletionTest, SelectingABitmapTabSurvivesItsAnimationsOnRemoveDeletingTheBook)
{
   add("new GuiBitmapTabbook(Kit) { Extent = \"300 200\"; }");
   auto* book = find<GuiBitmapTabbook>("Kit");
   for (const char* name : {"A", "B", "C"})
      book->addTab(name, "art/kb", Point2I(40, 20));
   // The next tab flashes; selecting it stops the flash.
   book->getTabs()[1].button->startAnimationOnce("NoSuchAnimationProfile", -1);
   callbacks("function GuiBitmapAnimationOnce::onRemove(%this) { Kit.delete(); }");
   eval("Kit.selectNext();");
   EXPECT_FALSE(find("Kit"));
   draw();
}

// --- adding a member --------------------------------------------------------------------------

TEST_F(KitScriptDeletionTest, AddingAMemberStopsWhenItsCountTextDeletesTheList)
{
   for (const char* callback : {"onAdd", "onWake"})
   {
      SCOPED_TRACE(callback);
      eval("Page.add(new GuiMemberCtrl(Kit) { Extent = \"250 300\"; });");
      callbacks(std::string("function GuiMLTextCtrl::") + callback +
                "(%this) { if (%this.getText() $= \"7\") Kit.delete(); }");
      eval("Kit.addMember(\"art/check\", \"Ann\", \"art/check\", \"art/check\", \"7\", 1);");
      EXPECT_FALSE(find("Kit"));
      draw();
      dropCallbacks();
   }
}

// --- the markup layout's onResize ---------------------------------------------------------------

TEST_F(KitScriptDeletionTest, AShowingTooltipSurvivesItsTextsOnResizeDeletingTheBoxOrTheCarrier)
{
   eval("new GuiControl(GUI_MainMenu) { Extent = \"800 600\"; };"
        "Canvas.setContent(GUI_MainMenu);");
   for (const char* body : {"%this.getGroup().delete();", "Carrier.delete();"})
   {
      SCOPED_TRACE(body);
      eval("GUI_MainMenu.add(new GuiCtrlWithTooltip(Carrier) { Position = \"100 100\";"
           "  Extent = \"40 20\"; });");
      auto* carrier = find<GuiCtrlWithTooltip>("Carrier");
      carrier->setTooltip("Explains itself");
      moveTo(300, 300);
      moveTo(110, 110);
      SimObjectPtr<GuiTooltip> box = carrier->getTooltip()->getTooltipCtrl();
      ASSERT_TRUE(box);
      callbacks(std::string("function GuiMLTextCtrl::onResize(%this) { ") + body + " }");
      ticks(7); // past the 200 ms delay: the text is set and laid out
      EXPECT_FALSE(box);
      draw();
      dropCallbacks();
      if (find("Carrier"))
         eval("Carrier.delete();");
   }
}

TEST_F(KitScriptDeletionTest, AnAnnouncementSurvivesItsTextsOnResizeDeletingTheTextOrItself)
{
   eval("Page.add(new GuiControl(GUI_Lobby) { Extent = \"800 600\"; });");
   for (const char* body : {"%this.delete();", "%this.getGroup().getGroup().delete();"})
   {
      SCOPED_TRACE(body);
      auto* note = new GuiAnnouncement;
      ASSERT_TRUE(note->registerObject());
      note->attachToScreen();
      note->setPosition(Point2I(100, 100)); // on screen, where it draws
      SimObjectPtr<GuiAnnouncement> held = note;
      SimObjectPtr<GuiMLTextCtrl> text = note->getTextCtrl();
      note->show("Title", "Message");
      // The first layout comes before the frame's drawing; the second is
      // the announcement's own, while it draws.
      callbacks(std::string("function GuiMLTextCtrl::onResize(%this) {"
                            "  $resizes = $resizes + 1; if ($resizes == 2) ") +
                body + " }");
      eval("$resizes = 0;");
      draw();
      EXPECT_EQ("2", eval("return $resizes;"));
      EXPECT_FALSE(text);
      dropCallbacks();
      draw();
      if (held)
         held->deleteObject();
   }
}

// --- tiles of a huge extent ---------------------------------------------------------------------

TEST_F(KitScriptDeletionTest, AHugeTiledBitmapDrawsOnlyTheTilesItsWindowShows)
{
   // An 8 x 4 picture over 40000 x 40000 pixels, seen through a 100 x 100
   // window at (50, 50): 13 columns and 25 rows of tiles meet it.
   eval("Page.add(new GuiControl(Window) { Position = \"50 50\"; Extent = \"100 100\"; });"
        "Window.add(new GuiBitmapCtrl(Pic) { Position = \"0 0\"; Extent = \"40000 40000\";"
        "  wrap = true; bitmap = \"art/btn_n\"; });");
   mDevice->clearLog();
   draw();
   EXPECT_EQ(13u * 25u, drawsOf("art/btn_n.png"));

   // Shifted by the start point, the window still sees whole rows and
   // columns: the part tiles at its edges are drawn, no more.
   eval("Pic.setValue(1, 1);"); // start 5 3
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   EXPECT_EQ(size_t(tilesMeeting(50 - 5, 8, 5001, 50, 150) * tilesMeeting(50 - 3, 4, 10001, 50, 150)),
             drawsOf("art/btn_n.png"));
}

TEST_F(KitScriptDeletionTest, AHugeTooltipDrawsOnlyTheTilesOnScreen)
{
   eval("new GuiControl(GUI_MainMenu) { Extent = \"800 600\"; };"
        "Canvas.setContent(GUI_MainMenu);"
        "GUI_MainMenu.add(new GuiCtrlWithTooltip(Carrier) { Position = \"100 100\";"
        "  Extent = \"40 20\"; });");
   auto* carrier = find<GuiCtrlWithTooltip>("Carrier");
   carrier->setTooltip("Explains itself");
   moveTo(110, 110);
   ticks(7);
   GuiTooltip* box = carrier->getTooltip()->getTooltipCtrl();
   ASSERT_TRUE(box);
   ASSERT_TRUE(box->isVisible());
   box->setExtent(Point2I(40000, 40000));
   mDevice->clearLog();
   draw();
   const Point2I at = box->getPosition();
   EXPECT_EQ(size_t(tilesMeeting(at.x, 8, 5000, 0, 800) * tilesMeeting(at.y, 4, 10000, 0, 600)),
             drawsOf("vexa/client/gui/images/tooltip_tile.png"));
}

// A loading bar takes the size of its pieces as it wakes; the scripts that
// size reaches (here the city pane's text, laid out again as its child grows)
// may delete the bar, or the pane with it.
TEST_F(KitScriptDeletionTest, ALoadingBarStopsWakingWhenItsNewSizeDeletesIt)
{
   for (const char* doomed : {"Bar", "Kit"})
   {
      SCOPED_TRACE(doomed);
      add("new GuiCityInfo(Kit) { Extent = \"400 300\"; }");
      callbacks(std::string("function GuiMLTextCtrl::onResize(%this) { if (isObject(") + doomed +
                ")) " + doomed + ".delete(); }");
      eval("Kit.add(new GuiLoadingBar(Bar) { Extent = \"10 10\"; bitmap = \"art/bar\"; });");
      EXPECT_FALSE(find("Bar"));
      dropCallbacks();
      eval("if (isObject(Kit)) Kit.delete();");
      draw();
   }
}
