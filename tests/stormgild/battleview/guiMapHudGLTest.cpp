// The battle minimap drawn on the OpenGL device (Mesa's llvmpipe headless)
// and read back: a 32 x 32 minimap over a 32 x 32 area (a unit a pixel,
// north up) shows a unit's dot in its map colour where the unit stands and
// an untextured ping's square in the ping's colour, and nothing elsewhere.
#include "../../gfx/glTestSupport.h"

#include "../../fileTestSupport.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/objects/missionArea.h"
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/unit/body/rtsUnit.h"

namespace
{
class BlueUnit : public RTSUnit
{
public:
   void getMapColor(ColorF* out) const override { out->set(0, 0, 1, 1); }
};

class GuiMapHudGLTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      Sim::init();
      GLDeviceTest::SetUp();
      MissionArea::setGlobalArea(RectI(0, 0, S32(Size), S32(Size)));
   }
   void TearDown() override
   {
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      made.clear();
      MissionArea::setGlobalArea(MissionArea::DefaultArea);
      Sim::shutdown();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(GuiMapHudGLTest, ADotAndAPingShowWhereTheyBelong)
{
   ConsoleCapture quiet;
   Con::evaluate("datablock RTSUnitData(MinimapGLUnit) { boundingBox = \"1 1 2\"; maxDamage = 100; };");
   auto* connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   made.emplace_back(connection);
   connection->onConnectionEstablished(true);
   auto* unit = new BlueUnit;
   unit->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("MinimapGLUnit")));
   MatrixF at;
   at.setPosition(Point3F(8.5f, 23.5f, 0)); // pixel (8.5, 8.5)
   unit->setTransform(at);
   ASSERT_TRUE(unit->registerObject());
   made.emplace_back(unit);
   connection->addObject(unit);

   auto* hud = new Thaumarchs::GuiMapHud;
   hud->setExtent(Point2I(S32(Size), S32(Size)));
   ASSERT_TRUE(hud->registerObject());
   made.emplace_back(hud);
   hud->addPing(24.0f, 8.0f, ColorF(1, 0, 0, 1)); // pixel (24, 24), 5 either side

   untextured();
   hud->onRender(Point2I(0, 0), RectI(0, 0, S32(Size), S32(Size)));
   const auto picture = read();
   const ColorI blue(0, 0, 255, 255), red(255, 0, 0, 255), black(0, 0, 0, 255);
   const struct
   {
      U32 x, y;
      ColorI colour;
   } cases[] = {
       {8, 8, blue},  {7, 7, blue},  {9, 9, blue},  // the dot, four pixels wide
       {24, 24, red}, {20, 20, red}, {28, 28, red}, // the ping's square
       {13, 8, black}, {8, 13, black}, {16, 16, black}, {24, 17, black}, {31, 24, black},
   };
   for (const auto& c : cases)
      EXPECT_TRUE(closeTo(pixel(*picture, c.x, c.y), c.colour, 8))
          << c.x << "," << c.y << ": " << pixel(*picture, c.x, c.y);
}
} // namespace
