// The world of the tests that draw shapes on the OpenGL device (Mesa's
// llvmpipe headless) through the render bins: a resource manager over a
// temporary data root holding the fixture files, the simulation, the
// material property map and the render bins; on demand the client scene
// graph, whose light manager lights the objects drawn.
#pragma once

#include "../core/resTestSupport.h"
#include "../gfx/glTestSupport.h"
#include "console/sim.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/sceneObject.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// A client object standing in the client scene once added (outside, in
// zone 0, where nothing else holds it): the object whose lights the light
// manager sets up and for which the meshes draw.
class ClientShapeObject : public SceneObject
{
public:
   ClientShapeObject(const Box3F& box, const MatrixF& transform)
   {
      mNetFlags |= IsGhost;
      mObjBox = box;
      setTransform(transform);
      setRenderTransform(transform);
   }
   ~ClientShapeObject() override { removeFromScene(); }
};

class ShapeGLWorld : public GLDeviceTest
{
protected:
   // setUpWorld, the script (materials the shape's names map to), then an
   // instance of the shape (its material instances made quietly) and a
   // side x side target.
   void setUpShape(const std::string& fixtures, std::initializer_list<const char*> files,
                   const char* shapeFile, U32 side, const char* script = "")
   {
      setUpWorld(fixtures, files, shapeFile);
      if (!shape)
         return;
      Con::evaluate(script);
      ConsoleCapture quiet;
      instance = std::make_unique<TSShapeInstance>(shape, true);
      target = makeTarget(side, side);
   }
   // Copies files from fixtures (a folder ending in '/') into the data
   // root's common/shapes and loads common/shapes/<shapeFile>.
   void setUpWorld(const std::string& fixtures, std::initializer_list<const char*> files,
                   const char* shapeFile)
   {
      startWorld();
      std::filesystem::create_directories(mRoot.path() + "/common/shapes");
      for (const char* file : files)
         std::filesystem::copy_file(fixtures + file, mRoot.path() + "/common/shapes/" + file);
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      shape = ResManager::get()->load((std::string("common/shapes/") + shapeFile).c_str());
   }
   // The same world over a data root that a generator of tools/ writes
   // ("python3 tools/<generator> <root>"), with the mods common and vexa.
   void setUpGeneratedWorld(const char* generator)
   {
      const std::string command = "python3 " + std::string(THAUM_TOOLS) + "/" + generator + " " + mRoot.path();
      ASSERT_EQ(0, std::system(command.c_str()));
      startWorld();
      const char* mods[] = {"common", "vexa"};
      ResManager::get()->setModPaths(2, mods);
   }
   // The client scene graph with its root (zone 0, the outside); the light
   // manager's preferences at their defaults.
   void startClientScene()
   {
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      LightManager::prefs() = LightManager::Prefs();
   }
   // Deletes the client scene (its objects have left it).
   void stopClientScene()
   {
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
   }
   // One picture into the square target (cleared to black): an orthographic
   // camera at (0, -distance, centreZ) looks along +y (x to the right, z
   // up), seeing halfView either way; submit hands meshes to the bins,
   // which then draw them.
   std::unique_ptr<GBitmap> drawAlongY(GFXTextureObject* target, U32 side, F32 halfView,
                                       F32 distance, F32 centreZ,
                                       const std::function<void()>& submit)
   {
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, side, side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f,
                     0);
      mDevice->setOrtho(-halfView, halfView, -halfView, halfView, 1.0f, 4.0f * distance);
      MatrixF view;
      view.setPosition(Point3F(0, distance, -centreZ));
      mDevice->setWorldMatrix(view);
      gRenderInstManager.setWorldToCamera(view);
      submit();
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      return read(target);
   }
   void tearDownWorld()
   {
      instance.reset();
      target = nullptr;
      shape.unlock();
      gRenderInstManager.shutdown();
      Sim::shutdown();
      MaterialPropertyMap::destroy();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   Resource<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance; // made by setUpShape
   GFXTexHandle target;

private:
   void startWorld()
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".dts", constructTSShape);
      Sim::init();
      MaterialPropertyMap::destroy();
      MaterialPropertyMap::create();
      GLDeviceTest::SetUp();
      Con::setVariable("$Pref::Video::ShaderPath", "");
      {
         ConsoleCapture quiet;
         gRenderInstManager.init();
      }
   }
};
