// One frame of the battle view's screen-space drawing on the recording
// device: the selection's overlay with Alt held (a health bar and its
// numbers over each of 500 units in 50 squads, a morale bar under each
// squad's commander) while a drag box spans the whole screen, then the minimap (500 dots, 20 buildings, 10
// pings) of the same battlefield. Units stand at random (fixed seed) on a
// 500 x 500 area seen top-down at 1.6 pixels a unit on an 800 x 600 screen,
// 40 units below the camera. Prints the median ms per frame of both
// together; goal under 2 ms.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "game/connection/gameConnection.h"
#include "game/objects/missionArea.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "platform/event.h"
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{
using Thaumarchs::Building;
using Thaumarchs::Squad;
using Thaumarchs::Unit;

constexpr S32 Squads = 50;
constexpr S32 UnitsPerSquad = 10;
constexpr S32 Buildings = 20;
constexpr S32 Pings = 10;
constexpr F32 MapSize = 500.0f;
constexpr F32 PixelsPerUnit = 1.6f;
constexpr F32 CameraHeight = 40.0f;

// Answers as a building while staying a plain RTSUnit, so it can be placed by the same code as the
// soldiers.
class OverlayBenchBuilding : public RTSUnit
{
public:
   bool isBuilding() const override { return true; }
};

// The battle view's part of the selection: a top-down projection, Alt held.
class BenchScene : public Thaumarchs::SelectionScene
{
public:
   S32 getLocalTeam() override { return 0; }
   // Height is ignored. The 500 units span 800 pixels both ways, so a unit at y = 375 is on row
   // 600 and those beyond it fall below the screen, though the call still returns true.
   bool project(const Point3F& world, Point2F* screen) override
   {
      *screen = Point2F(world.x * PixelsPerUnit, world.y * PixelsPerUnit);
      return true;
   }
   Point2I getScreenSize() override { return Point2I(800, 600); }
   SceneObject* pick(const Point2I&) override { return nullptr; }
   std::vector<Unit*> getUnits() override { return units; }
   std::vector<Squad*> getSquads() override { return squads; }
   // Empty although the field has 20 buildings: those are handed to the connection alone, so the
   // selection gets none from its scene.
   std::vector<Building*> getBuildings() override { return {}; }
   bool hasMatch() override { return true; }
   bool isSinglePlayer() override { return false; }
   void moveCameraTo(const Point3F&) override {}
   bool getBattleCameraPosition(Point3F* position) override
   {
      *position = Point3F(MapSize * 0.5f, MapSize * 0.5f, CameraHeight);
      return true;
   }
   // The size shrinks with distance: a radius of 1 seen from 40 units away gives 500 * 1 / 40 =
   // 12.5 pixels.
   F32 projectRadiusPixels(F32 distance, F32 radius) override { return 500.0f * radius / distance; }
   U8 getHeldModifiers() override { return SI_LALT; }

   std::vector<Unit*> units;
   std::vector<Squad*> squads;
};

struct Battlefield
{
   // What the destructor deletes, in the order it was made. The pointers go null when an object is
   // deleted elsewhere, which is why each is tested first.
   std::vector<SimObjectPtr<SimObject>> objects;
   SimObjectPtr<Thaumarchs::GuiMapHud> hud;
   BenchScene scene;
   std::unique_ptr<Thaumarchs::Selection> selection;
   // Stays false when the constructor returns early; the benchmark must check it before it draws.
   bool ready = false;

   Battlefield()
   {
      startBenchEngine();
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXRecordingDevice, 800, 600);
      // The names declared here are the ones findObject looks up below, so this has to run before
      // any squad or unit is made.
      Con::evaluate("datablock UnitData(OverlayBenchUnit) { boundingBox = \"1 1 2\"; maxDamage = 100; };"
                    "datablock RTSUnitData(OverlayBenchBuilding) { boundingBox = \"4 4 4\"; maxDamage = 900; };"
                    "datablock GameBaseData(OverlayBenchSquad) { category = \"Squads\"; };"
                    "$pref::Interface::HealthbarOffset = 0.5;"
                    "$pref::Interface::UnitHealthbarLength = 1.2;"
                    "$pref::Interface::BuildingHealthbarLength = 4;"
                    "$MaxSquadsSelectable = 12;");
      MissionArea::setGlobalArea(RectI(0, 0, S32(MapSize), S32(MapSize)));
      auto* connection = new GameConnection;
      if (!connection->registerObject())
         return;
      // First in the list and therefore deleted last, after the units and buildings that were
      // added to the connection.
      objects.emplace_back(connection);
      connection->onConnectionEstablished(true);
      std::mt19937 random(29);
      std::uniform_real_distribution<F32> across(1.0f, MapSize - 1.0f);
      // At most 90 of the datablock's 100 points of damage, so every unit keeps some health for
      // its bar to show.
      std::uniform_real_distribution<F32> damage(0.0f, 90.0f);
      // Sets up, registers and records one unit or building at a random place on the ground. It
      // joins the list and the connection only once registered; on false the constructor gives up
      // and the field stays not ready.
      auto place = [&](RTSUnit* unit, const char* dataBlock) {
         unit->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
         MatrixF at;
         at.setPosition(Point3F(across(random), across(random), 0.0f));
         unit->setTransform(at);
         if (!unit->registerObject())
            return false;
         objects.emplace_back(unit);
         connection->addObject(unit);
         return true;
      };
      for (S32 s = 0; s < Squads; ++s)
      {
         auto* squad = new Squad;
         squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("OverlayBenchSquad")));
         if (!squad->registerObject())
            return;
         objects.emplace_back(squad);
         scene.squads.push_back(squad);
         for (S32 u = 0; u < UnitsPerSquad; ++u)
         {
            auto* unit = new Unit;
            if (!place(unit, "OverlayBenchUnit"))
               return;
            // Even squads are on team 0, the local team of the scene, and odd ones on team 1: 250
            // units each.
            unit->setTeam(s % 2);
            unit->setDamageLevel(damage(random));
            // The link is set from both ends: the squad lists the unit, and the unit knows its
            // squad.
            squad->addUnit(unit);
            unit->setSquad(squad);
            scene.units.push_back(unit);
         }
      }
      for (S32 b = 0; b < Buildings; ++b)
         if (!place(new OverlayBenchBuilding, "OverlayBenchBuilding"))
            return;
      hud = new Thaumarchs::GuiMapHud;
      hud->setExtent(Point2I(120, 120));
      if (!hud->registerObject())
         return;
      for (S32 i = 0; i < Pings; ++i)
         hud->addPing(across(random), across(random), ColorF(1, 1, 0, 1));
      selection = std::make_unique<Thaumarchs::Selection>(&scene);
      selection->loadFont();
      // A press in one corner and a drag to the opposite one, with no release, so the box stays
      // open through every frame that is timed.
      selection->onMouseDown(Point2I(0, 0));
      selection->updateDrag(Point2I(799, 599));
      ready = selection->isDragging() && selection->getFont() && hud->getPings().size() == Pings;
   }
   ~Battlefield()
   {
      // The selection goes first because it holds a pointer to the scene. The objects then go
      // newest first: buildings, then each squad's units before the squad itself. This also clears
      // up a field that was only partly built.
      selection.reset();
      if (hud)
         hud->deleteObject();
      for (auto object = objects.rbegin(); object != objects.rend(); ++object)
         if (*object)
            (*object)->deleteObject();
   }
};

void BM_BattleOverlayFrame(benchmark::State& state)
{
   Battlefield field;
   auto* device = static_cast<GFXRecordingDevice*>(GFXDevice::getActive());
   if (!field.ready)
   {
      state.SkipWithError("the battlefield was not set up");
      return;
   }
   // The log is cleared before each frame, outside the measured time. It therefore neither grows
   // over the run nor holds more than the last frame when the draws are counted below.
   const double median = benchManualMedianMs(
      state, [&] { device->clearLog(); },
      [&] {
         // Set anew for each frame, so the overlay starts with the whole screen whatever clip the
         // frame before left behind.
         device->setClipRect(RectI(0, 0, 800, 600));
         field.selection->render(Point2I(0, 0));
         field.hud->onRender(Point2I(9, 22), RectI(9, 22, 120, 120));
      });
   // Each unit's bar came with its numbers (a draw on the font's sheet).
   size_t texts = 0;
   for (const GFXRecord& draw : device->recordsOf(GFXRecord::Draw))
      texts += draw.texture != nullptr;
   // A lower bound and not an exact count: textured draws are counted whatever they belong to, and
   // 500 units need at least 500.
   if (texts < size_t(Squads * UnitsPerSquad))
      state.SkipWithError("a bar's numbers were not drawn");
   // The drag box holds every squad on the screen.
   if (field.selection->getDragSet()->size() != size_t(Squads))
      state.SkipWithError("the drag box did not take every squad");
   state.counters["median ms"] = median;
   state.counters["goal ms"] = 2.0;
   char line[200];
   std::snprintf(line, sizeof line,
                 "battle overlay: 500 bars with numbers, a drag box over all, and the minimap: median %.3f ms "
                 "(goal under 2 ms)",
                 median);
   std::printf("%s\n", line);
   setSummaryLine("battle overlay frame", line);
}
// Manual time is needed because benchManualMedianMs reports each frame's time itself, leaving out
// the clearing of the log. The 300 frames are the samples the median is taken from.
BENCHMARK(BM_BattleOverlayFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);
} // namespace
