/*
 * Brings the engine up and down around the main loop and turns each platform event into work for
 * the simulation, the network, the scripts and the canvas. The libraries have to come first,
 * because game start-up registers script variables, interns folder names and loads through the
 * resource manager. A time event drives a frame: elapsed time becomes a simulation step, the
 * server side, the simulation's own events and the client side take that step in turn, and then
 * the canvas draws. Input goes through a chain of handlers until one takes it. The time controls
 * are plain variables shared with scripts, so a script's change takes effect at the next time
 * event.
 */
#include "game/gameMain.h"

#include "atlas/old/atlasResource.h"
#include "atlas/core/atlasFile.h"
#include "audio/audioBuffer.h"
#include "audio/audioSource.h"
#include "collision/collisionTest.h"
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simAdding.h"
#include "console/simObjects/simSet.h"
#include "console/telnetConsole.h"
#include "console/telnetDebugger.h"
#include "core/chunkFile.h"
#include "core/frameTemp.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "editor/shapeViewer.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/playerEffects.h"
#include "game/gameFunctions.h"
#include "game/gameProcess.h"
#include "game/net/serverQuery.h"
#include "game/net/tcpObject.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/font/gFont.h"
#include "gfx/font/gOldFont.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gui/core/guiCanvas.h"
#include "interior/interiorMapRes.h"
#include "interior/interiorRes.h"
#include "lighting/shadowCache.h"
#include "lighting/objectShadows.h"
#include "lighting/shadowProjector.h"
#include "math/mMath.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"
#include "platform/platformFont.h"
#include "platform/platformGL.h"
#include "platform/platformMessageBox.h"
#include "platform/platformNet.h"
#include "platform/platformProcess.h"
#include "platform/platformProcessor.h"
#include "platform/platformRedBook.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/actionMap.h"
#include "sim/decalManager.h"
#include "sim/net/netInterface.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"
#include "sim/sceneObject.h"
#include "terrain/sky.h"
#include "terrain/terrData.h"
#include "terrain/terrRender.h"

#include <cstdio>
#include <cstring>

namespace
{
// Script-bound time controls.
F32 gTimeScale = 1.0f;
// A non-zero value makes each time event step the simulation by that fixed amount, however long
// the frame really took.
S32 gTimeAdvance = 0;
S32 gFrameSkip = 0;

// Advances only when a canvas exists, and is not reset when gFrameSkip changes, so a new skip
// value takes up the count wherever it stands.
U32 gFrameSkipCounter = 0;
U32 gFrameNumber = 0;
FpsCounter gFpsCounter;
// The first time event seeds the counter with the current clocks; otherwise its first refresh
// would be timed from zero.
bool gFpsStarted = false;

// The entries come from StringTable, so they are usable only until shutdownLibraries destroys that
// table.
Vector<StringTableEntry> gMainScriptFolders;
bool gConnectionTestRequested = false;
// Null until the game installs a handler. The command line is scanned inside initGame, so a
// handler set after that misses "-conntest".
ConnectionTestFn gConnectionTest = nullptr;

// Object type bits that scripts use in searches, published as $TypeMasks::<name>.
const struct
{
   const char* name;
   // A bit index, not a mask: initGame shifts 1 by it, so an index of 4 is published as 16.
   U32 bit;
} kTypeMasks[] = {
#define TYPE_MASK_ENTRY(name, bit) {#name, bit},
   SCENE_OBJECT_TYPES(TYPE_MASK_ENTRY)
#undef TYPE_MASK_ENTRY
};

// Ties each file extension to the function that builds its resource. A new file type needs its
// line here, ahead of the first request for such a file.
void registerResourceTypes(ResManager& rm)
{
   rm.registerExtension(".jpg", constructBitmapJPEG);
   rm.registerExtension(".png", constructBitmapPNG);
   rm.registerExtension(".gif", constructBitmapGIF);
   rm.registerExtension(".dbm", constructBitmapDBM);
   rm.registerExtension(".bmp", constructBitmapBMP);
   rm.registerExtension(".chu", createAtlasResource);
   rm.registerExtension(".gf2", constructFont);
   rm.registerExtension(".uft", constructNewFont);
   rm.registerExtension(".dif", createInteriorResource);
   rm.registerExtension(".ter", constructTerrainFile);
   rm.registerExtension(".dts", constructTSShape);
   rm.registerExtension(".map", constructInteriorMAP);
   rm.registerExtension(".atlas", constructAtlasFileResource);
   rm.registerExtension(".tga", constructBitmapTGA);
   AudioBuffer::registerResourceTypes(rm);
}

void initScenes()
{
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);
   gDecalManager = new DecalManager;
   // The decal manager is entered in both the client container and the client scene graph, so
   // shutdownScenes has to take it out of both before deleting it.
   gClientContainer.addObject(gDecalManager);
   gClientSceneGraph->addObjectToScene(gDecalManager);
   DetailManager::init();
   PathManager::init();
   // The sky's wind drives every particle emitter.
   Sky::setWindHook([](const Point3F& velocity) { ParticleEmitter::windVelocity = velocity; });
   installPlayerEffectHooks();
   // The view reaches as far as the scene's sky lets one see.
   setSkyVisibleDistanceFn(
       [](SceneObject* sky) { return static_cast<Sky*>(sky)->getVisibleDistance(); });
}

void shutdownScenes()
{
   PathManager::shutdown();
   DetailManager::shutdown();
   if (gClientSceneGraph)
   {
      gClientSceneGraph->removeObjectFromScene(gDecalManager);
      gClientContainer.removeObject(gDecalManager);
      gClientSceneGraph->removeObjectFromScene(gClientSceneRoot);
   }
   if (gServerSceneGraph)
      gServerSceneGraph->removeObjectFromScene(gServerSceneRoot);
   // Everything initScenes added has left its graph by now, so the graphs are not left holding
   // pointers to the roots deleted just ahead of them.
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   delete gDecalManager;
   // Nulled so that later tests of these globals, such as the graph checks above, see that the
   // scenes are gone.
   gClientSceneRoot = gServerSceneRoot = nullptr;
   gClientSceneGraph = gServerSceneGraph = nullptr;
   gDecalManager = nullptr;
}

void updateFrameCounter()
{
   F32 realNow = F32(Platform::getTickCount()) / 1000.0f;
   F32 virtualNow = F32(Platform::getVirtualTime()) / 1000.0f;
   if (!gFpsStarted)
   {
      gFpsCounter.reset(realNow, virtualNow);
      gFpsStarted = true;
   }
   // The script variables change only when the counter reports a refresh, so scripts see a steady
   // figure rather than one that flickers with each frame.
   if (gFpsCounter.update(realNow, virtualNow))
   {
      char text[32];
      // Padded to four characters with one decimal: 59.94 becomes "59.9" and 9.5 becomes " 9.5".
      std::snprintf(text, sizeof(text), "%4.1f", double(gFpsCounter.getRealFps()));
      Con::setVariable("fps::real", text);
      std::snprintf(text, sizeof(text), "%4.1f", double(gFpsCounter.getVirtualFps()));
      Con::setVariable("fps::virtual", text);
   }
}

void drawCanvasFrame()
{
   if (!Canvas)
      return;
   // With gFrameSkip at 3, counts 0, 3 and 6 draw in full and those between only pre-render. The
   // zero test comes first because it also guards the modulo against division by zero.
   bool preRenderOnly = gFrameSkip != 0 && gFrameSkipCounter % U32(gFrameSkip) != 0;
   ++gFrameNumber;
   Canvas->drawFrame(preRenderOnly);
   ++gFrameSkipCounter;
}
} // namespace

// --- libraries ---------------------------------------------------------------

bool initLibraries()
{
   // The GL driver's libraries load off this thread from here to the window.
   // While they load, the dynamic loader's lock is held, and a thread's
   // first use of thread-local storage that has a destructor takes it: the
   // game thread makes its own (the console's return buffers, the objects
   // being registered) before the load starts.
   Con::getReturnBuffer(1);
   Sim::deferDeletionWhileAdding(nullptr);
   PlatformGL::startPreload();
   // On failure the string table, resource manager and console do not exist yet, so initGame must
   // not follow a false result.
   if (!Net::init())
   {
      Platform::messageBoxOK("Network Error", "Unable to initialize the network... aborting.");
      return false;
   }
   PlatformAssert::create();
   FrameTemp::init(FrameTemp::DefaultSize);

   // The string table precedes the resource manager and the console, and shutdownLibraries
   // destroys it after both.
   StringTable::create();
   ResManager::create();
   registerResourceTypes(*ResManager::get());

   Con::init();
   GFXTextureManager::init();
   NetStringTable::create();
   TelnetConsole::create();
   TelnetDebugger::create();

   Processor::init();
   Math::init();
   Platform::init();
   // fontconfig starts on a worker only now, unless the window layer's
   // early start began it: that start may fork (SDL asks D-Bus, which forks
   // to launch a session bus when none is named), and a child forked while
   // another thread holds a lock hangs.
   Platform::initFontRasteriser();
   TSShapeInstance::init();
   return true;
}

void shutdownLibraries()
{
   // Sounds go before the buffers they play.
   alxClose();
   // Resources are purged while the platform and the console are still up; the manager itself goes
   // only after the console.
   if (ResManager::get())
      ResManager::get()->purge();
   RedBook::destroy();
   Platform::shutdown();
   TelnetDebugger::destroy();
   TelnetConsole::destroy();
   NetStringTable::destroy();
   Con::shutdown();
   ResManager::destroy();
   StringTable::destroy();
   FrameTemp::shutdown();
   PlatformAssert::destroy();
   Net::shutdown();
}

// --- game --------------------------------------------------------------------

bool initGame(S32 argc, const char** argv)
{
   Con::setFloatVariable("Video::texResidentPercentage", -1.0f);
   Con::setIntVariable("Video::textureCacheMisses", -1);
   Con::addVariable("timeScale", &gTimeScale);
   Con::addVariable("timeAdvance", &gTimeAdvance);
   Con::addVariable("frameSkip", &gFrameSkip);
   CollisionTest::registerVars();
   // clientProcess calls these each frame, giving the shape viewer the elapsed time and the
   // collision test the camera matrix, so the frame code needs no direct tie to either.
   ClientFrameHooks hooks;
   hooks.setCollisionTestCamera = &CollisionTest::collide;
   hooks.advanceShapeViewer = &ShapeViewer::advance;
   setClientFrameHooks(hooks);
   for (const auto& mask : kTypeMasks)
   {
      char name[64];
      std::snprintf(name, sizeof(name), "$TypeMasks::%s", mask.name);
      // The shift is unsigned so that bit 31 is valid too; the cast then stores it as a negative
      // number with the same bits.
      Con::setIntVariable(name, S32(1u << mask.bit));
   }

   TerrainRender::init();
   queryServersInit();
   registerGameFunctions();
   registerShapeViewerFunctions();
   registerMoveVariables();
   Sim::init();

   ActionMap::createGlobal();
   MaterialPropertyMap::create();
   initScenes();
   initBadWordFilter();
   initChunkMappings();

   // The main scripts run inside this call, so the functions, variables, scenes and global action
   // map they may use have to be set up above it. OnStart comes afterwards, when those scripts
   // have had the chance to define it.
   if (!parseCommandLine(argc, argv))
      return false;
   const char* onStart[] = {"OnStart"};
   Con::execute(1, onStart);
   return true;
}

void shutdownGame()
{
   // Scripts get their exit call first, while the simulation and the scenes still exist.
   const char* onExit[] = {"onExit"};
   Con::execute(1, onExit);
   ServerQuery::reset();
   PathManager::shutdown();
   DetailManager::shutdown();
   gRenderInstManager.shutdown();
   // The simulation shuts down while both scene graphs are still there; the graphs are deleted in
   // the next step.
   Sim::shutdown();
   shutdownScenes();
   MaterialPropertyMap::destroy();
   ActionMap::destroyGlobal();
   lxShadowTextureCache::flushShadowTextures();
   lxShadowProjector::releaseSharedDepthTarget();
   TerrainRender::shutdown();
}

// --- command line --------------------------------------------------------------

void setConnectionTestHandler(ConnectionTestFn handler)
{
   gConnectionTest = handler;
}

// Refers to the live list, which the next parseCommandLine call clears and refills.
const Vector<StringTableEntry>& getMainScriptFolders()
{
   return gMainScriptFolders;
}

bool wasConnectionTestRequested()
{
   return gConnectionTestRequested;
}

// Set directly rather than through evaluated script text, so that an
// argument holding quotes stays one value.
void publishArguments(S32 argc, const char** argv)
{
   Con::setIntVariable("Game::argc", argc);
   for (S32 i = 0; i < argc; ++i)
   {
      // The prefix takes 11 characters and an index at most 10 digits, so the name fits with its
      // terminator.
      char name[32];
      std::snprintf(name, sizeof(name), "$Game::argv%d", i);
      // Argument 0 falls back to argv[0] when the platform returns an empty path.
      const char* path = i == 0 ? Platform::getExecutablePath() : "";
      Con::setVariable(name, *path ? path : argv[i]);
   }
}

// A folder named with "-m:" is a mod: its files must be known to the
// resource manager, or its main script (and everything it loads) is missing.
static void addModFoldersToResources()
{
   if (!ResourceManager) return;
   std::string paths = ResourceManager->getModPaths();
   bool added = false;
   for (StringTableEntry folder : gMainScriptFolders)
   {
      // Wrapping both sides in semicolons matches whole entries only: in "common;vexa" a folder
      // "vex" is searched as ";vex;" and not found. The string is rebuilt on each pass, so a
      // folder named twice is added once.
      std::string known = ";" + paths + ";";
      if (known.find(std::string(";") + folder + ";") != std::string::npos) continue;
      paths += paths.empty() ? "" : ";";
      paths += folder;
      added = true;
   }
   // The full joined list is passed, earlier paths included, and only when a folder was new.
   if (added) ResourceScript::addModPaths(paths.c_str());
}

bool parseCommandLine(S32 argc, const char** argv)
{
   gMainScriptFolders.clear();
   gMainScriptFolders.push_back(StringTable::insert("common"));
   gMainScriptFolders.push_back(StringTable::insert("vexa"));
   gConnectionTestRequested = false;
   Con::setVariable("$Game::Path", "vexa");
   publishArguments(argc, argv);

   for (S32 i = 0; i < argc; ++i)
   {
      const char* arg = argv[i];
      // The offset skips the prefix, so "-m:extra" adds "extra". The journal switches below also
      // need a game object; without one they match nothing and are passed over.
      if (std::strncmp(arg, "-m:", 3) == 0)
         gMainScriptFolders.push_back(StringTable::insert(arg + 3));
      else if (std::strncmp(arg, "-js:", 4) == 0 && Game)
         Game->startJournalRecording(arg + 4);
      else if (std::strncmp(arg, "-jp:", 4) == 0 && Game)
         Game->startJournalPlayback(arg + 4, false);
      else if (std::strncmp(arg, "-jd:", 4) == 0 && Game)
         Game->startJournalPlayback(arg + 4, true);
      else if (std::strcmp(arg, "-conntest") == 0)
      {
         // Ends the scan at once: later arguments are not looked at, no mod folders are added and
         // no main script runs. The quit event then ends the main loop. Since the result is still
         // true, initGame goes on to call OnStart.
         gConnectionTestRequested = true;
         if (gConnectionTest)
            gConnectionTest(false);
         if (Game)
            Game->postEvent(QuitEvent());
         return true;
      }
   }
   addModFoldersToResources();
   for (StringTableEntry folder : gMainScriptFolders)
   {
      char line[1100];
      // For the folder "common" the text is exec("common/main.cs"); and the console's eval command
      // runs it. Folders run in list order, so "-m:" scripts come last and can build on the
      // standard ones.
      std::snprintf(line, sizeof(line), "exec(\"%s/main.cs\");", folder);
      const char* evalArgs[] = {"eval", line};
      Con::execute(2, evalArgs);
   }
   return true;
}

// --- time events -------------------------------------------------------------

U32 clampElapsedTime(U32 elapsed)
{
   // After a stall of 5000 ms the step is 1024 ms. The rest is dropped, not caught up later, as
   // processTimeEvent gives the platform clock the clamped value too.
   return elapsed > 1024 ? 1024 : elapsed;
}

U32 computeSimDelta(U32 clampedElapsed, F32 timeScale, S32 timeAdvance)
{
   if (timeAdvance != 0)
      return U32(timeAdvance);
   // The fraction is lost, not carried over: 33 ms at a scale of 0.5 gives 16.5 and steps 16 ms.
   F32 scaled = F32(clampedElapsed) * timeScale;
   // A zero or negative scale stops the simulation. The test comes before the cast because
   // converting a negative float to unsigned is undefined.
   return scaled > 0.0f ? U32(scaled) : 0;
}

void processTimeEvent(const TimeEvent& event)
{
   U32 elapsed = clampElapsedTime(event.elapsedTime);
   U32 delta = computeSimDelta(elapsed, gTimeScale, gTimeAdvance);
   // The platform clock gets the clamped but unscaled time; only the simulation steps below use
   // delta.
   Platform::advanceTime(elapsed);

   // True only when at least one whole tick ran, so frames that complete no tick skip the server's
   // network pass.
   if (serverProcess(delta))
      GNet->processServer();
   Sim::advanceTime(delta);
   // Runs after the server ticks and the simulation's events of the same step. The result is false
   // between ticks and while the server connection is backlogged, and processClient is then
   // skipped.
   if (clientProcess(delta))
      GNet->processClient();

   Material::updateTime();
   ObjectShadows::cleanupShadowSets();
   lxShadowTextureCache::cleanupShadowTextures();
   // Drawn after clientProcess, which has just blended the ticking objects to this frame's point
   // between ticks.
   drawCanvasFrame();
   // A sound device asked for after this frame starts opening now, and one
   // opened meanwhile is taken over.
   alxFrameDrawn();
   GNet->processConnections();
   updateFrameCounter();
   Con::setFloatVariable("Sim::Time", F32(Platform::getVirtualTime()) / 1000.0f);
}

// --- the other events ----------------------------------------------------------

void processInputEvent(const InputEvent& event)
{
   // Tells scripts about mouse axis moves without consuming them: the same event goes on to the
   // handlers below.
   if (event.deviceType == MouseDeviceType && event.action == SI_MOVE &&
       (event.objType == SI_XAXIS || event.objType == SI_YAXIS))
      Con::evaluatef(event.objType == SI_XAXIS ? "MouseMoveCallback( \"X\", %f );"
                                               : "MouseMoveCallback( \"Y\", %f );",
                     double(event.fValue));
   // The global map is asked first, so its bindings work even while the canvas would take the
   // input. The ordinary action maps get only what both the global map and the canvas leave.
   if (ActionMap::handleEventGlobal(event))
      return;
   if (Canvas && Canvas->routeInputEvent(event))
      return;
   ActionMap::handleEvent(event);
}

void processMouseMoveEvent(const MouseMoveEvent& event)
{
   if (Canvas)
      Canvas->routeMouseMoveEvent(event);
}

void processRefreshWindow()
{
   if (Canvas)
      Canvas->resetDirtyRects();
}

void processPacketReceiveEvent(const PacketReceiveEvent& event)
{
   GNet->handlePacket(event);
}

void processConsoleEvent(const ConsoleEvent& event)
{
   const char* argv[] = {"eval", event.data};
   // Posted for the current time instead of being run here, so console text executes in order with
   // the simulation's other events.
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(2, argv), Sim::getCurrentTime());
}

void processConnectedReceiveEvent(const ConnectedReceiveEvent& event)
{
   TCPObject::handleReceiveEvent(event);
}

void processConnectedAcceptEvent(const ConnectedAcceptEvent& event)
{
   TCPObject::handleAcceptEvent(event);
}

void processConnectedNotifyEvent(const ConnectedNotifyEvent& event)
{
   TCPObject::handleNotifyEvent(event);
}

// --- frame counter -------------------------------------------------------------

void FpsCounter::reset(F32 realNow, F32 virtualNow)
{
   // Zero stands for no measurement yet; the getters then return 0 instead of dividing by it.
   mReal = mVirtual = 0.0f;
   mLastReal = realNow;
   mLastVirtual = virtualNow;
   mNext = realNow + 0.25f;
   mCount = 0;
}

bool FpsCounter::update(F32 realNow, F32 virtualNow)
{
   // The first update after a reset has no earlier frame to measure from, so it only records the
   // clocks.
   if (++mCount > 1)
   {
      // These hold smoothed seconds per frame, and the getters invert them. From an average of
      // 0.020 (50 fps), a single 0.100 s frame gives 0.0186 + 0.007 = 0.0256, or about 39 fps, so
      // one slow frame only dents the figure.
      mReal = mReal * 0.93f + (realNow - mLastReal) * 0.07f;
      mVirtual = mVirtual * 0.93f + (virtualNow - mLastVirtual) * 0.07f;
   }
   mLastReal = realNow;
   mLastVirtual = virtualNow;
   // Together with the 0.25 added to mNext, this spaces refreshes more than 0.75 s apart: a reset
   // at 10.0 sets mNext to 10.25, and the first true result comes after 10.75.
   if (realNow - mNext <= 0.5f)
      return false;
   mNext = realNow + 0.25f;
   return true;
}
