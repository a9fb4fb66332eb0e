/*
 * Builds and tears down the small world in which the player tests run. Once per suite it starts
 * the console and simulation, copies the shape fixtures into a temporary directory, makes that the
 * working directory and declares two datablocks. Blocks and players are then configured fully
 * before they are registered, because registration puts them into the scene. From there a block
 * answers the collision code with convexes, polygons or ray hits taken from its one object box.
 * Objects listed in made are deleted after each test, while the directory and console last until
 * the suite ends.
 */
#include "playerTestSupport.h"

#include "../../consoleTestSupport.h"
#include "core/resManager.h"
#include "game/connection/moveRecord.h"
#include "game/player/playerCollision.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <fstream>
#include <iterator>

IMPLEMENT_CONOBJECT(TestBlock);

TempDir* PlayerWorld::root = nullptr;
std::filesystem::path PlayerWorld::oldDir;

namespace
{
// Fixtures are also read after the working directory has moved to the temporary one, so a relative
// THAUM_FIXTURES would not resolve there.
const std::string kPlayerFixtures = std::string(THAUM_FIXTURES) + "/game/player/";
} // namespace

// A file that cannot be opened gives an empty vector and no error of its own, so the caller's
// comparison is what fails.
std::vector<U8> playerFixture(const char* name)
{
   std::ifstream file(kPlayerFixtures + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Shifts the range down to bit 0, so a fixture does not depend on where the preceding part
// happened to end. For 13..30 that is 17 bits in 3 bytes: bit 5 of byte 1 becomes bit 0 of byte 0,
// and the last 7 bits stay zero. Needs from <= to, as the length is unsigned.
std::vector<U8> streamBits(BitStream& stream, U8* bytes, U32 from, U32 to)
{
   (void)stream;
   std::vector<U8> out((to - from + 7) / 8, 0);
   for (U32 i = from; i < to; ++i)
      if (bytes[i >> 3] & (1u << (i & 7)))
         out[(i - from) >> 3] |= U8(1u << ((i - from) & 7));
   return out;
}

// The count is written as given while the data behind it is capped: 1000 points send the number
// 1000 and then just 24 zero floats. With edges at 0, edge is not read and may be null.
void writeVolume(BitStream& stream, U32 points, U32 planes, U32 edges, const U32 edge[4])
{
   stream.write(points);
   for (U32 i = 0; i < std::min(points, 8u) * 3; ++i)
      stream.write(0.0f);
   stream.write(planes);
   for (U32 i = 0; i < std::min(planes, 40u) * 4; ++i)
      stream.write(0.0f);
   stream.write(edges);
   for (U32 i = 0; i < std::min(edges, 1u) * 4; ++i)
      stream.write(edge[i]);
}

// --- blocks ------------------------------------------------------------------------------------

TestBlock* TestBlock::make(const Box3F& box, bool isStatic, F32 pitch, bool ghost)
{
   auto* block = new TestBlock;
   const Point3F centre = box.getCenter();
   const Point3F half = box.getExtents() * 0.5f;
   // The object box is centred on the origin so that pitch turns the block about its own middle.
   // The floor box from -2 to 0 in z becomes -1 to 1, placed at z = -1.
   block->mObjBox = Box3F(-half, half);
   block->mTypeMask = StaticShapeObjectType | (isStatic ? U32(StaticObjectType) : U32(ShapeBaseObjectType));
   // The flag has to be set before registerObject, which is when the block joins a container.
   if (ghost)
      block->mNetFlags |= IsGhost;
   MatrixF transform(EulerF(pitch, 0.0f, 0.0f));
   transform.setPosition(centre);
   block->setTransform(transform);
   EXPECT_TRUE(block->registerObject());
   return block;
}

TestBlock* TestBlock::makeOriented(const Point3F& centre, const Point3F& half, const MatrixF& rotation,
                                   bool isStatic)
{
   auto* block = new TestBlock;
   block->mObjBox = Box3F(-half, half);
   block->mTypeMask = StaticShapeObjectType | (isStatic ? U32(StaticObjectType) : U32(ShapeBaseObjectType));
   // The translation is replaced by centre, so only the rotation's axes matter. They should be
   // unit length and perpendicular, or the block would be stretched or skewed.
   MatrixF transform = rotation;
   transform.setPosition(centre);
   block->setTransform(transform);
   EXPECT_TRUE(block->registerObject());
   return block;
}

bool TestBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void TestBlock::onRemove()
{
   // The convexes refer back to this block and must not outlive it.
   mConvexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

void TestBlock::collectConvexes(const Box3F& box, Convex* working)
{
   // Convexes no longer in use are dropped before another may be added. The overlap test below
   // uses the world box, which for a tilted block is larger than the block, so a convex may be
   // handed out that the query box does not touch.
   mConvexList.collectGarbage();
   if (box.isOverlapped(getWorldBox()))
      addBoxConvexOnce(&mConvexList, working, new BoxConvex, this, mObjBox);
}

bool TestBlock::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   // The transform must be set before addBox, as the box is given in object space. The query box
   // and sphere are ignored: the whole block is added and true returned even when they lie
   // elsewhere.
   list->setTransform(&getTransform(), getScale());
   list->setObject(this);
   list->addBox(mObjBox);
   return true;
}

bool TestBlock::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   // Clips the segment, given in object space, against one pair of faces after another. Along x
   // from -4 to 4 with a box of -1..1, it enters at 3 / 8 = 0.375 and leaves at 5 / 8 = 0.625.
   F32 entry = 0.0f, exit = 1.0f;
   S32 entered = -1;
   F32 side = 0.0f;
   for (U32 axis = 0; axis < 3; ++axis)
   {
      const F32 d = end[axis] - start[axis];
      const F32 lo = mObjBox.minExtents[axis], hi = mObjBox.maxExtents[axis];
      if (d == 0.0f)
      {
         // Parallel to this pair of faces there is nothing to divide by: the segment lies between
         // them all the way or misses the box.
         if (start[axis] < lo || start[axis] > hi)
            return false;
         continue;
      }
      const F32 t0 = ((d > 0.0f ? lo : hi) - start[axis]) / d;
      const F32 t1 = ((d > 0.0f ? hi : lo) - start[axis]) / d;
      // Strictly greater, so a start on or behind an entering face does not count as entering
      // through it, and on a tie the earlier axis gives the normal.
      if (t0 > entry)
      {
         entry = t0;
         entered = S32(axis);
         side = d > 0.0f ? -1.0f : 1.0f;
      }
      exit = std::min(exit, t1);
      if (exit < entry)
         return false;
   }
   // No face was entered, which means that the segment began inside the box or on its surface;
   // that is not a hit.
   if (entered < 0)
      return false;
   Point3F normal(0.0f, 0.0f, 0.0f);
   normal[U32(entered)] = side;
   // The normal is turned into world space as a direction, without the block's position.
   getTransform().mulVector(normal, info->normal);
   info->t = entry;
   info->object = this;
   return true;
}

// --- the world -------------------------------------------------------------------------------------

void PlayerWorld::SetUpTestSuite()
{
   startConsoleAndSimulation();
   root = new TempDir;
   std::filesystem::create_directories(root->path() + "/common/shapes");
   for (const char* name : {"playerTest.dts", "playerMany.dts"})
      std::filesystem::copy_file(kPlayerFixtures + name, root->path() + "/common/shapes/" + name);
   // Saved before the change below, so that TearDownTestSuite can return to it.
   oldDir = std::filesystem::current_path();
   std::filesystem::current_path(root->path());
   ResManager::create();
   // The loader and search path must be in place before the datablocks are evaluated, since
   // ShapedPlayer names a .dts file relative to this directory.
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* paths[] = {"common"};
   ResourceManager->setModPaths(1, paths);
   eval("datablock PlayerData(PlainPlayer) { boundingBox = \"0.5 0.5 2\"; };"
        "datablock PlayerData(ShapedPlayer) { shapeFile = \"common/shapes/playerTest.dts\";"
        " boundingBox = \"0.5 0.5 2\"; };");
}

void PlayerWorld::TearDownTestSuite()
{
   // Runs against the order of the set-up: the simulation stops while the resource manager still
   // exists, and the old working directory is restored before root is deleted.
   stopConsoleAndSimulation();
   ResManager::destroy();
   std::filesystem::current_path(oldDir);
   delete root;
}

void PlayerWorld::TearDown()
{
   // Newest first, so players go before the blocks made ahead of them. Entries whose object a test
   // has already deleted read as null and are skipped.
   for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (*it)
         (*it)->deleteObject();
   made.clear();
   NetConnection::clearPacketError();
}

PlayerProbe* PlayerWorld::makePlayer(const char* dataBlock, const Point3F& position, bool ghost)
{
   // Ghost flag, datablock and transform are all set before registration. An unknown datablock
   // name yields null here, and a failed registration is reported but still returns the player.
   auto* player = new PlayerProbe;
   if (ghost)
      player->makeGhost();
   player->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
   MatrixF at;
   at.setPosition(position);
   player->setTransform(at);
   EXPECT_TRUE(player->registerObject());
   made.push_back(player);
   return player;
}

std::string PlayerWorld::eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// Console variables are global and keep their values from one test to the next, so a test that
// reads input needs them reset.
void PlayerWorld::zeroMoveVariables()
{
   for (const char* name : {"mvForwardAction", "mvBackwardAction", "mvUpAction", "mvDownAction", "mvLeftAction",
                            "mvRightAction", "mvFreeLook", "mvPitch", "mvYaw", "mvRoll", "mvPitchUpSpeed",
                            "mvPitchDownSpeed", "mvYawLeftSpeed", "mvYawRightSpeed", "mvRollLeftSpeed",
                            "mvRollRightSpeed", "mvXAxis_L", "mvYAxis_L", "mvXAxis_R", "mvYAxis_R"})
      Con::setVariable(name, "0");
   for (U32 i = 0; i < MoveRecord::TriggerCount; ++i)
      Con::setVariable(("mvTriggerCount" + std::to_string(i)).c_str(), "0");
}
