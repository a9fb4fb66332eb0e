// The main panel's tribute counter: its read-outs of the watched action
// point (points, and income less upkeep per minute with the rate phrase),
// refreshed on the first tick after it is shown and then about once a
// second (ticks driven by the test), its timer switched on and off, and the
// tooltip that splits the rate.
#include "combatScreenSupport.h"

#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gui/combat/guiTPCounter.h"

using namespace screenTest;

namespace
{
class TPCounterTest : public CombatScreenSuite
{
protected:
   void SetUp() override
   {
      CombatScreenSuite::SetUp();
      makeSmallTextProfile();
      makeProfile("gui_profile_medium_text", "fontType = \"Arial\"; fontSize = 18;");
      counter = new GuiTPCounter;
      counter->setPosition(Point2I(400, 71));
      counter->setExtent(Point2I(134, 69));
      ASSERT_TRUE(counter->registerObject());
      Canvas->addObject(counter);
      // Income 0.5 and upkeep 0.2 tribute a second.
      upgradeable = new APUpgradeable(false);
      ASSERT_TRUE(upgradeable->registerObject());
      upgradeable->setPoints(120.7f, 0.2f, 0.5f);
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject> object : {SimObjectPtr<SimObject>(counter), SimObjectPtr<SimObject>(upgradeable)})
         if (object)
            object->deleteObject();
      CombatScreenSuite::TearDown();
   }
   std::string amount() const { return counter->getAmountText()->getText(); }
   std::string rate() const { return counter->getRateText()->getText(); }
   // Ticks the counter's timer until its amount shows text; the tick that
   // showed it (1 is the first), 0 when none did within the limit.
   S32 ticksUntilAmount(const std::string& text, S32 limit)
   {
      for (S32 t = 1; t <= limit; ++t)
      {
         counter->onTimerTick();
         if (amount() == text)
            return t;
      }
      return 0;
   }

   SimObjectPtr<GuiTPCounter> counter;
   SimObjectPtr<APUpgradeable> upgradeable;
};

TEST_F(TPCounterTest, ShowsPointsAndTheNetRateCentred)
{
   counter->setBuilding(upgradeable);
   counter->setVisible(true);
   EXPECT_EQ(1, ticksUntilAmount("120", 1));
   // 30 - 12 tribute a minute.
   EXPECT_EQ("18" + phrase("tpcounter_rate"), rate());
   EXPECT_EQ(" TP/min", phrase("tpcounter_rate"));
   for (GuiControl* text : {static_cast<GuiControl*>(counter->getAmountText()),
                            static_cast<GuiControl*>(counter->getRateText())})
   {
      GFont* font = text->getControlProfile()->mFont.getObject();
      ASSERT_NE(nullptr, font);
      const std::string content = text == counter->getAmountText() ? amount() : rate();
      const S32 width = S32(font->getStrWidth(reinterpret_cast<const UTF8*>(content.c_str())));
      EXPECT_EQ(67 - width / 2, text->getPosition().x) << content;
   }
   EXPECT_EQ(10, counter->getAmountText()->getPosition().y);
   EXPECT_EQ(40, counter->getRateText()->getPosition().y);
}

// The first tick after the counter is shown refreshes it, the next refresh
// comes about a second (31 ticks of 32 ms) later; showing it again
// refreshes at the next tick.
TEST_F(TPCounterTest, RefreshesOnTheFirstTickThenEverySecond)
{
   counter->setBuilding(upgradeable);
   counter->setVisible(true);
   ASSERT_EQ(1, ticksUntilAmount("120", 1));
   upgradeable->setPoints(200.0f, 0.2f, 0.5f);
   const S32 next = ticksUntilAmount("200", 40);
   EXPECT_GE(next, 30);
   EXPECT_LE(next, 32);
   upgradeable->setPoints(300.0f, 0.2f, 0.5f);
   counter->onTimerTick();
   EXPECT_EQ("200", amount()) << "not yet";
   counter->setVisible(false);
   counter->setVisible(true);
   EXPECT_EQ(1, ticksUntilAmount("300", 1));
}

// Without a building, or once it is deleted, the last texts stay.
TEST_F(TPCounterTest, WithoutABuildingTheTextsStay)
{
   counter->setVisible(true);
   counter->onTimerTick();
   EXPECT_EQ("", amount());
   counter->setBuilding(upgradeable);
   counter->setVisible(true);
   ASSERT_EQ(1, ticksUntilAmount("120", 1));
   upgradeable->deleteObject();
   EXPECT_EQ(nullptr, counter->getBuilding());
   counter->setVisible(true);
   counter->onTimerTick();
   EXPECT_EQ("120", amount());
   EXPECT_EQ("18" + phrase("tpcounter_rate"), rate());
}

// The 32 ms timer ticks the counter only while it is switched on.
TEST_F(TPCounterTest, TheTimerDrivesTheRefresh)
{
   counter->setBuilding(upgradeable);
   counter->setVisible(true);
   EXPECT_TRUE(counter->isTimerActive());
   counter->setTimerActive(false);
   EXPECT_FALSE(counter->isTimerActive());
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_EQ("", amount());
   counter->setTimerActive(true);
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_EQ("120", amount());
}

// The tooltip: the rate as shown beside the income phrase, the upkeep per
// minute beside the upkeep phrase (0 for an action point that is not
// upgradeable); it shows 200 ms after the mouse entered, the mouse leaving
// takes its box away, hiding the counter drops it.
TEST_F(TPCounterTest, TheTooltipSplitsTheRate)
{
   // The screen's root frame, which holds the tooltips' boxes.
   SimObjectPtr<GuiControl> root = new GuiControl;
   ASSERT_TRUE(root->registerObject("GUI_Combat"));
   root->setExtent(Point2I(1024, 768));
   Canvas->addObject(root);
   SimObjectPtr<ActionPointLocation> plain = new ActionPointLocation(false);
   ASSERT_TRUE(plain->registerObject());
   struct Case
   {
      ActionPointLocation* building;
      const char* rateShown;
      const char* upkeep;
   };
   const Case cases[] = {{upgradeable, "18", "12"}, {plain, "0", "0"}};
   for (const Case& c : cases)
   {
      counter->setBuilding(c.building);
      counter->setVisible(true);
      counter->onTimerTick();
      GuiEventInfo event;
      event.mousePoint = Point2I(450, 90);
      counter->onMouseEnter(event);
      ScheduledTooltip* tooltip = counter->getTooltip();
      ASSERT_NE(nullptr, tooltip);
      EXPECT_EQ("<color:ffffff>" + phrase("tpcounter_income") + " " + c.rateShown + phrase("tpcounter_rate") +
                    "\n" + phrase("tpcounter_upkeep") + " " + c.upkeep,
                tooltip->getText());
      GuiTooltip* box = tooltip->getTooltipCtrl();
      ASSERT_NE(nullptr, box);
      for (S32 t = 0; t < 6; ++t)
         counter->onTimerTick();
      EXPECT_FALSE(box->isVisible()) << "192 ms";
      counter->onTimerTick();
      EXPECT_TRUE(box->isVisible()) << "224 ms";
      counter->onMouseLeave(event);
      ASSERT_EQ(tooltip, counter->getTooltip());
      EXPECT_EQ(nullptr, tooltip->getTooltipCtrl());
      counter->setVisible(false);
      EXPECT_EQ(nullptr, counter->getTooltip());
   }
   plain->deleteObject();
   root->deleteObject();
}
} // namespace
