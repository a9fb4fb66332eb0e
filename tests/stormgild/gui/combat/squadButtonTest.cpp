// The squad button's looks against squads of the soldier world: the health
// bar's share and colours, morale, the unit count, and the under-attack
// flash with its notice in the match's event log.
#include "squadHudWorld.h"

#include "../../../core/consoleCapture.h"
#include "stormgild/gameserver/match/actionEventManager.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
// Gives squads known hit points, damage, morale, owners or modifiers and compares the bars, texts,
// icons and flash that their button then shows. buttonOf() refreshes the field with one squad and
// returns its button; a refresh with a different squad deletes that button, so a pointer from an
// earlier call must not be used after it. updateFromSquad() does the work of one frame and is
// called by hand, which lets the tests count frames exactly.
class SquadButtonTest : public SquadHudWorld
{
protected:
   // The only button of a refresh with the squad.
   GuiSquadButton* buttonOf(Squad* squad)
   {
      ConsoleCapture quiet;
      field->refreshSelectionDisplayWithSquads(setOf({squad}));
      return button(0);
   }
   // The cast is unchecked and relies on the soldier world's units being SoldierProbe objects;
   // at() throws for an index past the last unit.
   static SoldierProbe* unitOf(Squad* squad, U32 index)
   {
      return static_cast<SoldierProbe*>(squad->getUnits().at(index));
   }
};

TEST_F(SquadButtonTest, HealthIsWhatTheLivingHaveLeftOfTheWholeSquad)
{
   struct Case
   {
      S32 alive;
      S32 initial;
      F32 scratch; // damage on the first unit
      F32 value;
      ColorI fill;
   };
   // With 40 hit points a unit, 8 of 10 units give 320 / 400 = 0.8, and 4 points of damage lower
   // that to 316 / 400 = 0.79. Lost units shorten the bar but keep the healthy colour; damage on a
   // living unit brings the wounded one. Negative damage would give 125 / 120, which is held at 1
   // and does not count as a wound.
   const Case cases[] = {
      {8, 10, 0.0f, 0.8f, GuiSquadButton::healthyColor()},
      {8, 10, 4.0f, (8 * 40.0f - 4.0f) / 400.0f, GuiSquadButton::woundedColor()},
      {2, 10, 0.0f, 0.2f, GuiSquadButton::healthyColor()},
      {3, 3, -5.0f, 1.0f, GuiSquadButton::healthyColor()},
   };
   F32 x = 0.0f;
   for (const Case& c : cases)
   {
      Squad* squad = squadOf(c.alive, 0, Point3F(x, 0, 0), c.initial);
      x += 20.0f;
      for (Unit* unit : squad->getUnits())
         static_cast<SoldierProbe*>(unit)->mHitPoints = 40.0f;
      unitOf(squad, 0)->mDamage = c.scratch;
      GuiSquadButton* shown = buttonOf(squad);
      shown->updateFromSquad();
      GuiProgressBar* bar = shown->getHealthBar();
      EXPECT_NEAR(bar->mValue, c.value, 1e-6f) << c.alive << " " << c.scratch;
      EXPECT_EQ(bar->mFillColor, c.fill) << c.alive << " " << c.scratch;
      // Below a quarter the bar draws in the low colour, hurt or not.
      EXPECT_EQ(bar->mLowColor, GuiSquadButton::lowColor());
   }
   EXPECT_EQ(GuiSquadButton::lowColor(), ColorI(235, 64, 64, 255));
   EXPECT_EQ(GuiSquadButton::woundedColor(), ColorI(255, 161, 0, 255));
}

TEST_F(SquadButtonTest, ASquadWithoutUnitsOrMaximumShowsNothingLeft)
{
   auto* empty = new Squad("Ghosts", 4, 7);
   empty->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   ASSERT_TRUE(empty->registerObject());
   keep(empty);
   GuiSquadButton* shown = buttonOf(empty);
   EXPECT_EQ(shown->getHealthBar()->mValue, 0.0f);
   EXPECT_EQ(shown->getMoraleBar()->mValue, 0.0f);
   // The bar is moved to one half first, so the zero after the next frame shows that the update
   // writes the value and does not merely skip a squad without units.
   shown->setHealthValue(0.5f, false);
   shown->updateFromSquad();
   EXPECT_EQ(shown->getHealthBar()->mValue, 0.0f);
   EXPECT_EQ(shown->getMoraleBar()->mValue, 0.0f);
}

TEST_F(SquadButtonTest, MoraleAndCountFollowTheSquad)
{
   Squad* squad = squadOf(8, 0, Point3F(0, 0, 0), 10);
   squad->setMaxMorale(100.0f);
   squad->setMoraleLoss(30.0f);
   GuiSquadButton* shown = buttonOf(squad);
   // No frame has run yet, so the refresh itself must fill the bars: (100 - 30) / 100 = 0.7. The
   // later loss of 90 shows up only after an update.
   EXPECT_NEAR(shown->getMoraleBar()->mValue, 0.7f, 1e-6f);
   squad->setMoraleLoss(90.0f);
   shown->updateFromSquad();
   EXPECT_NEAR(shown->getMoraleBar()->mValue, 0.1f, 1e-6f);
   EXPECT_EQ(shown->getAmountText()->getText(), "8");
   // A longer count is cut to its first three characters, not rounded or capped at 999.
   EXPECT_EQ(GuiSquadButton::amountText(1234), "123");
   EXPECT_EQ(GuiSquadButton::amountText(999), "999");
}

TEST_F(SquadButtonTest, ASquadUnderAttackFlashesOnTheHundredAndFirstFrame)
{
   struct Case
   {
      S32 owner; // the local player is 0
      bool attacked;
      bool flashes;
   };
   F32 x = 0.0f;
   for (const Case& c : {Case{0, true, true}, Case{3, true, false}, Case{0, false, false}})
   {
      Squad* squad = squadOf(2, 0, Point3F(x, 0, 0));
      x += 10.0f;
      squad->setPlayerId(c.owner);
      if (c.attacked)
         squad->setInCombat();
      // Each row shows a new squad, so the field makes a new button and the count of frames starts
      // again from 0.
      GuiSquadButton* shown = buttonOf(squad);
      for (S32 frame = 1; frame <= 100; ++frame)
         shown->updateFromSquad();
      EXPECT_EQ(shown->getFlash(), nullptr);
      shown->updateFromSquad();
      EXPECT_EQ(shown->getFlash() != nullptr, c.flashes) << c.owner << " " << c.attacked;
      // Frames 102 to 301 pass the hundred-frame mark twice more: a started flash must still be
      // there, and the squads that may not flash must not start late.
      for (S32 frame = 0; frame < 200; ++frame)
         shown->updateFromSquad();
      EXPECT_EQ(shown->getFlash() != nullptr, c.flashes);
   }
}

TEST_F(SquadButtonTest, EachButtonListsOneUnderAttackNotice)
{
   GameServer::Match* match = startMatch(0);
   Squad* first = squadOf(2, 0, Point3F(0, 0, 0));
   Squad* second = squadOf(2, 0, Point3F(10, 0, 0));
   first->setPlayerId(0);
   second->setPlayerId(0);
   ConsoleCapture quiet;
   field->refreshSelectionDisplayWithSquads(setOf({first, second}));
   button(0)->startUnderAttackFlash();
   // A repeated start on the same button adds no second notice. The entries are keyed by the
   // button's id, so the second button still gets its own, which makes two events for three calls.
   button(0)->startUnderAttackFlash();
   button(1)->startUnderAttackFlash();
   const auto& events = match->getEventLog()->getEvents();
   ASSERT_EQ(events.size(), 2u);
   EXPECT_EQ(events.front()->mKey, S32(button(0)->getId()));
   EXPECT_EQ(events.back()->mKey, S32(button(1)->getId()));
   EXPECT_EQ(events.front()->mIcon, "vexa/client/gui/combat/images/actionevent_unitunderattack");
   EXPECT_EQ(events.front()->mPosition, first->getCommander()->getPosition());
}
} // namespace

namespace
{
TEST_F(SquadButtonTest, AButtonOutlivesItsSquadAndItsChildren)
{
   Squad* squad = squadOf(2, 0, Point3F(0, 0, 0));
   squad->setPlayerId(0);
   squad->setInCombat();
   SimObjectPtr<GuiSquadButton> shown = buttonOf(squad);
   // Scripts delete a bar and the amount; the frame goes on without them.
   eval(std::to_string(shown->getHealthBar()->getId()) + ".delete();");
   shown->getAmountText()->deleteObject();
   shown->updateFromSquad();
   // With the health bar gone, setting its value has to be a harmless no-op.
   shown->setHealthValue(0.5f, true);
   EXPECT_EQ(shown->getHealthBar(), nullptr);

   squad->deleteObject();
   ASSERT_TRUE(shown);
   EXPECT_EQ(shown->getSquad(), nullptr);
   // An own squad in combat would flash on frame 101, so 150 frames reach the point where the
   // button would need its squad.
   for (S32 frame = 0; frame < 150; ++frame)
      shown->updateFromSquad();
   shown->startUnderAttackFlash();
   shown->onMouseDown(GuiEventInfo());
   shown->onMouseUp(GuiEventInfo());
   shown->showSquadDetails();
   EXPECT_EQ(shown->getFlash(), nullptr);
   // The press and release above were a plain click on the selected button, which asks the battle
   // view for that squad alone while the squad exists. Without it no request may go out.
   EXPECT_EQ(viewLog(), "");
}
} // namespace

namespace
{
TEST_F(SquadButtonTest, TheCornerIconsShowTheSquadsOwnModifiersOnly)
{
   struct Gift
   {
      bool harmful;
      S32 itemTypeId;
      bool passive;
   };
   struct Case
   {
      std::vector<Gift> gifts;
      bool buff;
      bool debuff;
   };
   // A modifier counts when its itemTypeId is 0 and it was not added as passive; harmful then
   // picks the icon. In the last row the passive one is passed over and the other two light one
   // icon each.
   const Case cases[] = {
      {{}, false, false},
      {{{false, 0, false}}, true, false},
      {{{true, 0, false}}, false, true},
      {{{false, 7, false}, {true, 7, false}}, false, false}, // items' modifiers
      {{{false, 0, true}}, false, false},                    // a passive ability's
      {{{false, 0, true}, {true, 0, false}, {false, 0, false}}, true, true},
   };
   F32 x = 0.0f;
   S32 id = 500;
   for (const Case& c : cases)
   {
      Squad* squad = squadOf(2, 0, Point3F(x, 0, 0));
      x += 10.0f;
      for (const Gift& gift : c.gifts)
      {
         records::ModifierRecord record;
         // The ids run on across all rows, so no two modifiers share one.
         record.id = id++;
         record.duration = 60000.0f;
         record.harmful = gift.harmful;
         record.itemTypeId = gift.itemTypeId;
         squad->getStats().addModifier(record.read(), nullptr, nullptr, gift.passive);
      }
      GuiSquadButton* shown = buttonOf(squad);
      shown->updateFromSquad();
      EXPECT_EQ(shown->getBuffIcon()->isVisible(), c.buff) << c.gifts.size();
      EXPECT_EQ(shown->getDebuffIcon()->isVisible(), c.debuff) << c.gifts.size();
   }
}
} // namespace

namespace
{
TEST_F(SquadButtonTest, ScriptsSetTheBarsAndTheCountBetweenFrames)
{
   GuiSquadButton* shown = buttonOf(squadOf(3, 0, Point3F(0, 0, 0)));
   const std::string id = std::to_string(shown->getId());
   eval(id + ".setHealthValue(0.2, true);");
   EXPECT_NEAR(shown->getHealthBar()->mValue, 0.2f, 1e-6f);
   EXPECT_EQ(shown->getHealthBar()->mFillColor, GuiSquadButton::woundedColor());
   // Leaving out the second argument means not wounded, so the fill returns to the healthy colour.
   eval(id + ".setHealthValue(0.6);");
   EXPECT_EQ(shown->getHealthBar()->mFillColor, GuiSquadButton::healthyColor());
   eval(id + ".setMoraleValue(0.4);");
   EXPECT_NEAR(shown->getMoraleBar()->mValue, 0.4f, 1e-6f);
   eval(id + ".setAmountText(\"12\");");
   EXPECT_EQ(shown->getAmountText()->getText(), "12");
   // The next frame shows the squad again.
   shown->updateFromSquad();
   EXPECT_EQ(shown->getAmountText()->getText(), "3");
}
} // namespace
