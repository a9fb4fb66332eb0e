// The lobby's script-creatable controls as the console registers them:
// each name creates its class, its script namespace sits under the parent
// namespace the game's scripts know, it registers its base's fields, and
// creation runs its constructor's defaults. Classes of the table made
// elsewhere join it as they come.
#include "../../../consoleTestSupport.h"
#include "../../screenTestSupport.h"

#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "stormgild/gui/kit/guiCloudLayer.h"
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/island/guiIslandCtrl.h"
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"
#include "stormgild/gui/lobby/social/guiLobbyChat.h"

#include <functional>
#include <memory>

using namespace Thaumarchs;

namespace
{
// The console and simulation start once for the whole suite and both tests share them, so a test
// has to remove the objects it makes itself.
class LobbyRegistrationsTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};

// Keeps the order of mFieldList, so comparing two results checks order and count as well as names.
// A field with a null name becomes an empty string, because a std::string cannot be built from a
// null pointer.
std::vector<std::string> fieldNames(const AbstractClassRep* rep)
{
   std::vector<std::string> names;
   for (const FieldDescriptor& field : rep->mFieldList)
      names.push_back(field.pFieldname ? field.pFieldname : "");
   return names;
}

struct Registration
{
   const char* name;
   // The direct parent of the class's script namespace, where a method lookup goes next. It can
   // differ from fieldsOf: GuiLogoffButton has GuiBitmapButtonCtrl here but the fields of
   // GuiPressableButton.
   const char* scriptParent;
   const char* fieldsOf;
   // The constructor's defaults that can be seen from outside.
   std::function<void(ConsoleObject*)> defaults;
};
} // namespace

TEST_F(LobbyRegistrationsTest, EachNameCreatesItsClassUnderItsScriptParent)
{
   // A null last entry means the row checks no constructor defaults.
   const Registration table[] = {
       {"GuiFrameLobby", "GuiControl", "GuiControl", nullptr},
       {"GuiGridDrawer", "GuiControl", "GuiControl", nullptr},
       {"GuiInspectThaumarchTitle", "GuiControl", "GuiControl", nullptr},
       {"GuiIslandCtrl", "GuiControl", "GuiControl",
        [](ConsoleObject* object)
        {
           auto* map = static_cast<GuiIslandCtrl*>(object);
           EXPECT_EQ(-1, map->getSelectedTerritory());
           EXPECT_EQ(nullptr, map->getZone());
           EXPECT_TRUE(map->getTerritoryFlags().empty());
           EXPECT_EQ(nullptr, map->getRenderWindow());
        }},
       {"GuiIgnoreButton", "GuiPressableButton", "GuiPressableButton", nullptr},
       {"GuiLobbyChat", "GuiBitmapTabbook", "GuiControl", nullptr},
       {"GuiLobbyChatEntry", "GuiTextEditCtrl", "GuiTextEditCtrl", nullptr},
       {"GuiOnlineMember", "GuiExListObject", "GuiControl", nullptr},
       {"GuiLobbyButton", "GuiPressableButton", "GuiPressableButton",
        [](ConsoleObject* object)
        { EXPECT_EQ(nullptr, static_cast<GuiLobbyButton*>(object)->getOwnerFrame()); }},
       {"GuiLogoffButton", "GuiBitmapButtonCtrl", "GuiPressableButton", nullptr},
       {"GuiOptionsButton", "GuiPressableButton", "GuiPressableButton", nullptr},
   };
   for (const Registration& row : table)
   {
      // Names the row in any failure message, since all rows share the same assertions.
      SCOPED_TRACE(row.name);
      AbstractClassRep* rep = AbstractClassRep::findClassRep(row.name);
      // A failed ASSERT leaves the test at once, so the rows after it are not checked.
      ASSERT_NE(nullptr, rep);
      // The loop never registers the object with the simulation, so the unique_ptr can delete it
      // directly at the end of each pass.
      std::unique_ptr<ConsoleObject> object(AbstractClassRep::createByName(row.name));
      ASSERT_NE(nullptr, object);
      // Compares pointers: the object must report the very rep found by name, not that of a base
      // class.
      EXPECT_EQ(rep, object->getClassRep());
      EXPECT_STREQ(row.name, object->getClassName());

      Namespace* space = Con::lookupNamespace(row.name);
      ASSERT_NE(nullptr, space);
      ASSERT_NE(nullptr, space->mParent);
      EXPECT_STREQ(row.scriptParent, space->mParent->mName);

      const AbstractClassRep* fieldsOf = AbstractClassRep::findClassRep(row.fieldsOf);
      ASSERT_NE(nullptr, fieldsOf);
      // The lists must match in full, so a field the class adds itself fails as surely as a
      // missing one.
      EXPECT_EQ(fieldNames(fieldsOf), fieldNames(rep));
      if (row.defaults)
         row.defaults(object.get());
   }
}

TEST_F(LobbyRegistrationsTest, AScriptParentSkipsTheMethodsOfTheClassesBetween)
{
   // A method of GuiPressableButton is not reached through the log-off
   // button; one of GuiBitmapButtonCtrl is.
   screenTest::ScreenWindow window;
   // Both probes share one name and differ only in the string returned, which tells which
   // namespace answered the call.
   Con::evaluate("function GuiPressableButton::registrationProbe(%this) { return \"pressable\"; }");
   Con::evaluate("function GuiBitmapButtonCtrl::registrationProbe(%this) { return \"bitmap\"; }");
   Con::evaluate("$logoff = new GuiLogoffButton();");
   Con::evaluate("$options = new GuiOptionsButton();");
   EXPECT_STREQ("bitmap", Con::evaluate("return $logoff.registrationProbe();"));
   // The contrast case: this button's script parent is GuiPressableButton, so that probe is
   // reachable and the result above comes from the log-off button's own parent.
   EXPECT_STREQ("pressable", Con::evaluate("return $options.registrationProbe();"));
   Con::evaluate("$logoff.delete(); $options.delete();");
}
