// The first-generation chunk terrain object: its ghost update against the
// bit writer's bytes, a host that keeps every leaf for collision, a client
// that streams, submits and draws (recording device), the material and
// file errors, and two objects sharing one file.
#include "../core/consoleCapture.h"
#include "atlas/old/atlasInstance.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlasTestSupport.h"
#include "chunkLoaderTestSupport.h"
#include "collision/collision.h"
#include "core/bitStream.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureManager.h"
#include "lookingDownSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

namespace
{
// A client's copy, as ghosting makes it.
class GhostAtlasInstance : public AtlasInstance
{
public:
   typedef AtlasInstance Parent;
   DECLARE_CONOBJECT(GhostAtlasInstance);
   // The ghost flag is set in the constructor, so it is already in place when make() registers the
   // object. The tests below count on that: a ghost looks up its material and streams, where a
   // plain AtlasInstance loads its leaves for collision.
   GhostAtlasInstance() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(GhostAtlasInstance);

// Gives each test its own chunk file, a client and a server scene graph and a recording device.
// Objects from make() belong to the simulation once registered; a test may delete them itself, and
// TearDown deletes whatever is left under the known names.
class AtlasChunkInstance : public testing::Test
{
protected:
   static void SetUpTestSuite() { GFXTextureManager::init(); }
   void SetUp() override
   {
      // Chunks are then loaded on the test's own thread, so precache() can be followed at once by
      // checks on what is resident. The variable is global to the console, which is why TearDown
      // switches it back.
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", true);
      ASSERT_TRUE(root.written());
      gClientSceneGraph = new SceneGraph(true);
      gServerSceneGraph = new SceneGraph(false);
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      // Lives only to the end of SetUp, so the start-up lines of the device stay out of the
      // captures that the tests open.
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
      gRenderInstManager.init();
   }
   void TearDown() override
   {
      // One lookup a name is not enough: FailuresNameWhatIsMissing, for one, runs makeMaterial()
      // three times. The loop deletes until the name finds nothing, and it must come before the
      // scene graphs and the device are destroyed, because the objects still use them.
      for (const char* name : {"Terrain", "Other", "AtlasMaterial"})
         while (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      delete gClientSceneGraph;
      delete gServerSceneGraph;
      gClientSceneGraph = gServerSceneGraph = nullptr;
      GFXDevice::destroyAll();
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
      // Also reached after a failed ASSERT, which would skip a test's own resets and leave these
      // settings on for the next test.
      Con::evaluate("$AtlasInstance::renderWireframe = 0; $AtlasInstance::showChunkBounds = 0;"
                    "$pref::TextureManager::textureFiltering = 0;");
   }

   // Returns the registered object, or nullptr if registration fails. Callers can therefore test
   // onAdd's refusals by looking at the pointer.
   template <typename T = AtlasInstance>
   T* make(const char* name = "Terrain", const char* chunkFile = "t/terrain.chu")
   {
      T* object = new T;
      // The fields have to be set before registerObject(), because that call runs onAdd, which
      // opens the files they name.
      object->setDataField(StringTable::insert("chunkFile"), nullptr, chunkFile);
      object->setDataField(StringTable::insert("tqtFile"), nullptr, "");
      if (!object->registerObject(name))
      {
         // An object that failed to register is not the simulation's to delete, so it is freed
         // directly and not through deleteObject().
         delete object;
         return nullptr;
      }
      return object;
   }
   static void makeMaterial() { Con::evaluate("new CustomMaterial(AtlasMaterial) {};"); }

   ChunkLoaderRoot root;
   GFXRecordingDevice* device = nullptr;
};

// The expected bytes come from a separate script. The host must write exactly those, and the ghost
// reads the script's bytes and not the host's, so the same mistake in packing and unpacking cannot
// cancel out.
TEST_F(AtlasChunkInstance, TheGhostUpdateIsTheBitWritersBytes)
{
   const std::string hex = runAtlasCommand(std::string("python3 '") + THAUM_FIXTURES +
                                           "/atlas/makeChunkInstanceBits.py'");
   std::vector<U8> golden;
   // Takes two hex digits at a time and stops at the first character that is no digit, such as the
   // newline ending the script's output: "0a1f" and a newline give 0x0A and 0x1F.
   for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(U8(hex[i])); i += 2)
      golden.push_back(U8(std::stoi(hex.substr(i, 2), nullptr, 16)));
   // 16 floats, three flags and lengths, 14 characters, the hidden flag.
   ASSERT_EQ((16u * 32 + 3 * 9 + 14 * 8 + 1 + 7) / 8, golden.size());

   AtlasInstance host;
   // The names use bytes above 0x7F to show that they cross the stream unchanged. Their lengths,
   // 6, 6 and 2, make up the 14 characters counted above.
   host.setDataField(StringTable::insert("chunkFile"), nullptr, "\xe4\xf6.chu");
   host.setDataField(StringTable::insert("tqtFile"), nullptr, "\xfc\xdf.tqt");
   host.setDataField(StringTable::insert("materialName"), nullptr, "\xe9\xe8");
   host.setDataField(StringTable::insert("hidden"), nullptr, "1");
   MatrixF transform;
   // Row by row, a quarter turn about z with the translation (10, -20, 5) in the fourth column;
   // that is the position the ghost has to report below.
   const F32 m[16] = {0, -1, 0, 10, 1, 0, 0, -20, 0, 0, 1, 5, 0, 0, 0, 1};
   std::memcpy(transform.m, m, sizeof(m));
   host.setTransform(transform);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // All mask bits are set, so the whole state is written; the result 0 says nothing is left for a
   // later update.
   EXPECT_EQ(0u, host.packUpdate(nullptr, 0xFFFFFFFF, &out));
   // 512 + 27 + 112 + 1 = 652 bits, which fill 81 bytes and half of another, so both sides come to
   // 82.
   ASSERT_EQ(golden.size(), size_t(out.getPosition()));
   EXPECT_EQ(golden, std::vector<U8>(buffer, buffer + golden.size()));

   GhostAtlasInstance ghost;
   BitStream in(golden.data(), S32(golden.size()));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_STREQ("\xe4\xf6.chu", ghost.getChunkFile());
   EXPECT_STREQ("\xfc\xdf.tqt", ghost.getTQTFile());
   EXPECT_STREQ("\xe9\xe8", ghost.getMaterialName());
   EXPECT_TRUE(ghost.isHidden());
   EXPECT_EQ(Point3F(10, -20, 5), ghost.getTransform().getPosition());
   // The render transform is checked as well, since an update that moved only the object's
   // transform would leave it drawn in the old place.
   EXPECT_EQ(Point3F(10, -20, 5), ghost.getRenderTransform().getPosition());

   // A cut update is a packet error and changes nothing.
   GhostAtlasInstance other;
   // Only 70 of the 82 bytes, so the data runs out part way through the update.
   BitStream cut(golden.data(), 70);
   // The packet error is global: it is cleared first so that an old one cannot pass the check, and
   // again afterwards so that this one does not reach other tests.
   NetConnection::clearPacketError();
   other.unpackUpdate(nullptr, &cut);
   EXPECT_STRNE("", NetConnection::getPacketError());
   NetConnection::clearPacketError();
   // Still the file name a new object starts with, so no field was taken over from the part that
   // could be read.
   EXPECT_STREQ("demo/data/terrains/large.chu", other.getChunkFile());
   EXPECT_FALSE(other.isHidden());
}

TEST_F(AtlasChunkInstance, AHostKeepsEveryLeafAndAnswersRays)
{
   ConsoleCapture capture;
   // No material exists here, yet the host registers; only a client needs one.
   AtlasInstance* host = make();
   ASSERT_NE(nullptr, host);
   EXPECT_EQ(AtlasInstance::TypeMask, host->getType() & AtlasInstance::TypeMask);
   AtlasResource* resource = host->getResource();
   ASSERT_NE(nullptr, resource);
   EXPECT_EQ(resource->getRoot()->mBox, host->getObjBox());
   // Levels count from 0 at the root, so level 2 holds the leaves of this three-level file.
   EXPECT_TRUE(levelResident(*resource, 2, AtlasChunkGeometry));
   EXPECT_FALSE(resource->getRoot()->isResident(AtlasChunkGeometry)); // only leaves
   EXPECT_EQ(nullptr, host->getMaterial());
   RayInfo info;
   // Straight down through the terrain, from far above it to far below.
   ASSERT_TRUE(host->castRay(Point3F(5, 7, 1000), Point3F(5, 7, -1000), &info));
   EXPECT_EQ(host, info.object);
   // hidden changes nothing for collision.
   host->setDataField(StringTable::insert("hidden"), nullptr, "1");
   EXPECT_TRUE(host->castRay(Point3F(5, 7, 1000), Point3F(5, 7, -1000), &info));
   // The resource pointer is used after this call, so the resource has to outlive its last terrain
   // object; what goes is the loader thread and the chunk data.
   host->deleteObject();
   EXPECT_FALSE(resource->isLoaderRunning());
   EXPECT_FALSE(levelResident(*resource, 2, AtlasChunkGeometry)); // purged by the last one
}

TEST_F(AtlasChunkInstance, FailuresNameWhatIsMissing)
{
   struct Case
   {
      bool client, material;
      const char* chunkFile;
      const char* error;
   } cases[] = {
       {true, false, "t/terrain.chu",
        "AtlasInstance::onAdd - failed to locate material 'AtlasMaterial'!"},
       {false, false, "t/none.chu",
        "AtlasInstance::onAdd - couldn't load chunk file 't/none.chu'!"},
       {true, true, "t/none.chu", "AtlasInstance::onAdd - couldn't load chunk file 't/none.chu'!"},
       // Names from the mission or the host open nothing outside the data.
       {true, true, "../t/terrain.chu",
        "AtlasInstance::onAdd - refused the terrain file name '../t/terrain.chu'."},
       {false, false, "/t/terrain.chu",
        "AtlasInstance::onAdd - refused the terrain file name '/t/terrain.chu'."},
       {true, true, "t/terrain.dif", "AtlasInstance::onAdd - refused the terrain file name 't/terrain.dif'."},
   };
   // All cases run in one fixture, so a material made for one is still there for the next. The
   // client without a material therefore has to come before the first case that makes one.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.error);
      if (c.material)
         makeMaterial();
      ConsoleCapture capture;
      SimObject* made =
          c.client ? static_cast<SimObject*>(make<GhostAtlasInstance>("Terrain", c.chunkFile))
                   : make<AtlasInstance>("Terrain", c.chunkFile);
      // make() has already deleted the refused object, so the next case can use the name "Terrain"
      // again.
      EXPECT_EQ(nullptr, made);
      const std::vector<std::string> errors = capture.errors();
      // Looks for the expected line among all errors, so further errors from the same failure do
      // not matter.
      EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), c.error));
   }
}

TEST_F(AtlasChunkInstance, AClientSubmitsOnceAStateAndDrawsWithItsStates)
{
   makeMaterial();
   ConsoleCapture capture;
   GhostAtlasInstance* client = make<GhostAtlasInstance>();
   ASSERT_NE(nullptr, client);
   ASSERT_NE(nullptr, client->getMaterial());
   AtlasResource* resource = client->getResource();
   // The root is wanted at once, with the highest priority.
   EXPECT_FLOAT_EQ(1.0f, resource->getRoot()->getMaxPriority(AtlasChunkGeometry));
   // Works off the root's request on this thread, so there is geometry to draw from here on.
   resource->precache();
   ASSERT_TRUE(resource->getRoot()->isResident(AtlasChunkGeometry));

   // One submission a scene state and key.
   const Point3F eye(16, 16, 1000);
   // The frustum, 0.2 by 0.15, and the 64 by 48 viewport have the same 4:3 shape.
   SceneState state(nullptr, 1, -0.1, 0.1, -0.075, 0.075, 0.1, 1000, RectI(0, 0, 64, 48), eye,
                    MatrixF(), 500.0f, 1000.0f, ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
   state.setTerrainForced(true); // in view whatever the zones say
   RenderElemMgr* bin = gRenderInstManager.getBin(RenderInstManager::BinObject);
   client->prepareRender(&state, 7, 0, false);
   EXPECT_EQ(1u, bin->getElements().size());
   // The same state and key again: the count must stay 1, or an object reached twice in one
   // traversal would be drawn twice.
   client->prepareRender(&state, 7, 0, false);
   EXPECT_EQ(1u, bin->getElements().size());
   gRenderInstManager.clear();

   // Wireframe and the filtering preference during the draw; all undone after.
   Con::evaluate(
       "$AtlasInstance::renderWireframe = 1; $pref::TextureManager::textureFiltering = 2;");
   // Drops everything logged so far, so that the search below finds the first indexed draw of this
   // rendering.
   device->clearLog();
   renderLookingDown(device, client, Point3F(16, 16, 700));
   // A copy, because the device's log is cleared again further down while the iterators still
   // point into this one.
   const std::vector<GFXRecord> log = device->mLog;
   const auto draw = std::find_if(
       log.begin(), log.end(), [](const GFXRecord& r) { return r.kind == GFXRecord::DrawIndexed; });
   ASSERT_NE(log.end(), draw);
   // The record holds the number of triangles, three indices each.
   EXPECT_EQ(resource->getRoot()->getGeometry()->mIndexCount / 3, draw->e);
   EXPECT_EQ(3u, device->getRenderState(GFXRSFillMode)); // solid again
   U32 fill = 0, magFilter = 0;
   // Goes through the records before the draw and keeps the last value of each state, which is the
   // one the draw ran with. A state that was not set stays 0 and fails the check.
   for (auto r = log.begin(); r != draw; ++r)
   {
      if (r->kind == GFXRecord::RenderState && r->a == GFXRSFillMode)
         fill = r->b;
      if (r->kind == GFXRecord::SamplerState && r->a == 0 && r->b == GFXSAMPMagFilter)
         magFilter = r->c;
   }
   EXPECT_EQ(2u, fill);
   EXPECT_EQ(2u, magFilter);

   // Chunk bounds: a wire cube beside each drawn chunk.
   EXPECT_TRUE(device->recordsOf(GFXRecord::Draw).empty());
   Con::evaluate("$AtlasInstance::renderWireframe = 0; $AtlasInstance::showChunkBounds = 1;");
   device->clearLog();
   renderLookingDown(device, client, Point3F(16, 16, 700));
   Con::evaluate("$AtlasInstance::showChunkBounds = 0;");
   EXPECT_FALSE(device->recordsOf(GFXRecord::Draw).empty());
   // Still one indexed draw: the bounds arrive as plain Draw records, so the two kinds can be
   // counted apart.
   EXPECT_EQ(1u, device->recordsOf(GFXRecord::DrawIndexed).size());

   // Hidden: nothing is drawn.
   client->setDataField(StringTable::insert("hidden"), nullptr, "1");
   // Cleared so that the draws of the previous rendering are not taken for draws of the hidden
   // object.
   device->clearLog();
   renderLookingDown(device, client, Point3F(16, 16, 700));
   EXPECT_TRUE(device->recordsOf(GFXRecord::DrawIndexed).empty());
}

TEST_F(AtlasChunkInstance, TwoObjectsShareOneResourceAndEachHoldsItsOwnReferences)
{
   makeMaterial();
   ConsoleCapture capture;
   GhostAtlasInstance* first = make<GhostAtlasInstance>("Terrain");
   GhostAtlasInstance* second = make<GhostAtlasInstance>("Other");
   ASSERT_NE(nullptr, first);
   ASSERT_NE(nullptr, second);
   AtlasResource* resource = first->getResource();
   EXPECT_EQ(resource, second->getResource());
   EXPECT_EQ(2u, resource->getInstanceCount());
   EXPECT_EQ(2u, resource->getRoot()->mRefCount[AtlasChunkGeometry]);
   // Gives back only the second object's reference, 2 to 1, and must not purge, since the first
   // object still uses the data.
   second->deleteObject();
   EXPECT_EQ(1u, resource->getRoot()->mRefCount[AtlasChunkGeometry]);
   EXPECT_EQ(1u, resource->getInstanceCount());
   // The script method unloads every chunk.
   resource->precache();
   ASSERT_TRUE(resource->getRoot()->isResident(AtlasChunkGeometry));
   // Unlike a release, this unloads the root although the first object still holds a reference to
   // it.
   Con::evaluate("Terrain.purge();");
   EXPECT_FALSE(resource->getRoot()->isResident(AtlasChunkGeometry));
   const std::vector<std::string> lines = capture.at(Con::Normal);
   // Exactly one purge, the script's; a second line would mean that deleting the second object had
   // purged too.
   EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "AtlasResource::purge - purging!"));
}
} // namespace
