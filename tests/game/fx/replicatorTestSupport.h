// What the replicator tests share: flat ground of a chosen kind at a height
// on one side's container (a host and a client ground stand at the same
// place), a host replicator and its ghost over a local connection, and the
// fixture shape tests/fixtures/game/fx/fxBoom.dts in a data root of the test.
#pragma once

#include "../../fileTestSupport.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "fxTestSupport.h"
#include "shapes/tsShape.h"
#include "sim/container.h"

#include <filesystem>
#include <memory>

// Ground over -extent..extent whose top at z is hit with the given normal.
class ReplicatorGround : public SceneObject
{
public:
   ReplicatorGround(F32 z, U32 type, bool client, F32 extent = 1000.0f)
   {
      mTypeMask = type;
      if (client)
         mNetFlags |= IsGhost;
      mObjBox = Box3F(Point3F(-extent, -extent, z - 1), Point3F(extent, extent, z));
      setTransform(MatrixF());
      addToScene();
   }
   ~ReplicatorGround() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      const F32 top = mObjBox.maxExtents.z;
      if ((start.z - top) * (end.z - top) > 0.0f || start.z == end.z)
         return false;
      info->t = (start.z - top) / (start.z - end.z);
      info->object = this;
      info->normal.set(0.0f, 0.0f, 1.0f);
      return true;
   }
};

class ReplicatorTest : public EffectsTest
{
protected:
   static void SetUpTestSuite()
   {
      EffectsTest::SetUpTestSuite();
      TSShape::initStatics();
      root = std::make_unique<TempDir>();
      std::filesystem::create_directories(root->path() + "/common/fx");
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/fx/fxBoom.dts",
                                 root->path() + "/common/fx/rock.dts");
      oldDir = std::filesystem::current_path().string();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   static void TearDownTestSuite()
   {
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
      root.reset();
      EffectsTest::TearDownTestSuite();
   }
   void SetUp() override
   {
      EffectsTest::SetUp();
      for (bool client : {false, true})
         grounds.push_back(std::make_unique<ReplicatorGround>(5.0f, TerrainObjectType, client));
   }
   void TearDown() override
   {
      EffectsTest::TearDown();
      grounds.clear();
   }
   void connect()
   {
      connectToServer();
      host = NetConnection::getLocalClientConnection();
      auto* scope = new NetObject;
      ASSERT_TRUE(scope->registerObject());
      keep(scope);
      host->setScopeObject(scope);
      host->activateGhosting();
      // Replicators are always in scope of the connections of this group.
      if (auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup")))
         clients->addObject(host);
   }
   void exchange()
   {
      for (U32 i = 0; i < 8; ++i)
      {
         NetObject::collapseDirtyList();
         server->checkPacketSend(true);
         host->checkPacketSend(true);
      }
   }
   template <class T> T* ghostOf(T* served)
   {
      exchange();
      const S32 index = host->getGhostIndex(served);
      return index < 0 ? nullptr : dynamic_cast<T*>(server->resolveGhost(index));
   }
   // A registered object made by script text ("new Class() { ... }").
   template <class T> T* make(const std::string& text)
   {
      T* object = dynamic_cast<T*>(Sim::findObject(fxEval("return " + text + ";").c_str()));
      if (object)
         keep(object);
      return object;
   }
   static std::string transformText(const SceneObject* object)
   {
      const MatrixF& m = object->getTransform();
      std::string text;
      for (U32 i = 0; i < 16; ++i)
         text += std::to_string(m[i]) + " ";
      const Point3F& scale = object->getScale();
      return text + std::to_string(scale.x) + " " + std::to_string(scale.y) + " " +
             std::to_string(scale.z);
   }

   static inline std::unique_ptr<TempDir> root;
   static inline std::string oldDir;
   std::vector<std::unique_ptr<ReplicatorGround>> grounds;
   NetConnection* host = nullptr;
};
