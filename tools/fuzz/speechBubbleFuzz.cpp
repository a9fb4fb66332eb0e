// Fuzz target: dialogue lines sent to the combat display's speech bubbles
// (the script method createBubble of "GUI_C_SpeechBubbleFrame") between
// ticks of the 32 ms clock and frames drawn on the null device, while the
// speakers move anywhere (far off, behind the camera, onto the camera's
// plane), are deleted and come back, the battle view "PlayGui" goes and
// comes back, and bubbles are clicked or deleted under the frame. Nothing
// may crash, hang, leak or grow without bound: the frame keeps at most
// MaxBubbles bubbles of bounded text.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bits 0-2: 0 the bytes as a line; 1 a line "[k]" followed by the bytes
// repeated (first byte + 1) x 64 times (huge word counts); 2 speaker k
// moves to three floats of the bytes (kept within a million units); 3 speaker k is deleted; 4 speaker k
// comes back with a leader; 5 "PlayGui" is deleted or made again; 6 the
// newest bubble is clicked, 7 deleted. k is op bits 3-4 (squad ids 0-3). Op
// bit 5 runs 1-8 ticks with a frame after each, bit 6 one frame.
#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gui/core/guiCanvas.h"
#include "platform/iTickable.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/gui/combat/guiSpeechBubble.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using Thaumarchs::GuiRTSTSCtrl;
using Thaumarchs::GuiSpeechBubble;
using Thaumarchs::GuiSpeechBubbleFrame;
using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitData;

constexpr U32 SpeakerCount = 4;
constexpr U32 RepeatUnit = 64;

// The battle view over the whole 1024 x 768 screen with identity matrices:
// a world point (x, y, depth) lands at ((1 + x) 512, (1 - y) 384).
class FuzzView : public GuiRTSTSCtrl
{
public:
   FuzzView() { mSaveViewport = RectI(0, 0, 1024, 768); }
};

UnitData* gUnitData = nullptr;
GuiCanvas* gCanvas = nullptr;

class Scene
{
public:
   Scene()
   {
      frame = new GuiSpeechBubbleFrame;
      if (registerOrDelete(frame.getObject()) && gCanvas)
         gCanvas->addObject(frame);
      remakeView();
      for (U32 k = 0; k < SpeakerCount; ++k)
         makeSpeaker(k);
   }
   ~Scene()
   {
      deleteIfThere(frame);
      deleteIfThere(view);
      for (U32 k = 0; k < SpeakerCount; ++k)
         deleteSpeaker(k);
   }

   void say(const std::string& line)
   {
      if (frame)
         frame->createBubble(line);
   }
   void moveSpeaker(U32 k, const Point3F& at)
   {
      if (Unit* leader = units[k])
      {
         MatrixF transform;
         transform.setPosition(at);
         leader->setTransform(transform);
      }
   }
   void deleteSpeaker(U32 k)
   {
      deleteIfThere(units[k]);
      deleteIfThere(squads[k]);
   }
   void makeSpeaker(U32 k)
   {
      if (squads[k] && units[k])
         return;
      // A squad or leader that went by itself: the other goes too.
      deleteSpeaker(k);
      auto* squad = new Squad;
      squad->makeClientOnly();
      squad->setSpawnTemplateId(S32(k));
      squads[k] = registerOrDelete(squad);
      auto* unit = new Unit;
      unit->makeClientOnly();
      unit->setDataBlock(gUnitData);
      MatrixF transform;
      transform.setPosition(Point3F(0.25f * F32(k), 0.1f, 0.5f));
      unit->setTransform(transform);
      units[k] = registerOrDelete(unit);
      if (squads[k] && units[k])
      {
         squads[k]->addUnit(units[k]);
         units[k]->setSquad(squads[k]);
      }
   }
   void remakeView()
   {
      if (deleteIfThere(view))
         return;
      auto* made = new FuzzView;
      made->assignName("PlayGui");
      view = registerOrDelete(made);
   }
   GuiSpeechBubble* newest() const
   {
      if (!frame || frame->getBubbles().empty())
         return nullptr;
      return frame->getBubbles().back()->bubble;
   }
   void render()
   {
      if (frame)
         frame->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768));
   }

private:
   template <class T> static bool deleteIfThere(SimObjectPtr<T>& held)
   {
      T* object = held;
      held = nullptr;
      if (object)
         object->deleteObject();
      return object != nullptr;
   }

   SimObjectPtr<GuiSpeechBubbleFrame> frame;
   SimObjectPtr<GuiRTSTSCtrl> view;
   std::array<SimObjectPtr<Squad>, SpeakerCount> squads;
   std::array<SimObjectPtr<Unit>, SpeakerCount> units;
};

// Three floats of the bytes, each kept within +-Reach (not finite: 0). Units
// never stand where the scene's bins cannot hold them: a ghost update that
// puts one there is refused before it moves it. Far points still project
// millions of pixels off the screen.
Point3F pointOf(const uint8_t* bytes, size_t length)
{
   constexpr F32 Reach = 1.0e6f;
   F32 xyz[3] = {0.0f, 0.0f, 0.0f};
   std::memcpy(xyz, bytes, length < sizeof(xyz) ? length : sizeof(xyz));
   for (F32& value : xyz)
      value = std::isfinite(value) ? std::clamp(value, -Reach, Reach) : 0.0f;
   return Point3F(xyz[0], xyz[1], xyz[2]);
}

void runRecord(Scene& scene, U8 op, const uint8_t* bytes, size_t length)
{
   const U32 k = (op >> 3) & 3;
   const std::string text(reinterpret_cast<const char*>(bytes), length);
   switch (op & 7)
   {
   case 0: scene.say(text); break;
   case 1:
   {
      std::string line = "[" + std::to_string(k) + "]";
      const size_t times = (length ? size_t(bytes[0]) + 1 : 1) * RepeatUnit;
      for (size_t i = 0; i < times && !text.empty(); ++i)
         line += text;
      scene.say(line);
      break;
   }
   case 2: scene.moveSpeaker(k, pointOf(bytes, length)); break;
   case 3: scene.deleteSpeaker(k); break;
   case 4: scene.makeSpeaker(k); break;
   case 5: scene.remakeView(); break;
   case 6:
      if (GuiSpeechBubble* bubble = scene.newest())
         bubble->onMouseUp(GuiEventInfo());
      break;
   default:
      if (GuiSpeechBubble* bubble = scene.newest())
         bubble->deleteObject();
      break;
   }
   if (op & 0x20)
      for (U32 i = 0, ticks = 1 + (length ? bytes[0] & 7 : 0); i < ticks; ++i)
      {
         ITickable::advanceTime(ITickable::TickMs);
         scene.render();
      }
   if (op & 0x40)
      scene.render();
}
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

// The console, the null device, its textures and the resource manager start
// once (the bubbles' fonts stay cached between inputs, as in the game); each
// input gets a fresh frame, view and speakers.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   startQuietSimulation();
   Con::setVariable("$Con::logBufferEnabled", "0");
   GFXTextureManager::init();
   GFXDevice::startActive(new GFXNullDevice, 1024, 768);
   ResManager::create();
   for (const char* profile : {"GuiDefaultProfile", "gui_profile_default", "gui_profile_default_modal",
                               "gui_profile_dialogue_ml_text"})
      Con::evaluate((std::string("new GuiControlProfile(") + profile +
                     ") { fontType = \"Arial\"; fontSize = 14; modal = true; };")
                        .c_str());
   gCanvas = new GuiCanvas;
   gCanvas->registerObject("Canvas");
   gCanvas->setExtent(Point2I(1024, 768));
   gUnitData = new UnitData;
   gUnitData->assignId();
   gUnitData->registerObject();
   char error[256] = {};
   gUnitData->preload(true, error);
   // Fonts hold glyph textures of the device: they go first.
   std::atexit([]
               {
                  ResManager::destroy();
                  GFXDevice::destroyAll();
               });
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   Scene scene;
   forEachRecord(data, size, [&](U8 op, const uint8_t* bytes, size_t length)
                 { runRecord(scene, op, bytes, length); });
   return 0;
}
