// The hero panel's consumable rows: opening and closing, the count texts,
// clicks by their modifier keys, and the purchase lock in between.
#include "heroPanelSupport.h"

#include "platform/event.h"
#include "stormgild/utility/settingsManager.h"

namespace
{
using namespace heroPanelTest;

// A release of the button with the modifier keys, after a press.
void clickWith(GuiConsumableButton* button, U8 modifier)
{
   button->onMouseDown(withModifier(modifier));
   button->onMouseUp(withModifier(modifier));
}

// One tick of every button of the row: new buttons take clicks from their
// first tick on.
void tickButtons(GuiConsumableContainer* row)
{
   row->getMainButton()->onTimerTick();
   for (U32 index = 0; index < row->getButtonCount(); ++index)
      row->getButton(index)->onTimerTick();
}

// Gives each test a settings file holding the purchase lock's setting, loaded before the test body
// shows its panel.
class ConsumableRowTest : public HeroPanelTest
{
protected:
   void SetUp() override
   {
      HeroPanelTest::SetUp();
      data->put("vexa/prefs.xml", "<settings><player><tributepurchaselock>" + mLockSetting +
                                 "</tributepurchaselock></player></settings>");
      // Settings are read through the resource manager.
      ResourceManager->addWrittenFile("vexa/prefs.xml");
      // An ASSERT, because a test run without the loaded settings would say nothing about the
      // lock.
      ASSERT_TRUE(SettingsManager::getInstance()->loadSettings("vexa/prefs.xml"));
   }
   // Read once, in SetUp, so a derived fixture has to change it in its constructor; a change in
   // the test body comes too late.
   std::string mLockSetting = "0";
};

TEST_F(ConsumableRowTest, RowOfThreeOpensEasingOutAndClosesByTwenty)
{
   GuiThaumarchPanel* panel = showPanel();
   // The second argument of consumable() matches the index of the row that takes it, here 3 for
   // all three.
   panel->setConsumables({consumable(1, 3), consumable(2, 3), consumable(3, 3)});
   GuiConsumableContainer* row = panel->getContainer(3);
   row->animate();
   EXPECT_EQ(31, row->getExtent().x) << "the first step collapses the row";

   row->setHovered(true);
   std::vector<F32> widths;
   for (int tick = 0; tick < 60; ++tick)
   {
      row->animate();
      // The open width is kept as a fraction, so the steps are measured on it and not on the
      // whole-pixel extent.
      widths.push_back(row->getOpenWidth());
   }
   EXPECT_EQ(142.0f, widths.back());
   EXPECT_EQ(142, row->getExtent().x);
   const auto opening = std::find_if(widths.begin(), widths.end(), [](F32 w) { return w > 31.0f; });
   // Index 9 is the tenth step: nine steps fall short of the wait and the tenth passes it.
   EXPECT_EQ(9, opening - widths.begin()) << "opens once 300 ms have passed";
   // Larger than any possible step, so the first one measured always passes the shrinking check.
   F32 previousStep = 1000.0f;
   // Stops before the entry that reaches 142, because that last step is cut off at the full width
   // and may be shorter than 8.
   for (auto at = opening; at != widths.end() && *at < 142.0f; ++at)
   {
      const F32 step = *at - *(at - 1);
      EXPECT_LE(step, previousStep) << "steps shrink";
      EXPECT_GE(step, 8.0f - 0.001f) << "at least 8 pixels";
      previousStep = step;
   }
   EXPECT_NEAR(8.0f, previousStep, 0.001f);
   EXPECT_EQ(Point2I(142 - 31, 0), row->getButton(2)->getPosition()) << "the last right-aligned";
   // Three buttons of 31 take 93 pixels side by side, so the first starts at 49 and the last at
   // 111.
   EXPECT_EQ(Point2I(142 - 93, 0), row->getButton(0)->getPosition());

   row->setHovered(false);
   std::vector<S32> closing;
   for (int tick = 0; tick < 20; ++tick)
   {
      row->animate();
      closing.push_back(row->getExtent().x);
   }
   // Nine steps of waiting, then 20 pixels less each step: 122, 102, 82, 62, 42. The next would be
   // 22, which is held at the collapsed width of 31.
   EXPECT_EQ((std::vector<S32>{142, 142, 142, 142, 142, 142, 142, 142, 142, 122, 102, 82, 62,
                               42, 31, 31, 31, 31, 31, 31}),
             closing);
}

TEST_F(ConsumableRowTest, EmptyStockShowsTAndOneNotice)
{
   GuiThaumarchPanel* panel = showPanel();
   // The third argument is the stock: none, three, and a count below zero.
   panel->setConsumables({consumable(4, 0, 0), consumable(5, 0, 3), consumable(6, 0, -2)});
   GuiConsumableContainer* row = panel->getContainer(0);
   GuiConsumableButton* empty = row->getButton(0);
   clickWith(empty, SI_LCTRL);
   EXPECT_TRUE(notices().empty()) << "inactive until its first tick";
   tickButtons(row);
   EXPECT_EQ("<just:right>T", empty->getCountText()->getText());
   EXPECT_EQ("<just:right>3", row->getButton(1)->getCountText()->getText());
   EXPECT_EQ("<just:right>-2", row->getButton(2)->getCountText()->getText())
       << "shown as a number until refreshed";
   // Building the text anew treats any count of zero or less as empty, so -2 turns into T.
   row->getButton(2)->updateCountText();
   EXPECT_EQ("<just:right>T", row->getButton(2)->getCountText()->getText());

   // Reading the sent bodies also empties the list, so this call drops earlier traffic and the
   // check below sees only what the clicks send.
   sentBodies();
   for (int click = 0; click < 4; ++click)
      clickWith(empty, 0);
   // Four clicks on the empty button must leave exactly one notice, not four.
   EXPECT_EQ(std::vector<std::string>{phrase("thpanel_outof")}, notices());
   EXPECT_EQ(nullptr, panel->getActiveConsumable());
   EXPECT_TRUE(sentBodies().empty());
}

TEST_F(ConsumableRowTest, ClicksSelectUseOrBuy)
{
   GuiThaumarchPanel* panel = showPanel();
   const auto potion = consumable(7, 1, 2, 10, 320.0f);
   panel->setConsumables({consumable(3, 1), potion});
   panel->setTribute(50);
   GuiConsumableContainer* row = panel->getContainer(1);
   GuiConsumableButton* button = row->getButton(1);
   tickButtons(row);
   sentBodies();

   clickWith(button, 0);
   EXPECT_EQ(potion, panel->getActiveConsumable());
   EXPECT_TRUE(button->isSelected());
   EXPECT_FALSE(row->getButton(0)->isSelected());
   EXPECT_TRUE(sentBodies().empty());

   clickWith(button, SI_RCTRL);
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 00 00 00 01"}, sentBodies());

   // Cooling down: only ctrl-clicks are taken.
   button->startCooldown();
   // Makes another consumable the active one, so that a click wrongly taken by the cooling button
   // would show as a change from type 3 to type 7.
   panel->setActiveConsumable(consumable(3, 1));
   clickWith(button, 0);
   clickWith(button, SI_LSHIFT);
   EXPECT_EQ(3, panel->getActiveConsumable()->getTypeId());
   EXPECT_TRUE(sentBodies().empty());
   clickWith(button, SI_LCTRL);
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 00 00 00 01"}, sentBodies());

   // Ten ticks use up this potion's whole cooldown, after which a plain click selects again.
   for (int tick = 0; tick < 10; ++tick)
      button->onTimerTick();
   EXPECT_EQ(0.0f, button->getCooldownRemaining());
   clickWith(button, 0);
   EXPECT_EQ(potion, panel->getActiveConsumable()) << "taken again once cooled down";
}

TEST_F(ConsumableRowTest, TheCountTextLeavesItsClicksToTheButton)
{
   // Made before the panel and held to the end of the test, because a profile's modality decides
   // whether a control can be hit or passes the click to its parent.
   const ShippedModality shipped({{"profiles.cs", "gui_profile_default"},
                                  {"profiles.cs", "gui_profile_hud_layer"},
                                  {"profiles.cs", "gui_profile_small_ml_text"},
                                  {"armyHqProfiles.cs", "gui_profile_small_ml_text_shadow"}});
   GuiThaumarchPanel* panel = showPanel();
   panel->setConsumables({consumable(3, 1, 2)});
   GuiConsumableButton* button = panel->getContainer(1)->getMainButton();
   ASSERT_NE(nullptr, button);
   const GuiControl* text = button->getCountText();
   ASSERT_NE(nullptr, text);
   // Means that the text's bottom edge lies below the button's middle. With a button 40 high and a
   // text 12 high, the top must be below 8, which puts the bottom below 20.
   ASSERT_GT(text->getPosition().y, button->getExtent().y / 2 - text->getExtent().y) << "low";
   const Point2I middle(text->getExtent().x / 2, text->getExtent().y / 2);
   // Two points inside the text, its middle and just within its corner, and one near the button's
   // top edge; all are in the button's own coordinates.
   for (const Point2I& at : {text->getPosition() + middle, text->getPosition() + Point2I(1, 1),
                             Point2I(button->getExtent().x / 2, 3)})
   {
      const GuiControl* hit = button->findHitControl(at);
      EXPECT_EQ(button, hit) << "at " << at.x << " " << at.y << ": " << hit->getClassName();
   }
}

class LockedRowTest : public ConsumableRowTest
{
protected:
   // The constructor runs before SetUp writes the settings file, so the lock is on when the panel
   // is made.
   LockedRowTest() { mLockSetting = "1"; }
};

TEST_F(LockedRowTest, LockedCtrlClickFlashesTheLockAndSendsNothing)
{
   GuiThaumarchPanel* panel = showPanel();
   panel->setConsumables({consumable(7, 0, 1)});
   panel->setTribute(50);
   GuiPurchaseLock* lock = panel->getPurchaseLock();
   ASSERT_TRUE(lock->isLocked());
   tickButtons(panel->getContainer(0));
   sentBodies();

   clickWith(panel->getContainer(0)->getButton(0), SI_LCTRL);
   EXPECT_TRUE(sentBodies().empty());
   // A SimObjectPtr turns null when its object is deleted, which is how the check after the second
   // click knows that the first animation was replaced.
   SimObjectPtr<GuiBitmapAnimationOnce> first = lock->getAnimation();
   ASSERT_TRUE(first);
   EXPECT_EQ(1, first->mLoops);
   clickWith(panel->getContainer(0)->getButton(0), SI_LCTRL);
   EXPECT_FALSE(first) << "a second flash starts again";
   EXPECT_TRUE(lock->getAnimation());

   // With the lock opened, the very same click now sends its request.
   lock->unlockCallback();
   clickWith(panel->getContainer(0)->getButton(0), SI_LCTRL);
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 00 00 00 01"}, sentBodies());
}
} // namespace
