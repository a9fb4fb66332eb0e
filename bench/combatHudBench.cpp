// The battle screen's cost of its heads-up display: one frame at 1024 x 768
// on the OpenGL device (Mesa's llvmpipe; run headless with
// SDL_VIDEODRIVER=offscreen) of a stand-in battle view (a full-screen
// picture) alone, and with the whole combat display "GUI_Combat" over it:
// the squad field showing 8 squads, 200 lines in the battle chat, the main
// panel, its tiles and every other panel as the root frame builds them,
// with the pictures of the project's generators. The chat shows its tab
// (the dialogue tab, as without a chat connection) with the lines on it,
// and each squad button its portrait. Each frame draws into a
// render target and ends with glFinish; the two alternate frame by frame on
// one device and their medians are compared. Goal: the display's frame at
// most 1.25 times the view's alone.
#include "benchGL.h"
#include "benchSummary.h"
#include "benchTiming.h"
#include "squadBenchWorld.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/gui/combat/guiFrameCombat.h"
#include "stormgild/gui/combat/guiSquadButton.h"
#include "stormgild/utility/languageParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr S32 Width = 1024;
constexpr S32 Height = 768;
constexpr S32 Squads = 8;
constexpr S32 ChatLines = 200;
constexpr double Goal = 1.25;
const char* const Generators[] = {"makeCombatHudArt.py", "makeCombatRootArt.py", "makeBuildingFieldArt.py",
                                  "makeVictoryBarArt.py", "makeTrainingBubbleArt.py",
                                  "makeHeroPanelArt.py"};

struct HudScreen
{
   std::unique_ptr<BenchScene> scene;
   std::vector<SimObjectPtr<SimObject>> objects;
   SimObjectPtr<GuiCanvas> canvas;
   SimObjectPtr<GuiBitmapCtrl> view;
   SimObjectPtr<Thaumarchs::GuiFrameCombat> frame;
   bool ready = false;

   HudScreen()
   {
      squadBench::startWorld(); // the working folder is the world's data root from here on
      for (const char* generator : Generators)
      {
         const std::string command = std::string("python3 '") + THAUM_TOOLS + "/" + generator + "' .";
         if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "combat display bench: %s drew nothing\n", generator);
      }
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      // The shipped English phrases, for the tooltips and statistics.
      std::filesystem::create_directories("vexa/system/locale");
      std::error_code copied;
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/../../data/vexa/system/locale/locale_en.xml",
                                 "vexa/system/locale/locale_en.xml",
                                 std::filesystem::copy_options::overwrite_existing, copied);
      ResourceManager->setModPaths(1, paths);
      if (copied || !Thaumarchs::LanguageParser::getInstance()->loadFile("vexa/system/locale/locale_en.xml"))
         std::fprintf(stderr, "combat display bench: the phrases were not loaded\n");
      Con::setVariable("$GUI::fontCacheDirectory", "vexa/fonts");
      GFXGLDevice* device = benchGLDevice();
      GFXVideoMode mode = device->getCurrentVideoMode();
      mode.width = Width;
      mode.height = Height;
      device->setVideoMode(mode);
      scene = std::make_unique<BenchScene>(U32(Width), 4, 4, [](U32 x, U32 y) { return ColorI(U8(x * 60), U8(y * 60), 90, 255); });
      makeProfiles();
      makeScreen();
      showSquads();
      fillChat();
      if (view)
         view->preRender(); // lays the chat's lines out
      ready = frame && frame->getSquadField() && frame->getSquadField()->getButtonCount() == U32(Squads) &&
              chatLinesShown() >= ChatLines;
      if (!ready)
         std::fprintf(stderr, "combat display bench: the display was not built\n");
   }

   static void makeProfiles()
   {
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14; modal = true; };"
                    "new GuiControlProfile(gui_profile_default) { fontType = \"Arial\"; fontSize = 14; modal = true; };"
                    "new GuiControlProfile(gui_profile_hud_layer) { modal = false; };"
                    "new GuiControlProfile(gui_profile_textedit) { fontType = \"Arial\"; fontSize = 14; };"
                    "new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Arial\"; fontSize = 12; };"
                    "new GuiControlProfile(gui_profile_small_ml_text_shadow) { fontType = \"Arial\"; fontSize = 12;"
                    " fontColor = \"0 0 0\"; };"
                    "new GuiControlProfile(gui_profile_transparent_background);"
                    "new GuiControlProfile(gui_profile_scroll_slim);"
                    "new GuiControlProfile(xGuiSolidProfile);");
   }

   // The canvas holds the view, the view the root frame.
   void makeScreen()
   {
      canvas = new GuiCanvas;
      if (!canvas->registerObject("Canvas"))
         return;
      Canvas = canvas;
      canvas->setExtent(Point2I(Width, Height));
      view = new GuiBitmapCtrl;
      view->setBitmap("vexa/client/gui/combat/images/main_panel_extend");
      view->setExtent(Point2I(Width, Height));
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
      static const char* const Portraits[] = {"icon_pikemen", "icon_archers", "icon_riders", "icon"};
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
         chat->appendToChannel(channel, "<color:e0d0a0>Player" + std::to_string(i % 7) +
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
      for (const GuiMLTextCtrl::MLLine* line = chat->getChannelTabs().front().text->getLines(); line; line = line->next)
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
      scene.reset();
   }

   void draw(bool hud)
   {
      frame->setVisible(hud);
      // The canvas's frame: the pre-render pass (text laid out again where it
      // changed), then the drawing.
      view->preRender();
      scene->begin();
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
   std::vector<double> withHud, viewAlone;
   for (auto _ : state)
   {
      withHud.push_back(benchSecondsOf([&] { screen.draw(true); }) * 1000.0);
      viewAlone.push_back(benchSecondsOf([&] { screen.draw(false); }) * 1000.0);
   }
   const double a = benchMedian(withHud), b = benchMedian(viewAlone);
   const double ratio = b > 0 ? a / b : 0.0;
   state.counters["hud_ms"] = a;
   state.counters["view_ms"] = b;
   state.counters["ratio"] = ratio;
   char line[200];
   std::snprintf(line, sizeof line,
                 "combat display at 1024 x 768 (8 squads, 200 chat lines): %.2f ms, view alone %.2f ms, "
                 "ratio %.2f (goal %.2f)",
                 a, b, ratio, Goal);
   std::printf("%s\n", line);
   setSummaryLine("combat display", line);
}
BENCHMARK(BM_CombatDisplayFrameOverTheViewAlone)->Unit(benchmark::kMillisecond)->Iterations(40);
} // namespace
