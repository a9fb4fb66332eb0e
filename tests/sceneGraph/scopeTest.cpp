// Network scoping: a host connection's scoping pass asks the server's scene
// graph which objects the camera may see; they are ghosted to the client of
// a local connection pair.
#include "sceneGraphTestSupport.h"

#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "sim/net/netInterface.h"

namespace
{
class ScopeTestConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(ScopeTestConnection);
   bool acceptsRemoteCreation() const override { return true; }
   void onConnectionEstablished(bool isInitiator) override
   {
      Parent::onConnectionEstablished(isInitiator);
      if (isInitiator)
         allocateReceivingTable();
      else
         allocateGhostingTables();
   }
};
IMPLEMENT_CONOBJECT(ScopeTestConnection);

// A ghostable box of the host's side.
class ScopeBox : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(ScopeBox);
   ScopeBox()
   {
      mNetFlags |= Ghostable;
      mTypeMask = StaticObjectType;
      mObjBox = Box3F(-10, -10, -10, 10, 10, 10);
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      if (!isGhost())
         addToScene();
      return true;
   }
   void onRemove() override
   {
      removeFromScene();
      Parent::onRemove();
   }
};
IMPLEMENT_CO_NETOBJECT_V1(ScopeBox);

// The camera: its scoping pass is the scene graph's.
class ScopeCamera : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(ScopeCamera);
   void queryScope(NetConnection* connection, CameraScopeInfo*) override
   {
      gServerSceneGraph->scopeScene(position, 100.0f, connection);
   }
   Point3F position;
};
IMPLEMENT_CONOBJECT(ScopeCamera);

class ScopeTest : public SceneGraphTest
{
protected:
   void SetUp() override
   {
      SceneGraphTest::SetUp();
      client = new ScopeTestConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = NetConnection::getLocalClientConnection();
      ASSERT_TRUE(host);
      camera = new ScopeCamera;
      ASSERT_TRUE(camera->registerObject());
      host->setScopeObject(camera);
      host->activateGhosting();
      exchange(4);
      ASSERT_TRUE(host->isGhosting());
   }
   void TearDown() override
   {
      for (SimObject* object : objects)
         object->deleteObject();
      camera->deleteObject();
      host->deleteObject();
      client->deleteObject();
      SceneGraphTest::TearDown();
   }
   void exchange(U32 rounds)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         net.processClient();
         net.processServer();
      }
   }
   ScopeBox* boxAt(const Point3F& position)
   {
      auto* box = new ScopeBox;
      MatrixF transform;
      transform.setPosition(position);
      box->setTransform(transform);
      EXPECT_TRUE(box->registerObject());
      objects.push_back(box);
      return box;
   }
   bool ghosted(NetObject* object) { return host->getGhostIndex(object) >= 0; }

   NetInterface net;
   NetConnection* client = nullptr;
   NetConnection* host = nullptr;
   ScopeCamera* camera = nullptr;
   std::vector<SimObject*> objects;
};

TEST_F(ScopeTest, ObjectsWithinTheVisibleDistanceOfTheCamerasZonesAreScoped)
{
   ScopeBox* near = boxAt(Point3F(50, 0, 0));
   ScopeBox* reaching = boxAt(Point3F(0, 112, 0)); // centre beyond 100, sphere within
   ScopeBox* far = boxAt(Point3F(0, -200, 0));
   auto* manager = keep(new TestZoneManager(Box3F(-30, -30, -30, 30, 30, 30), Point3F(-60, 0, 0), false));
   manager->addToScene();
   ScopeBox* indoors = boxAt(Point3F(-75, 0, 0)); // only in the manager's lower zone
   ASSERT_EQ(1u, indoors->getZoneCount());
   exchange(3);
   EXPECT_TRUE(ghosted(near));
   EXPECT_TRUE(ghosted(reaching));
   EXPECT_FALSE(ghosted(far));
   // The manager's zones are not seen from outside.
   EXPECT_FALSE(ghosted(indoors));
   EXPECT_EQ(0u, manager->scoped);

   // From inside the manager its zones and the outside are seen.
   camera->position.set(-70, 0, 0);
   exchange(3);
   EXPECT_TRUE(ghosted(indoors));
   EXPECT_GT(manager->scoped, 0u);
}
} // namespace
