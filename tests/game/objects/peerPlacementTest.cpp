// Static scenery from a hostile host: a StaticShape, TSStatic or Trigger
// update whose transform, scale or volume is NaN or infinite is refused with
// an error, so the client's copy stays where it was and no box or radius
// query away from it finds it.
#include "../../core/consoleCapture.h"
#include "../shapeDataRoot.h"

#include "core/bitStream.h"
#include "game/objects/staticShape.h"
#include "game/objects/trigger.h"
#include "game/objects/tsStatic.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
using testing::Contains;
using testing::HasSubstr;

// A client's copy of a T.
template <class T> struct Ghost : T
{
   Ghost() { this->mNetFlags |= NetObject::IsGhost; }
};

class PeerPlacementTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kStatics + "staticPair.dts"});
      Con::evaluate("datablock StaticShapeData(Pillar) { shapeFile = \"common/shapes/staticPair.dts\"; };"
                    "datablock TriggerData(Zone) { tickPeriodMS = 100; };");
   }
   static void TearDownTestSuite() { data.stop(); }
   void TearDown() override
   {
      made.clear();
      for (SimObjectPtr<SimObject>& ghost : ghosts)
         if (ghost)
            ghost->deleteObject();
      ghosts.clear();
   }

   // The server's update of what mask names, read by the ghost as a client
   // would.
   static void send(NetObject* server, NetObject* ghost, U32 mask)
   {
      U8 buffer[8192] = {};
      BitStream out(buffer, sizeof(buffer));
      NetConnection connection;
      server->packUpdate(&connection, mask, &out);
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(&connection, &in);
      EXPECT_EQ(out.getCurPos(), in.getCurPos()); // read through to the end
      EXPECT_STREQ("", NetConnection::getPacketError());
      NetConnection::clearPacketError();
   }

   // Whether a box query or a radius search 500 units above the origin
   // finds the object.
   static bool foundFarAbove(const SceneObject* object)
   {
      Vector<SceneObject*> inBox;
      gClientContainer.findObjects(Box3F(-1, -1, 499, 1, 1, 501), U32(-1), inBox);
      bool found = std::find(inBox.begin(), inBox.end(), object) != inBox.end();
      gClientContainer.initRadiusSearch(Point3F(0, 0, 500), 1.0f, U32(-1));
      while (const U32 id = gClientContainer.searchNext())
         found = found || id == object->getId();
      return found;
   }

   // One way to spoil the server's placement with a value, and the value
   // that puts it back.
   template <class T> struct Spoil
   {
      const char* what;
      std::function<void(T*, F32)> set;
      F32 good;
   };

   // Sends server to a registered ghost, then spoils the server's placement
   // with each non-finite value in each way given and sends it again: the
   // ghost must refuse every one.
   template <class T> void expectNonFinitePlacementsRefused(T* server, const std::vector<Spoil<T>>& spoils)
   {
      ASSERT_TRUE(server);
      auto* ghost = new Ghost<T>;
      send(server, ghost, U32(-1));
      ASSERT_TRUE(ghost->registerObject());
      ghosts.push_back(ghost);
      const Box3F placed = ghost->getWorldBox();
      EXPECT_FALSE(foundFarAbove(ghost));
      constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN(), kInf = std::numeric_limits<F32>::infinity();
      for (const Spoil<T>& spoil : spoils)
         for (const F32 bad : {kNaN, kInf, -kInf})
         {
            SCOPED_TRACE(std::string(spoil.what) + " " + std::to_string(bad));
            spoil.set(server, bad);
            ConsoleCapture capture;
            // Without the game object's scale, which it refuses itself.
            send(server, ghost, U32(-1) & ~SceneObject::ScaleMask);
            EXPECT_EQ(placed, ghost->getWorldBox());
            EXPECT_FALSE(foundFarAbove(ghost));
            EXPECT_THAT(capture.errors(), Contains(HasSubstr("that is not finite")));
            spoil.set(server, spoil.good);
         }
   }

   template <class T> static Spoil<T> scaleSpoil()
   {
      return {"scale", [](T* server, F32 x) { server->setScale(Point3F(x, 1, 1)); }, 1.0f};
   }
   template <class T> static Spoil<T> positionSpoil()
   {
      const auto set = [](T* server, F32 z)
      {
         MatrixF moved = server->getTransform();
         moved.setPosition(Point3F(0, 0, z));
         server->setTransform(moved);
      };
      return {"position", set, 0.0f};
   }

   static ShapeDataRoot data;
   PlacedObjects made;
   std::vector<SimObjectPtr<SimObject>> ghosts;
};
ShapeDataRoot PeerPlacementTest::data;

TEST_F(PeerPlacementTest, AStaticShapeKeepsItsPlaceWhenTheHostSendsNoFiniteOne)
{
   expectNonFinitePlacementsRefused<StaticShape>(made.place<StaticShape>("StaticShape", "dataBlock = Pillar;"),
                                                 {scaleSpoil<StaticShape>(), positionSpoil<StaticShape>()});
}

TEST_F(PeerPlacementTest, ATSStaticKeepsItsPlaceWhenTheHostSendsNoFiniteOne)
{
   expectNonFinitePlacementsRefused<TSStatic>(
       made.place<TSStatic>("TSStatic", "shapeName = \"common/shapes/staticPair.dts\";"),
       {scaleSpoil<TSStatic>(), positionSpoil<TSStatic>()});
}

TEST_F(PeerPlacementTest, ATriggerKeepsItsPlaceAndVolumeWhenTheHostSendsNoFiniteOne)
{
   auto* trigger = made.place<Trigger>("Trigger", "dataBlock = Zone; polyhedron = \"-2 2 0 4 0 0 0 -4 0 0 0 3\";");
   ASSERT_TRUE(trigger);
   const Polyhedron volume = trigger->getTriggerPolyhedron();
   const auto setCorner = [volume](Trigger* server, F32 z)
   {
      Polyhedron changed = volume;
      changed.pointList[7].z = z;
      server->setTriggerPolyhedron(changed);
   };
   expectNonFinitePlacementsRefused<Trigger>(
       trigger, {scaleSpoil<Trigger>(), positionSpoil<Trigger>(), {"volume", setCorner, volume.pointList[7].z}});
}
} // namespace
