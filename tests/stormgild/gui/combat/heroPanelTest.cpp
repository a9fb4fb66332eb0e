// The hero panel: its rows by category, the summon button's states and
// counter, the requests it sends (checked on the frame bodies the connection
// writes) and what the server's answers change.
#include "heroPanelSupport.h"

#include "../../gameserver/matchTrafficSupport.h"

#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

namespace
{
using namespace heroPanelTest;

TEST_F(HeroPanelTest, RowsStackByCategoryAndUnknownCategoriesAreLeftOut)
{
   GuiThaumarchPanel* panel = showPanel();
   ConsoleCapture console;
   // The given order is mixed on purpose: rows are placed by category and empty ones take no
   // space. The first row is at y 82 and each further one 31 lower, so categories 0, 4 and 9 land
   // at 82, 113 and 144. Categories 12 and -1 have no row, and their consumables are left out with
   // a warning.
   panel->setConsumables({consumable(1, 9), consumable(2, 0), consumable(3, 4), consumable(4, 12),
                          consumable(5, -1), consumable(6, 4)});

   const struct
   {
      U32 category;
      S32 y;     // -1: hidden
      U32 count; // consumables in the row
   } rows[] = {{0, 82, 1}, {4, 113, 2}, {9, 144, 1}, {1, -1, 0}, {8, -1, 0}};
   for (const auto& row : rows)
   {
      GuiConsumableContainer* container = panel->getContainer(row.category);
      ASSERT_NE(nullptr, container);
      EXPECT_EQ(row.count, container->getButtonCount()) << "category " << row.category;
      if (row.y < 0)
         EXPECT_FALSE(container->isVisible()) << "category " << row.category;
      else
         EXPECT_EQ(Point2I(2, row.y), container->getPosition()) << "category " << row.category;
   }
   // A later start adds to the rows; a row that was empty shows.
   panel->setConsumables({consumable(7, 1)});
   EXPECT_TRUE(panel->getContainer(1)->isVisible());
   // Category 1 now comes between 0 and 4, so it takes y 113 and category 4 moves down from 113 to
   // 144, keeping its two buttons.
   EXPECT_EQ(Point2I(2, 113), panel->getContainer(1)->getPosition());
   EXPECT_EQ(Point2I(2, 144), panel->getContainer(4)->getPosition());
   EXPECT_EQ(2u, panel->getContainer(4)->getButtonCount());

   std::vector<std::string> warnings;
   // Only lines naming the panel count, so a warning from elsewhere can't upset the number
   // expected.
   for (const std::string& line : console.at(Con::Warning))
      if (line.find("GuiThaumarchPanel") != std::string::npos)
         warnings.push_back(line);
   ASSERT_EQ(2u, warnings.size());
   EXPECT_NE(std::string::npos, warnings[0].find("category 12")) << warnings[0];
   EXPECT_NE(std::string::npos, warnings[1].find("category -1")) << warnings[1];
}

TEST_F(HeroPanelTest, SummonButtonFollowsTheSpawnStatus)
{
   GuiThaumarchPanel* panel = showPanel();
   GuiSummonThaumarchButton* button = findSummonThaumarchButton();
   ASSERT_EQ(panel->getSummonButton(), button);
   EXPECT_EQ(GuiSummonThaumarchButton::CannotSummon, button->getSummonState()) << "a match between players";
   EXPECT_FALSE(button->isActive());

   const struct
   {
      bool available;
      S32 cooldownMs;
      S32 state;
      bool active;
      F32 timeLeft;
   } table[] = {
       {true, 0, GuiSummonThaumarchButton::HeroOnField, true, 0.0f},
       {false, 0, GuiSummonThaumarchButton::CannotSummon, false, 0.0f},
       {false, 5000, GuiSummonThaumarchButton::CannotSummon, false, 5.0f},
       {true, 3000, GuiSummonThaumarchButton::HeroOnField, true, 5.0f},
   };
   // The rows run in order on the same button, so each starts from the state the one before left.
   // The last depends on this: with the hero available, the cooldown of 3000 ms is not taken over
   // and the 5 seconds from the third row remain. The second row shows that no time left is not
   // enough by itself to allow a summon.
   for (const auto& row : table)
   {
      button->applySpawnStatus(row.available, row.cooldownMs);
      EXPECT_EQ(row.state, button->getSummonState()) << row.available << " " << row.cooldownMs;
      EXPECT_EQ(row.active, button->isActive()) << row.available << " " << row.cooldownMs;
      EXPECT_FLOAT_EQ(row.timeLeft, button->getTimeLeft()) << row.available << " " << row.cooldownMs;
   }

   // A countdown to its end: the summon may be asked for, and the hero's
   // alert is in the event log once.
   button->applySpawnStatus(false, 64);
   // A tick takes 32 ms, so the 64 ms are used up on the second one. The third tick shows that the
   // alert isn't logged again once the countdown is over.
   for (int tick = 0; tick < 3; ++tick)
      button->onTimerTick();
   EXPECT_EQ(GuiSummonThaumarchButton::MaySummon, button->getSummonState());
   EXPECT_TRUE(button->isActive());
   EXPECT_EQ(std::vector<std::string>{phrase("match_thaumarchalert")}, notices());
   // The first line of the tooltip is skipped and the rest compared. Without a line break find
   // gives npos, and npos + 1 wraps to 0, so the whole text would be compared.
   EXPECT_EQ(phrase("thpanel_materialize_description"),
             button->getCooldownTooltip()->getText().substr(
                 button->getCooldownTooltip()->getText().find('\n') + 1));

   // Reading the frames also empties the socket. The result is dropped here so that the next call
   // returns nothing but what the click sends.
   sentBodies();
   button->onAction();
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 01"}, sentBodies()) << "the summon request";
   EXPECT_EQ(GuiSummonThaumarchButton::MaySummon, button->getSummonState()) << "until the server answers";

   button->applySpawnStatus(true, 0);
   button->onAction();
   EXPECT_TRUE(sentBodies().empty()) << "the hero is on the field: a click selects it";
}

TEST_F(HeroPanelTest, CounterTruncatesWhileTheButtonRounds)
{
   GuiThaumarchPanel* panel = showPanel();
   GuiSummonThaumarchButton* button = panel->getSummonButton();
   // 5022 ms less one tick of 32 ms leaves 4990 ms: the button rounds this to 5 seconds, while the
   // panel's counter cuts it to 4.
   button->applySpawnStatus(false, 5022);
   button->onTimerTick(); // 4.99 s left
   // The panel's tick comes after the button's, so the counter is written from the time just
   // reduced.
   panel->onTimerTick();
   EXPECT_NEAR(4.99f, button->getTimeLeft(), 0.0005f);
   EXPECT_EQ(5, button->getSecondsLeft());
   EXPECT_EQ("<just:center>4", panel->getSummonCounter()->getText());
   EXPECT_TRUE(panel->getSummonCounter()->isVisible());

   button->applySpawnStatus(false, 64);
   button->onTimerTick();
   panel->onTimerTick();
   // The remaining 32 ms are cut to 0, but the counter goes by the time left and not by the number
   // it shows, so it stays visible for this tick.
   EXPECT_EQ("<just:center>0", panel->getSummonCounter()->getText());
   EXPECT_TRUE(panel->getSummonCounter()->isVisible()) << "32 ms left";
   button->onTimerTick();
   panel->onTimerTick();
   EXPECT_FALSE(panel->getSummonCounter()->isVisible()) << "hidden once the countdown is over";
}

TEST_F(HeroPanelTest, CountdownDrawsTheRoundDiscOverTheSummonButton)
{
   GuiThaumarchPanel* panel = showPanel();
   GuiSummonThaumarchButton* button = panel->getSummonButton();
   button->applySpawnStatus(false, 2000); // half of it left after 1 s
   button->setTimeLeft(1.0f);
   // Drops the draws recorded so far, so that the log holds just this one rendering.
   window->device->clearLog();
   button->onRender(Point2I(0, 5), RectI(0, 0, 800, 600));
   std::vector<GFXRecord> discs;
   for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
      if (draw.a == U32(GFXTriangleFan))
         discs.push_back(draw);
   ASSERT_EQ(1u, discs.size());
   ASSERT_EQ(17 * sizeof(GFXVertexPC), discs[0].vertices.size()) << "the centre and 16 points";
   const auto* verts = reinterpret_cast<const GFXVertexPC*>(discs[0].vertices.data());
   // The first vertex of the fan is its centre, in window coordinates: the offset (0, 5) plus (28,
   // 28) within the button gives (28, 33).
   EXPECT_EQ(Point3F(28, 33, 0), verts[0].point);
   EXPECT_EQ(GFXVertexColor(ColorI(143, 56, 56, 255)), verts[0].color);

   button->applySpawnStatus(true, 0);
   // A time below zero is set directly, so that no countdown can be running when the button is
   // drawn again.
   button->setTimeLeft(-1.0f);
   window->device->clearLog();
   button->onRender(Point2I(0, 5), RectI(0, 0, 800, 600));
   for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
      EXPECT_NE(U32(GFXTriangleFan), draw.a) << "no disc without a countdown";
}

TEST_F(HeroPanelTest, PurchaseIsSentOnlyWhenAffordable)
{
   GuiThaumarchPanel* panel = showPanel();
   panel->setTribute(10);
   EXPECT_EQ("<just:right>10", panel->getTributeText()->getText());
   sentBodies();

   // The stock is 0 and the cost of 10 equals the tribute, the limit at which a purchase is still
   // allowed.
   panel->buyConsumable(consumable(7, 0, 0, 10));
   // After the byte 02 come the consumable's id in four bytes, high byte first, the target in four
   // bytes, here 0, and a last byte that is 01 to buy and 00 to use.
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 00 00 00 01"}, sentBodies());
   EXPECT_EQ(10, panel->getTribute()) << "paid only when the server confirms";

   // One more than the tribute of 10. Each of the three clicks is refused, yet the log gets a
   // single notice.
   const auto dear = consumable(8, 0, 0, 11);
   for (int click = 0; click < 3; ++click)
      panel->buyConsumable(dear);
   EXPECT_TRUE(sentBodies().empty());
   EXPECT_EQ(std::vector<std::string>{phrase("thpanel_cantafford")}, notices()) << "one notice";
}

TEST_F(HeroPanelTest, ResultCodesChangeStockTributeAndCooldowns)
{
   GuiThaumarchPanel* panel = showPanel();
   // Stock 2, cost 5 and a reuse time of 640 ms; the counts and tribute below follow from these
   // numbers. The other consumable shares category 2 and is passed first, so the potion has button
   // 1 of the row.
   const auto potion = consumable(7, 2, 2, 5, 640.0f);
   const auto other = consumable(9, 2, 1, 5, 640.0f);
   panel->setConsumables({other, potion});
   panel->setTribute(30);
   GuiConsumableContainer* row = panel->getContainer(2);
   GuiConsumableButton* own = row->getButton(1);

   panel->onConsumableUseResult(7, 0);
   panel->onConsumableUseResult(7, 5);
   EXPECT_EQ(2, potion->getCount()) << "codes 0 and 3 to 7 change nothing";
   EXPECT_EQ(0.0f, own->getCooldownRemaining());

   // Code 8 confirms a purchase: the stock goes from 2 to 3, the tribute from 30 to 25, and the
   // potion becomes the active consumable. No cooldown belongs to this step; it is checked after
   // the use that follows.
   panel->onConsumableUseResult(7, 8);
   EXPECT_EQ(3, potion->getCount());
   EXPECT_EQ(25, panel->getTribute());
   EXPECT_EQ("<just:right>3", own->getCountText()->getText());
   EXPECT_TRUE(own->isSelected());
   EXPECT_EQ(potion, panel->getActiveConsumable()) << "bought: waiting for a target";
   EXPECT_EQ(1, Con::getIntVariable("$activePotion"));
   ASSERT_EQ(1u, panel->getFloatingTextCount());
   EXPECT_STREQ("-5", panel->getFloatingText(0)->getText());

   // Code 1 confirms a use: the stock goes back from 3 to 2 and the reuse time starts, on the
   // potion's own button and on the row's main button alike.
   panel->onConsumableUseResult(7, 1);
   EXPECT_EQ(2, potion->getCount());
   EXPECT_EQ(640.0f, own->getCooldownRemaining());
   EXPECT_EQ(potion, row->getMainButton()->getConsumable()) << "the row shows the one used";
   EXPECT_EQ(640.0f, row->getMainButton()->getCooldownRemaining());

   panel->onConsumableUseResult(7, 2);
   EXPECT_EQ(2, potion->getCount()) << "used without spending stock";
   panel->onConsumableUseResult(7, 9);
   EXPECT_EQ(1, potion->getCount()) << "codes above 8 use one";

   // Id 44 is in no row, so there is no consumable to take a price or stock from. Even the
   // purchase code must leave the tribute alone and add no floating text.
   panel->onConsumableUseResult(44, 8);
   panel->onConsumableUseResult(44, 1);
   EXPECT_EQ(25, panel->getTribute()) << "a consumable no row holds";
   EXPECT_EQ(1u, panel->getFloatingTextCount());
}

TEST_F(HeroPanelTest, FloatingTextRisesAndGoes)
{
   GuiThaumarchPanel* panel = showPanel();
   panel->setTribute(20);
   GuiEventInfo move;
   // The text starts at the last mouse position known to the panel, 32 pixels higher: 300 - 32 =
   // 268. The move must therefore come before the spending.
   move.mousePoint = Point2I(40, 300);
   panel->onMouseMove(move);
   panel->spendTribute(6);
   EXPECT_EQ(14, panel->getTribute());
   SimObjectPtr<GuiPurchaseText> text = panel->getFloatingText(0);
   ASSERT_TRUE(text);
   EXPECT_EQ(Point2I(40, 268), text->getPosition());
   // Five ticks raise the text by 10 pixels, 2 a tick, from 268 to 258.
   for (int tick = 0; tick < 5; ++tick)
   {
      text->tick();
      panel->onTimerTick();
   }
   EXPECT_EQ(Point2I(40, 258), text->getPosition());
   // The text may be deleted during any pass, so the pointer is tested before each one. The limit
   // of 40 makes a text that never fades fail the check below instead of looping forever.
   for (int tick = 0; tick < 40 && text; ++tick)
   {
      text->tick();
      panel->onTimerTick();
   }
   EXPECT_FALSE(text) << "deleted once faded out";
   EXPECT_EQ(0u, panel->getFloatingTextCount());
}

TEST_F(HeroPanelTest, UseGoesToTheTargetSquad)
{
   GuiThaumarchPanel* panel = showPanel();
   const auto potion = consumable(7, 0, 2);
   panel->setConsumables({potion});
   sentBodies();

   panel->useActiveConsumable(5);
   EXPECT_TRUE(sentBodies().empty()) << "no consumable is active";
   EXPECT_EQ(-1, Con::getIntVariable("$activePotion"));

   panel->setActiveConsumable(potion);
   EXPECT_EQ(1, Con::getIntVariable("$activePotion"));
   // Target 0 sends nothing and sets the variable to -1, but the potion stays active in the panel.
   // That is why the next use can send without the potion being set again.
   panel->useActiveConsumable(0);
   EXPECT_TRUE(sentBodies().empty()) << "target 0";
   EXPECT_EQ(-1, Con::getIntVariable("$activePotion")) << "the targeting ends all the same";

   panel->useActiveConsumable(1234567);
   // The target 1234567 is hex 12d687, sent in four bytes as 00 12 d6 87. The closing 00 marks a
   // use.
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 12 d6 87 00"}, sentBodies())
       << "a number that is no unit goes as it is";
   EXPECT_EQ(potion, panel->getActiveConsumable()) << "stays active";
   EXPECT_EQ("potion_7", evalScript("GUI_C_THPanel.getActivePotionIcon();"));
}

TEST_F(HeroPanelTest, PanelMadeAfterTheStartTakesIt)
{
   match->mState = Match::Running;
   auto start = matchTraffic::receiveWhole<GameServer::MatchUpdateMessage>(
       matchTraffic::fixture("mu33_panel_init"));
   ASSERT_TRUE(start);
   // The start is handled while no panel exists, so the match has to keep it in mPanelInit. A
   // panel shown before this point would not test that path.
   match->handleMatchUpdate(*start);
   ASSERT_TRUE(match->mPanelInit);

   // Nothing is passed to the panel here: its tribute, rows and cooldown can come only from the
   // start the match kept.
   GuiThaumarchPanel* panel = showPanel();
   EXPECT_EQ(30, panel->getTribute());
   ASSERT_EQ(1u, panel->getContainer(0)->getButtonCount());
   EXPECT_EQ(501, panel->getContainer(0)->getButton(0)->getConsumable()->getTypeId());
   EXPECT_EQ(1u, panel->getContainer(4)->getButtonCount());
   EXPECT_EQ(Point2I(2, 113), panel->getContainer(4)->getPosition());
   EXPECT_FLOAT_EQ(2.0f, panel->getSummonButton()->getTimeLeft()) << "the start's cooldown";
}

// The squad field as the combat display will have it: the selected squad.
class SquadFieldProbe : public GuiControl, public SquadFieldScreen
{
public:
   // Gives back whatever the test has put in the field, null until then, which stands for no
   // selection.
   Squad* getSelectedSquad() override { return selected; }
   Squad* selected = nullptr;
};

TEST_F(HeroPanelTest, ShiftClickUsesOnTheSelectedSquad)
{
   GuiThaumarchPanel* panel = showPanel();
   const auto potion = consumable(7, 0, 2);
   sentBodies();
   // Set as if targeting were on, so that the change to -1 is visible even though no request goes
   // out.
   Con::setVariable("$activePotion", "1");
   panel->useConsumableOnSelectedSquad(potion);
   EXPECT_TRUE(sentBodies().empty()) << "no squad field";
   EXPECT_EQ(-1, Con::getIntVariable("$activePotion"));

   // The panel looks the squad field up by this name. Registering it leaves the missing selection
   // as the one reason for sending nothing.
   auto* field = show(new SquadFieldProbe, Point2I(10, 10), "GUI_C_SquadField");
   panel->useConsumableOnSelectedSquad(potion);
   EXPECT_TRUE(sentBodies().empty()) << "no squad selected";

   std::unique_ptr<Squad> squad = std::make_unique<Squad>("Guards", 0, 7);
   field->selected = squad.get();
   // With -1 the squad is selected but can't be named to the server, so the request is held back.
   squad->setSpawnId(-1);
   panel->useConsumableOnSelectedSquad(potion);
   EXPECT_TRUE(sentBodies().empty()) << "a squad without a match-wide id";
   squad->setSpawnId(300);
   panel->useConsumableOnSelectedSquad(potion);
   // The target sent is the spawn id: 300 is hex 12c, hence 00 00 01 2c.
   EXPECT_EQ(std::vector<std::string>{"00 00 00 18 02 00 00 00 07 00 00 01 2c 00"}, sentBodies());
}

TEST_F(HeroPanelTest, FindsOnlyAPanel)
{
   // A value that is not null and is never followed, so the check shows that a failed search
   // writes null and doesn't just leave the pointer alone.
   GuiThaumarchPanel* found = reinterpret_cast<GuiThaumarchPanel*>(1);
   EXPECT_FALSE(findThaumarchPanel(found));
   EXPECT_EQ(nullptr, found);
   show(new GuiControl, Point2I(10, 10), "GUI_C_THPanel");
   EXPECT_FALSE(findThaumarchPanel(found)) << "another class under the name";
   // Removes the plain control just shown, so that the name belongs to the real panel alone. Its
   // entry in the list turns null, and TearDown skips such entries.
   mMade.back()->deleteObject();
   GuiThaumarchPanel* panel = showPanel();
   EXPECT_TRUE(findThaumarchPanel(found));
   EXPECT_EQ(panel, found);
}
} // namespace
