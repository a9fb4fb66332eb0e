/*
 * Builds the surroundings the battle-unit tests run in, and a flat piece of ground for rays to
 * hit. Suite set-up starts the console and simulation, copies the fixtures into a temporary data
 * root and makes that the working directory. Only then does it open the resource manager with
 * relative mod paths and evaluate the datablocks, one of which names a shape under that root.
 * Units placed during a test are recorded in a list that the per-test tear-down empties, while the
 * suite tear-down undoes the shared set-up.
 */
#include "unitWorld.h"

#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/body/unitResources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

IMPLEMENT_CONOBJECT(GroundSlab);

std::unique_ptr<TempDir> UnitWorld::root;
std::string UnitWorld::oldDir;

namespace
{
const std::string kFixtures = std::string(THAUM_FIXTURES) + "/stormgild/unit/";
} // namespace

std::vector<U8> unitFixture(const char* name)
{
   // A file that cannot be opened yields an empty vector, not an error.
   std::ifstream file(kFixtures + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<U8> bitsBetween(const U8* bytes, U32 from, U32 to)
{
   // The size rounds up to whole bytes but is at least one, so an empty range gives a single zero
   // byte. Bits 3 up to 14 are 11 bits and take (11 + 7) / 8 = 2 bytes.
   std::vector<U8> out(std::max<U32>(1, (to - from + 7) / 8), 0);
   // The bit at to is left out. Bits are renumbered from zero: with from = 3, source bit 10 lands
   // in bit 7 of byte 0 and bit 11 in bit 0 of byte 1.
   for (U32 i = from; i < to; ++i)
      if (bytes[i >> 3] & (1u << (i & 7)))
         out[(i - from) >> 3] |= U8(1u << ((i - from) & 7));
   return out;
}

// --- the slab ------------------------------------------------------------------------------------------

GroundSlab* GroundSlab::make(F32 minX, F32 minY, F32 maxX, F32 maxY, F32 z, bool client)
{
   auto* slab = new GroundSlab;
   slab->mTypeMask = GroundRayMask;
   if (client)
      slab->mNetFlags |= IsGhost;
   slab->mObjBox = Box3F(Point3F(minX, minY, z - 0.5f), Point3F(maxX, maxY, z));
   // With an identity transform the object box equals the world box, so castRay compares against
   // the very coordinates passed in here.
   MatrixF identity;
   slab->setTransform(identity);
   return registerOrDelete(slab);
}

bool GroundSlab::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void GroundSlab::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool GroundSlab::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   const F32 top = mObjBox.maxExtents.z;
   // A positive product means both ends lie on the same side of the top. A level ray is refused
   // too, which keeps the division below from dividing by zero. From z = 10 to z = -10 with the
   // top at 0, t is 10 / 20 = 0.5.
   if ((start.z - top) * (end.z - top) > 0.0f || start.z == end.z)
      return false;
   const F32 t = (start.z - top) / (start.z - end.z);
   const Point3F at = start + (end - start) * t;
   if (at.x < mObjBox.minExtents.x || at.x > mObjBox.maxExtents.x || at.y < mObjBox.minExtents.y ||
       at.y > mObjBox.maxExtents.y)
      return false;
   info->t = t;
   info->object = this;
   info->normal.set(0.0f, 0.0f, 1.0f);
   return true;
}

// --- the world ---------------------------------------------------------------------------------------------

void UnitWorld::SetUpTestSuite()
{
   startConsoleAndSimulation();
   TSShape::initStatics();
   root = std::make_unique<TempDir>();
   namespace fs = std::filesystem;
   const std::string base = root->path();
   fs::create_directories(base + "/common/shapes");
   fs::create_directories(base + "/vexa/data");
   fs::copy(kFixtures + "UnitResources", base + "/vexa/data/UnitResources", fs::copy_options::recursive);
   fs::copy_file(kFixtures + "outside.xml", base + "/vexa/data/outside.xml");
   fs::copy_file(kFixtures + "unitImage.dts", base + "/common/shapes/unitImage.dts");
   fs::copy_file(kFixtures + "unitBody.dts", base + "/common/shapes/unitBody.dts");
   // Saved before the change of directory so that the suite tear-down can go back.
   oldDir = fs::current_path().string();
   fs::current_path(base);
   ResManager::create();
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* paths[] = {"common", "vexa"};
   ResourceManager->setModPaths(2, paths);
   eval("datablock RTSUnitData(TestUnitData) { boundingBox = \"2 2 2\"; maxDamage = 100; className = \"SoldierData\"; };"
        "datablock RTSUnitData(BodyUnitData) { boundingBox = \"2 2 2\"; maxDamage = 100;"
        " shapeFile = \"common/shapes/unitBody.dts\"; };"
        "datablock ParticleData(UnitTestParticle) { lifetimeMS = 1000; };"
        "datablock ParticleEmitterData(GlowEmitter) { particles = \"UnitTestParticle\"; };"
        "datablock ParticleEmitterData(PuffEmitter) { particles = \"UnitTestParticle\"; };");
   auto* cleanup = new SimGroup;
   cleanup->registerObject("ClientMissionCleanup");
}

void UnitWorld::TearDownTestSuite()
{
   UnitResources::release();
   if (SimObject* cleanup = Sim::findObject("ClientMissionCleanup"))
      cleanup->deleteObject();
   stopConsoleAndSimulation();
   ResManager::destroy();
   // Steps out of the temporary directory before root lets go of it, since some platforms refuse
   // to remove a current directory.
   std::filesystem::current_path(oldDir);
   root.reset();
}

void UnitWorld::TearDown()
{
   // Newest first, so an object goes before the ones it was built upon. An entry is null when its
   // object was already deleted during the test.
   for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (*it)
         (*it)->deleteObject();
   made.clear();
   NetConnection::clearPacketError();
}

UnitProbe* UnitWorld::makeUnit(const Point3F& position, bool ghost, const char* dataBlock)
{
   return placeUnit(new UnitProbe, position, ghost, dataBlock);
}
