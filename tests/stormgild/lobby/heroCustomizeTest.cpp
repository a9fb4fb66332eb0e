// The hero's customisation as a login that asks for it opens it (the
// management frame in its customisation mode, against the stand-in game
// server), over the catalogue tests/fixtures/hero/cusomization.xml (pattern
// "ember" of 3 variations, "tide" of 5, two heads) and the hero figures of
// tools/makeHeroShapes.py with the game's hero datablock script: the
// palette, the cyclic choices, the gender models and the preview, the name
// entry across wakes, and the choice sent with the next login
// (tests/fixtures/hero/makeHeroFixtures.py, customize.bin).
#include "lobbyTestSupport.h"

#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"
#include "stormgild/gui/armyHq/armyHqPanes.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lobbyTest;

namespace
{
class HeroCustomizeTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      LobbyTest::SetUp();
      ScreenDataRoot::copy(THAUM_FIXTURES "/hero/cusomization.xml",
                           "vexa/client/customization/cusomization.xml");
      const std::string command = std::string("python3 '") + THAUM_TOOLS + "/makeHeroShapes.py' .";
      ASSERT_EQ(0, std::system(command.c_str()));
      ResourceManager->registerExtension(".dts", constructTSShape);
      ScreenDataRoot::rescan();
      Con::evaluate(readText(THAUM_DATA "/vexa/server/scripts/avatars/base.cs").c_str());
   }
   void TearDown() override
   {
      // The hero datablocks hold shapes of this test's resource manager:
      // they go before it does, after the frame whose models use them.
      if (SimObject* frame = Sim::findObject("ManagementFrame"))
         frame->deleteObject();
      std::vector<SimObject*> heroData;
      for (SimObject* object : *Sim::getDataBlockGroup())
         if (auto* data = dynamic_cast<UnitData*>(object))
            if (data->shapeName && (std::strstr(data->shapeName, "units/thaumarch/") ||
                                    std::strstr(data->shapeName, "NewShapes/Customize/")))
               heroData.push_back(data);
      for (SimObject* data : heroData)
         data->deleteObject();
      LobbyTest::TearDown();
   }
   // The customisation frame a login asking for it opens.
   CustomizeFrame* open()
   {
      server->command("on 1 send login_response result=9 customization_flag=1");
      EXPECT_NE("", connectAndLogin());
      EXPECT_TRUE(pumpUntil([] { return Sim::findObject("ManagementFrame") != nullptr; }));
      auto* frame = dynamic_cast<ManagementFrame*>(Sim::findObject("ManagementFrame"));
      return frame ? dynamic_cast<CustomizeFrame*>(frame->getLeftPane()) : nullptr;
   }
   // The name and look of the hero fixture's customisation message.
   static void chooseFixtureLook(CustomizeFrame* frame)
   {
      frame->getNameEdit()->setText("Vexa");
      frame->stepOption(CustomizeFrame::OptionPattern, true);
      frame->stepOption(CustomizeFrame::OptionColour, false);
      frame->stepOption(CustomizeFrame::OptionHead, true);
   }
   // The login carries the customisation last: its presence byte, then the
   // body of the hero fixture's message.
   void expectLoginWithFixtureLook()
   {
      const std::string login = server->waitFor("FRAME 1 ", pump);
      const std::string customize = fixtureFrame("hero", "customize.bin");
      ASSERT_EQ(0u, customize.rfind("FRAME 35 ", 0)) << customize;
      const std::string body = "01" + customize.substr(9);
      ASSERT_GE(login.size(), body.size());
      EXPECT_EQ(body, login.substr(login.size() - body.size())) << login;
   }
   static CustomizeWindow* preview()
   {
      return dynamic_cast<CustomizeWindow*>(Sim::findObject("CustomizeWindow"));
   }
};
} // namespace

TEST_F(HeroCustomizeTest, ThePaletteShowsThePatternsVariationsAndEmptyButtons)
{
   CustomizeFrame* frame = open();
   ASSERT_NE(nullptr, frame);
   EXPECT_EQ(frame, Sim::findObject("CustomizationFrame"));
   const auto& buttons = frame->getColourButtons();
   ASSERT_EQ(16u, buttons.size());
   for (S32 i = 0; i < 16; i++)
   {
      SCOPED_TRACE(i);
      ColorButton* button = buttons[i];
      ASSERT_NE(nullptr, button);
      EXPECT_EQ(i, button->mIndex);
      EXPECT_EQ(Point2I((i % 4) * 42 + 31, (i / 4) * 42 + 181), button->getPosition());
      EXPECT_EQ(frame, button->getParent());
      if (i < 3)
      {
         EXPECT_TRUE(button->isActive());
         EXPECT_EQ("vexa/client/customization/patterns/ember/variation_" + std::to_string(i + 1),
                   button->mIconPath);
      }
      else
      {
         EXPECT_FALSE(button->isActive());
         EXPECT_EQ("vexa/client/gui/lobby/images/armyhq/color_empty.png", button->mIconPath);
      }
   }
   EXPECT_EQ(3, frame->mVariationCount);

   // Colour: back from 0 gives the last variation; a pattern change keeps it
   // and rebuilds the palette for five.
   frame->stepOption(CustomizeFrame::OptionColour, false);
   EXPECT_EQ(2, frame->mColourIndex);
   frame->stepOption(CustomizeFrame::OptionColour, true);
   EXPECT_EQ(0, frame->mColourIndex);
   frame->stepOption(CustomizeFrame::OptionColour, false);
   frame->stepOption(CustomizeFrame::OptionPattern, true);
   EXPECT_EQ(1, frame->mPatternIndex);
   EXPECT_EQ(2, frame->mColourIndex);
   EXPECT_EQ(5, frame->mVariationCount);
   S32 active = 0;
   for (const SimObjectPtr<ColorButton>& button : frame->getColourButtons())
      active += button && button->isActive();
   EXPECT_EQ(5, active);
   frame->stepOption(CustomizeFrame::OptionPatternAlso, true);
   EXPECT_EQ(0, frame->mPatternIndex) << "wraps";
   frame->stepOption(CustomizeFrame::OptionHead, false);
   EXPECT_EQ(1, frame->mHeadIndex);
   frame->stepOption(42, true);
   EXPECT_EQ(1, frame->mHeadIndex);
   // Both models wear the choice.
   ASSERT_NE(nullptr, frame->getMaleModel());
   ASSERT_NE(nullptr, frame->getFemaleModel());
   for (Unit* model : {frame->getMaleModel(), frame->getFemaleModel()})
   {
      ASSERT_NE(nullptr, model->getSharedUnitInfo());
      EXPECT_EQ(1u, model->getSharedUnitInfo()->headIndex);
      EXPECT_EQ(2u, model->getSharedUnitInfo()->variationIndex);
   }
   // A colour button picks its variation.
   GuiEventInfo event;
   frame->getColourButtons()[1]->onMouseUp(event);
   EXPECT_EQ(1, frame->mColourIndex);
   frame->getColourButtons()[9]->onMouseUp(event);
   EXPECT_EQ(1, frame->mColourIndex) << "an empty button picks nothing";
}

TEST_F(HeroCustomizeTest, GenderModelsStandApartAndThePreviewFollowsTheChoice)
{
   CustomizeFrame* frame = open();
   ASSERT_NE(nullptr, frame);
   ASSERT_NE(nullptr, preview());
   Unit* female = frame->getFemaleModel();
   Unit* male = frame->getMaleModel();
   ASSERT_TRUE(female && male);
   EXPECT_STREQ("CustomizeFrameUnitDataBlock2", female->getDataBlock()->getName());
   EXPECT_STREQ("CustomizeFrameUnitDataBlock1", male->getDataBlock()->getName());
   EXPECT_EQ(Point3F(15.0f, 0.0f, 0.0f), female->getPosition());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 0.0f), male->getPosition());
   EXPECT_TRUE(frame->isFemaleCurrent());
   EXPECT_TRUE(frame->getFemaleButton()->isStateOn());
   EXPECT_FALSE(frame->getMaleButton()->isStateOn());
   ASSERT_NE(nullptr, frame->getGround());
   EXPECT_STREQ("CustomizationGroundUnitDataBlock3", frame->getGround()->getDataBlock()->getName());

   GuiEventInfo event;
   frame->getMaleButton()->onMouseUp(event);
   EXPECT_EQ(male, frame->getCurrentModel());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 4.14f), preview()->mGoal);
   frame->getFemaleButton()->onMouseUp(event);
   EXPECT_EQ(Point3F(15.0f, 0.0f, 4.14f), preview()->mGoal);

   // The turn buttons turn the chosen model alone; each model keeps its turn.
   frame->mRotationMode = CustomizeFrame::TurnRight;
   for (S32 i = 0; i < 10; i++)
      frame->tick();
   EXPECT_NEAR(10 * HeroTurnStep, heroYaw(*female), 1e-4f);
   EXPECT_NEAR(10 * HeroTurnStep, heroYaw(*frame->getGround()), 1e-4f);
   frame->mRotationMode = CustomizeFrame::Idle;
   frame->getMaleButton()->onMouseUp(event);
   frame->tick();
   EXPECT_NEAR(0.0f, heroYaw(*male), 1e-4f);
   EXPECT_NEAR(10 * HeroTurnStep, heroYaw(*female), 1e-4f);
   frame->mRotationMode = CustomizeFrame::TurnLeft;
   frame->tick();
   EXPECT_NEAR(-HeroTurnStep, heroYaw(*male), 1e-4f);
   frame->mRotationMode = CustomizeFrame::Idle;
   frame->getFemaleButton()->onMouseUp(event);
   frame->tick();
   EXPECT_NEAR(10 * HeroTurnStep, heroYaw(*female), 1e-4f);

   // The preview glides one unit per tick and stops on the goal.
   preview()->mTarget = Point3F(15.0f, 0.0f, 4.14f) - Point3F(2.5f, 0.0f, 0.0f);
   preview()->tick();
   EXPECT_NEAR(13.5f, preview()->mTarget.x, 1e-5f);
   preview()->tick();
   preview()->tick();
   EXPECT_EQ(preview()->mGoal, preview()->mTarget);

   // The zoom stops at 0.4 and 2.2: distances 6 and 33.
   for (S32 i = 0; i < 20; i++)
      preview()->onMouseWheelUp(event);
   EXPECT_NEAR(6.0f, preview()->orbitDistance(), 1e-4f);
   for (S32 i = 0; i < 30; i++)
      preview()->onMouseWheelDown(event);
   EXPECT_NEAR(33.0f, preview()->orbitDistance(), 1e-4f);
   CameraSetup camera;
   {
      ConsoleCapture quiet;
      ASSERT_TRUE(preview()->queryCamera(camera));
   }
   EXPECT_NEAR(33.0f, (camera.cameraMatrix.getPosition() - preview()->mTarget).len(), 1e-3f);
   EXPECT_FLOAT_EQ(0.8975714f, camera.fov);
}

TEST_F(HeroCustomizeTest, TheNameSurvivesWakesAndTheChoiceGoesWithTheNextLogin)
{
   CustomizeFrame* frame = open();
   ASSERT_NE(nullptr, frame);
   GuiDynamicTextEdit* edit = frame->getNameEdit();
   ASSERT_NE(nullptr, edit);
   EXPECT_EQ(frame->getParent(), edit->getParent());
   EXPECT_EQ(frame->getPosition() + Point2I(16, 375), edit->getPosition());
   EXPECT_TRUE(edit->isVisible());
   EXPECT_FALSE(frame->getPatternLeft()->isActive());
   EXPECT_FALSE(frame->getPatternRight()->isActive());
   edit->setText("Vexa");
   const U32 children = frame->getParent()->size();
   frame->onSleep();
   frame->onWake();
   EXPECT_EQ(edit, frame->getNameEdit());
   EXPECT_EQ(children, frame->getParent()->size()) << "no second set of controls";
   EXPECT_EQ("Vexa", frame->getNameEdit()->getText());

   chooseFixtureLook(frame);
   frame->sendCustomization();
   expectLoginWithFixtureLook();
}

// The forward button ends the customisation: the chosen look goes with the
// next login.
TEST_F(HeroCustomizeTest, ForwardSendsTheChosenLook)
{
   CustomizeFrame* frame = open();
   ASSERT_NE(nullptr, frame);
   chooseFixtureLook(frame);
   auto* management = dynamic_cast<ManagementFrame*>(Sim::findObject("ManagementFrame"));
   auto* box = dynamic_cast<ForwardFrame*>(management->getLowerRightBox());
   ASSERT_NE(nullptr, box);
   ASSERT_NE(nullptr, box->getButton());
   box->getButton()->onMouseUp(GuiEventInfo());
   expectLoginWithFixtureLook();
}
