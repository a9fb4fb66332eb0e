// The world of the player, item and physical zone tests: the console and
// simulation with the fixture shapes of tests/fixtures/game/player, blocks
// of static or movable geometry to walk on and into, and a player whose
// inner state the tests may set and read.
#pragma once

#include "../../fileTestSupport.h"
#include "core/bitStream.h"
#include "game/objects/item.h"
#include "game/objects/physicalZone.h"
#include "game/player/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A box of solid geometry in the server's (or, as a ghost, the client's)
// container: a static one (StaticObjectType, players step onto it) or a
// movable shape-like one.
class TestBlock : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(TestBlock);

   bool onAdd() override;
   void onRemove() override;
   void collectConvexes(const Box3F& box, Convex* working) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   // The segment against the box's faces, entering ones only.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;

   // Places a block over min..max (world space; a tilted block is turned
   // about x by pitch radians around its centre).
   static TestBlock* make(const Box3F& box, bool isStatic, F32 pitch = 0.0f, bool ghost = false);
   // A block of half size half whose object axes are the rotation's columns.
   static TestBlock* makeOriented(const Point3F& centre, const Point3F& half, const MatrixF& rotation,
                                  bool isStatic);

private:
   Convex mConvexList;
};

// A player whose protected state the tests reach.
class PlayerProbe : public Player
{
public:
   using Player::mContactTimer;
   using Player::mDelta;
   using Player::mEnergy;
   using Player::mHead;
   using Player::mJumpDelay;
   using Player::mMoveState;
   using Player::mRecoverTicks;
   using Player::mRot;
   using Player::mVelocity;
   using Player::mWaterCoverage;
   void makeGhost() { mNetFlags |= IsGhost; }
};

// A client's copy of an item or a zone, read without a connection's ghosting.
class GhostItem : public Item
{
public:
   GhostItem() { mNetFlags |= IsGhost; }
};
class GhostZone : public PhysicalZone
{
public:
   GhostZone() { mNetFlags |= IsGhost; }
};

class PlayerWorld : public testing::Test
{
protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
   void TearDown() override;

   // A server player of the datablock at position, registered.
   PlayerProbe* makePlayer(const char* dataBlock, const Point3F& position, bool ghost = false);
   template <class T>
   T* keep(T* object)
   {
      made.push_back(object);
      return object;
   }
   static std::string eval(const std::string& text);
   // Nothing turns or moves a client's player but what a test sets.
   static void zeroMoveVariables();

   std::vector<SimObjectPtr<SimObject>> made;
   static TempDir* root;
   static std::filesystem::path oldDir;
};

// A volume's network form as a peer may send it: the counts as given,
// then zeroed points (at most 8) and planes (at most 40), and at most one
// edge (faces, vertices).
void writeVolume(BitStream& stream, U32 points, U32 planes, U32 edges, const U32 edge[4]);
// The fixture file's bytes.
std::vector<U8> playerFixture(const char* name);
// The bits from..to of a written stream, packed from bit 0 like a stream.
std::vector<U8> streamBits(BitStream& stream, U8* bytes, U32 from, U32 to);
