// The battle's objectives box: rows stacked by objective id and the box
// growing upwards, the status icons, the fade in and out over 8 ticks of a
// clock the test drives, the objectives button's flash for objectives that
// arrive while the box is not shown, and the match's path from an
// objective update (and a points update) to the box (and the victory bar).
#include "combatScreenSupport.h"

#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/combat/guiObjectivesBox.h"
#include "stormgild/gui/combat/guiVictoryBar.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/objectives.h"

#include "../../gameserver/matchTrafficSupport.h"

using namespace screenTest;

namespace
{
// Short, long (two lines in the 184-pixel text) and short again.
constexpr const char* kShortObjective = "Hold the bridge";
constexpr const char* kLongObjective =
    "Keep the northern ford and the old mill in your hands until the relief column arrives";

class ObjectivesBoxTest : public CombatScreenSuite
{
protected:
   void SetUp() override
   {
      CombatScreenSuite::SetUp();
      for (const char* icon : {"new", "completed", "failed"})
      {
         const std::string file = std::string("client/gui/combat/images/objective_small_") + icon + ".png";
         ScreenDataRoot::copy(ScreenDataRoot::Shipped + file, "vexa/" + file);
      }
      ScreenDataRoot::rescan();
      makeSmallTextProfile();
      makeProfile("gui_profile_transparent_background", "modal = false;");
      makeProfile("gui_profile_objectives_flash_animation", "modal = false;");
      root = new GuiControl;
      ASSERT_TRUE(root->registerObject("GUI_Combat"));
      root->setExtent(Point2I(1024, 768));
      Canvas->setContent(root);
      // As the root frame makes it.
      box = new GuiObjectivesBox;
      setScreenField(box, "background", "");
      setScreenField(box, "profile", "gui_profile_transparent_background");
      box->setPosition(Point2I(50, 100));
      box->setExtent(Point2I(232, 200));
      box->setVisible(false);
      ASSERT_TRUE(box->registerObject("GUI_C_Objectives"));
      root->addObject(box);
      button = new GuiPressableButton;
      button->setExtent(Point2I(32, 14));
      ASSERT_TRUE(button->registerObject("GUI_C_ObjectivesButton"));
      root->addObject(button);
   }
   void TearDown() override
   {
      if (root)
         root->deleteObject();
      CombatScreenSuite::TearDown();
   }
   bool flashing() const
   {
      GuiBitmapAnimationOnce* animation = button->getAnimation();
      return animation && animation->getControlProfile() &&
             std::string("gui_profile_objectives_flash_animation") == animation->getControlProfile()->getName();
   }
   static void ticks(S32 count)
   {
      for (S32 i = 0; i < count; ++i)
         ITickable::advanceTime(ITickable::TickMs);
   }
   void draw() { box->onRender(box->getPosition(), RectI(0, 0, 1024, 768)); }

   SimObjectPtr<GuiControl> root;
   SimObjectPtr<GuiObjectivesBox> box;
   SimObjectPtr<GuiPressableButton> button;
};

// Rows stack by ascending id, whatever order they came in; each row is its
// text's height + 8 high, and the box grows upwards from 150 pixels above
// the screen's bottom.
TEST_F(ObjectivesBoxTest, RowsStackByIdAndTheBoxGrowsUpwards)
{
   box->addObjective(kShortObjective, 30, GuiObjectivesBox::IconNew);
   box->addObjective(kShortObjective, 10, GuiObjectivesBox::IconNew);
   box->addObjective(kLongObjective, 20, GuiObjectivesBox::IconNew);
   ASSERT_EQ(3u, box->getRowCount());
   GuiObjectivesObjective* rows[] = {box->findRow(10), box->findRow(20), box->findRow(30)};
   S32 heights[3];
   for (S32 i = 0; i < 3; ++i)
   {
      ASSERT_NE(nullptr, rows[i]);
      GuiMLTextCtrl* text = rows[i]->getTextCtrl();
      heights[i] = rows[i]->getExtent().y;
      EXPECT_EQ(text->getExtent().y + 8, heights[i]);
      EXPECT_EQ(Point2I(24, 2), text->getPosition());
      EXPECT_EQ(232 - 48, text->getExtent().x);
      EXPECT_EQ(232, rows[i]->getExtent().x);
   }
   EXPECT_STREQ(kLongObjective, rows[1]->getTextCtrl()->getText());
   // One line, two lines, one line.
   EXPECT_EQ(heights[0], heights[2]);
   EXPECT_GT(heights[1] - 8, (heights[0] - 8) * 3 / 2);
   struct Case
   {
      S32 row;
      S32 y;
   };
   const Case cases[] = {{0, 12}, {1, 12 + heights[0]}, {2, 12 + heights[0] + heights[1]}};
   for (const Case& c : cases)
      EXPECT_EQ(Point2I(12, c.y), rows[c.row]->getPosition()) << "row " << c.row;
   const S32 height = 28 + heights[0] + heights[1] + heights[2];
   EXPECT_EQ(Point2I(232, height), box->getExtent());
   EXPECT_EQ(Point2I(50, 768 - 150 - height), box->getPosition());
   // A second notice of a listed objective gives its row the new text.
   box->addObjective(kShortObjective, 20, GuiObjectivesBox::IconNew);
   EXPECT_EQ(3u, box->getRowCount());
   EXPECT_EQ(heights[0], rows[1]->getExtent().y);
   EXPECT_EQ(28 + 3 * heights[0], box->getExtent().y);
}

// Completed and failed objectives keep their rows with another icon,
// drawn 18 x 18 at the row's top left; an id without a row is refused.
TEST_F(ObjectivesBoxTest, CompletedAndFailedChangeTheIcon)
{
   box->addObjective(kShortObjective, 1, GuiObjectivesBox::IconNew);
   box->addObjective(kShortObjective, 2, GuiObjectivesBox::IconNew);
   box->startFade(true);
   ticks(8);
   struct Case
   {
      U32 id;
      bool completed;
      bool known;
      const char* icon; // the row's icon afterwards
   };
   const Case cases[] = {
      {1, true, true, GuiObjectivesBox::IconCompleted},
      {2, false, true, GuiObjectivesBox::IconFailed},
      {3, true, false, nullptr},
      {4, false, false, nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.id);
      const bool accepted = c.completed ? box->setObjectiveCompleted(c.id) : box->setObjectiveFailed(c.id);
      EXPECT_EQ(c.known, accepted);
      GuiObjectivesObjective* row = box->findRow(c.id);
      EXPECT_EQ(c.known, row != nullptr);
      if (!row)
         continue;
      EXPECT_EQ(c.icon, row->getIconPath());
      ASSERT_NE(nullptr, row->getIcon());
      window->device->clearLog();
      row->onRender(Point2I(300, 400), RectI(0, 0, 1024, 768));
      bool drawn = false;
      for (const GFXRecord& record : window->device->recordsOf(GFXRecord::Draw))
         if (record.texture == row->getIcon() && record.d == GFXVertexPCT::FormatCode)
         {
            const auto* v = reinterpret_cast<const GFXVertexPCT*>(record.vertices.data()) + record.b;
            F32 left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (S32 i = 0; i < 4; ++i)
            {
               left = std::min(left, v[i].point.x), right = std::max(right, v[i].point.x);
               top = std::min(top, v[i].point.y), bottom = std::max(bottom, v[i].point.y);
            }
            EXPECT_NEAR(300.0f, left, 1.0f);
            EXPECT_NEAR(400.0f, top, 1.0f);
            EXPECT_NEAR(18.0f, right - left, 1.0f);
            EXPECT_NEAR(18.0f, bottom - top, 1.0f);
            drawn = true;
         }
      EXPECT_TRUE(drawn);
   }
   EXPECT_EQ(2u, box->getRowCount());
}

// Pressing the button fades the box in over 8 ticks and stops the flash;
// releasing it fades the box out, and at the end the box hides itself.
TEST_F(ObjectivesBoxTest, FadesInAndOutOverEightTicks)
{
   box->addObjective(kShortObjective, 1, GuiObjectivesBox::IconNew);
   EXPECT_TRUE(flashing()) << "a new objective while the box is hidden";
   box->startFade(true);
   EXPECT_TRUE(box->isVisible());
   EXPECT_FALSE(flashing());
   GuiObjectivesObjective* row = box->findRow(1);
   struct Step
   {
      S32 ticks; // since the fade began
      U8 alpha;
   };
   const Step fadeIn[] = {{0, 0}, {1, 31}, {4, 127}, {7, 223}, {8, 255}, {12, 255}};
   S32 done = 0;
   for (const Step& step : fadeIn)
   {
      ticks(step.ticks - done);
      done = step.ticks;
      draw();
      EXPECT_EQ(step.alpha, box->getDrawAlpha()) << "in, tick " << step.ticks;
      EXPECT_EQ(step.alpha, box->mBoxColor.alpha);
      EXPECT_FLOAT_EQ(box->getTextAlpha(), row->getTextCtrl()->mAlpha);
      EXPECT_TRUE(box->isVisible());
   }
   // A new objective while the box fades in or is shown does not flash.
   box->addObjective(kShortObjective, 2, GuiObjectivesBox::IconNew);
   EXPECT_FALSE(flashing());

   box->startFade(false);
   const Step fadeOut[] = {{0, 255}, {4, 127}, {7, 31}};
   done = 0;
   for (const Step& step : fadeOut)
   {
      ticks(step.ticks - done);
      done = step.ticks;
      draw();
      EXPECT_EQ(step.alpha, box->getDrawAlpha()) << "out, tick " << step.ticks;
      EXPECT_TRUE(box->isVisible());
   }
   // While it fades out a new objective flashes the button again.
   box->addObjective(kShortObjective, 3, GuiObjectivesBox::IconNew);
   EXPECT_TRUE(flashing());
   ticks(1);
   draw();
   EXPECT_FALSE(box->isVisible()) << "hidden at the end of the fade-out";
   // Pressed again: shown, and the flash stops.
   box->startFade(true);
   EXPECT_TRUE(box->isVisible());
   EXPECT_FALSE(flashing());
}

// Without an objectives button nothing flashes, and the box works on.
TEST_F(ObjectivesBoxTest, WithoutTheButtonOnlyTheFlashIsSkipped)
{
   button->deleteObject();
   box->addObjective(kShortObjective, 5, GuiObjectivesBox::IconNew);
   EXPECT_EQ(1u, box->getRowCount());
   box->startFade(true);
   EXPECT_TRUE(box->isVisible());
}

// Scripts the box and its rows run may delete the box.
TEST_F(ObjectivesBoxTest, ScriptsMayDeleteTheBox)
{
   box->addObjective(kShortObjective, 1, GuiObjectivesBox::IconNew);
   Con::evaluate("function GuiObjectivesObjective::onWake(%this) { GUI_C_Objectives.delete(); }");
   box->addObjective(kShortObjective, 2, GuiObjectivesBox::IconNew);
   EXPECT_FALSE(box);
   Con::evaluate("function GuiObjectivesObjective::onWake(%this) {}"
                 "function GuiObjectivesBox::onWake(%this) { %this.delete(); }");
   box = new GuiObjectivesBox;
   ASSERT_TRUE(box->registerObject());
   root->addObject(box);
   EXPECT_FALSE(box);
   Con::evaluate("function GuiObjectivesBox::onWake(%this) {}");
}

TEST_F(ObjectivesBoxTest, RemovingTheBoxTakesItsRows)
{
   box->addObjective(kShortObjective, 1, GuiObjectivesBox::IconNew);
   box->addObjective(kLongObjective, 2, GuiObjectivesBox::IconNew);
   SimObjectPtr<GuiObjectivesObjective> row = box->findRow(2);
   SimObjectPtr<GuiMLTextCtrl> text = row->getTextCtrl();
   box->deleteObject();
   EXPECT_FALSE(row);
   EXPECT_FALSE(text);
}

// The match's side: an objective update adds a row through the box found
// by its name and a later completion changes its icon; a points update
// reaches the victory bar at the match's next tick.
TEST_F(ObjectivesBoxTest, TheMatchFeedsTheBoxAndTheBar)
{
   using namespace Thaumarchs::GameServer;
   makeProfile("gui_profile_default");
   SimObjectPtr<GuiVictoryBar> bar = new GuiVictoryBar;
   bar->setExtent(Point2I(294, 44));
   ASSERT_TRUE(bar->registerObject("GUI_C_VictoryBar"));
   root->addObject(bar);
   SimObjectPtr<Match> match = new Match;
   ASSERT_TRUE(match->registerObject());
   match->mLocalPlayerId = 1;
   match->addPlayer(1);
   match->addPlayer(2);
   match->mState = Match::Running;
   const auto update = [](const char* name)
   { return matchTraffic::receiveWhole<MatchUpdateMessage>(matchTraffic::fixture(name)); };
   // The objective's update, as new and active or as completed.
   const auto objectiveUpdate = [&](bool completed)
   {
      auto message = update("mu09_objective");
      auto* part = message->getPartAs<ObjectiveUpdateMessage>();
      part->mCompleted = completed;
      part->mFailed = false;
      part->mActive = !completed;
      return message;
   };

   match->handleMatchUpdate(*objectiveUpdate(false));
   ASSERT_EQ(1u, box->getRowCount());
   auto* objective = dynamic_cast<Objectives*>(match->getObjectives()->first());
   ASSERT_NE(nullptr, objective);
   GuiObjectivesObjective* row = box->findRow(objective->getId());
   ASSERT_NE(nullptr, row);
   EXPECT_STREQ("Keep it for ten minutes", row->getTextCtrl()->getText());
   EXPECT_EQ(GuiObjectivesBox::IconNew, row->getIconPath());
   EXPECT_TRUE(flashing());

   match->handleMatchUpdate(*objectiveUpdate(true));
   EXPECT_EQ(1u, box->getRowCount());
   EXPECT_EQ(GuiObjectivesBox::IconCompleted, row->getIconPath());

   // The battle view the match's points step looks for.
   Con::evaluate("new ScriptObject(PlayGui);"
                 "function PlayGui::updateReinforcementMenu(%this, %points, %flag) {}");
   match->handleMatchUpdate(*update("mu11_points"));
   match->tick();
   EXPECT_EQ(500, bar->getPointsToWin());
   EXPECT_STREQ("250", bar->getLeftText()->getText());
   EXPECT_STREQ("-20", bar->getRightText()->getText());
   EXPECT_FLOAT_EQ(520.0f / 770.0f, bar->getFraction());
   match->deleteObject();
   Sim::findObject("PlayGui")->deleteObject();
}
} // namespace
