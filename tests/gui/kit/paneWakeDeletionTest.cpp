// The lobby's panes and the hero windows under scripts that delete the pane, its parent or its
// parts while it wakes: from the pane's own onWake, from a part's onWake and
// from the onResize of a text the pane lays out as it wakes. Nothing is used
// after it is freed, and what was deleted is gone.
//
// The callbacks live in a package of each case's own that the case activates
// and drops, so that the class namespaces of the other cases and tests stay
// as they were.
#include "kitTestSupport.h"

#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gui/armyHq/customizeFrame.h"
#include "stormgild/gui/armyHq/thaumarchWindow.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/panes/guiPatriaQuests.h"
#include "stormgild/gui/lobby/panes/guiPvpMatchInit.h"
#include "stormgild/gui/lobby/panes/guiTerritoryMobs.h"

#include <memory>

using namespace Thaumarchs;

namespace
{
class PaneWakeDeletionTest : public KitTest
{
protected:
   void SetUp() override
   {
      KitTest::SetUp();
      eval("new GuiControlProfile(gui_profile_default) { modal = false; };");
   }
   void TearDown() override
   {
      eval("deactivatePackage(" + mPackage + ");");
      KitTest::TearDown();
   }

   // Defines the callbacks (script text of function definitions) in a
   // package of their own (a package keeps what earlier definitions of it
   // added) and activates it.
   void callbacks(const std::string& definitions)
   {
      eval("deactivatePackage(" + mPackage + ");");
      mPackage = "PaneDeletion" + std::to_string(++mPackages);
      eval("package " + mPackage + " { " + definitions + " }; activatePackage(" + mPackage + ");");
   }
   void dropCallbacks() { eval("deactivatePackage(" + mPackage + ");"); }

   // A holder (not yet on the page) with the pane "Kit" in it.
   static void makePane(const char* type)
   {
      eval(std::string("new GuiControl(Holder) { Extent = \"400 600\"; };"
                       "Holder.add(new ") +
           type + "(Kit) { Extent = \"230 500\"; });");
   }

   // Two mobs' rows in the list named Kit.
   static void addMobs()
   {
      auto* list = dynamic_cast<GuiTerritoryMobsContent*>(find("Kit"));
      ASSERT_TRUE(list);
      std::vector<std::shared_ptr<GameServer::MobDescription>> mobs;
      for (const char* name : {"Wolf", "Bear"})
      {
         auto mob = std::make_shared<GameServer::MobDescription>();
         mob->firstText = name;
         mob->secondText = "It bites and then it bites again.";
         mobs.push_back(mob);
      }
      list->setMobs(mobs);
      ASSERT_EQ(2u, list->getRows().size());
      ASSERT_TRUE(list->getRows()[0] && list->getRows()[1]);
   }

   std::string mPackage = "PaneDeletion0";
   int mPackages = 0;
};
} // namespace

TEST_F(PaneWakeDeletionTest, PanesStopWhenAScriptDeletesThemWhileTheyWake)
{
   const struct
   {
      const char* type;
      bool mobs;               // the list gets two rows before it wakes
      const char* callbacks;   // what deletes what
      const char* victim;      // the object the callbacks delete
   } cases[] = {
       {"GuiPatriaInfo", false, "function GuiPatriaInfo::onWake(%this) { %this.delete(); }", "Kit"},
       {"GuiPatriaInfo", false, "function GuiPatriaInfo::onWake(%this) { Holder.delete(); }",
        "Holder"},
       // The quest list's play button deletes the window around it.
       {"GuiPatriaInfo", false, "function GuiPatriaPlayButton::onWake(%this) { Kit.delete(); }",
        "Kit"},
       {"GuiPatriaPlayButton", false,
        "function GuiPatriaPlayButton::onWake(%this) { %this.delete(); }", "Kit"},
       {"GuiTerritoryMobsObject", false,
        "function GuiTerritoryMobsObject::onWake(%this) { %this.delete(); }", "Kit"},
       // The description's layout, when the row wakes, runs its onResize.
       {"GuiTerritoryMobsObject", false,
        "function GuiMLTextCtrl::onResize(%this) { if (%this.getGroup() == Kit.getId())"
        " Kit.delete(); }",
        "Kit"},
       {"GuiTerritoryMobsContent", true,
        "function GuiTerritoryMobsContent::onWake(%this) { %this.delete(); }", "Kit"},
       {"GuiTerritoryMobsContent", true,
        "function GuiTerritoryMobsContent::onWake(%this) { %this.getObject(0).delete(); }", ""},
       {"GuiTerritoryMobsContent", true,
        "function GuiTerritoryMobsObject::onWake(%this) { Kit.delete(); }", "Kit"},
       {"GuiTerritoryMobsContent", true,
        "function GuiMLTextCtrl::onResize(%this) { if (isObject(Kit)) Kit.delete(); }", "Kit"},
       // The profile pages' title.
       {"GuiInspectThaumarchTitle", false,
        "function GuiInspectThaumarchTitle::onWake(%this) { %this.delete(); }", "Kit"},
       // The hero windows of the army screens.
       {"ThaumarchWindow", false, "function ThaumarchWindow::onWake(%this) { %this.delete(); }",
        "Kit"},
       {"CustomizeFrame", false, "function CustomizeFrame::onWake(%this) { Holder.delete(); }",
        "Holder"},
       // The frame builds its turn buttons beside it at its first wake.
       // (The frame names itself CustomizationFrame.)
       {"CustomizeFrame", false,
        "function RotationButton::onAdd(%this) { CustomizationFrame.delete(); }",
        "CustomizationFrame"},
       // The island editor's panel (named GUI_I_IslandCp), a pane deleting
       // it, a pane deleting itself, and the territory tooltip (GUI_I_Tooltip).
       {"GuiIslandCp", false, "function GuiIslandCp::onWake(%this) { %this.delete(); }", "GUI_I_IslandCp"},
       {"GuiIslandCp", false,
        "function GuiIslandCpTerritoryContent::onWake(%this) { GUI_I_IslandCp.delete(); }", "GUI_I_IslandCp"},
       {"GuiIslandCp", false,
        "function GuiIslandCpDynamicMeshesContent::onWake(%this) { %this.delete(); }",
        "GUI_I_DynamicMeshesContent"},
       {"GuiIslandCpParticleEffectsContent", false,
        "function GuiIslandCpParticleEffectsContent::onWake(%this) { %this.delete(); }", "Kit"},
       {"GuiTerritoryTooltip", false, "function GuiTerritoryTooltip::onWake(%this) { %this.delete(); }",
        "GUI_I_Tooltip"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(std::string(c.type) + ": " + c.callbacks);
      makePane(c.type);
      if (c.mobs)
         addMobs();
      ASSERT_TRUE(find("Kit") || find("CustomizationFrame") || find("GUI_I_IslandCp") || find("GUI_I_Tooltip"));
      callbacks(c.callbacks);
      eval("Page.add(Holder);");
      dropCallbacks();
      if (*c.victim)
         EXPECT_FALSE(find(c.victim));
      else if (auto* list = dynamic_cast<GuiTerritoryMobsContent*>(find("Kit")))
      {
         // The first row went; the list stacks what is left.
         EXPECT_TRUE(list->isAwake());
         size_t rows = 0;
         for (const auto& row : list->getRows())
            rows += row != nullptr;
         EXPECT_EQ(1u, rows);
      }
      else
         ADD_FAILURE() << "the list went with its row";
      if (find("Holder"))
         eval("Holder.delete();");
   }
}

// Clearing a control puts each child to sleep: a child's onSleep script may
// delete the control being cleared, and the clearing stops there.
TEST_F(PaneWakeDeletionTest, ClearingAControlStopsWhenAChildsOnSleepDeletesIt)
{
   eval("new GuiControl(Holder) { Extent = \"100 100\"; };"
        "Holder.add(new GuiControl(SleepA) { class = SleepKill; });"
        "Holder.add(new GuiControl(SleepB) { class = SleepKill; });"
        "Page.add(Holder);");
   ASSERT_TRUE(find("SleepB") && find("Holder")->isAwake());
   callbacks("function SleepKill::onSleep(%this) { if (isObject(Holder)) Holder.delete(); }");
   eval("Holder.clear();");
   dropCallbacks();
   EXPECT_FALSE(find("Holder"));
   EXPECT_FALSE(find("SleepB"));
}

// Clearing ends whatever the members' scripts do: a child's onSleep may add
// it back to the control being cleared, and a child's onRemove may clear the
// control that is deleting it (whose members it already let go of stay in
// its list until it is destroyed).
TEST_F(PaneWakeDeletionTest, ClearingEndsWhenAChildComesBackOrTheControlIsGoing)
{
   eval("new GuiControl(Holder) { Extent = \"100 100\"; };"
        "Holder.add(new GuiControl(BackA) { class = SleepBack; });"
        "Holder.add(new GuiControl(BackB) { class = SleepBack; });"
        "Page.add(Holder);");
   ASSERT_TRUE(find("Holder")->isAwake());
   callbacks("function SleepBack::onSleep(%this) { Holder.add(%this); }");
   eval("Holder.clear();");
   dropCallbacks();
   ASSERT_TRUE(find("Holder"));
   EXPECT_EQ("0", eval("return Holder.getCount();"));
   EXPECT_TRUE(find("BackA") && find("BackB"));
   eval("BackA.delete(); BackB.delete();");

   eval("Holder.add(new GuiControl(GoneA) { class = RemoveClear; });"
        "Holder.add(new GuiControl(GoneB) { class = RemoveClear; });");
   callbacks("function RemoveClear::onRemove(%this) { Holder.clear(); }");
   eval("Holder.delete();");
   dropCallbacks();
   EXPECT_FALSE(find("Holder"));
   EXPECT_FALSE(find("GoneB"));
   // The clearing took the other child out before the holder reached it.
   if (find("GoneA"))
      eval("GoneA.delete();");
}

// The match invitation builds its texts and buttons into its box as it is
// added: a text's onAdd script that deletes the box (at the first, second or
// third text) stops the building, and nothing goes into the freed box.
TEST_F(PaneWakeDeletionTest, TheMatchInvitationStopsBuildingWhenAPartDeletesItsBox)
{
   for (int text = 1; text <= 3; ++text)
   {
      SCOPED_TRACE(text);
      callbacks("function GuiResizableBox::onAdd(%this) { $Box = %this; }"
                "function GuiMLTextCtrl::onAdd(%this) { $Texts++; if ($Texts == " +
                std::to_string(text) + " && isObject($Box)) $Box.delete(); }");
      eval("$Texts = 0; $Box = 0; new GuiControl(Holder) { Extent = \"400 600\"; };"
           "Holder.add(new GuiPvpMatchInit(Kit));");
      dropCallbacks();
      auto* invitation = dynamic_cast<GuiPvpMatchInit*>(find("Kit"));
      ASSERT_TRUE(invitation);
      EXPECT_EQ(nullptr, invitation->getBox());
      EXPECT_EQ("0", eval("return isObject($Box);"));
      eval("Holder.delete();");
   }
}

// Showing or hiding the management frame builds its army panes again: a
// pane's onRemove script that deletes the frame stops the rebuilding.
TEST_F(PaneWakeDeletionTest, TheManagementFrameStopsRebuildingWhenAPaneDeletesIt)
{
   eval("new GuiControl(Holder) { Extent = \"1024 768\"; };"
        "Holder.add(new ManagementFrame(Kit) { Extent = \"1024 768\"; });"
        "Kit.setVisible(1);");
   ASSERT_TRUE(find("Kit"));
   ASSERT_TRUE(find("GUI_L_Market")) << "the army panes are built";
   callbacks("function GuiMarket::onRemove(%this) { if (isObject(Kit)) Kit.delete(); }");
   eval("Kit.setVisible(0);");
   dropCallbacks();
   EXPECT_FALSE(find("Kit"));
   eval("Holder.delete();");
}
