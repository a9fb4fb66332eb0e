// Clicks on the result frames' rows as a player makes them, through the
// canvas: a row's button takes the click anywhere on its face (its
// information box, caption and pictures are its look), also while the
// row's highlight, shown under the pointer, lies over it.
#include "resultFramesSupport.h"

#include "stormgild/gui/combatres/guiCResResurrectObject.h"
#include "stormgild/gui/combatres/guiGainsFrame.h"
#include "stormgild/gui/combatres/guiResurrectionFrame.h"

namespace
{
using namespace resultFramesTest;

class ResultRowClicks : public ResultFrameTest
{
protected:
   // Points of a button's face: its middle, over the information box's
   // icon and over its text lines.
   static std::vector<Point2I> facePoints()
   {
      return {Point2I(120, 34), Point2I(12, 12), Point2I(200, 55)};
   }
};

TEST_F(ResultRowClicks, TheDeadAndResurrectButtonsTakeClicksOverTheirInformationBoxes)
{
   Match* match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id : {301, 303})
      armyType(match, id, 6);
   loss(301, 2, 30);
   loss(303, 4, 5);
   resolution.mFirstValue = resolution.mSecondValue = 45;
   auto* frame = fill(new GuiPveResurrectionFrame, match);
   std::vector<GuiCResResurrectObject*> rows = rowsOf<GuiCResResurrectObject>(frame);
   ASSERT_EQ(2u, rows.size());
   ASSERT_EQ((ChoiceMap{{301, 1}, {303, 3}}), frame->getChoices().mRevivedUnits);
   for (const Point2I& at : facePoints())
   {
      canvasClickAt(rows[0]->getRightButton(), at);
      EXPECT_EQ((ChoiceMap{{303, 3}}), frame->getChoices().mRevivedUnits) << at.x << " " << at.y;
      EXPECT_TRUE(rows[0]->getHighlight()->isVisible()) << "the pointer is over the row";
      canvasClickAt(rows[0]->getMiddleButton(), at);
      EXPECT_EQ((ChoiceMap{{301, 1}, {303, 3}}), frame->getChoices().mRevivedUnits) << at.x;
   }
}

TEST_F(ResultRowClicks, AGainsRowsButtonsChooseWhereTheItemGoes)
{
   looted(401, 2);
   auto* frame = fill(new GuiGainsFrame(0), nullptr);
   std::vector<GuiCResGainsObject*> rows = rowsOf<GuiCResGainsObject>(frame);
   ASSERT_EQ(1u, rows.size());
   struct Case
   {
      GuiCResButton* button;
      ChoiceMap gnosis;
      ChoiceMap soulShards;
   };
   const Case cases[] = {
       {rows[0]->getRightButton(), {{401, 2}}, {}},
       {rows[0]->getLeftButton(), {}, {{401, 2}}},
       {rows[0]->getMiddleButton(), {}, {}},
   };
   for (const Point2I& at : facePoints())
      for (const Case& c : cases)
      {
         canvasClickAt(c.button, at);
         EXPECT_EQ(c.gnosis, frame->getChoices().mGnosisItems) << at.x << " " << at.y;
         EXPECT_EQ(c.soulShards, frame->getChoices().mSoulShardItems) << at.x << " " << at.y;
      }
}
} // namespace
