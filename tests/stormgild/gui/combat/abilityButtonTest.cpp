// The ability buttons: only the local player's controllable squad makes them
// active, and only its owner switches autocast.
#include "heroPanelSupport.h"

#include "console/simObjects/scriptObject.h"
#include "platform/event.h"
#include "stormgild/gui/combat/guiAbilityButtons.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

namespace
{
using namespace heroPanelTest;

// Replaces the script functions that the buttons reach with ones that append to $serverLog, so a
// test can read which of them ran, in what order and with which arguments. The fixture offers one
// ability, 31, and squads owned by a chosen player: 1 is the local player, 2 another one. Two
// button classes are driven by calling their event handlers directly. GuiAbilityCooldownButton is
// given timer ticks before its active state is read, GuiCooldownButton a render.
constexpr const char* kAutomaticLog = R"(
function commandToServer(%command, %ghost, %index, %on) { $serverLog = $serverLog @ getTaggedString(%command) @ "(" @ %index @ "," @ %on @ ") "; }
function AbilityItem::onClickAbility(%ability, %squad) { $serverLog = $serverLog @ "click(" @ %ability @ "," @ %squad @ ") "; }
function PlayGui::handleAbilityShortcutAuto(%this, %ability) { $serverLog = $serverLog @ "shortcut(" @ %ability @ ") "; }
)";

class AbilityButtonTest : public HeroPanelTest
{
protected:
   void SetUp() override
   {
      HeroPanelTest::SetUp();
      Con::evaluate(kAutomaticLog);
      Con::setVariable("$serverLog", "");
      records::AbilityRecord record;
      record.id = 31;
      record.flags = GameServer::Ability::AutoCast;
      record.reuseTime = 4000.0f;
      // release() gives up the owning pointer, since the match adopts the ability below; the
      // fixture keeps a plain pointer and does not delete it.
      ability = record.read().release();
      EXPECT_TRUE(ability->registerObject());
      match->adoptAbility(ability);
   }
   // The squads are plain allocations held by this fixture, and they go before the base class
   // takes down its own set-up.
   void TearDown() override
   {
      for (Squad* squad : mSquads)
         delete squad;
      HeroPanelTest::TearDown();
   }
   Squad* squadOf(S32 playerId)
   {
      auto* squad = new Squad("Guards", 0, 7);
      squad->setPlayerId(playerId);
      // The sole ability of the squad, so its index is 0, which is the number the autocast command
      // carries.
      squad->addAbilities({31});
      mSquads.push_back(squad);
      return squad;
   }

   GameServer::Ability* ability = nullptr;
   std::vector<Squad*> mSquads;
};

TEST_F(AbilityButtonTest, AnotherPlayersAbilityIsNeverActive)
{
   Squad* foreign = squadOf(2);
   Squad* own = squadOf(1);
   ASSERT_EQ(0, own->getAbilityIndex(31));
   auto* theirs = show(new GuiAbilityCooldownButton(ability, foreign), Point2I(40, 40));
   auto* mine = show(new GuiAbilityCooldownButton(ability, own), Point2I(40, 40));
   EXPECT_FALSE(theirs->isActive()) << "inactive from the start";
   // Several ticks, so that a button which became active on a later update would be caught too.
   for (int tick = 0; tick < 3; ++tick)
   {
      theirs->onTimerTick();
      mine->onTimerTick();
   }
   EXPECT_FALSE(theirs->isActive());
   EXPECT_TRUE(mine->isActive());

   // Remembers the state before the click, because the check is that nothing changes, whichever
   // state it was.
   const bool automatic = foreign->getAbilityList().isAutomatic(0);
   theirs->onRightMouseDown(GuiEventInfo());
   EXPECT_EQ(automatic, foreign->getAbilityList().isAutomatic(0)) << "right-click does nothing";
   EXPECT_EQ("", std::string(Con::getVariable("$serverLog")));

   ASSERT_TRUE(own->getAbilityList().isAutomatic(0));
   // One right-click switches the squad's own flag, hides the animation and sends a single
   // command; "(0,0)" is ability index 0 and the new state off.
   mine->onRightMouseDown(GuiEventInfo());
   EXPECT_FALSE(own->getAbilityList().isAutomatic(0));
   EXPECT_FALSE(mine->getAutocastAnimation()->isVisible());
   EXPECT_EQ("SetAbilityAutomatic(0,0) ", std::string(Con::getVariable("$serverLog")));

   // The owner is still the local player, so ownership alone is not enough. The change shows at
   // the next tick.
   own->setControllable(false);
   mine->onTimerTick();
   EXPECT_FALSE(mine->isActive()) << "an uncontrollable squad";
}

TEST_F(AbilityButtonTest, ExtenderButtonIsActiveOnlyForItsOwner)
{
   Squad* foreign = squadOf(2);
   auto* theirs = show(new GuiCooldownButton(ability, foreign), Point2I(40, 40));
   window.get()->device->clearLog();
   theirs->onRender(Point2I(0, 0), RectI(0, 0, 40, 40));
   EXPECT_FALSE(theirs->isActive());
   theirs->onRightMouseDown(GuiEventInfo());
   EXPECT_EQ("", std::string(Con::getVariable("$serverLog")));

   auto* mine = show(new GuiCooldownButton(ability, squadOf(1)), Point2I(40, 40));
   mine->onRender(Point2I(0, 0), RectI(0, 0, 40, 40));
   EXPECT_TRUE(mine->isActive());
   // The field holds the object's id, not the ability's number 31, which is what the click script
   // receives.
   EXPECT_EQ(std::to_string(ability->getId()),
             std::string(mine->getDataField(StringTable::insert("abilityId"), nullptr)));
}
TEST_F(AbilityButtonTest, ClicksRunTheAbilityScripts)
{
   auto* view = new ScriptObject;
   // The shortcut stub is a method of PlayGui, so an object of that name has to exist for the call
   // to reach it.
   ASSERT_TRUE(view->registerObject("PlayGui"));
   mMade.push_back(view);
   Squad* own = squadOf(1);
   auto* button = show(new GuiCooldownButton(ability, own), Point2I(40, 40));
   // The render comes first because the clicks below need an active button.
   button->onRender(Point2I(0, 0), RectI(0, 0, 40, 40));
   ASSERT_TRUE(button->isActive());
   const std::string squadId = std::to_string(own->getId());

   // A plain press runs the click script and one with shift the shortcut.
   button->onMouseDown(withModifier(0));
   button->onMouseDown(withModifier(SI_LSHIFT));
   EXPECT_EQ("click(31," + squadId + ") shortcut(31) ", std::string(Con::getVariable("$serverLog")));

   // An inactive button still takes a double click as the shortcut.
   Con::setVariable("$serverLog", "");
   // No render follows, so the button stays inactive. The press and two releases then leave
   // exactly one shortcut in the log and no click.
   button->setActive(false);
   button->onMouseDown(withModifier(0));
   button->onMouseUp(withModifier(0));
   button->onMouseUp(withModifier(0));
   EXPECT_EQ("shortcut(31) ", std::string(Con::getVariable("$serverLog")));
}
} // namespace
