// Players on a host: 500 players walking (each turning a little every
// tick) over a floor among 100 static boxes, each ticked with its move as
// the server does (working list, recovery, movement, sweep with step-ups
// and walls); goal: one 32 ms tick of all 500 under 8 ms (a quarter of the
// tick). Also prints player ticks per second. The second run has static
// meshes (TSStatic, the test shape's 2-unit collision hull scaled to each
// box, its convex answered through the hull's accelerator) for the boxes,
// with the same goal.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "collision/abstractPolyList.h"
#include "collision/convex.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "game/connection/moveRecord.h"
#include "game/player/player.h"
#include "game/player/playerCollision.h"
#include "game/objects/tsStatic.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr U32 PlayerCount = 500;
constexpr U32 BoxCount = 100;
constexpr F32 FieldSize = 200.0f;

// A static box of the world: the floor and the obstacles.
class BenchBlock : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(BenchBlock);
   void place(const Box3F& box)
   {
      const Point3F half = box.getExtents() * 0.5f;
      mObjBox = Box3F(-half, half);
      mTypeMask = StaticObjectType | StaticShapeObjectType;
      MatrixF at;
      at.setPosition(box.getCenter());
      setTransform(at);
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      addToScene();
      return true;
   }
   void onRemove() override
   {
      mConvexList.deleteAll();
      removeFromScene();
      Parent::onRemove();
   }
   void collectConvexes(const Box3F& box, Convex* working) override
   {
      mConvexList.collectGarbage();
      if (box.isOverlapped(getWorldBox()))
         addBoxConvexOnce(&mConvexList, working, new BoxConvex, this, mObjBox);
   }

private:
   Convex mConvexList;
};
IMPLEMENT_CONOBJECT(BenchBlock);

// A cheap repeatable sequence.
U32 nextRandom(U32& state)
{
   state = state * 1664525u + 1013904223u;
   return state >> 8;
}

struct PlayerField
{
   explicit PlayerField(bool staticMeshes) : meshes(staticMeshes)
   {
      startBenchEngine();
      ResourceManager->registerExtension(".dts", constructTSShape);
      TSShape::initStatics();
      Con::evaluate("datablock PlayerData(BenchPlayerData) { boundingBox = \"0.5 0.5 2\"; };");
      auto* data = dynamic_cast<PlayerData*>(Sim::findObject("BenchPlayerData"));
      char error[256] = {};
      data->preload(true, error);

      const F32 half = FieldSize * 0.5f;
      add(Box3F(-half - 10, -half - 10, -2, half + 10, half + 10, 0));
      U32 seed = 12345;
      // The fixtures' game folder is the mod path the static mesh's shape
      // is found in; it is loaded once, by the first mesh.
      const std::filesystem::path old = std::filesystem::current_path();
      if (meshes)
      {
         std::filesystem::current_path(THAUM_FIXTURES);
         const char* paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
      }
      for (U32 i = 0; i < BoxCount; ++i)
      {
         const F32 x = F32(nextRandom(seed) % 1000) / 1000.0f * FieldSize - half;
         const F32 y = F32(nextRandom(seed) % 1000) / 1000.0f * FieldSize - half;
         const F32 height = i % 2 ? 0.5f : 3.0f; // ledges to climb and walls to slide along
         addObstacle(Box3F(x - 2, y - 2, 0, x + 2, y + 2, height));
      }
      std::filesystem::current_path(old);
      for (U32 i = 0; i < PlayerCount; ++i)
      {
         auto* player = new Player;
         player->setDataBlock(data);
         const F32 x = F32(nextRandom(seed) % 1000) / 1000.0f * FieldSize - half;
         const F32 y = F32(nextRandom(seed) % 1000) / 1000.0f * FieldSize - half;
         MatrixF at(EulerF(0.0f, 0.0f, F32(i) * 0.7f));
         at.setPosition(Point3F(x, y, 3.5f));
         player->setTransform(at);
         player->registerObject();
         players.push_back(player);
      }
      move = neutralMove;
      move.y = 1.0f;
      move.yaw = 0.01f;
      // Let everybody land first.
      for (U32 i = 0; i < 40; ++i)
         tick();
   }
   ~PlayerField()
   {
      for (Player* player : players)
         player->deleteObject();
      for (SceneObject* block : blocks)
         block->deleteObject();
   }
   void add(const Box3F& box)
   {
      auto* block = new BenchBlock;
      block->place(box);
      block->registerObject();
      blocks.push_back(block);
   }
   // A plain box, or a static mesh whose 2-unit hull is scaled to the box.
   void addObstacle(const Box3F& box)
   {
      if (!meshes)
      {
         add(box);
         return;
      }
      const Point3F centre = box.getCenter(), half = box.getExtents() * 0.5f;
      char fields[256];
      std::snprintf(fields, sizeof(fields),
                    "return new TSStatic() { shapeName = \"game/statics/staticPair.dts\"; position = \"%g %g %g\";"
                    " scale = \"%g %g %g\"; };",
                    centre.x, centre.y, centre.z, half.x, half.y, half.z);
      const std::string id = Con::evaluate(fields);
      if (auto* mesh = dynamic_cast<TSStatic*>(Sim::findObject(id.c_str())))
         blocks.push_back(mesh);
      else
         std::fprintf(stderr, "player bench: no static mesh\n");
   }
   void tick()
   {
      for (Player* player : players)
         player->simulateTick(&move);
   }

   std::vector<Player*> players;
   std::vector<SceneObject*> blocks;
   MoveRecord move;
   bool meshes;
};

void runField(benchmark::State& state, bool staticMeshes)
{
   PlayerField field(staticMeshes);
   double seconds = 0;
   for (auto _ : state)
   {
      seconds += benchSecondsOf([&] { field.tick(); });
   }
   // How many walk at speed, and how many stand on something: the tick
   // measured is one of players that really move and collide.
   U32 walking = 0, grounded = 0;
   for (Player* player : field.players)
   {
      const Point3F v = player->getVelocity();
      walking += std::sqrt(v.x * v.x + v.y * v.y) > 5.0f;
      grounded += player->getContactCache().run;
   }
   state.counters["walking"] = walking;
   state.counters["grounded"] = grounded;
   const double ms = seconds * 1000.0 / double(state.iterations());
   const double perSecond = double(PlayerCount) * double(state.iterations()) / seconds;
   state.counters["ms/tick"] = ms;
   state.counters["player ticks/s"] = perSecond;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "tick of %u walking players among %u %s %8.3f ms (goal 8 ms), %.0f player ticks/s", PlayerCount,
                 BoxCount, staticMeshes ? "static meshes" : "boxes", ms, perSecond);
   setSummaryLine(staticMeshes ? "player tick, static meshes" : "player tick", line);
}

void BM_PlayerHostTick(benchmark::State& state)
{
   runField(state, false);
}
BENCHMARK(BM_PlayerHostTick)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_PlayerHostTickStaticMeshes(benchmark::State& state)
{
   runField(state, true);
}
BENCHMARK(BM_PlayerHostTickStaticMeshes)->Unit(benchmark::kMillisecond)->Iterations(300);
} // namespace
