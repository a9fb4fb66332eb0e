// The enemy targets pane and the chance figures: single-precision chances
// against the reference of precautionChances.py, the bars, active states and
// tooltips of the targets, their grid and order, and targets or precautions
// deleted under the pane.
#include "precautionsTestSupport.h"

#include <cmath>
#include <limits>

namespace precautionsTest
{
namespace
{
// Effect chances as precautionChances.py computes them with numpy's float32.
struct EffectCase
{
   // The inputs in the order of the table: p is the effect's probability in percent, q the
   // precaution's power, c the target's value, and a and b the two values of the chance rule.
   F32 p, q, c, a, b;
   F32 expected;
   S32 percent;
};
// Percentages are cut, not rounded: 0.4375 gives 43. Close to a whole number the last bit decides:
// 0.44999999 times 100 rounds to 45 in single precision, while 0.29999998 times 100 stays just
// below 30 and gives 29. The first two rows differ only in b, which here lowers the chance. A
// value c of zero or less gives 0.
const EffectCase kEffectCases[] = {
    {60, 10, 20, 30, 0, 0.44999998807907104f, 45},
    {60, 10, 20, 30, 0.005f, 0.29999998211860657f, 29},
    {60, 10, 0, 30, 0, 0.0f, 0},
    {60, 10, -5, 30, 0, 0.0f, 0},
    {0, 10, 20, 30, 0, 0.0f, 0},
    {25, 40, 16, 12.5f, 0.02f, 0.4375f, 43},
};

// Army effect chances (kill, disable, debuff 1, debuff 2) with the overall
// chance, its percentage and each effect's share in percent.
struct ArmyCase
{
   // The four chances count as independent. A share is what an effect adds once the ones before it
   // have failed, in the order kill, disable, debuff 1, debuff 2.
   ArmyChances chances;
   F32 overall;
   S32 percent;
   S32 shares[4];
};
// Third row: the overall chance is 1 - 0.55 x 0.7 x 0.8 x 0.9 = 0.7228, and the shares are 0.45,
// 0.55 x 0.3 = 0.165, 0.55 x 0.7 x 0.2 = 0.077 and 0.55 x 0.7 x 0.8 x 0.1 = 0.0308. Each figure is
// cut on its own, so the shown shares add up to 71 while the overall shows 72. In the second row a
// certain kill leaves nothing for the others.
const ArmyCase kArmyCases[] = {
    {{0.5f, 0.5f, 0.0f, 0.0f}, 0.75f, 75, {50, 25, 0, 0}},
    {{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 100, {100, 0, 0, 0}},
    {{0.45f, 0.3f, 0.2f, 0.1f}, 0.7228000164031982f, 72, {45, 16, 7, 3}},
};
} // namespace

TEST(PrecautionChances, EffectChancesEqualTheSinglePrecisionReference)
{
   for (const EffectCase& c : kEffectCases)
   {
      EquipmentPrecaution precaution;
      precaution.mPower = c.q;
      precaution.mDisableProbability = c.p;
      // The rule's a and b come before the target's value, unlike the order of the fields in
      // EffectCase.
      const F32 chance = precaution.disableChance(c.a, c.b, c.c);
      // Compared exactly, not within a tolerance: a result that is off by one bit can already move
      // the shown percentage, as the 29 in the table shows.
      EXPECT_EQ(c.expected, chance)
          << "p " << c.p << " q " << c.q << " c " << c.c << " a " << c.a << " b " << c.b;
      EXPECT_EQ(c.percent, chancePercent(chance)) << "p " << c.p << " c " << c.c;
   }
}

TEST(PrecautionChances, ArmyOverallAndSharesEqualTheReference)
{
   for (const ArmyCase& c : kArmyCases)
   {
      EXPECT_EQ(c.overall, overallChance(c.chances)) << c.chances.kill;
      EXPECT_EQ(c.percent, chancePercent(overallChance(c.chances))) << c.chances.kill;
      const ArmyChances shares = effectShares(c.chances);
      // Must keep the order of ArmyCase::shares, because the loop pairs the two by index.
      const F32 values[] = {shares.kill, shares.disable, shares.debuff1, shares.debuff2};
      for (int i = 0; i < 4; ++i)
         EXPECT_EQ(c.shares[i], chancePercent(values[i])) << c.chances.kill << " effect " << i;
   }
}

TEST(PrecautionChances, ValuesOutOfRangeNeverGiveANumberThatIsNot)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   EquipmentPrecaution precaution;
   precaution.mPower = 10.0f;
   precaution.mDisableProbability = 60.0f;
   // NaN goes in at each of the three arguments in turn, then an infinite factor, then a target
   // value so small that dividing by it overflows to infinity.
   for (const auto& [a, b, c] : {std::tuple{nan, 0.0f, 20.0f}, std::tuple{30.0f, nan, 20.0f},
                                 std::tuple{30.0f, 0.0f, nan}, std::tuple{-inf, 0.0f, 20.0f},
                                 std::tuple{30.0f, 0.0f, 1e-45f}})
   {
      const F32 chance = precaution.disableChance(a, b, c);
      // Both comparisons are false for NaN, so this one condition rejects NaN as well as values
      // outside 0 to 1.
      EXPECT_TRUE(chance >= 0.0f && chance <= 1.0f) << a << " " << b << " " << c << ": " << chance;
   }
   // The percentage has to cope with bad values by itself, whatever disableChance returns: NaN
   // becomes 0, infinity 100, and a negative chance is shown as 0.
   EXPECT_EQ(0, chancePercent(nan));
   EXPECT_EQ(100, chancePercent(inf));
   EXPECT_EQ("0 %", chancePercentText(-0.5f));
}

// Adds nothing to PrecautionsTest; it only gives these tests a suite name of their own.
class EnemyTargets : public PrecautionsTest
{
};

TEST_F(EnemyTargets, EightTargetsFillOneRowOfSevenAndStartTheNext)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   for (int i = 0; i < 8; ++i)
      page->addTarget(unit("Unit" + std::to_string(i)), TargetUnitType, 10);
   std::vector<GuiEnemyTargetsButtonContainer*> targets = page->getEnemyTargets()->getTargets();
   ASSERT_EQ(8u, targets.size());
   // Columns are 47 apart, the width of a container, starting at 7. The seventh ends at 289 + 47 =
   // 336, and the eighth target returns to x 7 one row lower, 43 further down.
   const S32 xs[] = {7, 54, 101, 148, 195, 242, 289, 7};
   for (int i = 0; i < 8; ++i)
      EXPECT_EQ(Point2I(xs[i], i < 7 ? 19 : 62), targets[i]->getPosition()) << i;
   // Two rows of 43 below the top offset of 19: 19 + 2 x 43 = 105.
   EXPECT_EQ(105, page->getEnemyTargets()->getContent()->getExtent().y);
   EXPECT_EQ(Point2I(47, 40), targets[0]->getExtent());
   GuiEnemyTargetsButton* button = targets[0]->getButton();
   // No precaution has been applied yet, so a new target starts out inactive.
   EXPECT_FALSE(button->isActive());
   EXPECT_EQ("vexa/client/gui/combat/images/portrait_buttons/Unit0_portrait", fieldOf(button, "bitmap"));
   EXPECT_EQ(Point2I(4, 32), targets[0]->getChanceBar()->getExtent());
}

TEST_F(EnemyTargets, ChanceBarsActiveStatesAndTooltipsFollowTheSelectedPrecaution)
{
   // With a = 30, no b, a kill probability of 60, power 10 and value 20, the first target repeats
   // the first row of kEffectCases, hence 0.45 below.
   showFrame(30.0f, 0.0f);
   GuiPrecautionsTabFrame* page = showPage();
   page->addTarget(unit("Pikemen"), TargetUnitType, 20);
   page->addTarget(unit("Ghost"), TargetUnitType, 0); // no value: cannot be hit
   GuiEnemyTargets* pane = page->getEnemyTargets();
   ArmyPrecaution* precaution = army(60.0f, 0.0f);
   pane->updateChances(precaution);
   pane->updateTooltips(precaution);
   std::vector<GuiEnemyTargetsButtonContainer*> targets = pane->getTargets();
   EXPECT_EQ(0.44999998807907104f, targets[0]->getChance());
   // The bar must hold the very value the container reports, so the two are compared exactly.
   EXPECT_EQ(targets[0]->getChance(), targets[0]->getChanceBar()->mValue);
   EXPECT_TRUE(targets[0]->getButton()->isActive());
   EXPECT_EQ(0.0f, targets[1]->getChanceBar()->mValue);
   EXPECT_FALSE(targets[1]->getButton()->isActive());
   ASSERT_NE(nullptr, targets[0]->getButton()->getTooltip());
   EXPECT_EQ(nullptr, targets[1]->getButton()->getTooltip());
   // Only the kill probability is above zero, so death is the only effect listed and its share
   // equals the overall chance.
   EXPECT_EQ("<spush><color:9ed5ff>Pikemen<spop>\n\n" + phrase("precautions_chanceofsuccess") +
                 ": 45 %\n\n" + phrase("precautions_tooltip_death") + ": 45 %\n",
             targets[0]->getButton()->getTooltip()->getText());

   // An ability precaution cannot touch unit types.
   pane->updateChances(abilityPrecaution(80.0f));
   // This is a second precaution with the same values as the one above. The tooltip set for the
   // army precaution has to be taken away again, not just left unchanged.
   pane->updateTooltips(abilityPrecaution(80.0f));
   EXPECT_FALSE(targets[0]->getButton()->isActive());
   EXPECT_EQ(0.0f, targets[0]->getChanceBar()->mValue);
   EXPECT_EQ(nullptr, targets[0]->getButton()->getTooltip());
}

TEST_F(EnemyTargets, TooltipShowsEachEffectsShareAndKnownDebuffsOnly)
{
   // Only the debuff with id 41 is known to the match. The army() helper also sets debuff 2 to id
   // 42, which this lookup cannot resolve.
   records::TestLookup lookup;
   records::ModifierRecord debuff;
   debuff.id = 41;
   debuff.name = "Plague<b>";
   lookup.add(debuff);
   records::CurrentMatch current(&lookup);
   showFrame(0.0f, 0.0f);
   GuiPrecautionsTabFrame* page = showPage();
   UnitType* target = unit("Archers");
   // With a power equal to the target's value every effect keeps p / 100.
   ArmyPrecaution* precaution = army(50.0f, 50.0f, 50.0f, 50.0f, Precaution::Targeted, 20.0f);
   const std::string text =
       enemyTargetTooltip(*precaution, target, TargetUnitType, 20, ChanceRule{0.0f, 0.0f});
   // Shares of 50, 25, 12.5 and 6.25 percent, cut to whole numbers. The unknown debuff 2 gets no
   // line but still counts in the total: 1 - 0.5^4 = 0.9375 gives 93, where three effects would
   // give 87. The debuff's name is neutralised so that its <b> is not read as markup.
   EXPECT_EQ("<spush><color:9ed5ff>Archers<spop>\n\n" + phrase("precautions_chanceofsuccess") +
                 ": 93 %\n\n" + phrase("precautions_tooltip_death") + ": 50 %\n" +
                 phrase("precautions_tooltip_disable") + ": 25 %\n" + neutraliseMLText("Plague<b>") +
                 ": 12 %\n",
             text);
   // An army precaution has no effect on an ability, so the text is empty rather than a heading
   // with 0 %.
   EXPECT_EQ("", enemyTargetTooltip(*precaution, target, TargetAbility, 20, ChanceRule{}));
   (void)page;
}

TEST_F(EnemyTargets, SortOrdersUnitTypesBySortValueAndLeavesOtherKindsInPlace)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   for (auto [name, sortValue] : {std::pair{"Five", 5}, {"Two", 2}, {"Nine", 9}})
      page->addTarget(unit(name, S16(sortValue)), TargetUnitType, 1);
   GuiEnemyTargets* pane = page->getEnemyTargets();
   pane->sortButtons();
   std::vector<std::string> names;
   // The cast relies on the pane holding nothing but unit types at this point.
   for (GuiEnemyTargetsButtonContainer* target : pane->getTargets())
      names.push_back(static_cast<UnitType*>(target->getButton()->getTarget())->getUnitName());
   EXPECT_EQ((std::vector<std::string>{"Two", "Five", "Nine"}), names);
   EXPECT_EQ(Point2I(7, 19), pane->getTargets()[0]->getPosition());

   page->clearTargets();
   // The values go in falling order, so a sort by value would swap the two; A7 still being first
   // shows that the order of adding is kept.
   for (S32 value : {7, 3})
      page->addTarget(abilityRecord("A" + std::to_string(value), value), 4, value);
   // Moved away by hand, so that the position checked below can only come from a new layout, even
   // though the order does not change.
   pane->getTargets()[0]->setPosition(Point2I(300, 300));
   pane->sortButtons();
   EXPECT_EQ(Point2I(7, 19), pane->getTargets()[0]->getPosition()); // laid out again
   EXPECT_EQ("A7", static_cast<GameServer::Ability*>(pane->getTargets()[0]->getButton()->getTarget())
                       ->getAbilityName());
}

TEST_F(EnemyTargets, TargetsAndPrecautionsDeletedUnderThePaneAreSafelyGone)
{
   showFrame(30.0f, 0.0f);
   GuiPrecautionsTabFrame* page = showPage();
   UnitType* target = unit("Pikemen");
   page->addTarget(target, TargetUnitType, 20);
   GuiEnemyTargetsButtonContainer* container = page->getEnemyTargets()->getTargets()[0];
   ArmyPrecaution* precaution = army(60.0f, 0.0f);
   container->updateChance(precaution);
   EXPECT_TRUE(container->getButton()->isActive());

   target->deleteObject(); // a disconnect drops the match's records
   // The button must not keep a dangling pointer: its target reads as null once the record is
   // deleted, while the container itself stays in the pane.
   EXPECT_EQ(nullptr, container->getButton()->getTarget());
   // The precaution still exists here; the missing target alone has to make the button inactive.
   container->updateChance(precaution);
   EXPECT_FALSE(container->getButton()->isActive());
   page->getTargetInfo()->show(container->getButton()->getTarget(), TargetUnitType, precaution, 20);
   EXPECT_TRUE(page->getTargetInfo()->getEmptyText()->isVisible());

   page->addPrecaution(precaution);
   GuiYourPrecautionsButton* button = page->getYourPrecautions()->getButtons()[0];
   precaution->deleteObject();
   EXPECT_EQ(nullptr, button->getPrecaution());
   // 100 would easily cover the army's cost of 5, so only the deleted precaution can keep this
   // button inactive.
   button->refresh(100, 100);
   EXPECT_FALSE(button->isActive());
   EXPECT_TRUE(page->getYourPrecautions()->noneCheaperThan(100, 100));
}

TEST_F(EnemyTargets, AnInactiveTargetIgnoresClicksAndAnActiveOneTellsThePage)
{
   showFrame(30.0f, 0.0f);
   GuiPrecautionsTabFrame* page = showPage();
   page->addTarget(unit("Pikemen"), TargetUnitType, 20);
   page->addTarget(unit("Archers"), TargetUnitType, 20);
   page->addPrecaution(army(60.0f, 0.0f));
   GuiEnemyTargetsButton* first = page->getEnemyTargets()->getTargets()[0]->getButton();
   // No precaution is selected yet, so the target is inactive and the click must leave it
   // unpressed.
   click(first);
   EXPECT_FALSE(first->isPressed());

   // Refreshed with 20 against a cost of 5 before the click, which then selects the precaution and
   // through the page makes the target active.
   page->getYourPrecautions()->refreshButtons(20, 20);
   click(page->getYourPrecautions()->getButtons()[0]); // selects the precaution
   ASSERT_TRUE(first->isActive());
   click(first);
   EXPECT_TRUE(first->isPressed());
   EXPECT_EQ(first, page->getSelectedTargetButton());
   EXPECT_FALSE(page->getTargetInfo()->getEmptyText()->isVisible());
   // Perform becomes active once both a precaution and a target are chosen; StandInFrame reports
   // the player's turn by default.
   EXPECT_TRUE(frame->perform->isActive());
}
} // namespace precautionsTest
