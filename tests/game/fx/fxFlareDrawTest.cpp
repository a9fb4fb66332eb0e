// The flares as drawn into a recording device through the game view, with
// the camera at (0, -50, 10) looking along +y (90 degrees across, 800 x
// 600): the sun's far flare where azimuth 0 and 30 degrees up project, at
// a constant size on the screen; the near flare fading in and, once a box
// blocks it, out again, frame by frame of a clock the test drives, and
// whole in a reflection; the light's flare fading the same way; the icon
// of a light without a flare only while the editor is open; the blend
// modes; a volume light's shafts as one indexed draw with their own
// blending, and none without their texture or while the light is off; a
// decal projector's green axis line only while the editor is open.
#include "../gameViewTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "editor/editorFlag.h"
#include "game/fx/fxFlare.h"
#include "game/fx/fxLight.h"
#include "game/fx/fxSunLight.h"
#include "game/fx/volumeLight.h"
#include "lighting/lxDecalProjector.h"
#include "sim/decalManager.h"
#include "game/gameTSCtrl.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

// A box on the way that blocks the flares' line of sight (a static object).
class FlareBlocker : public ViewProbeBox
{
public:
   typedef ViewProbeBox Parent;
   DECLARE_CONOBJECT(FlareBlocker);
   FlareBlocker() { mTypeMask |= StaticObjectType; }
};
IMPLEMENT_CONOBJECT(FlareBlocker);

namespace
{
U32 sFlareTicks = 0;
const Point3F kCamera(0, -50, 10);

// A drawn quad: its four corners and the world matrix it was drawn with.
struct Quad
{
   Point3F corners[4];
   MatrixF world;
   Point3F centre() const { return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f; }
};

class FlareDrawTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      mRoot = std::make_unique<TempDir>();
      mCwd = std::make_unique<WorkingDirectory>(mRoot->path());
      std::filesystem::create_directories(mRoot->path() + "/common/lighting");
      for (const char* name : {"near", "far", "fxlighticon"})
         writePicture(mRoot->path() + "/common/lighting/" + name + ".png");
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      sFlareTicks = 5000;
      Platform::setTickCountSource([] { return sFlareTicks; });
      eval("new GameTSCtrl(PlayGui) { position = \"0 0\"; extent = \"800 600\"; };");
      mView = dynamic_cast<GameTSCtrl*>(Sim::findObject("PlayGui"));
      ASSERT_TRUE(mView);
      mMade.emplace_back(mView);
      placeCamera(kCamera, 0.0f);
   }
   void TearDown() override
   {
      setEditingMission(false);
      GameViewTest::TearDown();
      Platform::setTickCountSource(nullptr);
      ResManager::destroy();
      mCwd.reset();
      mRoot.reset();
   }
   static void writePicture(const std::string& path)
   {
      GBitmap bitmap(4, 4, false, GFXFormatR8G8B8A8);
      std::memset(bitmap.getWritableBits(), 255, 4 * 4 * 4);
      FileStream stream;
      ASSERT_TRUE(stream.open(path.c_str(), FileStream::Write));
      ASSERT_TRUE(bitmap.writePNG(stream));
   }
   // The client's copy of a host object.
   template <class T> T* ghostOf(const char* name)
   {
      exchange();
      auto* object = dynamic_cast<NetObject*>(Sim::findObject(name));
      return object ? dynamic_cast<T*>(mClient->resolveGhost(mHost->getGhostIndex(object))) : nullptr;
   }
   // One frame ms milliseconds after the last (both clocks), and the quads
   // drawn with the texture of the picture.
   std::vector<Quad> frame(U32 ms, const char* picture)
   {
      sFlareTicks += ms;
      Platform::advanceTime(ms);
      mDevice->clearLog();
      mView->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
      std::vector<Quad> quads;
      MatrixF world;
      for (const GFXRecord& record : mDevice->mLog)
      {
         if (record.kind == GFXRecord::Matrix && record.a == GFXMatrixWorld)
            world = record.matrix;
         if (record.kind != GFXRecord::Draw || record.textureName.find(picture) == std::string::npos ||
             record.vertices.size() != 4 * sizeof(GFXVertexPCT))
            continue;
         Quad quad;
         quad.world = world;
         const auto* vertices = reinterpret_cast<const GFXVertexPCT*>(record.vertices.data());
         for (U32 i = 0; i < 4; ++i)
            quad.corners[i] = vertices[i].point;
         quads.push_back(quad);
      }
      return quads;
   }
   FlareBlocker* block(const Point3F& at)
   {
      auto* box = new FlareBlocker;
      box->place(at, 1.0f);
      EXPECT_TRUE(box->registerObject());
      mMade.emplace_back(box);
      return box;
   }

   std::unique_ptr<TempDir> mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   GameTSCtrl* mView = nullptr;
};

void expectNear(const Point3F& want, const Point3F& got, F32 tolerance, const std::string& what)
{
   for (U32 i = 0; i < 3; ++i)
      EXPECT_NEAR(want[i], got[i], tolerance) << what << ", component " << i;
}

TEST_F(FlareDrawTest, SunFlaresStandAtTheirSkyPlaceAndTheNearOneFadesWithTheLineOfSight)
{
   eval("new fxSunLight(TestSun) { LocalFlareBitmap = \"common/lighting/near\";"
        " RemoteFlareBitmap = \"common/lighting/far\"; };");
   mMade.emplace_back(Sim::findObject("TestSun"));
   auto* sun = ghostOf<fxSunLight>("TestSun");
   ASSERT_TRUE(sun);
   sun->mLockToRealSun = false;

   // The far flare: on the screen where azimuth 0, 30 degrees up projects
   // (column 400, row 300 - 400 tan 30), 0.999 of the visible distance
   // away, half of 640 / 800 of that distance across on each side, its
   // sides along the camera's right and up.
   std::vector<Quad> far = frame(25, "far");
   ASSERT_EQ(1u, far.size());
   const Point3F to = far[0].centre() - kCamera;
   EXPECT_NEAR(400.0f, 400.0f + 400.0f * to.x / to.y, 0.5f);
   EXPECT_NEAR(300.0f - 400.0f * std::tan(30.0f * 3.14159265f / 180.0f), 300.0f - 400.0f * to.z / to.y,
               0.5f);
   const F32 distance = 0.999f * gClientSceneGraph->getVisibleDistance();
   EXPECT_NEAR(distance, to.len(), 0.05f);
   const F32 s = distance * 640.0f / 800.0f * 0.5f;
   expectNear(far[0].centre() + Point3F(-s, 0, -s), far[0].corners[0], 0.05f, "far corner 0");
   expectNear(far[0].centre() + Point3F(s, 0, s), far[0].corners[2], 0.05f, "far corner 2");

   // The near flare: FadeTime 0.1 s in steps of 25 ms, then blocked.
   const F32 fades[] = {0.5f, 0.75f, 1.0f, 1.0f};
   for (F32 fade : fades)
   {
      std::vector<Quad> near = frame(25, "near");
      ASSERT_EQ(1u, near.size()) << fade;
      EXPECT_NEAR(s * fade, near[0].corners[2].x - near[0].centre().x, 0.05f) << fade;
   }
   block(kCamera + Point3F(0, std::cos(0.5236f), std::sin(0.5236f)) * 20.0f);
   for (F32 fade : {0.75f, 0.5f, 0.25f})
   {
      std::vector<Quad> near = frame(25, "near");
      ASSERT_EQ(1u, near.size()) << fade;
      EXPECT_NEAR(s * fade, near[0].corners[2].x - near[0].centre().x, 0.05f) << fade;
   }
   EXPECT_TRUE(frame(25, "near").empty());
   EXPECT_EQ(1u, frame(25, "far").size()) << "the far flare is not faded";

   // A reflection shows the near flare whole, without a test or a fade.
   gClientSceneGraph->setReflectPass(true);
   std::vector<Quad> near = frame(25, "near");
   gClientSceneGraph->setReflectPass(false);
   ASSERT_EQ(1u, near.size());
   EXPECT_NEAR(s, near[0].corners[2].x - near[0].centre().x, 0.05f);
   EXPECT_EQ(0.0f, sun->getFlareFade());
}

TEST_F(FlareDrawTest, LightFlareFacesTheCameraAndFadesWithTheLineOfSight)
{
   eval("datablock fxLightData(FlareTestData) { FlareOn = 1; FlareBitmap = \"common/lighting/near\"; };");
   mMade.emplace_back(Sim::findObject("FlareTestData"));
   eval("new fxLight(TestLamp) { dataBlock = FlareTestData; position = \"0 0 10\"; };");
   mMade.emplace_back(Sim::findObject("TestLamp"));
   ASSERT_TRUE(ghostOf<fxLight>("TestLamp"));

   // 50 units ahead: FarSize 0.5, drawn in camera space at (0, 50, 0),
   // fading in over FadeTime 0.1 s, then out once a box stands between.
   const struct
   {
      bool blocked;
      F32 fade;
   } steps[] = {{false, 0.25f}, {false, 0.5f}, {false, 1.0f}, {true, 0.75f}, {true, 0.25f}};
   const U32 ms[] = {25, 25, 50, 25, 50};
   for (U32 i = 0; i < std::size(steps); ++i)
   {
      if (steps[i].blocked && i > 0 && !steps[i - 1].blocked)
         block(Point3F(0, -25, 10));
      std::vector<Quad> quads = frame(ms[i], "near");
      ASSERT_EQ(1u, quads.size()) << i;
      const F32 s = 0.5f * steps[i].fade;
      expectNear(Point3F(-s, 0, s), quads[0].corners[0], 1e-4f, "corner 0 of step " + std::to_string(i));
      expectNear(Point3F(s, 0, -s), quads[0].corners[2], 1e-4f, "corner 2 of step " + std::to_string(i));
      expectNear(Point3F(0, 50, 0), quads[0].world.getPosition(), 1e-3f, "place");
   }
   EXPECT_TRUE(frame(25, "near").empty());
}

TEST_F(FlareDrawTest, LightWithoutFlareShowsItsIconOnlyInTheEditor)
{
   eval("datablock fxLightData(IconTestData) { FlareOn = 0; FlareBitmap = \"common/lighting/near\"; };");
   mMade.emplace_back(Sim::findObject("IconTestData"));
   eval("new fxLight(IconLamp) { dataBlock = IconTestData; position = \"0 0 10\"; IconSize = 3; };");
   mMade.emplace_back(Sim::findObject("IconLamp"));
   ASSERT_TRUE(ghostOf<fxLight>("IconLamp"));

   EXPECT_TRUE(frame(25, "fxlighticon").empty());
   setEditingMission(true);
   std::vector<Quad> icon = frame(25, "fxlighticon");
   ASSERT_EQ(1u, icon.size());
   expectNear(Point3F(1.5f, 0, -1.5f), icon[0].corners[2], 1e-4f, "half of IconSize");
   EXPECT_TRUE(frame(25, "near").empty()) << "no flare";
   setEditingMission(false);
   EXPECT_TRUE(frame(25, "fxlighticon").empty());
}
TEST_F(FlareDrawTest, BlendModesAndAnUnknownOneAsModeZero)
{
   const struct
   {
      S32 mode;
      U32 source, destination;
      bool refused;
   } modes[] = {{0, GFXBlendSrcAlpha, GFXBlendOne, false},
                {1, GFXBlendSrcAlpha, GFXBlendInvSrcAlpha, false},
                {2, GFXBlendOne, GFXBlendOne, false},
                {7, GFXBlendSrcAlpha, GFXBlendOne, true},
                {-1, GFXBlendSrcAlpha, GFXBlendOne, true}};
   for (const auto& c : modes)
   {
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 0);
      mDevice->setRenderState(GFXRSSrcBlend, GFXBlendZero);
      ConsoleCapture console;
      fxFlare::setBlendMode(mDevice, c.mode, "fxSunLight");
      EXPECT_EQ(1u, mDevice->getRenderState(GFXRSAlphaBlendEnable)) << c.mode;
      EXPECT_EQ(c.source, mDevice->getRenderState(GFXRSSrcBlend)) << c.mode;
      EXPECT_EQ(c.destination, mDevice->getRenderState(GFXRSDestBlend)) << c.mode;
      const bool said = !console.all().empty() &&
                        console.all().back().second == "fxSunLight: Invalid Blend Mode Selected!";
      EXPECT_EQ(c.refused, said) << c.mode;
   }
}
TEST_F(FlareDrawTest, VolumeLightShaftsDrawAdditivelyWithoutDepthWrites)
{
   eval("datablock lxLightObjectData(VolumeTestData) { FlareOn = 0; };");
   mMade.emplace_back(Sim::findObject("VolumeTestData"));
   eval("new VolumeLight(TestShafts) { dataBlock = VolumeTestData; position = \"0 0 10\";"
        " texture = \"common/lighting/near\"; subdivideU = 2; subdivideV = 3; };"
        "new VolumeLight(BareShafts) { dataBlock = VolumeTestData; position = \"5 0 10\";"
        " texture = \"common/lighting/missing\"; };");
   mMade.emplace_back(Sim::findObject("TestShafts"));
   mMade.emplace_back(Sim::findObject("BareShafts"));
   auto* shafts = ghostOf<VolumeLight>("TestShafts");
   auto* bare = ghostOf<VolumeLight>("BareShafts");
   ASSERT_TRUE(shafts && bare);
   ASSERT_TRUE(shafts->getTexture());
   EXPECT_FALSE(bare->getTexture());

   // The hardware's states at each indexed draw, replayed from the values
   // the frame began with and what reached the hardware after.
   const U32 states[] = {GFXRSZWriteEnable, GFXRSAlphaBlendEnable, GFXRSSrcBlend, GFXRSDestBlend,
                         GFXRSAlphaTestEnable, GFXRSAlphaFunc, GFXRSAlphaRef, GFXRSCullMode};
   struct Seen
   {
      GFXRecord draw;
      std::map<U32, U32> state;
      U32 colourOp = 0, alphaOp = 0;
      Point3F place;
   };
   const auto shaftDraws = [&](U32 ms) {
      mDevice->updateStates(true);
      std::map<U32, U32> state;
      for (U32 s : states)
         state[s] = mDevice->getRenderState(s);
      U32 colourOp = mDevice->getTextureStageState(0, GFXTSSColorOp);
      U32 alphaOp = mDevice->getTextureStageState(0, GFXTSSAlphaOp);
      frame(ms, "none");
      std::vector<Seen> seen;
      MatrixF world;
      for (const GFXRecord& r : mDevice->mLog)
      {
         if (r.kind == GFXRecord::RenderState && state.count(r.a))
            state[r.a] = r.b;
         if (r.kind == GFXRecord::TextureStageState && r.a == 0 && r.b == GFXTSSColorOp)
            colourOp = r.c;
         if (r.kind == GFXRecord::TextureStageState && r.a == 0 && r.b == GFXTSSAlphaOp)
            alphaOp = r.c;
         if (r.kind == GFXRecord::Matrix && r.a == GFXMatrixWorld)
            world = r.matrix;
         if (r.kind == GFXRecord::DrawIndexed && r.texture == shafts->getTexture())
            seen.push_back({r, state, colourOp, alphaOp, world.getPosition()});
      }
      EXPECT_EQ(0u, mDevice->getStateLogDepth());
      return seen;
   };

   std::vector<Seen> seen = shaftDraws(25);
   ASSERT_EQ(1u, seen.size());
   EXPECT_EQ(U32(GFXTriangleList), seen[0].draw.a);
   EXPECT_EQ(60u, seen[0].draw.c);
   EXPECT_EQ(30u, seen[0].draw.e);
   const std::map<U32, U32> want = {
       {GFXRSZWriteEnable, 0},     {GFXRSAlphaBlendEnable, 1},      {GFXRSSrcBlend, GFXBlendSrcAlpha},
       {GFXRSDestBlend, GFXBlendOne}, {GFXRSAlphaTestEnable, 1},    {GFXRSAlphaFunc, GFXCmpGreater},
       {GFXRSAlphaRef, 0},         {GFXRSCullMode, GFXCullNone}};
   EXPECT_EQ(want, seen[0].state);
   EXPECT_EQ(U32(GFXTOPModulate), seen[0].colourOp);
   EXPECT_EQ(U32(GFXTOPModulate), seen[0].alphaOp);
   // The world matrix holds the camera: the light 50 units straight ahead.
   expectNear(Point3F(0, 50, 0), seen[0].place, 1e-4f, "shafts' place");

   // The light switched off draws no shafts.
   shafts->setEnable(false);
   EXPECT_TRUE(shaftDraws(25).empty());
   shafts->setEnable(true);
   EXPECT_EQ(1u, shaftDraws(25).size());
}
TEST_F(FlareDrawTest, DecalProjectorShowsItsAxisOnlyInTheEditor)
{
   eval("datablock DecalData(AxisMark) { textureName = \"common/lighting/near\"; };");
   mMade.emplace_back(Sim::findObject("AxisMark"));
   eval("new lxDecalProjector(AxisProjector) { dataBlock = AxisMark; position = \"0 0 10\"; };");
   mMade.emplace_back(Sim::findObject("AxisProjector"));
   ASSERT_TRUE(ghostOf<lxDecalProjector>("AxisProjector"));
   // The projector's line draws: two vertices of a line list.
   const auto lines = [&] {
      frame(25, "none");
      std::vector<const GFXVertexPCT*> found;
      for (const GFXRecord& r : mDevice->mLog)
         if (r.kind == GFXRecord::Draw && r.a == GFXLineList && r.vertices.size() == 2 * sizeof(GFXVertexPCT))
            found.push_back(reinterpret_cast<const GFXVertexPCT*>(r.vertices.data()));
      return found;
   };
   EXPECT_TRUE(lines().empty());
   setEditingMission(true);
   std::vector<const GFXVertexPCT*> line = lines();
   ASSERT_EQ(1u, line.size());
   EXPECT_EQ(Point3F(0, 0, 0), line[0][0].point);
   EXPECT_EQ(Point3F(0, 0, 10), line[0][1].point);
   GFXVertexColor green;
   green.set(0, 255, 0);
   EXPECT_EQ(green, line[0][0].color);
   setEditingMission(false);
   EXPECT_TRUE(lines().empty());
}
} // namespace
