// Placed interiors over a local connection pair, on the two-room house of
// tests/fixtures/interior/makeInteriorFixtures.py (rooms 0..10 and 11..21
// along x, the front door at x = 0, y 4..6, z 0..8): the updates against
// tests/fixtures/game/makeInteriorBits.py, the ghost's checks of the file a
// host names, zones, the inside scale, isPointInside, the light map under
// an object, the detail selection and setDetailLevel through the pair.
#include "../../interior/interiorTestSupport.h"
#include "../gameViewTestSupport.h"

#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/ambientAudioManager.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"

#include <algorithm>
#include <filesystem>

// A client's copy, made without a connection's ghosting.
class GhostInterior : public InteriorInstance
{
public:
   GhostInterior() { mNetFlags |= IsGhost; }
   void setCrc(U32 crc) { mCrc = crc; }
};

namespace
{
std::vector<U8> interiorBits(const std::string& name)
{
   return readFileBytes(std::string(THAUM_FIXTURES) + "/game/" + name);
}

void readBits(InteriorInstance& object, std::vector<U8> bytes)
{
   bytes.resize(bytes.size() + 8);
   BitStream in(bytes.data(), U32(bytes.size()));
   object.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
}

std::vector<U8> packBits(InteriorInstance& object, U32 mask)
{
   U8 out[512] = {};
   BitStream stream(out, sizeof(out));
   object.packUpdate(nullptr, mask, &stream);
   return std::vector<U8>(out, out + (stream.getCurPos() + 7) / 8);
}

const char* const kHouse = "common/interiors/house.dif";

class InteriorInstanceTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      std::filesystem::create_directories(mRoot / "common/interiors");
      for (const char* name : {"house.dif", "alarm.dif", "twoLevels.dif", "slab.dif",
                               "manyZones.dif"})
         std::filesystem::copy_file(interiorFixtures() + "/" + name,
                                    mRoot / (std::string("common/interiors/") + name));
      mRoot.open({{".dif", createInteriorResource}});
   }
   void TearDown() override
   {
      GameViewTest::TearDown();
      mRoot.close();
      mInstances.clear();
      mMaterials.clear();
   }
   // A material (planar reflection as asked) and an instance of it, both
   // kept until the resources are gone.
   MatInstance* makeMaterial(bool reflective)
   {
      mMaterials.push_back(std::make_unique<Material>());
      mMaterials.back()->mPlanarReflection = reflective;
      mInstances.push_back(std::make_unique<MatInstance>(mMaterials.back().get()));
      return mInstances.back().get();
   }

   InteriorInstance* place(const char* file, const char* position)
   {
      eval(std::string("$placed = new InteriorInstance() { interiorFile = \"") + file +
           "\"; position = \"" + position + "\"; };");
      auto* object = dynamic_cast<InteriorInstance*>(Sim::findObject(Con::getVariable("placed")));
      if (object)
         mMade.emplace_back(object);
      return object;
   }
   InteriorInstance* ghostOf(InteriorInstance* server)
   {
      exchange();
      const S32 index = mHost->getGhostIndex(server);
      return index < 0 ? nullptr : dynamic_cast<InteriorInstance*>(mClient->resolveGhost(index));
   }
   // A ghost added as the ghosting adds one: false when refused.
   bool addGhost(const char* file, U32 crc, std::string* packetError)
   {
      NetConnection::clearPacketError();
      auto* ghost = new GhostInterior;
      ghost->mInteriorFileName = StringTable::insert(file);
      ghost->setCrc(crc);
      ConsoleCapture quiet;
      const bool added = ghost->registerObject();
      *packetError = NetConnection::getPacketError();
      NetConnection::clearPacketError();
      if (added)
         ghost->deleteObject();
      else
         delete ghost;
      return added;
   }

   TestDataRoot mRoot;
   std::vector<std::unique_ptr<Material>> mMaterials;
   std::vector<std::unique_ptr<MatInstance>> mInstances;
};

TEST_F(InteriorInstanceTest, TheUpdatesAreTheGoldenAndReadBack)
{
   GhostInterior ghost;
   readBits(ghost, interiorBits("interiorInitial.bin"));
   EXPECT_EQ(0x1234ABCDu, ghost.getFileCrc());
   EXPECT_STREQ("Z[$]", ghost.mInteriorFileName);
   EXPECT_STREQ("{}", ghost.getSkinBase());
   EXPECT_TRUE(ghost.mShowTerrainInside);
   EXPECT_EQ(Point3F(10, 20, 3), ghost.getPosition());
   EXPECT_EQ(Point3F(1, 2, 3), ghost.getScale());
   EXPECT_EQ(interiorBits("interiorInitial.bin"), packBits(ghost, InteriorInstance::InitMask));

   readBits(ghost, interiorBits("interiorMoved.bin"));
   EXPECT_EQ(Point3F(-4, 5, 6), ghost.getPosition());
   EXPECT_EQ(Point3F(2, 2, 2), ghost.getScale());
   EXPECT_EQ(interiorBits("interiorMoved.bin"),
             packBits(ghost, InteriorInstance::TransformMask | InteriorInstance::SkinBaseMask |
                                 InteriorInstance::AudioMask));
}

TEST_F(InteriorInstanceTest, AnAlarmChangesOnlyABuildingThatHasOne)
{
   InteriorInstance* plain = place(kHouse, "0 0 0");
   InteriorInstance* alarmed = place("common/interiors/alarm.dif", "0 50 0");
   ASSERT_TRUE(plain && alarmed);
   for (InteriorInstance* object : {plain, alarmed})
      object->clearMaskBits(0xFFFFFFFF);
   eval("$placed.setAlarmMode(\"on\");");
   eval(std::string("") + plain->getIdString() + ".setAlarmMode(\"ON\");");
   EXPECT_FALSE(plain->getAlarmMode());
   EXPECT_EQ(0u, plain->getDirtyMask());
   EXPECT_TRUE(alarmed->getAlarmMode());
   EXPECT_EQ(U32(InteriorInstance::AlarmMask), alarmed->getDirtyMask());
   EXPECT_EQ(interiorBits("interiorAlarm.bin"), packBits(*alarmed, InteriorInstance::AlarmMask));
   // The ghost follows.
   InteriorInstance* ghost = ghostOf(alarmed);
   ASSERT_TRUE(ghost);
   EXPECT_TRUE(ghost->getAlarmMode());
   eval("$placed.setAlarmMode(\"off\");");
   exchange();
   EXPECT_FALSE(ghost->getAlarmMode());
   // Script methods on a client object are refused.
   ConsoleCapture capture;
   eval(std::string(ghost->getIdString()) + ".setSkinBase(\"night\");");
   EXPECT_STREQ("base", ghost->getSkinBase());
   EXPECT_EQ(std::vector<std::string>{"InteriorInstance: client objects may not receive console "
                                      "commands.  Ignored"},
             capture.errors());
}

TEST_F(InteriorInstanceTest, AGhostChecksTheFileItsHostNames)
{
   InteriorInstance* server = place(kHouse, "100 0 0");
   ASSERT_TRUE(server);
   EXPECT_EQ(StaticObjectType | InteriorObjectType | StaticRenderedObjectType | 0x10000000u,
             server->getType());
   InteriorInstance* ghost = ghostOf(server);
   ASSERT_TRUE(ghost);
   EXPECT_EQ(server->getFileCrc(), ghost->getFileCrc());
   EXPECT_EQ(Point3F(100, 0, 0), ghost->getPosition());
   EXPECT_GE(ghost->getLightMapEntry(), 0);
   EXPECT_TRUE(ghost->getDetailLevel(0)->mPreppedForRender);
   // Rooms 1 and 2 became scene zones on both sides.
   for (InteriorInstance* side : {server, ghost})
   {
      ASSERT_GE(side->getZoneRangeStart(), 1);
      const U32 first = U32(side->getZoneRangeStart());
      EXPECT_EQ(first, side->getZoneOfPoint(Point3F(105, 5, 4)));
      EXPECT_EQ(first + 1, side->getZoneOfPoint(Point3F(115, 5, 4)));
      EXPECT_EQ(0u, side->getZoneOfPoint(Point3F(90, 5, 4)));
      // A room's surface lies in its room's scene zone, the shell's in the
      // object's first zone (the outside, 0).
      const Interior& level = *side->getDetailLevel(0);
      EXPECT_EQ(first + 1, side->getSurfaceZone(level.mZoneSurfaces[level.mZones[2].surfaceStart]));
      EXPECT_EQ(0u, side->getSurfaceZone(level.mZoneSurfaces[level.mZones[0].surfaceStart]));
   }

   // A building of one zone (the outside) registers none.
   InteriorInstance* slab = place("common/interiors/slab.dif", "0 -50 0");
   ASSERT_TRUE(slab);
   EXPECT_EQ(-1, slab->getZoneRangeStart());
   EXPECT_EQ(0u, slab->getZoneOfPoint(Point3F(0.5f, -49.5f, 1)));

   const struct
   {
      const char* file;
      U32 crc;
      bool added;
      std::string error;
   } cases[] = {
       {kHouse, server->getFileCrc(), true, ""},
       {kHouse, server->getFileCrc() ^ 1, false,
        "Local interior file 'common/interiors/house.dif' does not match version on server."},
       {"common/../common/interiors/house.dif", server->getFileCrc(), false,
        "InteriorInstance: refused the interior file name 'common/../common/interiors/house.dif'"},
       {"/etc/passwd.dif", 0, false, "InteriorInstance: refused the interior file name '/etc/passwd.dif'"},
       {"common/interiors/house.dts", 0, false,
        "InteriorInstance: refused the interior file name 'common/interiors/house.dts'"},
       {"common/interiors/none.dif", 0, false, "Unable to load interior: common/interiors/none.dif"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.file);
      std::string error;
      EXPECT_EQ(c.added, addGhost(c.file, c.crc, &error));
      EXPECT_EQ(c.error, error);
   }
}

TEST_F(InteriorInstanceTest, TheInsideScaleFadesNearTheFrontDoor)
{
   InteriorInstance* house = place(kHouse, "100 0 0");
   ASSERT_TRUE(house);
   // The front door's fan centre is (0, 5, 4); the default falloff is 10.
   const struct
   {
      Point3F point;
      F32 scale;
   } cases[] = {
       {Point3F(105, 5, 4), 0.5f},  // room 1, 5 units from the door
       {Point3F(102, 5, 4), 0.2f},  // 2 units
       {Point3F(108, 5, 4), 0.8f},
       {Point3F(109, 9, 9), 1.0f},  // 11 units away
       {Point3F(115, 5, 4), 1.0f},  // room 2 has no door to the outside
       {Point3F(90, 5, 4), 0.0f},   // outside
       {Point3F(99.5f, 2, 4), 1.0f}, // inside the wall: no zone
   };
   for (const auto& c : cases)
   {
      F32 scale = -1.0f;
      EXPECT_TRUE(house->getPointInsideScale(c.point, &scale));
      EXPECT_NEAR(c.scale, scale, 1e-3f) << c.point.x << " " << c.point.y << " " << c.point.z;
   }
}

TEST_F(InteriorInstanceTest, IsPointInsideAsksTheSurfaceBelow)
{
   InteriorInstance* house = place(kHouse, "100 0 0");
   ASSERT_TRUE(house && ghostOf(house));
   const struct
   {
      const char* call;
      const char* result;
      const char* error;
   } cases[] = {
       {"isPointInside(\"105 5 4\")", "1", nullptr},    // room 1's floor
       {"isPointInside(105, 5, 20)", "0", nullptr},     // the roof
       {"isPointInside(\"1 2\", 3)", "0", "cIsPointInside: invalid parameters"},
       {"isPointInside(115, 5, 4)", "1", nullptr},      // room 2's floor
       {"isPointInside(\"-50 5 4\")", "1", nullptr},   // no interior below: the last answer
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.call);
      ConsoleCapture capture;
      EXPECT_EQ(c.result, eval(std::string("return ") + c.call + ";"));
      EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{},
                capture.errors());
   }
}

TEST_F(InteriorInstanceTest, AnObjectInsideSamplesTheLightMap)
{
   InteriorInstance* house = place(kHouse, "100 0 0");
   ASSERT_TRUE(house);
   InteriorInstance* ghost = ghostOf(house);
   ASSERT_TRUE(ghost);
   ViewProbeBox* inside = addBox(Point3F(105, 5, 2), 0.5f);
   ViewProbeBox* outside = addBox(Point3F(50, 5, 2), 0.5f);
   ColorF lit, grey;
   ASSERT_TRUE(inside->sampleGroundLight(&lit));
   ASSERT_TRUE(outside->sampleGroundLight(&grey));
   EXPECT_EQ(ColorF(0.5f, 0.5f, 0.5f, 1.0f), grey);
   // The house's light map is the gradient (32 + 25 x, 32 + 25 y, 96) over
   // 8 x 8 texels; a room surface's rectangle is texels 0..3 by 0..3.
   bool onGradient = false;
   for (U32 x = 0; x < 4; ++x)
      for (U32 y = 0; y < 4; ++y)
         onGradient |= std::fabs(lit.red - (32 + 25 * x) / 255.0f) < 1e-4f &&
                       std::fabs(lit.green - (32 + 25 * y) / 255.0f) < 1e-4f;
   EXPECT_TRUE(onGradient) << lit.red << " " << lit.green;
   EXPECT_NEAR(96 / 255.0f, lit.blue, 1e-4f);

   // The base light maps read again from the file leave the shared
   // resource as it is, and the sample the same.
   InteriorLightMapManager& lightMaps = InteriorLightMapManager::get();
   const InteriorResource* shared = ghost->getResource();
   EXPECT_TRUE(lightMaps.reloadBaseLightMaps(ghost->getDetailLevel(0)->mLMHandle,
                                             ghost->getLightMapEntry()));
   EXPECT_EQ(shared, ghost->getResource());
   EXPECT_EQ(shared, house->getResource());
   ColorF again;
   inside->place(Point3F(105, 5, 2), 0.5f); // asks for a new sample
   ASSERT_TRUE(inside->sampleGroundLight(&again));
   EXPECT_EQ(lit, again);
}

TEST_F(InteriorInstanceTest, DetailFollowsTheProjectedSizeUnlessForced)
{
   InteriorInstance* server = place("common/interiors/twoLevels.dif", "0 0 0");
   ASSERT_TRUE(server);
   InteriorInstance* ghost = ghostOf(server);
   ASSERT_TRUE(ghost);
   EXPECT_EQ("2", eval(std::string("return ") + server->getIdString() + ".getNumDetailLevels();"));

   // A state whose outside zone is rendered over 800 pixels of a window
   // 0.2 wide at near 0.1: 400 pixels per unit of r / d. The house's
   // coarsest sphere has radius 23: level 0 (above 100 pixels) nearer
   // than 92 units.
   auto detailFrom = [&](const Point3F& camera) {
      MatrixF cameraMatrix;
      cameraMatrix.setPosition(camera);
      SceneState state(nullptr, gClientSceneGraph->getZoneSlotCount(), -0.1, 0.1, -0.075, 0.075, 0.1,
                       1000.0, RectI(0, 0, 800, 600), camera, cameraMatrix, 500.0f, 1000.0f,
                       ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
      for (U32 z = 0; z < state.getZoneCount(); ++z)
      {
         SceneState::ZoneState& zone = state.getZoneState(z);
         zone.render = true;
         const F64 window[4] = {-0.1, 0.1, -0.075, 0.075};
         std::copy(window, window + 4, zone.frustum);
         zone.viewport = RectI(0, 0, 800, 600);
      }
      return ghost->selectDetailLevel(&state, camera);
   };
   const struct
   {
      Point3F camera;
      const char* forced;
      U32 detail;
   } cases[] = {
       {Point3F(5, 5, 4), nullptr, 0},    // inside the box
       {Point3F(-60, 5, 4), nullptr, 0},  // 70.5 units from the sphere's centre
       {Point3F(-200, 5, 4), nullptr, 1}, // 210.5 units
       {Point3F(5, 5, 4), "1", 1},
       {Point3F(-200, 5, 4), "0", 0},
       {Point3F(-200, 5, 4), "-1", 1},
       {Point3F(-200, 5, 4), "7", 1}, // out of range: computed
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.camera.x);
      if (c.forced) // the server object reaches its ghost through the local pair
         eval(std::string(server->getIdString()) + ".setDetailLevel(" + c.forced + ");");
      EXPECT_EQ(c.detail, detailFrom(c.camera));
   }

   // The adjustment is kept within 0.3 .. 1 (stored back): at 0.3 the
   // projected size at 70.5 units falls to 39 pixels.
   eval(std::string(server->getIdString()) + ".setDetailLevel(-1);");
   eval("$pref::Interior::detailAdjust = 0.01;");
   EXPECT_EQ(1u, detailFrom(Point3F(-60, 5, 4)));
   EXPECT_FLOAT_EQ(0.3f, Con::getFloatVariable("pref::Interior::detailAdjust"));
   eval("$pref::Interior::detailAdjust = 7;");
   EXPECT_EQ(0u, detailFrom(Point3F(-60, 5, 4)));
   EXPECT_FLOAT_EQ(1.0f, Con::getFloatVariable("pref::Interior::detailAdjust"));
}

// The render instances one request gives, by bin: interiors' (2) and the
// reflective ones among them.
struct Submitted
{
   U32 nodes = 0;
   U32 reflective = 0;
   U32 dynamic = 0;
};

Submitted drawRequest(InteriorInstance* ghost, SceneState& state)
{
   gRenderInstManager.clear();
   SceneState::InteriorZoneRender request;
   request.interior = ghost;
   InteriorInstance::renderQueued(request, &state);
   Submitted out;
   for (const RenderElemMgr::MainSortElem& e :
        gRenderInstManager.getBin(RenderInstManager::BinInterior)->getElements())
      ++(e.inst->lightmapPerElement ? out.reflective : out.nodes);
   out.dynamic = gRenderInstManager.getBin(RenderInstManager::BinInteriorDynamicLighting)
                     ->getElements()
                     .size();
   gRenderInstManager.clear();
   return out;
}

TEST_F(InteriorInstanceTest, VisibleZonesSubmitTheirNodesAndReflectionsTheirOwn)
{
   InteriorInstance* server = place(kHouse, "0 0 0");
   ASSERT_TRUE(server);
   // The level is shared with the ghost, which prepares it: material 0 is
   // plain, 1 reflective, and room 1's floor takes material 1.
   Interior& level = *server->getDetailLevel(0);
   MatInstance* plain = makeMaterial(false);
   auto* list = new ChosenMaterials(*level.mMaterialList);
   list->choose(0, plain);
   list->choose(1, makeMaterial(true));
   delete level.mMaterialList;
   level.mMaterialList = list;
   const Interior::Zone& room1 = level.mZones[1];
   for (U32 i = 0; i < room1.surfaceCount; ++i)
   {
      Interior::Surface& s = level.mSurfaces[level.mZoneSurfaces[room1.surfaceStart + i]];
      if (level.getPlane(s.planeIndex).z > 0.5f)
         s.textureIndex = 1;
   }
   InteriorInstance* ghost = ghostOf(server);
   ASSERT_TRUE(ghost);
   ASSERT_EQ(1u, level.mReflectPlanes.size());
   EXPECT_EQ(1u, ghost->getReflectPlanes().size());
   // The plain material is used outside and inside: the inside nodes get
   // an instance of their own.
   ASSERT_EQ(1u, level.mZoneRNList[0].size());
   ASSERT_EQ(1u, level.mZoneRNList[1].size());
   EXPECT_EQ(plain, level.mZoneRNList[0][0].matInst);
   EXPECT_NE(plain, level.mZoneRNList[1][0].matInst);
   EXPECT_EQ(plain->getMaterial(), level.mZoneRNList[1][0].matInst->getMaterial());
   EXPECT_EQ(level.mZoneRNList[1][0].matInst, level.mZoneRNList[2][0].matInst);

   const Point3F camera(-20, 5, 4);
   MatrixF cameraMatrix;
   cameraMatrix.setPosition(camera);
   SceneState state(nullptr, gClientSceneGraph->getZoneSlotCount(), -0.1, 0.1, -0.075, 0.075, 0.1,
                    1000.0, RectI(0, 0, 800, 600), camera, cameraMatrix, 500.0f, 1000.0f,
                    ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
   const U32 rooms = U32(ghost->getZoneRangeStart());
   mDevice->setPixelShaderVersion(2.0f);
   const struct
   {
      bool outside, room1, room2, reflecting;
      F32 shaders;
      U32 nodes, reflective;
   } cases[] = {
       {true, false, false, false, 2.0f, 1, 0},
       {true, true, false, false, 2.0f, 2, 1},
       {true, true, true, false, 2.0f, 3, 1},
       {false, false, false, true, 2.0f, 3, 0}, // a reflection pass: every zone, no mirror
       {true, true, true, false, 0.0f, 0, 0},   // without pixel shaders nothing
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.nodes * 10 + c.reflective);
      for (U32 z = 0; z < state.getZoneCount(); ++z)
         state.getZoneState(z).render = z == rooms ? c.room1 : z == rooms + 1 ? c.room2 : c.outside;
      mDevice->setPixelShaderVersion(c.shaders);
      gClientSceneGraph->setReflectPass(c.reflecting);
      const Submitted submitted = drawRequest(ghost, state);
      gClientSceneGraph->setReflectPass(false);
      EXPECT_EQ(c.nodes, submitted.nodes);
      EXPECT_EQ(c.reflective, submitted.reflective);
      EXPECT_EQ(0u, submitted.dynamic);
   }

   // The frame's reflection pass draws into the plane's own texture, made
   // at the plane's size, and ends out of the reflection pass.
   mDevice->setPixelShaderVersion(2.0f);
   eval("new GameTSCtrl(PlayGui) { position = \"0 0\"; extent = \"800 600\"; };");
   mMade.emplace_back(Sim::findObject("PlayGui"));
   placeCamera(camera, 0.0f);
   EXPECT_FALSE(ghost->getReflectPlanes()[0].texture);
   ghost->updateReflection();
   const GFXTexHandle& reflection = ghost->getReflectPlanes()[0].texture;
   ASSERT_TRUE(reflection);
   EXPECT_EQ(512u, reflection->getTextureWidth());
   EXPECT_FALSE(level.mReflectPlanes[0].texture); // the level's stays without
   EXPECT_FALSE(gClientSceneGraph->isReflectPass());
}

TEST_F(InteriorInstanceTest, TheAmbientManagerFindsTheBuildingAroundTheCamera)
{
   InteriorInstance* house = place(kHouse, "0 0 0");
   ASSERT_TRUE(house);
   InteriorInstance* ghost = ghostOf(house);
   ASSERT_TRUE(ghost);
   const struct
   {
      Point3F camera;
      F32 scale;
      bool inside;
   } cases[] = {
       {Point3F(5, 5, 4), 0.5f, true},   // room 1, 5 units from the front door
       {Point3F(15, 5, 4), 0.0f, true},  // room 2: no door to the outside
       {Point3F(5, 5, 20), 1.0f, false}, // above the roof
       {Point3F(-30, 5, 4), 1.0f, false},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.camera.x + c.camera.z);
      placeCamera(c.camera, 0.0f);
      F32 scale = -1.0f;
      InteriorInstance* found = house;
      ASSERT_TRUE(gAmbientAudioManager.getOutsideScale(&scale, &found));
      EXPECT_NEAR(c.scale, scale, 1e-4f);
      EXPECT_EQ(c.inside ? ghost : nullptr, found);
   }
}

TEST_F(InteriorInstanceTest, AnObjectOverMoreThan128ZonesGetsTheFirst128)
{
   // 131 zones side by side along x (zone i + 1 behind the plane x = i).
   InteriorInstance* server = place("common/interiors/manyZones.dif", "0 0 0");
   ASSERT_TRUE(server);
   InteriorInstance* ghost = ghostOf(server);
   ASSERT_TRUE(ghost);
   const std::string warning =
       "Too many zones returned for query on common/interiors/manyZones.dif.  Returning first 128";
   ViewProbeBox* wide = addBox(Point3F(65, 5, 4), 66.0f); // x -1 .. 131
   ViewProbeBox* narrow = addBox(Point3F(10.5f, 5, 4), 2.0f); // x 8.5 .. 12.5
   U32 zones[InteriorInstance::MaxObjectZones];
   U32 count = 0;
   {
      ConsoleCapture capture;
      ghost->listOverlappedZones(wide, zones, &count);
      EXPECT_EQ(std::vector<std::string>{warning}, capture.warnings());
   }
   EXPECT_EQ(128u, count);
   const U32 first = U32(ghost->getZoneRangeStart());
   EXPECT_EQ(first, *std::min_element(zones, zones + count));
   ghost->listOverlappedZones(narrow, zones, &count);
   ASSERT_EQ(5u, count); // zones 10 .. 14: zone k lies between x = k - 2 and k - 1
   std::sort(zones, zones + count);
   for (U32 i = 0; i < count; ++i)
      EXPECT_EQ(first + 9 + i, zones[i]);
}
} // namespace
