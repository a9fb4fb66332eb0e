// The 3D view tests' world: the console, the simulation and both scenes, a
// recording graphics device, a local game connection pair whose client
// controls the ghost of a host Camera, and a client-side box that counts
// the frames the scene graph asked it to draw.
#pragma once

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "core/resManager.h"
#include "game/camera/camera.h"
#include "game/connection/gameConnection.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A client object (as a ghost is) with a box; prepareRender counts calls.
class ViewProbeBox : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(ViewProbeBox);
   ViewProbeBox();
   bool onAdd() override;
   void onRemove() override;
   bool prepareRender(SceneState* state, U32 key, U32 zone, bool modifyBase) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   void place(const Point3F& centre, F32 halfSize);

   U32 prepared = 0;
};

// A server shape object that answers ray casts by its box (shapes of their
// own come with the player): the 3D mouse ray's target.
class RayTargetShape : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(RayTargetShape);
   bool onAdd() override;
   void onRemove() override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   void setBox(const Box3F& box)
   {
      mObjBox = box;
      resetWorldBox();
   }
};

// A data root of the test's own in a fresh folder: while open it is the
// working directory, with a resource manager on the mod path "common" that
// makes resources of the given extensions. Files placed before open are
// found; later ones are made known with ResManager::addWrittenFile.
class TestDataRoot
{
public:
   std::string operator/(const std::string& name) const { return mFolder / name; }
   void open(std::initializer_list<std::pair<const char*, RESOURCE_CREATE_FN>> extensions)
   {
      mSaved = std::filesystem::current_path();
      std::filesystem::current_path(mFolder.path());
      ResManager::create();
      for (const auto& [extension, create] : extensions)
         ResourceManager->registerExtension(extension, create);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   void close()
   {
      ResManager::destroy();
      std::filesystem::current_path(mSaved);
   }

private:
   TempDir mFolder;
   std::filesystem::path mSaved;
};

class GameViewTest : public testing::Test
{
protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
   void SetUp() override;
   void TearDown() override;

   static std::string eval(const std::string& script) { return Con::evaluate(script.c_str()); }
   // Packets both ways until the ghosts and the control object settled.
   void exchange();
   // The host camera at a place, looking along +y pitched by pitch radians
   // (positive looks down); the client's ghost follows after exchange().
   void placeCamera(const Point3F& position, F32 pitch);
   ViewProbeBox* addBox(const Point3F& centre, F32 halfSize);
   // A RayTargetShape of the test camera's datablock, placed and sized.
   RayTargetShape* addTarget(const Point3F& centre, F32 halfSize);

   GFXRecordingDevice* mDevice = nullptr;
   SimObjectPtr<GameConnection> mClient;
   SimObjectPtr<GameConnection> mHost;
   SimObjectPtr<Camera> mCamera;
   std::vector<SimObjectPtr<SimObject>> mMade;
};
