/*
 * Builds a client and a server world in one process, so view tests run against real scenes and a
 * local connection. The suite makes the console, scenes and roots once; each test then gets its
 * own recording device and connection pair, puts a host camera in control and exchanges packets
 * until the client has its ghost. Added objects are tracked in mMade, whose pointers turn null on
 * deletion, so teardown skips what a test already removed.
 */
#include "gameViewTestSupport.h"

#include "game/gameFunctions.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"

IMPLEMENT_CONOBJECT(ViewProbeBox);

ViewProbeBox::ViewProbeBox()
{
   // Set before registration, so the box already counts as a client object when onAdd puts it in a
   // scene.
   mNetFlags |= IsGhost;
   mTypeMask |= StaticShapeObjectType;
}

bool ViewProbeBox::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void ViewProbeBox::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool ViewProbeBox::prepareRender(SceneState* state, U32 key, U32, bool)
{
   // A repeated request with the same state and key is not counted again, so one drawn frame adds
   // one. False is returned either way, as the box has nothing to draw.
   if (getLastState() == state && getLastStateKey() == key)
      return false;
   setLastState(state, key);
   ++prepared;
   return false;
}

bool ViewProbeBox::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   F32 t;
   Point3F normal;
   // The points are compared with the object-space box untransformed, so they must already be in
   // object space. A miss leaves info untouched.
   if (!mObjBox.collideLine(start, end, t, normal))
      return false;
   info->object = this;
   info->t = t;
   info->normal = normal;
   return true;
}

IMPLEMENT_CONOBJECT(RayTargetShape);

bool RayTargetShape::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void RayTargetShape::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool RayTargetShape::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   F32 t;
   Point3F normal;
   if (!mObjBox.collideLine(start, end, t, normal))
      return false;
   info->object = this;
   info->t = t;
   info->normal = normal;
   return true;
}

void ViewProbeBox::place(const Point3F& centre, F32 halfSize)
{
   // The box is set before the transform, so that the world box is worked out from both: centre
   // (0, 0, 10) with half size 2 spans (-2, -2, 8) to (2, 2, 12).
   mObjBox = Box3F(Point3F(-halfSize, -halfSize, -halfSize), Point3F(halfSize, halfSize, halfSize));
   MatrixF transform;
   transform.setPosition(centre);
   setTransform(transform);
}

void GameViewTest::SetUpTestSuite()
{
   startConsoleAndSimulation();
   // Both scenes, as the engine's start-up makes them.
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);
   DetailManager::init();
   Con::evaluate("datablock CameraData(ViewCameraData) { category = \"test\"; };");
}

void GameViewTest::TearDownTestSuite()
{
   DetailManager::shutdown();
   // Each root leaves its graph while both still exist; only then are they deleted.
   gClientSceneGraph->removeObjectFromScene(gClientSceneRoot);
   gServerSceneGraph->removeObjectFromScene(gServerSceneRoot);
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   gClientSceneRoot = gServerSceneRoot = nullptr;
   gClientSceneGraph = gServerSceneGraph = nullptr;
   stopConsoleAndSimulation();
}

void GameViewTest::SetUp()
{
   // The game's field of view settings as at start (90 degrees across),
   // whatever a test before left them at.
   Con::evaluate("setZoomSpeed(500); setDefaultFov(90);");
   // setDefaultFov moves the target only while the view is not zooming, so after a test that ended
   // mid-zoom the script call is not enough. This sets current and target together.
   setCameraFovNow(90.0f);
   mDevice = new GFXRecordingDevice;
   GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
   mDevice->enumerateVideoModes();
   GFXVideoMode mode;
   mode.width = 800;
   mode.height = 600;
   {
      ConsoleCapture quiet;
      mDevice->init(mode);
      gRenderInstManager.init();
   }
   mClient = new GameConnection;
   ASSERT_TRUE(mClient->registerObject());
   // An empty string means success; an error text would fail here and be shown.
   ASSERT_STREQ("", mClient->connectLocal());
   mHost = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   ASSERT_TRUE(mHost);
   Con::evaluate("new Camera(ViewCamera) { dataBlock = ViewCameraData; };");
   mCamera = dynamic_cast<Camera*>(Sim::findObject("ViewCamera"));
   ASSERT_TRUE(mCamera);
   mMade.emplace_back(static_cast<Camera*>(mCamera));
   mHost->setControlObject(mCamera);
   mHost->activateGhosting();
   exchange();
}

void GameViewTest::TearDown()
{
   ConsoleCapture quiet;
   // Either end can be null, after a failed assertion in SetUp or when the test deleted it.
   if (mClient)
      mClient->deleteObject();
   if (mHost)
      mHost->deleteObject();
   for (SimObjectPtr<SimObject>& object : mMade)
      if (object)
         object->deleteObject();
   mMade.clear();
   // Shut down before the device goes, the reverse of the order in SetUp.
   gRenderInstManager.shutdown();
   GFXDevice::destroyAll();
   NetConnection::clearPacketError();
}

void GameViewTest::exchange()
{
   for (U32 i = 0; i < 6; ++i)
   {
      // Pending changes are gathered first so the host's packet can carry them. Passing true sends
      // without waiting for the send interval, and the client's packet then answers within the
      // same round.
      NetObject::collapseDirtyList();
      mHost->checkPacketSend(true);
      mClient->checkPacketSend(true);
   }
}

void GameViewTest::placeCamera(const Point3F& position, F32 pitch)
{
   mCamera->setPosition(position, Point3F(pitch, 0.0f, 0.0f));
   exchange();
}

RayTargetShape* GameViewTest::addTarget(const Point3F& centre, F32 halfSize)
{
   auto* target = new RayTargetShape;
   target->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("ViewCameraData")));
   MatrixF transform;
   transform.setPosition(centre);
   target->setTransform(transform);
   // setBox recomputes the world box, so the transform comes first; both precede registration,
   // where onAdd enters the scene.
   target->setBox(Box3F(Point3F(-halfSize, -halfSize, -halfSize), Point3F(halfSize, halfSize, halfSize)));
   EXPECT_TRUE(target->registerObject());
   mMade.emplace_back(target);
   return target;
}

ViewProbeBox* GameViewTest::addBox(const Point3F& centre, F32 halfSize)
{
   auto* box = new ViewProbeBox;
   box->place(centre, halfSize);
   // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
   EXPECT_TRUE(box->registerObject());
   mMade.emplace_back(box);
   return box;
}
