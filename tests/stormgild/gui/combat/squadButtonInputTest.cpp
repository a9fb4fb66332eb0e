// The squad button's clicks, wheel and hover against a stand-in battle view
// that logs what it is asked, and the squad details it puts into the main
// panel's action field.
#include "squadHudWorld.h"
#include "../../screenTestSupport.h"

#include "../../../core/consoleCapture.h"
#include "platform/event.h"
#include "stormgild/gui/combat/guiAbilityButtons.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"

using namespace Thaumarchs;

namespace
{
class SquadButtonInputTest : public SquadHudWorld
{
protected:
   void SetUp() override
   {
      SquadHudWorld::SetUp();
      match = startMatch(0);
      a = squadOf(2, 0, Point3F(0, 0, 0));
      b = squadOf(2, 0, Point3F(10, 0, 0));
      c = squadOf(2, 0, Point3F(20, 0, 0));
      for (Squad* own : {a, b, c})
         own->setPlayerId(0);
   }
   void refresh(std::initializer_list<SimObject*> members)
   {
      ConsoleCapture quiet;
      field->refreshSelectionDisplayWithSquads(setOf(members));
   }
   static GuiEventInfo withKeys(U8 modifier)
   {
      GuiEventInfo event;
      event.modifier = modifier;
      return event;
   }
   static std::string id(SimObject* object) { return std::to_string(object->getId()); }

   GameServer::Match* match = nullptr;
   Squad* a = nullptr;
   Squad* b = nullptr;
   Squad* c = nullptr;
};

TEST_F(SquadButtonInputTest, ClicksNarrowTheSelectionOrMoveTheSelectedButton)
{
   struct Case
   {
      const char* what;
      U8 modifier;
      bool press;
      bool release;
      U32 target;       // button index
      std::string log;  // "%a" etc. stand for the squads' ids
      S32 selectedAfter; // button index, -1 none
   };
   // Shift acts on the press: b is asked out of the selection, and the release does nothing.
   // Control splits the two: the press asks to keep squads like c, the release moves the selected
   // button from 0 to 2. A plain click moves the selected button without a request, but asks for a
   // alone when a's button is already selected.
   const Case cases[] = {
      {"shift press", SI_LSHIFT, true, false, 1, "remove %b;", 0},
      {"shift release", SI_RSHIFT, false, true, 1, "", 0},
      {"control press", SI_LCTRL, true, false, 2, "keepType %c;", 0},
      {"control release", SI_RCTRL, false, true, 2, "", 2},
      {"plain click, other button", 0, true, true, 1, "", 1},
      {"plain click, selected button", 0, true, true, 0, "only %a;", 0},
   };
   for (const Case& k : cases)
   {
      {
         ConsoleCapture quiet;
         // A refresh keeps the selected squad selected, so without this clearing the row after the
         // control release would start with c selected and fail the assertion below.
         field->clearSquadButtons();
      }
      refresh({a, b, c});
      ASSERT_EQ(field->getSelectedSquad(), S32(a->getId()));
      viewLog();
      GuiSquadButton* target = button(k.target);
      if (k.press)
         target->onMouseDown(withKeys(k.modifier));
      if (k.release)
         target->onMouseUp(withKeys(k.modifier));
      std::string expected = k.log;
      // The ids are known only at run time, so each two-character mark gives way to one: with id
      // 1234 for b, "remove %b;" becomes "remove 1234;".
      for (auto [mark, squad] : {std::pair{"%a", a}, std::pair{"%b", b}, std::pair{"%c", c}})
         if (size_t at = expected.find(mark); at != std::string::npos)
            expected.replace(at, 2, id(squad));
      EXPECT_EQ(viewLog(), expected) << k.what;
      for (U32 i = 0; i < 3; ++i)
         EXPECT_EQ(button(i)->isSelected(), S32(i) == k.selectedAfter) << k.what << " " << i;
   }
}

TEST_F(SquadButtonInputTest, APendingAbilityIsCastOnlyAtAnAcceptedSquad)
{
   Squad* enemy = squadOf(2, 1, Point3F(30, 0, 0));
   GameServer::Ability* heal = matchAbility(match, 12, GameServer::Ability::Friendly);
   refresh({a, b, enemy});
   Con::setIntVariable("$activeAbility", S32(heal->getId()));
   Con::setIntVariable("$caster", S32(a->getId()));
   viewLog();

   // The friendly ability does not accept the enemy squad: nothing is logged, and $activeAbility
   // keeps its id, so another target can still be picked.
   button(2)->onMouseUp(withKeys(0));
   EXPECT_EQ(viewLog(), "");
   EXPECT_EQ(Con::getIntVariable("$activeAbility"), S32(heal->getId()));

   button(1)->onMouseUp(withKeys(0));
   const Point3F at = b->getCommander()->getPosition();
   char expected[128];
   // The script receives the commander of the clicked squad, not the squad, and a position with
   // six decimals, so a coordinate of 10 reads 10.000000. The use must come before the return to
   // state None.
   std::snprintf(expected, sizeof(expected), "use %d %f %f %f;state None;", S32(b->getCommander()->getId()), at.x,
                 at.y, at.z);
   EXPECT_EQ(viewLog(), expected);
   EXPECT_EQ(Con::getIntVariable("$activeAbility"), -1);
   // Targeting leaves the selected button as it was.
   EXPECT_TRUE(button(0)->isSelected());
}

TEST_F(SquadButtonInputTest, TheButtonTakesTheMouseOverItsOverlayAndBars)
{
   // The shipped profiles: the modal default, the layers' and the texts'.
   const screenTest::ShippedModality shipped({{"profiles.cs", "gui_profile_default"},
                                  {"profiles.cs", "gui_profile_hud_layer"},
                                  {"profiles.cs", "gui_profile_small_ml_text"},
                                  {"armyHqProfiles.cs", "gui_profile_small_ml_text_shadow"}});
   refresh({a, b});
   GuiSquadButton* target = button(1);
   ASSERT_NE(nullptr, target);
   // the middle, the health bar (y 43..46), the morale bar (y 48..51), a corner
   for (const Point2I& at : {Point2I(25, 20), Point2I(25, 44), Point2I(25, 49), Point2I(1, 55)})
   {
      // If a bar or text lying over the button took the hit, a click there would not reach the
      // button's own handlers.
      const GuiControl* hit = target->findHitControl(at);
      EXPECT_EQ(target, hit) << "at " << at.x << " " << at.y << ": " << hit->getClassName();
   }
}

TEST_F(SquadButtonInputTest, TheWheelCyclesTheSelectedButtonAndIsTaken)
{
   refresh({a, b, c});
   // The step starts from the selected button, not from the one under the mouse: a was selected,
   // so wheel down over button 2 gives b. The two steps up then lead to a and round the start to
   // c.
   EXPECT_TRUE(button(2)->onMouseWheelDown(withKeys(0)));
   EXPECT_EQ(field->getSelectedSquad(), S32(b->getId()));
   EXPECT_TRUE(button(0)->onMouseWheelUp(withKeys(0)));
   EXPECT_TRUE(button(0)->onMouseWheelUp(withKeys(0)));
   EXPECT_EQ(field->getSelectedSquad(), S32(c->getId()));
}

TEST_F(SquadButtonInputTest, HoverShowsTheAbilityColumnOnlyForOwnControllableSquads)
{
   for (U32 abilityId : {21u, 22u, 23u})
      matchAbility(match, abilityId, 0);
   Squad* foreign = squadOf(2, 1, Point3F(40, 0, 0));
   foreign->setPlayerId(4);
   for (Squad* squad : {a, foreign})
      for (S32 abilityId : {21, 22, 23})
         ASSERT_TRUE(squad->getAbilityList().addAbility(abilityId));
   refresh({a, foreign});
   GuiAbilityExtender* column = field->getAbilityExtender();
   // The foreign squad is hovered first, while the column is still empty, so entries left by the
   // own squad cannot blur the result.
   button(1)->onMouseEnter(withKeys(0));
   EXPECT_FALSE(column->isVisible());
   EXPECT_EQ(column->getEntryCount(), 0u);
   button(0)->onMouseEnter(withKeys(0));
   EXPECT_TRUE(column->isVisible());
   EXPECT_EQ(column->getEntryCount(), 3u);
   // Centred above the button: 20 + 25 - 50, 443 - 140 + 16.
   EXPECT_EQ(column->getPosition(), Point2I(-5, 500 - 57 - 140 + 16));
}

TEST_F(SquadButtonInputTest, AbilityButtonsTakeFreeCellsAndNeverAnOrderButtons)
{
   ConsoleCapture quiet; // abilities past the list's limit are refused
   // The fifteen abilities 60 to 74 outnumber the thirteen cells that the order buttons leave
   // free, so all of those cells get used.
   for (S32 abilityId = 60; abilityId < 60 + 15; ++abilityId)
   {
      matchAbility(match, U32(abilityId), 0);
      ASSERT_TRUE(a->getAbilityList().addAbility(abilityId));
   }
   matchAbility(match, 90, 0);
   ASSERT_TRUE(b->getAbilityList().addAbility(90));
   refresh({a, b});
   GuiActionField* cells = actionField();
   const std::vector<S32> abilityCells = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14, 15};
   for (S32 cell = 0; cell < GuiActionField::CellCount; ++cell)
   {
      const bool ability = std::find(abilityCells.begin(), abilityCells.end(), cell) != abilityCells.end();
      EXPECT_EQ(dynamic_cast<GuiAbilityCooldownButton*>(cells->getCellButton(cell)) != nullptr, ability) << cell;
   }
   for (S32 cell : {10, 11, 13, 16, 17})
      EXPECT_TRUE(cells->holdsFixedButton(cell)) << cell;

   // Selecting the other squad leaves only its ability.
   button(1)->onMouseDown(withKeys(0));
   // The release is what selects b. It has one ability, so cells 1 and 6, filled by a's abilities
   // before, must be empty again.
   button(1)->onMouseUp(withKeys(0));
   EXPECT_NE(dynamic_cast<GuiAbilityCooldownButton*>(cells->getCellButton(0)), nullptr);
   EXPECT_EQ(cells->getCellButton(1), nullptr);
   EXPECT_EQ(cells->getCellButton(6), nullptr);
}
} // namespace

namespace
{
TEST_F(SquadButtonInputTest, AScriptThatDeletesTheFieldEndsTheClickQuietly)
{
   GameServer::Ability* strike = matchAbility(match, 14, 0);
   refresh({a, b});
   SimObjectPtr<GuiSquadButton> target = button(1);
   // Replaces the logging useAbility, which the base set-up defines anew before each test. The
   // field and its button disappear while onMouseUp is still running, yet the pending ability must
   // be reset and the state returned to None.
   eval("function useAbility(%caster, %target, %at, %ability) { GUI_C_SquadField.delete(); }");
   Con::setIntVariable("$activeAbility", S32(strike->getId()));
   Con::setIntVariable("$caster", S32(a->getId()));
   target->onMouseUp(withKeys(0));
   EXPECT_FALSE(target);
   EXPECT_FALSE(field);
   EXPECT_EQ(Con::getIntVariable("$activeAbility"), -1);
   EXPECT_EQ(viewLog(), "state None;");

   // Without the battle view a narrowing click asks nobody.
   field = new GuiSquadField;
   field->setExtent(Point2I(438, 500));
   ASSERT_TRUE(field->registerObject("GUI_C_SquadField"));
   refresh({a, b});
   eval("PlayGui.delete();");
   {
      ConsoleCapture quiet;
      button(1)->onMouseDown(withKeys(SI_LSHIFT));
   }
   EXPECT_EQ(viewLog(), "");
   // TearDown deletes PlayGui by name, so an object of that name has to exist again.
   eval("new ScriptObject(PlayGui);");
}
} // namespace

namespace
{
TEST_F(SquadButtonInputTest, TheFieldsAbilityButtonShowsAnAutomaticUseChangedElsewhere)
{
   GameServer::Ability* aura = matchAbility(match, 71, GameServer::Ability::AutoCast);
   GameServer::Ability* other = matchAbility(match, 72, GameServer::Ability::AutoCast);
   ASSERT_TRUE(a->getAbilityList().addAbility(71));
   ASSERT_TRUE(a->getAbilityList().addAbility(72));
   refresh({a});
   auto* first = dynamic_cast<GuiAbilityCooldownButton*>(actionField()->getCellButton(0));
   auto* second = dynamic_cast<GuiAbilityCooldownButton*>(actionField()->getCellButton(1));
   ASSERT_TRUE(first && second && first->getAutocastAnimation() && second->getAutocastAnimation());
   // The starting states are read instead of assumed, so the calls for aura ask for a real change
   // and then undo it.
   const bool before = second->getAutocastAnimation()->isVisible();
   const bool shown = first->getAutocastAnimation()->isVisible();
   actionField()->setAbilityAutomatic(aura, a, !shown);
   EXPECT_EQ(first->getAutocastAnimation()->isVisible(), !shown);
   actionField()->setAbilityAutomatic(aura, a, shown);
   EXPECT_EQ(first->getAutocastAnimation()->isVisible(), shown);
   // Another ability's, or another squad's, button stays as it was.
   actionField()->setAbilityAutomatic(other, b, !before);
   // The request was for !before and named a squad that is not shown, so a match by ability alone
   // would have changed this button.
   EXPECT_EQ(second->getAutocastAnimation()->isVisible(), before);
}
} // namespace
