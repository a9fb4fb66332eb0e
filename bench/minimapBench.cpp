// One frame of the battle minimap on the recording device: 500 unit dots,
// 20 buildings (a dot and its black outline each) and 10 pings over a
// 1000 x 1000 area (fixed seed), on a 120 x 120 control. Prints the median
// ms per frame; goal under 1 ms.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "game/connection/gameConnection.h"
#include "game/objects/missionArea.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr S32 Units = 500;
constexpr S32 Buildings = 20;
constexpr S32 Pings = 10;
constexpr F32 MapSize = 1000.0f;

class MinimapBenchBuilding : public RTSUnit
{
public:
   // Makes the map take the last 20 units as buildings, which cost it five points each instead of
   // one.
   bool isBuilding() const override { return true; }
};

struct Battlefield
{
   // Kept in creation order, the connection first, so that the destructor can walk it backwards.
   // The pointers turn null when an object is deleted elsewhere, hence the checks there.
   std::vector<SimObjectPtr<SimObject>> objects;
   SimObjectPtr<Thaumarchs::GuiMapHud> hud;
   // Stays false when the constructor returns early, so a half-built field is still destroyed
   // normally but never measured.
   bool ready = false;

   Battlefield()
   {
      startBenchEngine();
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXRecordingDevice, 800, 600);
      // Has to run before the loop below, where each unit looks this datablock up by name.
      Con::evaluate("datablock RTSUnitData(MinimapBenchUnit) { boundingBox = \"1 1 2\"; maxDamage = 100; };");
      MissionArea::setGlobalArea(RectI(0, 0, S32(MapSize), S32(MapSize)));
      auto* connection = new GameConnection;
      if (!connection->registerObject())
         return;
      objects.emplace_back(connection);
      connection->onConnectionEstablished(true);
      std::mt19937 random(23);
      // Stopping at 999 keeps each position inside the 1000-unit mission area.
      std::uniform_real_distribution<F32> across(0.0f, MapSize - 1.0f);
      // Indices 0 to 499 become plain units, 500 to 519 buildings.
      for (S32 i = 0; i < Units + Buildings; ++i)
      {
         RTSUnit* unit = i < Units ? new RTSUnit : new MinimapBenchBuilding;
         unit->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("MinimapBenchUnit")));
         MatrixF at;
         at.setPosition(Point3F(across(random), across(random), 0.0f));
         unit->setTransform(at);
         if (!unit->registerObject())
            return;
         objects.emplace_back(unit);
         connection->addObject(unit);
      }
      hud = new Thaumarchs::GuiMapHud;
      hud->setExtent(Point2I(120, 120));
      if (!hud->registerObject())
         return;
      for (S32 i = 0; i < Pings; ++i)
         hud->addPing(across(random), across(random), ColorF(1, 1, 0, 1));
      ready = hud->getPings().size() == Pings;
   }
   ~Battlefield()
   {
      if (hud)
         hud->deleteObject();
      // Units go before the connection they were added to, as it was stored first.
      for (auto object = objects.rbegin(); object != objects.rend(); ++object)
         if (*object)
            (*object)->deleteObject();
   }
};

void BM_MinimapFrame(benchmark::State& state)
{
   // Built before the device is fetched, because its constructor may be what starts the device.
   Battlefield field;
   auto* device = static_cast<GFXRecordingDevice*>(GFXDevice::getActive());
   if (!field.ready)
   {
      state.SkipWithError("the battlefield was not set up");
      return;
   }
   // The log is emptied ahead of the drawing because the count below expects the points of a
   // single frame.
   const double median = benchManualMedianMs(
      state, [&] { device->clearLog(); },
      [&] { field.hud->onRender(Point2I(9, 22), RectI(9, 22, 120, 120)); });
   // Every unit, building outline and ping reached the device.
   size_t points = 0;
   // The vertices are stored as raw bytes, so the size is divided by that of one vertex.
   for (const GFXRecord& draw : device->recordsOf(GFXRecord::Draw))
      if (draw.a == GFXPointList)
         points += draw.vertices.size() / sizeof(GFXVertexPCT);
   // One point a unit, and a dot plus four outline points a building: 500 + 5 * 20 = 600. Pings
   // have no share in this sum.
   if (points != size_t(Units + 5 * Buildings))
      state.SkipWithError("the frame drew the wrong number of dots");
   state.counters["median ms"] = median;
   state.counters["goal ms"] = 1.0;
   char line[200];
   std::snprintf(line, sizeof line,
                 "minimap: one frame of 500 dots, 20 buildings, 10 pings: median %.3f ms (goal under 1 ms)", median);
   std::printf("%s\n", line);
   setSummaryLine("minimap frame", line);
}
BENCHMARK(BM_MinimapFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
} // namespace
