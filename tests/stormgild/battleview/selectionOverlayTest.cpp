// The selection's overlay drawn on the OpenGL device (Mesa's llvmpipe
// headless) over a grey 160 x 80 target and read back. The fake scene puts
// a unit at (x, y) on pixel (10x, 10y) and its camera 10 units from the
// anchors, where a bar of length 1 is 20 pixels across and so 4 high: frame
// at (10x - 10, 10y), fill from one pixel inside. A commander's health bar
// stands one row (5 pixels) above its morale bar.
#include "../../gfx/glTestSupport.h"
#include "fakeSelectionScene.h"
#include "../unit/soldierWorld.h"

#include "gfx/texture/gfxTextureManager.h"
#include "gui/core/guiControl.h"
#include "platform/event.h"
#include "stormgild/battle/strategicLocation.h"

using namespace Thaumarchs;

namespace
{
const ColorI Grey(128, 128, 128, 255);
const ColorI Black(0, 0, 0, 255);

// A strategic location (never registered) in a chosen capture state.
class LocationProbe : public StrategicLocation
{
public:
   LocationProbe(S32 state, F32 progress, S32 owner)
   {
      mState = state;
      mProgress = progress;
      mOwnerId = owner;
      setMaxDamage(500.0f);
   }
};

class SelectionOverlayTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      GFXTextureManager::init();
   }
   void SetUp() override
   {
      device = openGLDevice();
      target = makeGLTarget(160, 80);
      eval("$MaxSquadsSelectable = 12;"
           "$pref::Interface::HealthbarOffset = 0.5;"
           "$pref::Interface::UnitHealthbarLength = 1;"
           "$pref::Interface::BuildingHealthbarLength = 1;"
           "$pref::Interface::AlwaysShowHealthbars = 0;");
      selection = std::make_unique<Selection>(&scene);
   }
   void TearDown() override
   {
      selection.reset();
      target = nullptr;
      GFXDevice::destroyAll();
      SoldierWorld::TearDown();
   }
   // A squad of count soldiers of team standing one unit apart from (x, y).
   Squad* squadAt(F32 x, F32 y, S32 team, S32 count = 1)
   {
      Squad* squad = makeSquad();
      for (S32 i = 0; i < count; ++i)
         makeSoldier(Point3F(x + 4.0f * F32(i), y, 0.0f), squad)->setTeam(team);
      scene.squads.push_back(squad);
      return squad;
   }
   // The camera straight above the anchor of a unit standing at (x, y, 0):
   // its box is 2 high and the offset 0.5.
   void cameraAbove(F32 x, F32 y, F32 distance = 10.0f)
   {
      scene.cameraPosition = Point3F(x, y, 2.5f + distance);
   }
   static SoldierProbe* firstUnit(Squad* squad)
   {
      return static_cast<SoldierProbe*>(squad->getUnits().front());
   }
   void removeSquads()
   {
      for (Squad* squad : scene.squads)
      {
         for (Unit* unit : squad->getUnits())
            unit->deleteObject();
         squad->deleteObject();
      }
      scene.squads.clear();
   }
   // The selection's overlay over a grey target.
   std::unique_ptr<GBitmap> draw()
   {
      useGLTarget(device, target, Grey);
      selection->render(Point2I(0, 0));
      return readGLTarget(target);
   }
   GuiControl* squadBoxText(const char* name)
   {
      auto* control = new GuiControl;
      control->registerObject(name);
      return keep(control);
   }

   FakeScene scene;
   std::unique_ptr<Selection> selection;
   GFXGLDevice* device = nullptr;
   GFXTexHandle target;
};

// What a bar's pixels show: frame corners black, the first and last fill
// pixels of its row and the pixel past the fill.
struct BarCheck
{
   const char* name;
   S32 team;
   F32 damage;
   ColorI fill;
   S32 lastFilled; // x of the last fill pixel (frame from 10 to 29)
};

TEST_F(SelectionOverlayTest, AltShowsEachUnitsBarInItsTeamColourFilledByItsHealth)
{
   cameraAbove(2.0f, 4.0f);
   const BarCheck cases[] = {
      {"own, whole", 0, 0.0f, Selection::HealthyHealthColor, 28},
      {"own, half", 0, 50.0f, Selection::DamagedHealthColor, 19},
      {"enemy, whole", 3, 0.0f, Selection::EnemyHealthColor, 28},
      {"enemy, a quarter left", 3, 75.0f, Selection::EnemyHealthColor, 14},
      {"own, healed past full", 0, -20.0f, Selection::HealthyHealthColor, 28},
   };
   for (const BarCheck& check : cases)
   {
      SCOPED_TRACE(check.name);
      Squad* squad = squadAt(2.0f, 4.0f, check.team);
      squad->setMoraleEnabled(false);
      firstUnit(squad)->mDamage = check.damage;

      auto none = draw();
      EXPECT_EQ(Grey, glPixel(*none, 10, 35)) << "no bar without Alt";

      scene.held = SI_LALT;
      auto shown = draw();
      scene.held = 0;
      // Health in the second row: y 35..38.
      EXPECT_EQ(Black, glPixel(*shown, 10, 35));
      EXPECT_EQ(Black, glPixel(*shown, 29, 38));
      EXPECT_EQ(check.fill, glPixel(*shown, 11, 36));
      EXPECT_EQ(check.fill, glPixel(*shown, check.lastFilled, 37));
      if (check.lastFilled < 28)
         EXPECT_EQ(Grey, glPixel(*shown, check.lastFilled + 1, 36));
      EXPECT_EQ(Grey, glPixel(*shown, 15, 39)) << "a row between the bars";
      removeSquads();
   }
}

TEST_F(SelectionOverlayTest, ACommandersMoraleBarStandsUnderItsHealthBar)
{
   cameraAbove(2.0f, 4.0f);
   Squad* squad = squadAt(2.0f, 4.0f, 0);
   ASSERT_EQ(firstUnit(squad), squad->getCommander());
   squad->setMaxMorale(100.0f);
   squad->setMoraleLoss(25.0f);
   selection->setShowAllHealthbars(true);
   auto shown = draw();
   // Morale in the anchor row y 40..43, fill 18 x 0.75 = 13 pixels.
   EXPECT_EQ(Black, glPixel(*shown, 10, 40));
   EXPECT_EQ(Selection::MoraleColor, glPixel(*shown, 11, 41));
   EXPECT_EQ(Selection::MoraleColor, glPixel(*shown, 23, 42));
   EXPECT_EQ(Grey, glPixel(*shown, 24, 41));
   EXPECT_EQ(Selection::HealthyHealthColor, glPixel(*shown, 28, 36));
}

TEST_F(SelectionOverlayTest, BarsAreFourPixelsHighFarAwayAndAtMostSevenClose)
{
   const struct
   {
      F32 distance;
      S32 width, height;
   } cases[] = {{10.0f, 20, 4}, {2.5f, 80, 5}, {1.6f, 125, 7}, {1.0f, 200, 7}};
   for (const auto& check : cases)
   {
      SCOPED_TRACE(check.distance);
      Squad* squad = squadAt(8.0f, 6.0f, 0);
      squad->setMoraleEnabled(false);
      cameraAbove(8.0f, 6.0f, check.distance);
      selection->setShowAllHealthbars(true);
      auto shown = draw();
      // Health one row above the anchor (y 60): its bottom frame row is 60 - 2.
      const S32 left = S32(80.0f - F32(check.width) * 0.5f), bottom = 60 - 2;
      const S32 top = bottom - check.height + 1;
      EXPECT_EQ(Black, glPixel(*shown, U32(std::max(left, 0)), U32(bottom)));
      EXPECT_EQ(Black, glPixel(*shown, 80, U32(top)));
      EXPECT_EQ(Grey, glPixel(*shown, 80, U32(top - 1)));
      removeSquads();
   }
}

TEST_F(SelectionOverlayTest, HoveringOneUnitShowsItsWholeSquadOnly)
{
   cameraAbove(6.0f, 2.0f);
   Squad* hovered = squadAt(2.0f, 2.0f, 0, 3); // units at x 2, 6, 10
   Squad* other = squadAt(2.0f, 6.0f, 0, 1);
   hovered->setMoraleEnabled(false);
   other->setMoraleEnabled(false);
   selection->setHoverObject(hovered->getUnits()[1]);
   auto shown = draw();
   for (S32 x : {20, 60, 100})
      EXPECT_EQ(Selection::HealthyHealthColor, glPixel(*shown, U32(x), 16)) << x;
   EXPECT_EQ(Grey, glPixel(*shown, 20, 56)) << "the other squad has no bar";
}

TEST_F(SelectionOverlayTest, AltSwitchesTheSquadBoxNumbersOffWithoutAFont)
{
   cameraAbove(2.0f, 4.0f);
   squadAt(2.0f, 4.0f, 0);
   GuiControl* front = squadBoxText("SmallSquadBoxHealthTextFront0");
   GuiControl* last = squadBoxText("SmallSquadBoxMoraleTextBackRight11");
   ASSERT_TRUE(selection->areHealthTextsShown());
   draw();
   EXPECT_FALSE(front->isVisible());
   EXPECT_FALSE(last->isVisible());
   // Without a font the bars never switch them back on.
   scene.held = SI_RALT;
   draw();
   EXPECT_FALSE(selection->areHealthTextsShown());
   EXPECT_FALSE(front->isVisible());
}

TEST_F(SelectionOverlayTest, CaptureBarsShowOnlyWhileALocationIsBeingTaken)
{
   const struct
   {
      S32 state;
      F32 progress;
      S32 owner;
      S32 lastWhite; // -1: no bar
   } cases[] = {
      {StrategicLocation::Neutral, 0.5f, -1, -1},
      {StrategicLocation::Owned, 0.5f, 2, -1},
      {StrategicLocation::Capturing, 0.25f, -1, 14},
      {StrategicLocation::Neutralising, 0.25f, 2, 23},
      {StrategicLocation::Decaying, 0.25f, -1, 14},
      {StrategicLocation::Decaying, 0.25f, 2, 23},
   };
   for (const auto& check : cases)
   {
      SCOPED_TRACE(check.state);
      LocationProbe location(check.state, check.progress, check.owner);
      location.setPosition(Point3F(2.0f, 4.0f, 0.0f));
      // The building box is 1 high: anchor z = 1.5.
      scene.cameraPosition = Point3F(2.0f, 4.0f, 11.5f);
      scene.buildings = {&location};
      auto shown = draw();
      if (check.lastWhite < 0)
      {
         EXPECT_EQ(Grey, glPixel(*shown, 10, 40));
         continue;
      }
      EXPECT_EQ(Black, glPixel(*shown, 10, 40));
      EXPECT_EQ(Selection::CaptureColor, glPixel(*shown, U32(check.lastWhite), 41));
      EXPECT_EQ(Grey, glPixel(*shown, U32(check.lastWhite + 1), 41));
   }
   scene.buildings.clear();
}

TEST_F(SelectionOverlayTest, TheDragRectangleShowsEvenWithoutTheBattleCamera)
{
   squadAt(2.0f, 4.0f, 0);
   scene.hasCamera = false;
   scene.held = SI_LALT;
   selection->onMouseDown(Point2I(100, 10));
   selection->updateDrag(Point2I(140, 50));
   ASSERT_TRUE(selection->isDragging());
   auto shown = draw();
   EXPECT_EQ(Grey, glPixel(*shown, 10, 35)) << "no bar without the camera";
   const RectI& box = selection->getDragBox();
   const S32 right = box.point.x + box.extent.x - 1, bottom = box.point.y + box.extent.y - 1;
   EXPECT_EQ(Selection::DragColor, glPixel(*shown, U32(box.point.x), U32(box.point.y)));
   EXPECT_EQ(Selection::DragColor, glPixel(*shown, U32(right), U32(bottom)));
   EXPECT_EQ(Selection::DragColor, glPixel(*shown, U32(right), U32(box.point.y + 5)));
   EXPECT_EQ(Grey, glPixel(*shown, U32(box.point.x + 5), U32(box.point.y + 5)));
   EXPECT_EQ(Grey, glPixel(*shown, U32(right + 1), U32(bottom)));
}
} // namespace
