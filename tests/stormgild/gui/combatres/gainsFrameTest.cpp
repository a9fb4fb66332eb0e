// The gains frame: the all-to buttons, switching a row, items of one type,
// the texts of a row (count, gnosis, soul shards), the soul-shard row, an
// empty list and the item icons' paths.
#include "resultFramesSupport.h"

#include "stormgild/gui/combatres/guiGainsFrame.h"

namespace
{
using namespace resultFramesTest;

// Builds gains frames from a resolution made in code, clicks their buttons and compares the choice
// maps, looks and texts that result. A test first puts loot, shards or factors into the inherited
// resolution, then has the frame shown and filled from it, since the rows are read back right
// after the fill. Clicks go through the buttons to the rows, and their outcome shows in the maps
// of getChoices, keyed by item type id with the count as value.
class GainsFrame : public ResultFrameTest
{
protected:
   // Fills without a match, so the frame gets a null player. What the frame should list must be in
   // the resolution before this call.
   GuiGainsFrame* gainsFrame() { return fill(new GuiGainsFrame, nullptr); }
   std::vector<GuiCResGainsObject*> rows(GuiGainsFrame* frame)
   {
      return rowsOf<GuiCResGainsObject>(frame);
   }
   // The soul shards won (change above 0) or lost, of the soul-shard type 51.
   void soulShards(S32 change)
   {
      // The type has to be in the lookup before build runs, because context() hands that lookup to
      // it.
      army::ItemTypeRecord type;
      type.id = 51;
      type.name = "Soul shards";
      type.category = "Resource";
      lookup.addItem(type.read());
      resolution.mSoulShard = GameServer::LegacyCombatResolutionSoulShard::build(
          51, change, 4.0f, 0.0f, 100, context());
      // A fatal assertion ends this helper, not the test that called it.
      ASSERT_NE(nullptr, resolution.mSoulShard);
   }
   // A chosen button shows its information box under the pressed overlay,
   // the others their captions.
   static bool chosenLook(GuiCResButton* button)
   {
      // Both parts must be visible to count as chosen. The caption has to be the opposite of that
      // result; a mismatch is recorded as a failure, yet the look is still returned to the caller.
      const bool boxed = button->getInfo()->isVisible() && button->getPressedOverlay()->isVisible();
      EXPECT_NE(boxed, button->getCaption()->isVisible());
      return boxed;
   }
   static std::string yieldText(const char* key, const std::string& argument)
   {
      // The phrase must contain the placeholder: without it find yields npos and replace throws.
      // The 4 is the length of "${0}".
      std::string text = phrase(key);
      text.replace(text.find("${0}"), 4, argument);
      return "<color:aaaaaa>" + text;
   }
};

TEST_F(GainsFrame, TheAllToButtonsMoveEveryItemThatCanGoThere)
{
   struct Case
   {
      const char* name;
      std::vector<int> presses; // 0 stockpile, 1 soul shards, 2 gnosis
      ChoiceMap soulShards;
      ChoiceMap gnosis;
   };
   // The two-press cases show that a later button undoes the earlier one: after {2, 1} the entries
   // 501 and 503 have left the gnosis map for the soul-shard map, and after {1, 0} both maps are
   // empty. Item 502 is expected in neither map.
   const Case cases[] = {
       {"all to soul shards", {1}, {{501, 2}, {503, 3}}, {}},
       {"all to gnosis", {2}, {}, {{501, 2}, {503, 3}}},
       {"gnosis, then soul shards", {2, 1}, {{501, 2}, {503, 3}}, {}},
       {"soul shards, then stockpile", {1, 0}, {}, {}},
   };
   looted(501, 2);
   looted(502, 1, 1.0f, 0x20); // cannot be dissolved
   looted(503, 3);
   for (const Case& c : cases)
   {
      // A new frame for each case starts with no choices, while the looted items stay in the
      // shared resolution.
      GuiGainsFrame* frame = gainsFrame();
      GuiCallbackButton* buttons[] = {frame->getAllToStockpileButton(),
                                      frame->getAllToSoulShardsButton(),
                                      frame->getAllToGnosisButton()};
      for (int press : c.presses)
         click(buttons[press]);
      EXPECT_EQ(c.soulShards, frame->getChoices().mSoulShardItems) << c.name;
      EXPECT_EQ(c.gnosis, frame->getChoices().mGnosisItems) << c.name;
      EXPECT_EQ(ChoiceMap{}, frame->getChoices().mRevivedUnits) << c.name;
      std::vector<GuiCResGainsObject*> list = rows(frame);
      ASSERT_EQ(3u, list.size());
      // Rows follow the order of looting, so index 1 is item 502, which keeps its middle button
      // chosen whichever button was pressed.
      GuiCResGainsObject* fixed = list[1];
      EXPECT_TRUE(chosenLook(fixed->getMiddleButton())) << c.name << ": stays kept";
      EXPECT_NE(nullptr, fixed->getLeftButton()->getImage()) << "the no-dissolve picture";
      EXPECT_NE(nullptr, fixed->getRightButton()->getImage());
      const int last = c.presses.back();
      GuiCResGainsObject* free = list[0];
      // Listed in the order of the press codes: middle for stockpile, left for soul shards, right
      // for gnosis. The last press is thus the index of the button that must look chosen; {2, 1}
      // gives 1, the left one.
      GuiCResButton* chosen[] = {free->getMiddleButton(), free->getLeftButton(),
                                 free->getRightButton()};
      for (int b = 0; b < 3; ++b)
         EXPECT_EQ(b == last, chosenLook(chosen[b])) << c.name << ": button " << b;
      frame->deleteObject();
   }
}

TEST_F(GainsFrame, SwitchingARowLeavesItsItemInOneMapAtMost)
{
   looted(501, 2);
   looted(502, 1, 1.0f, 0x20);
   GuiGainsFrame* frame = gainsFrame();
   std::vector<GuiCResGainsObject*> list = rows(frame);
   ASSERT_EQ(2u, list.size());
   GuiCResGainsObject* item = list[0];
   GuiCResGainsObject* fixed = list[1];
   struct Step
   {
      GuiCResButton* button;
      ChoiceMap soulShards;
      ChoiceMap gnosis;
   };
   // The steps build on each other, so their order matters. Item 501 moves between the maps,
   // leaves both at the middle button and ends in gnosis; the two clicks on the fixed row must
   // then leave that entry as it is.
   const Step steps[] = {
       {item->getLeftButton(), {{501, 2}}, {}},  {item->getRightButton(), {}, {{501, 2}}},
       {item->getLeftButton(), {{501, 2}}, {}},  {item->getMiddleButton(), {}, {}},
       {item->getRightButton(), {}, {{501, 2}}}, {fixed->getRightButton(), {}, {{501, 2}}},
       {fixed->getLeftButton(), {}, {{501, 2}}},
   };
   int n = 0;
   for (const Step& step : steps)
   {
      click(step.button);
      EXPECT_EQ(step.soulShards, frame->getChoices().mSoulShardItems) << "step " << n;
      EXPECT_EQ(step.gnosis, frame->getChoices().mGnosisItems) << "step " << n;
      ++n;
   }
   // Calling the handlers directly goes around the buttons, so the refusal has to come from the
   // row itself and not from a button that ignores the click.
   fixed->onLeftButton();
   EXPECT_TRUE(chosenLook(fixed->getMiddleButton())) << "soul shards refused: kept";
   fixed->onRightButton();
   EXPECT_EQ((ChoiceMap{{501, 2}}), frame->getChoices().mGnosisItems);
}

TEST_F(GainsFrame, TwoItemsOfOneTypeKeepTheFirstCount)
{
   // Both items get a row, but the maps are keyed by type id and can hold one entry for 601. The
   // first count stays: 2, neither 5 nor the sum 7.
   looted(601, 2);
   looted(601, 5);
   GuiGainsFrame* frame = gainsFrame();
   ASSERT_EQ(2u, rows(frame).size());
   click(frame->getAllToGnosisButton());
   EXPECT_EQ((ChoiceMap{{601, 2}}), frame->getChoices().mGnosisItems);
   click(frame->getAllToSoulShardsButton());
   EXPECT_EQ((ChoiceMap{{601, 2}}), frame->getChoices().mSoulShardItems);
   EXPECT_EQ(ChoiceMap{}, frame->getChoices().mGnosisItems);
}

TEST_F(GainsFrame, ARowNamesItsCountOnlyAboveOne)
{
   // A count of 1 adds no suffix; 2 adds " x2" after the name.
   const std::pair<S32, std::string> cases[] = {{1, ""}, {2, " x2"}, {12, " x12"}};
   S32 id = 700;
   for (const auto& [count, suffix] : cases)
      looted(++id, count);
   GuiGainsFrame* frame = gainsFrame();
   std::vector<GuiCResGainsObject*> list = rows(frame);
   ASSERT_EQ(3u, list.size());
   for (size_t i = 0; i < list.size(); ++i)
   {
      // Name and type name come from the row's own item, so what is tested here is the suffix, the
      // line break and the colour markup around them.
      const auto& item = list[i]->getItem();
      EXPECT_EQ(item->getName() + cases[i].second + "\n<color:4bbd2d>" + item->getTypeName(),
                infoLine(list[i]->getLeftButton(), 1))
          << cases[i].first;
   }
}

TEST_F(GainsFrame, GnosisShowsToOneDecimalPlaceHalvesUp)
{
   // Rounding works on tenths: 0.25 is 2.5 tenths and becomes 3, 1.06 is 10.6 and becomes 11. A
   // whole result loses its decimal, as 2.96 shows "3", and a negative amount shows "0". For 1e30
   // the tenths stop at 2147483647, and 214748364.7 in six significant digits is the expected
   // text.
   const std::pair<F32, const char*> cases[] = {
       {0.25f, "0.3"}, {0.24f, "0.2"}, {2.96f, "3"},   {0.00009f, "0"},         {0.0f, "0"},
       {-4.0f, "0"},   {0.0001f, "0"}, {1.06f, "1.1"}, {1e30f, "2.14748e+008"}, // beyond 32 bits:
                                                                                // the largest
                                                                                // integer's tenth
   };
   S32 id = 800;
   for (const auto& [gnosis, shown] : cases)
      looted(++id, 1, gnosis);
   GuiGainsFrame* frame = gainsFrame();
   std::vector<GuiCResGainsObject*> list = rows(frame);
   // Ends the test on a wrong row count, since the loop uses one index for rows and cases.
   ASSERT_EQ(std::size(cases), list.size());
   for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(yieldText("combatres_gains_yieldgnosis", cases[i].second),
                infoLine(list[i]->getRightButton(), 3))
          << cases[i].first;
}

TEST_F(GainsFrame, SoulShardsShowTheirYieldAndTheShareLost)
{
   // A factor of 0.25 means that 75 percent is lost, the number expected for the second
   // placeholder.
   resolution.mPriceFactor = 0.25f;
   looted(901, 3);
   GuiGainsFrame* frame = gainsFrame();
   std::vector<GuiCResGainsObject*> list = rows(frame);
   ASSERT_EQ(1u, list.size());
   const auto& item = list[0]->getItem();
   // With a dissolve value of 0 the expected product would be 0 for any count, and the test would
   // no longer show that the count is multiplied in.
   ASSERT_NE(0, item->getDissolveValue()) << "the fixture item yields soul shards";
   std::string expected = phrase("combatres_gains_yieldsoulshards");
   // The yield is the count of 3 times the item's dissolve value, without the price factor, which
   // shows up in the percentage alone.
   expected.replace(expected.find("${0}"), 4, std::to_string(3 * item->getDissolveValue()));
   expected.replace(expected.find("${1}"), 4, "75");
   EXPECT_EQ("<color:aaaaaa>" + expected, infoLine(list[0]->getLeftButton(), 3));
}

TEST_F(GainsFrame, TheSoulShardRowComesFirstOnlyWithShardsWon)
{
   // Zero is the boundary: a change of 0 gives no row, just like a loss.
   const std::pair<S32, bool> cases[] = {{4, true}, {0, false}, {-2, false}};
   looted(501, 2);
   for (const auto& [change, listed] : cases)
   {
      soulShards(change);
      GuiGainsFrame* frame = gainsFrame();
      std::vector<GuiCResGainsObject*> list = rows(frame);
      ASSERT_EQ(listed ? 2u : 1u, list.size()) << change;
      // Without a shard row the list has one entry, so the first and the last row are both item
      // 501. With 4 shards won, 51 comes first and 501 stays last.
      EXPECT_EQ(listed ? 51 : 501, list[0]->getItem()->getTypeId()) << change;
      EXPECT_EQ(501, list.back()->getItem()->getTypeId()) << change;
      frame->deleteObject();
   }
}

TEST_F(GainsFrame, AnEmptyListShowsItsNoteAndStillsTheAllToButtons)
{
   for (bool empty : {true, false})
   {
      // Both passes share one resolution, so the list is cleared before it is set up again.
      resolution.mItems.clear();
      if (!empty)
         looted(501, 1);
      // The frame reports this value as its extra time, with or without items.
      resolution.mFourthValue = 12000;
      GuiGainsFrame* frame = gainsFrame();
      EXPECT_EQ(12000, frame->getExtraTime()) << "the gains time";
      EXPECT_EQ(empty, frame->getNote()->isVisible());
      for (GuiCallbackButton* button :
           {frame->getAllToStockpileButton(), frame->getAllToSoulShardsButton(),
            frame->getAllToGnosisButton()})
         EXPECT_EQ(!empty, button->isActive()) << empty;
      frame->deleteObject();
   }
}

TEST_F(GainsFrame, FloodsOfLootAreCut)
{
   // The loot has to outnumber MaxRows for the cut to show. Each item gets a type id of its own,
   // 1001 to 1150.
   for (S32 id = 1; id <= 150; ++id)
      looted(1000 + id, 1);
   GuiGainsFrame* frame = gainsFrame();
   EXPECT_EQ(GuiCResFrame::MaxRows, rows(frame).size()) << "the server's first items";
   frame->deleteObject();
}

TEST_F(GainsFrame, ItemIconsAreTakenOnlyAsPlainFileNames)
{
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/close_n.png", "vexa/data/icons/items/sword_01.png");
   // Seen from the items folder, "../outside" leads to this picture. A missing icon in that case
   // therefore means that the name was refused, not that there was no file.
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/tall.png", "vexa/data/icons/outside.png");
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/tall.png", "vexa/outside.png");
   ScreenDataRoot::rescan();
   const struct
   {
      const char* icon;
      std::string path;
      bool loaded;
   } cases[] = {
       {"sword_01", "vexa/data/icons/items/sword_01", true},
       {"../outside", "", false},
       {"..\\..\\outside", "", false},
       {"sub/../../../outside", "", false},
       {"d:outside", "", false},
       {".", "", false},
       {"", "", false},
   };
   S32 id = 950;
   for (const auto& c : cases)
   {
      // The path is checked on its own first, where an empty string stands for a refused name;
      // then the same name goes through a looted item to the frame.
      EXPECT_EQ(c.path, GuiCResGainsObject::itemIconPath(c.icon)) << c.icon;
      looted(++id, 1, 1.0f, 0, c.icon);
   }
   GuiGainsFrame* frame = gainsFrame();
   std::vector<GuiCResGainsObject*> list = rows(frame);
   ASSERT_EQ(std::size(cases), list.size());
   for (size_t i = 0; i < list.size(); ++i)
   {
      GFXTextureObject* icon = list[i]->getRightButton()->getInfo()->getIcon();
      EXPECT_EQ(cases[i].loaded, icon != nullptr) << cases[i].icon;
      // The width shows that the icon is the picture planted as sword_01.
      if (icon)
         EXPECT_EQ(16u, icon->getBitmapWidth()) << cases[i].icon;
   }
}
} // namespace
