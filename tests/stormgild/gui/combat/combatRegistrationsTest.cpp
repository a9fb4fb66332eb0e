// The combat display's script classes and methods as the console registers
// them: each class name creates its class under the script parent the
// battle scripts know, and each method takes exactly its argument counts
// and gives its kind of result; a call outside the counts is refused
// before the method runs.
#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "../../screenTestSupport.h"

#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "stormgild/gui/combat/guiCombat.h"

#include <memory>

namespace
{
// The console and simulation start once for the whole suite and are shared by its tests, so
// objects a test creates in script outlive it unless it deletes them.
class CombatRegistrationsTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};

TEST_F(CombatRegistrationsTest, EachNameCreatesItsClassUnderItsScriptParent)
{
   // Each row stands alone and is checked in one pass of the loop below. A failed ASSERT leaves
   // the whole test, so the rows after it go unchecked, while a failed EXPECT lets the loop go on.
   const struct
   {
      const char* name;
      // Compared with the name of the parent namespace, the chain that script method calls climb,
      // and not with the C++ base class.
      const char* scriptParent;
   } table[] = {
       {"GuiAbilityExtender", "GuiControl"},
       {"GuiActionAvailableSquadsButton", "GuiCallbackBitmapButton"},
       {"GuiActionField", "GuiControl"},
       {"GuiBuffCtrl", "GuiScrollCtrl"},
       {"GuiBuildingField", "GuiTickCtrl"},
       {"GuiBuildingStats", "GuiControl"},
       {"GuiCombat", "GuiControl"},
       {"GuiConsumableButton", "GuiControl"},
       {"GuiConsumableContainer", "GuiControl"},
       {"GuiCooldownButton", "GuiExBitmapButtonCtrl"},
       {"GuiThaumarchPanel", "GuiControl"},
       {"GuiEquipmentField", "GuiControl"},
       {"GuiEventQueue", "GuiTickCtrl"},
       {"GuiEventQueueEvent", "GuiControl"},
       {"GuiFlash", "GuiBitmapAnimation"},
       {"GuiFrameCombat", "GuiControl"},
       {"GuiProcessQueue", "GuiControl"},
       {"GuiProcessQueueButton", "GuiExBitmapButtonCtrl"},
       {"GuiPurchaseLock", "GuiControl"},
       {"GuiSpeechBubbleFrame", "GuiControl"},
       {"GuiSquadButton", "GuiExBitmapButtonCtrl"},
       {"GuiSquadField", "GuiControl"},
       {"GuiSquadStats", "GuiControl"},
       {"GuiTPCounter", "GuiControl"},
       {"GuiTrainingOverview", "GuiTickCtrl"},
       {"GuiTrainingOverviewObject", "GuiControl"},
       {"GuiVictoryBar", "GuiControl"},
   };
   for (const auto& row : table)
   {
      // Adds the class name to any failure message of this pass, since the checks themselves are
      // the same for every row.
      SCOPED_TRACE(row.name);
      AbstractClassRep* rep = AbstractClassRep::findClassRep(row.name);
      ASSERT_NE(nullptr, rep);
      // The object is only constructed, never registered with the simulation, so the unique_ptr
      // may destroy it with a plain delete at the end of the pass.
      std::unique_ptr<ConsoleObject> object(AbstractClassRep::createByName(row.name));
      ASSERT_NE(nullptr, object);
      // Asks the created object itself, which catches a name that leads to an object reporting
      // another class.
      EXPECT_STREQ(row.name, object->getClassName());
      Namespace* space = Con::lookupNamespace(row.name);
      ASSERT_NE(nullptr, space);
      // A class whose namespace was never linked has no parent, and the comparison below would
      // read through a null pointer.
      ASSERT_NE(nullptr, space->mParent);
      EXPECT_STREQ(row.scriptParent, space->mParent->mName);
   }
}

TEST_F(CombatRegistrationsTest, EachMethodTakesItsArgumentCountsAndGivesItsKind)
{
   using Kind = NamespaceEntry;
   const struct
   {
      const char* className;
      const char* method;
      // The counts include the method name and the object, as the console passes them. So 2 and 2
      // means no argument in script, 4 and 4 means two, and the 3 to 4 of setHealthValue means one
      // required and one optional.
      S32 minArgs, maxArgs;
      // The callback type stored in the entry, which fixes whether script gets a string, an
      // integer or nothing back.
      S32 kind;
   } table[] = {
       {"GuiBuildingField", "refreshSelectionDisplayWithBuilding", 3, 3, Kind::VoidCallbackType},
       {"GuiCombat", "createMinimap", 3, 3, Kind::VoidCallbackType},
       {"GuiCombat", "emptyAllEquipmentFields", 2, 2, Kind::VoidCallbackType},
       {"GuiCombat", "setActionField", 5, 5, Kind::VoidCallbackType},
       {"GuiCombat", "setGuiMode", 3, 3, Kind::VoidCallbackType},
       {"GuiCooldownButton", "setTimeValue", 3, 3, Kind::VoidCallbackType},
       {"GuiThaumarchPanel", "getActivePotionIcon", 2, 2, Kind::StringCallbackType},
       {"GuiThaumarchPanel", "resetConsumableButtons", 2, 2, Kind::VoidCallbackType},
       {"GuiThaumarchPanel", "useActiveConsumable", 3, 3, Kind::VoidCallbackType},
       {"GuiEventQueue", "addEvent", 2, 2, Kind::VoidCallbackType},
       {"GuiFrameCombat", "correctToResolution", 2, 2, Kind::VoidCallbackType},
       {"GuiFrameCombat", "retreat", 2, 2, Kind::VoidCallbackType},
       {"GuiSpeechBubbleFrame", "createBubble", 3, 3, Kind::StringCallbackType},
       {"GuiSquadButton", "setAmountText", 3, 3, Kind::VoidCallbackType},
       {"GuiSquadButton", "setHealthValue", 3, 4, Kind::VoidCallbackType},
       {"GuiSquadButton", "setMoraleValue", 3, 3, Kind::VoidCallbackType},
       {"GuiSquadField", "getSelectedSquad", 2, 2, Kind::IntCallbackType},
       {"GuiSquadField", "refreshSelectionDisplayWithSquads", 3, 3, Kind::VoidCallbackType},
       {"GuiSquadField", "selectNext", 2, 2, Kind::VoidCallbackType},
       {"GuiSquadField", "selectPrevious", 2, 2, Kind::VoidCallbackType},
       {"GuiVictoryBar", "setTeamColors", 4, 4, Kind::VoidCallbackType},
       {"GuiVictoryBar", "setTotalPointsToWin", 3, 3, Kind::VoidCallbackType},
   };
   for (const auto& row : table)
   {
      SCOPED_TRACE(std::string(row.className) + "::" + row.method);
      Namespace* space = Con::lookupNamespace(row.className);
      ASSERT_NE(nullptr, space);
      // Namespace entries are found by their interned name, so the plain text from the table must
      // go through the string table first.
      NamespaceEntry* entry = space->lookup(StringTable::insert(row.method));
      ASSERT_NE(nullptr, entry);
      EXPECT_EQ(entry->mMinArgs, row.minArgs);
      EXPECT_EQ(entry->mMaxArgs, row.maxArgs);
      EXPECT_EQ(entry->mType, row.kind);
   }
}

TEST_F(CombatRegistrationsTest, SetGuiModeWithoutItsArgumentIsRefused)
{
   screenTest::ScreenWindow window;
   Con::evaluate("new GuiControlProfile(gui_profile_default);"
                 "new GuiCombat(GUI_C_MainPanel) { extent = \"800 146\"; };");
   auto* panel = dynamic_cast<Thaumarchs::GuiCombat*>(Sim::findObject("GUI_C_MainPanel"));
   ASSERT_NE(panel, nullptr);
   // A call with its argument puts the panel into a known look first, so that a change made by the
   // refused call would show.
   Con::evaluate("GUI_C_MainPanel.setGuiMode(1);");
   // Made after the valid call, so the warnings searched below belong to the call that lacks its
   // argument.
   ConsoleCapture capture;
   // Only the method name and the object are passed, which makes two where setGuiMode needs three.
   Con::evaluate("GUI_C_MainPanel.setGuiMode();");
   bool refused = false;
   // Looks for the text anywhere in each line, so other warnings or added text around it do not
   // matter.
   for (const std::string& line : capture.warnings())
      refused = refused || line.find("GuiCombat::setGuiMode - wrong number of arguments.") != std::string::npos;
   EXPECT_TRUE(refused);
   // The building look stays: the call never reached the panel.
   EXPECT_TRUE(panel->getBuildingsBackground()->isVisible());
   EXPECT_FALSE(panel->getSquadsBackground()->isVisible());
   // The panel goes before the profile it may still be using, and both must go because the
   // simulation lives on after this test.
   Con::evaluate("GUI_C_MainPanel.delete(); gui_profile_default.delete();");
}
} // namespace
