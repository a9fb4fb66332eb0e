// The dummy object draws the audio map that showAudioMap selected: a 32 x 32
// grid round it on the ground, 5766 vertices a frame, grey by the map under
// each point; nothing once the sound is deleted.
#include "stormgild/ambience/ambientSound.h"
#include "stormgild/battleview/dummyObject.h"

#include "../unit/unitWorld.h"
#include "ambienceSupport.h"

#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxVertexTypes.h"

#include <set>

using Thaumarchs::AmbientSound;
using Thaumarchs::DummyObject;

namespace
{
class AudioMapDrawingTest : public AmbienceTest
{
protected:
   static void SetUpTestSuite()
   {
      AmbienceTest::SetUpTestSuite();
      evalScript("datablock PlayerData(AudioMapDummyT) { category = \"test\"; };");
   }
   void SetUp() override
   {
      AmbienceTest::SetUp();
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      mDevice->enumerateVideoModes();
      GFXVideoMode mode;
      mode.width = 64;
      mode.height = 64;
      ConsoleCapture quiet;
      mDevice->init(mode);
   }
   void TearDown() override
   {
      AmbienceTest::TearDown();
      GFXDevice::destroyAll();
   }
   // The vertices of one frame's drawing of the dummy.
   std::vector<GFXVertexPCT> drawFrame(DummyObject* dummy)
   {
      mDevice->clearLog();
      dummy->renderObject(nullptr, nullptr);
      std::vector<GFXVertexPCT> vertices;
      for (const GFXRecord& record : mDevice->recordsOf(GFXRecord::Draw))
      {
         EXPECT_EQ(U32(GFXTriangleList), record.a);
         const auto* drawn = reinterpret_cast<const GFXVertexPCT*>(record.vertices.data());
         vertices.insert(vertices.end(), drawn, drawn + record.c * 3);
      }
      return vertices;
   }

   GFXRecordingDevice* mDevice = nullptr;
};
} // namespace

TEST_F(AudioMapDrawingTest, TheShownMapIsDrawnRoundTheDummyUntilItsSoundIsDeleted)
{
   // Left half black, right half white, over -100..100.
   ASSERT_TRUE(writeGreyPicture("halvesT", {{0, 0, 255, 255}, {0, 0, 255, 255}}));
   auto* dummy = new DummyObject(true);
   dummy->setPosition(Point3F(20, 30, 5));
   dummy->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("AudioMapDummyT")));
   ASSERT_TRUE(dummy->registerObject());
   mMade.emplace_back(dummy);
   AmbientSound* sound = make<AmbientSound>(
       "return new AmbientSound(ShownT) { audioProfile = WindT; audioMapName = \"halvesT\"; };");
   ASSERT_NE(nullptr, sound);
   {
      ConsoleCapture quiet; // no battle camera here
      evalScript("ShownT.play();");
   }
   ASSERT_TRUE(sound->getAudioMap().isLoaded());
   // Ground east of x = 0 at 12; none west of it.
   mMade.emplace_back(GroundSlab::make(0, -200, 200, 200, 12.0f));
   EXPECT_TRUE(drawFrame(dummy).empty()); // nothing shown yet

   evalScript("showAudioMap(ShownT);");
   for (int frame = 0; frame < 2; ++frame)
   {
      const std::vector<GFXVertexPCT> vertices = drawFrame(dummy);
      ASSERT_EQ(5766u, vertices.size());
      F32 minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
      std::set<U32> greys;
      for (const GFXVertexPCT& v : vertices)
      {
         minX = std::min(minX, v.point.x);
         maxX = std::max(maxX, v.point.x);
         minY = std::min(minY, v.point.y);
         maxY = std::max(maxY, v.point.y);
         // Half a unit above the ground, or at the dummy's height without one.
         EXPECT_FLOAT_EQ(v.point.x > 0 ? 12.5f : 5.0f, v.point.z) << v.point.x;
         const ColorI colour = v.color.getColor();
         EXPECT_EQ(colour.red, colour.green);
         EXPECT_EQ(colour.red, colour.blue);
         EXPECT_EQ(229, colour.alpha); // 0.9
         greys.insert(colour.red);
         // Columns 0 and 1 (black) reach up to x = -25, 50 units each.
         EXPECT_EQ(v.point.x < -25.0f ? 0 : 255, colour.red) << v.point.x;
      }
      // Offsets -62 .. 62 round (20, 30).
      EXPECT_FLOAT_EQ(20 - 62.0f, minX);
      EXPECT_FLOAT_EQ(20 + 62.0f, maxX);
      EXPECT_FLOAT_EQ(30 - 62.0f, minY);
      EXPECT_FLOAT_EQ(30 + 62.0f, maxY);
      EXPECT_EQ((std::set<U32>{0, 255}), greys);
   }

   evalScript("ShownT.delete();");
   EXPECT_TRUE(drawFrame(dummy).empty());
}
