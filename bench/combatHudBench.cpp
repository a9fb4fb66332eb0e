// The battle screen's cost of its heads-up display: one frame at 1024 x 768
// on the OpenGL device (Mesa's llvmpipe; run headless with
// SDL_VIDEODRIVER=offscreen) of the battle view alone, and with the whole
// combat display "GUI_Combat" over it: the squad field showing 8 squads,
// 200 lines in the battle chat, the main panel, its tiles and every other
// panel as the root frame builds them, with the pictures of the project's
// generators. The battle view is the game's: the shipped mission Glade (its
// sun, its terrain, its trees) as the client has it, and two armies of 8
// squads of 6 of the game's soldiers facing each other, seen from the
// strategy camera. The chat shows its tab (the dialogue tab, as without a
// chat connection) with the lines on it, and each squad button its
// portrait. Each frame draws into a render target of the screen's size and
// ends with glFinish; the two alternate frame by frame on one device and
// their medians are compared. Goal: the display's frame at most 1.25 times
// the view's alone. The drawing thread's added time is printed beside it:
// on llvmpipe the driver's own work for each draw runs there.
#include "benchGL.h"
#include "benchOutdoor.h"
#include "benchSummary.h"
#include "benchTiming.h"
#include "squadBenchWorld.h"

#include "core/bitStream.h"
#include "game/objects/tsStatic.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gui/core/guiCanvas.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "stormgild/ambience/worldProps.h"
#include "stormgild/gui/combat/guiFrameCombat.h"
#include "stormgild/gui/combat/guiSquadButton.h"
#include "stormgild/utility/languageParser.h"
#include "terrain/sun.h"
#include "terrain/terrData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr S32 Width = 1024;
constexpr S32 Height = 768;
constexpr S32 Squads = 8;
constexpr S32 ChatLines = 200;
constexpr double Goal = 1.25;
constexpr S32 SoldiersASquad = 6;
// The client's pictures and shapes, as ./run.sh writes them.
const char* const Generators[] = {"makeArt.py",
                                  "makeCombatHudArt.py",
                                  "makeCombatRootArt.py",
                                  "makeBuildingFieldArt.py",
                                  "makeVictoryBarArt.py",
                                  "makeTrainingBubbleArt.py",
                                  "makeHeroPanelArt.py",
                                  "makeBattleChatArt.py",
                                  "makeLightingImages.py",
                                  "makeSoldier.py",
                                  "makeBattleProps.py"};

// A client's copy of an object, as ghosting makes it.
template <typename Object> class ClientCopy : public Object
{
public:
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

// The client's copy of a host object, made and filled from the host's
// whole update as ghosting does; null when it was refused.
template <typename Object> SimObject* clientCopyOf(Object* host)
{
   std::vector<U8> bytes(1 << 16);
   BitStream out(bytes.data(), S32(bytes.size()));
   host->packUpdate(nullptr, ~0u, &out);
   BitStream in(bytes.data(), S32(bytes.size()));
   auto* copy = new ClientCopy<Object>;
   copy->unpackUpdate(nullptr, &in);
   if (in.hasError() || !copy->registerObject())
   {
      delete copy;
      return nullptr;
   }
   return copy;
}

// A mission object's client copy, for the classes of a battle mission.
SimObject* clientCopyOf(SimObject* host)
{
   if (auto* sun = dynamic_cast<Sun*>(host))
      return clientCopyOf(sun);
   if (auto* terrain = dynamic_cast<TerrainBlock*>(host))
      return clientCopyOf(terrain);
   if (auto* trees = dynamic_cast<fxTreeReplicator*>(host))
      return clientCopyOf(trees);
   return nullptr;
}

// The client scene of the battle while it is built and drawn: a graph of
// its own, so that another benchmark's client objects take no part.
class UsingScene
{
public:
   UsingScene(SceneGraph* graph, SceneRoot* root)
       : mGraph(gClientSceneGraph), mRoot(gClientSceneRoot)
   {
      gClientSceneGraph = graph;
      gClientSceneRoot = root;
   }
   ~UsingScene()
   {
      gClientSceneGraph = mGraph;
      gClientSceneRoot = mRoot;
   }

private:
   SceneGraph* mGraph;
   SceneRoot* mRoot;
};

struct HudScreen
{
   std::unique_ptr<BenchScene> scene;
   std::vector<SimObjectPtr<SimObject>> objects;
   SimObjectPtr<GuiCanvas> canvas;
   SimObjectPtr<BenchView> view;
   std::unique_ptr<SceneGraph> graph;
   std::unique_ptr<SceneRoot> root;
   std::vector<SimObjectPtr<SimObject>> battle;
   SimObjectPtr<Thaumarchs::GuiFrameCombat> frame;
   bool ready = false;
   CameraSetup camera;

   HudScreen()
   {
      squadBench::startWorld(); // the working folder is the world's data root from here on
      for (const char* generator : Generators)
      {
         const std::string command =
             std::string("python3 '") + THAUM_TOOLS + "/" + generator + "' .";
         if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "combat display bench: %s drew nothing\n", generator);
      }
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      // The shipped English phrases, for the tooltips and statistics.
      std::filesystem::create_directories("vexa/system/locale");
      std::error_code copied;
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) +
                                     "/../../data/vexa/system/locale/locale_en.xml",
                                 "vexa/system/locale/locale_en.xml",
                                 std::filesystem::copy_options::overwrite_existing, copied);
      ResourceManager->setModPaths(1, paths);
      if (copied ||
          !Thaumarchs::LanguageParser::getInstance()->loadFile("vexa/system/locale/locale_en.xml"))
         std::fprintf(stderr, "combat display bench: the phrases were not loaded\n");
      Con::setVariable("$GUI::fontCacheDirectory", "vexa/fonts");
      GFXGLDevice* device = benchGLDevice();
      GFXVideoMode mode = device->getCurrentVideoMode();
      mode.width = Width;
      mode.height = Height;
      device->setVideoMode(mode);
      scene = std::make_unique<BenchScene>(U32(Width), U32(Height), 4, 4,
                                           [](U32 x, U32 y)
                                           { return ColorI(U8(x * 60), U8(y * 60), 90, 255); });
      makeProfiles();
      makeBattle();
      makeScreen();
      showSquads();
      fillChat();
      if (view)
         view->preRender(); // lays the chat's lines out
      ready = battle.size() == 3 + 2 * Squads * SoldiersASquad && frame && frame->getSquadField() &&
              frame->getSquadField()->getButtonCount() == U32(Squads) &&
              chatLinesShown() >= ChatLines;
      if (!ready)
         std::fprintf(stderr, "combat display bench: the display was not built\n");
   }

   static void makeProfiles()
   {
      Con::evaluate(
          "new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14; modal = "
          "true; };"
          "new GuiControlProfile(gui_profile_default) { fontType = \"Arial\"; fontSize = 14; modal "
          "= true; };"
          "new GuiControlProfile(gui_profile_hud_layer) { modal = false; };"
          "new GuiControlProfile(gui_profile_textedit) { fontType = \"Arial\"; fontSize = 14; };"
          "new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Arial\"; fontSize = 12; "
          "};"
          "new GuiControlProfile(gui_profile_small_ml_text_shadow) { fontType = \"Arial\"; "
          "fontSize = 12;"
          " fontColor = \"0 0 0\"; };"
          "new GuiControlProfile(gui_profile_transparent_background);"
          "new GuiControlProfile(gui_profile_scroll_slim);"
          "new GuiControlProfile(xGuiSolidProfile);");
   }

   // The battle's client scene: the game's materials, the shipped mission
   // Glade (its sun, its flat terrain ten units up, its 30 trees within 40
   // units of the middle) as the client has it, and two armies facing each
   // other in the middle, each squad 2 rows of 3 soldiers, the armies 16
   // units apart. The camera is the strategy camera at its pitch (60
   // degrees down), 30 units above the ground, looking at the middle.
   void makeBattle()
   {
      const std::string data = std::string(THAUM_FIXTURES) + "/../../data/vexa/";
      std::error_code failed;
      std::filesystem::create_directories("vexa/data/shapes/battle", failed);
      std::filesystem::copy(data + "shaders", "vexa/shaders",
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing,
                            failed);
      // The game's soldier, written by its generator under "common".
      for (const char* file : {"soldier.dts", "soldier_body.png", "soldier_glow.png"})
         if (!failed)
            std::filesystem::copy_file(std::string("common/shapes/") + file,
                                       std::string("vexa/data/shapes/battle/") + file,
                                       std::filesystem::copy_options::overwrite_existing, failed);
      // The game's materials and the terrain's texture blender, as the
      // client runs them before a battle.
      const std::string materials = failed ? std::string()
                                           : fileText(data + "client/materials.cs") +
                                                 fileText(data + "client/outdoor/terrain.cs");
      const std::string mission =
          failed ? std::string() : fileText(data + "data/missions/glade.cs");
      if (materials.empty() || mission.empty())
      {
         std::fprintf(
             stderr,
             "combat display bench: the game's materials, mission or soldier were not found\n");
         return;
      }
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths); // finds the files written
      ResourceManager->registerExtension(".ter", constructTerrainFile);
      Con::setVariable("$Game::Path", "vexa");
      Con::evaluate(materials.c_str(), false, "vexa/client/materials.cs");

      graph = std::make_unique<SceneGraph>(true);
      root = std::make_unique<SceneRoot>();
      const UsingScene using_(graph.get(), root.get());
      graph->addObjectToScene(root.get());
      // The mission's objects, made as the host makes them, and their client
      // copies; the host's go again (the client's scene is what is drawn).
      Con::evaluate(mission.c_str(), false, "vexa/data/missions/glade.cs");
      auto* group = dynamic_cast<SimGroup*>(Sim::findObject("MissionGroup"));
      TerrainBlock* terrain = nullptr;
      for (U32 i = 0; group && i < group->size(); ++i)
         if (SimObject* copy = clientCopyOf(group->at(i)))
         {
            battle.emplace_back(copy);
            terrain = terrain ? terrain : dynamic_cast<TerrainBlock*>(copy);
         }
      if (group)
         group->deleteObject();
      // The client places its trees once the mission is in, as the battle's
      // loading does.
      Con::executef(1, "StartClientTreeReplication");
      if (!terrain || battle.size() != 3)
      {
         std::fprintf(stderr, "combat display bench: the mission was not made\n");
         return;
      }
      const Point3F corner = terrain->getPosition();
      const auto ground = [&](F32 x, F32 y)
      {
         F32 height = 0.0f;
         return terrain->getHeight(Point2F(x - corner.x, y - corner.y), &height) ? height : 0.0f;
      };
      constexpr F32 Apart = 16.0f;
      for (S32 side = 0; side < 2; ++side)
         for (S32 squad = 0; squad < Squads; ++squad)
            for (S32 soldier = 0; soldier < SoldiersASquad; ++soldier)
            {
               const F32 x = 8.0f * (F32(squad) - 3.5f) + 1.5f * F32(soldier % 3 - 1);
               const F32 y =
                   (side ? 0.5f : -0.5f) * Apart + (side ? 1.5f : -1.5f) * F32(soldier / 3);
               auto* figure = new ClientCopy<TSStatic>;
               figure->setDataField(StringTable::insert("shapeName"), nullptr,
                                    "vexa/data/shapes/battle/soldier.dts");
               MatrixF at(EulerF(0.0f, 0.0f, side ? M_PI_F : 0.0f));
               at.setPosition(Point3F(x, y, ground(x, y)));
               figure->setTransform(at);
               if (!figure->registerObject())
                  return;
               battle.emplace_back(figure);
            }
      constexpr F32 Above = 30.0f;
      const Point3F look(0.0f, 0.0f, ground(0.0f, 0.0f));
      const Point3F eye(0.0f, -Above / std::tan(mDegToRad(60.0f)), look.z + Above);
      Point3F forward = look - eye;
      forward.normalize();
      matrixFromDirection(camera.cameraMatrix, forward);
      camera.cameraMatrix.setPosition(eye);
      camera.nearPlane = 0.5f;
      camera.farPlane = 800.0f;
      camera.fov = mDegToRad(90.0f);
   }

   static std::string fileText(const std::string& path)
   {
      std::ifstream in(path);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }

   // The canvas holds the view, the view the root frame.
   void makeScreen()
   {
      canvas = new GuiCanvas;
      if (!canvas->registerObject("Canvas"))
         return;
      Canvas = canvas;
      canvas->setExtent(Point2I(Width, Height));
      view = new BenchView;
      view->setExtent(Point2I(Width, Height));
      view->camera = camera;
      if (!view->registerObject("PlayGui"))
         return;
      canvas->setContent(view);
      auto* root = new Thaumarchs::GuiFrameCombat;
      root->setExtent(Point2I(Width, Height));
      root->assignName(Thaumarchs::GuiFrameCombat::ObjectName);
      if (!root->registerObject())
         return;
      view->addObject(root);
      frame = root;
   }

   void showSquads()
   {
      static const char* const Portraits[] = {"icon_pikemen", "icon_archers", "icon_riders",
                                              "icon"};
      if (!frame || !frame->getSquadField())
         return;
      auto* owner = squadBench::addOwner(1);
      objects.emplace_back(owner);
      auto* selected = new SimSet;
      selected->registerObject();
      objects.emplace_back(selected);
      for (S32 i = 0; i < Squads; ++i)
      {
         auto* squad = new Thaumarchs::Squad("Soldier", 6, 100 + i);
         squad->setPortraitName(Portraits[i % 4]);
         squadBench::fillSquad(objects, squad, 1, i, owner, 60.0f);
         selected->addObject(squad);
      }
      frame->getSquadField()->refreshSelectionDisplayWithSquads(selected);
   }

   void fillChat()
   {
      Thaumarchs::CombatChatWindow* chat = frame ? frame->getCombatChat() : nullptr;
      if (!chat)
         return;
      // Without a chat connection the window has the dialogue tab alone.
      chat->createChannelTabs("Channel list\n1. Help\n");
      if (!frame || !frame->getCombatChat() || chat->getChannelTabs().empty())
         return;
      const std::string channel = chat->getChannelTabs().front().channelId;
      for (S32 i = 0; i < ChatLines; ++i)
         chat->appendToChannel(channel,
                               "<color:e0d0a0>Player" + std::to_string(i % 7) +
                                   ":<color:ffffff> line " + std::to_string(i) +
                                   " of the battle chat, with a few words\n",
                               false);
   }

   // The laid-out lines of the chat's first tab.
   S32 chatLinesShown() const
   {
      Thaumarchs::CombatChatWindow* chat = frame ? frame->getCombatChat() : nullptr;
      if (!chat || chat->getChannelTabs().empty() || !chat->getChannelTabs().front().text)
         return 0;
      S32 lines = 0;
      for (const GuiMLTextCtrl::MLLine* line = chat->getChannelTabs().front().text->getLines();
           line; line = line->next)
         ++lines;
      return lines;
   }

   ~HudScreen()
   {
      if (view)
         view->deleteObject();
      for (auto object = objects.rbegin(); object != objects.rend(); ++object)
         if (*object)
            (*object)->deleteObject();
      if (canvas)
         canvas->deleteObject();
      {
         const UsingScene using_(graph.get(), root.get());
         for (auto object = battle.rbegin(); object != battle.rend(); ++object)
            if (*object)
               (*object)->deleteObject();
         if (graph && root)
            graph->removeObjectFromScene(root.get());
      }
      scene.reset();
   }

   void draw(bool hud)
   {
      frame->setVisible(hud);
      // The canvas's frame: the pre-render pass (text laid out again where it
      // changed), then the drawing.
      const UsingScene using_(graph.get(), root.get());
      view->preRender();
      scene->begin();
      scene->device->clear(GFXDevice::ClearZBuffer | GFXDevice::ClearStencil, ColorI(0, 0, 0), 1.0f,
                           0);
      {
         // Texts that follow one another are drawn together, as the canvas
         // draws its layers.
         const GFXTextBatch batch(scene->device);
         view->onRender(Point2I(0, 0), RectI(0, 0, Width, Height));
      }
      glFinish();
   }
};

// Kept to the end of the process: at exit parts of the console are gone
// before static objects go, and deleting the units then would crash and
// keep the world's data root from being removed.
HudScreen& hudScreen()
{
   static HudScreen* const screen = new HudScreen;
   return *screen;
}

void BM_CombatDisplayFrameOverTheViewAlone(benchmark::State& state)
{
   HudScreen& screen = hudScreen();
   if (!screen.ready)
   {
      state.SkipWithError("the combat display was not built");
      return;
   }
   // The first frames load the pictures and compile the driver's shaders.
   screen.draw(true);
   screen.draw(false);
   // Each frame's time, and the drawing thread's processor time in it (the
   // driver's own work for each draw runs there; its rasteriser threads
   // share the rest).
   std::vector<double> withHud, viewAlone, hudThread, viewThread;
   const auto measure = [&](bool hud, std::vector<double>& wall, std::vector<double>& thread)
   {
      const double start = benchThreadSeconds();
      wall.push_back(benchSecondsOf([&] { screen.draw(hud); }) * 1000.0);
      thread.push_back((benchThreadSeconds() - start) * 1000.0);
   };
   for (auto _ : state)
   {
      measure(true, withHud, hudThread);
      measure(false, viewAlone, viewThread);
   }
   const double a = benchMedian(withHud), b = benchMedian(viewAlone);
   const double ratio = b > 0 ? a / b : 0.0;
   const double added = benchMedian(hudThread) - benchMedian(viewThread);
   state.counters["hud_ms"] = a;
   state.counters["view_ms"] = b;
   state.counters["ratio"] = ratio;
   state.counters["hud_thread_ms"] = added;
   char line[240];
   std::snprintf(line, sizeof line,
                 "combat display at 1024 x 768 (8 squads, 200 chat lines) over the battle: %.2f "
                 "ms, battle view "
                 "alone %.2f ms, ratio %.2f (goal %.2f); the display's drawing-thread time %.2f ms",
                 a, b, ratio, Goal, added);
   std::printf("%s\n", line);
   setSummaryLine("combat display", line);
}
BENCHMARK(BM_CombatDisplayFrameOverTheViewAlone)->Unit(benchmark::kMillisecond)->Iterations(100);
} // namespace
