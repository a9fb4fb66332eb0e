// Fuzz target: combat resolutions carried by the match to the combat result
// screen "GUI_CombatRes", and the player working the screen.
//
// Each input sets up a match hosted here, as the match data makes it (the
// unit types 41, 42 and 43 registered), and the screen as the script
// function "loadCombatResolutionGui" makes it, on a canvas of a null device
// of 1024 x 768. The first byte picks the match: bit 0 set a mission, else
// a battle between players 1 (local) and 2; bit 1 an unranked one. The rest
// is a list of records (one op byte, one length byte L, L bytes); op % 10:
//   0  a combat resolution written from the bytes (ResolutionSource: the
//      points, losses of known and unknown unit types, the frames' times,
//      the soul-shard ratio, the victory flag, looted items of known and
//      unknown types that may or may not dissolve, the soul shards)
//   1  the bytes as the body of a combat resolution, as they come
//   2  ticks of the count-down (1 + the first byte % 64)
//   3  next (the frames' next button), 4  back
//   5  a row's button (the first byte picks the row, the second the button)
//   6  all rows' buttons of one kind (the all-to buttons of the gains frame)
//   7  the screen made again by "loadCombatResolutionGui"
//   8  the screen finished (as at the end of the last frame)
//   9  nothing but the frame below
// Every resolution reaches the match as the controller hands it over
// (MatchUpdateMessage, handleMatchUpdate); a frame is drawn after each
// record, which also checks the count-down's expiry. The finish's script
// "endGame();" deletes the screen while it runs, as the shipped scripts
// take it down. Nothing may crash, hang, leak or read outside its buffers.
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "matchFuzzSupport.h"

#include "gfx/Null/gfxNullDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gui/core/guiCanvas.h"

#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gui/combatres/guiCResButton.h"
#include "stormgild/gui/combatres/guiCResRows.h"
#include "stormgild/gui/combatres/guiFrameCombatRes.h"
#include "stormgild/unit/unitType.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
constexpr U32 CombatResolutionKind = 20;
const S32 kUnitTypes[] = {41, 42, 43};
// Looted item types the item data knows (the last the soul shards').
const U32 kItemTypes[] = {51, 52, 53};

// The record's bytes, read front to back; 0 once they are used up.
class ResolutionSource
{
public:
   ResolutionSource(const uint8_t* bytes, size_t length) : mAt(bytes), mEnd(bytes + length) {}
   U8 byte() { return mAt < mEnd ? *mAt++ : 0; }
   U32 word() { return U32(byte()) << 8 | byte(); }

private:
   const uint8_t* mAt;
   const uint8_t* mEnd;
};

// Big-endian fields of a game-server body.
class BodyWriter
{
public:
   void u8(U8 value) { mBytes.push_back(value); }
   void u16(U16 value) { u8(U8(value >> 8)), u8(U8(value)); }
   void u32(U32 value) { u16(U16(value >> 16)), u16(U16(value)); }
   void f32(F32 value)
   {
      U32 bits;
      std::memcpy(&bits, &value, sizeof bits);
      u32(bits);
   }
   void text(const char* value)
   {
      u16(U16(std::strlen(value)));
      mBytes.insert(mBytes.end(), value, value + std::strlen(value));
   }
   std::vector<U8>& bytes() { return mBytes; }

private:
   std::vector<U8> mBytes;
};

// The item data: one category ("Weapon") and the item types of kItemTypes;
// bit 0x20 of a type's flags keeps it from dissolving.
void writeItemData(BodyWriter& out, ResolutionSource& in)
{
   out.u32(0); // modifiers
   out.u32(0); // abilities
   out.u32(1);
   out.u32(1), out.text("Weapon"), out.text("");
   out.u32(std::size(kItemTypes));
   for (U32 type : kItemTypes)
   {
      out.u32(type), out.text("Blade"), out.text("blade");
      out.u32(in.word()), out.u32(1);           // value, category
      out.u32(0), out.u32(0), out.u32(0);       // modifiers, ability, level
      out.u32(0), out.u32(0), out.u32(in.byte() & 0x20 ? 0x20 : 0); // usable, subtype, flags
      out.u32(0), out.u32(0);                   // durability, duration
      out.f32(0.0f), out.f32(0.0f), out.f32(0.0f);
   }
}

// A looted item of a known type (or, for a pick of 3, an unknown one).
void writeLootedItem(BodyWriter& out, ResolutionSource& in)
{
   const U8 pick = in.byte() % 4;
   out.u32(pick < 3 ? kItemTypes[pick] : 99);
   out.text("Blade"), out.text("../blade"), out.text(""), out.text("");
   out.u16(U16(in.byte() % 4 == 0 ? in.word() : in.byte() % 4));
   out.u8(in.byte() & 1);
   out.f32(F32(in.byte()) / 40.0f);
   out.u8(in.byte() & 1);
}

std::vector<U8> resolutionBody(ResolutionSource& in)
{
   BodyWriter out;
   out.u32(CombatResolutionKind);
   out.u32(in.word()), out.u32(in.word()); // resurrection points, their maximum
   const U8 losses = in.byte() % 6;
   out.u32(losses);
   for (U8 i = 0; i < losses; ++i)
   {
      const U8 pick = in.byte() % 4;
      out.u32(pick < 3 ? U32(kUnitTypes[pick]) : 1000u + in.byte());
      out.u32(in.byte() % 9), out.u32(in.byte() % 40), out.u32(in.byte() % 12);
   }
   out.text("Held the field");
   const U8 quest = in.byte();
   out.u32(quest & 0x80 ? 0xFFFFFFFFu : quest % 3);
   out.u8(0);
   out.u32(in.byte() * 40u), out.u32(in.byte() * 40u); // gains and resurrection times
   out.f32(F32(in.byte()) / 255.0f);
   out.u32(1000);
   out.u8(in.byte() & 1); // victory
   const bool loot = (in.byte() & 3) != 0;
   out.u8(loot);
   if (!loot)
      return std::move(out.bytes());
   out.u8(1);
   writeItemData(out, in);
   const U8 items = in.byte() % 5;
   out.u32(items);
   for (U8 i = 0; i < items; ++i)
      writeLootedItem(out, in);
   out.u32(in.byte() & 1 ? kItemTypes[2] : 0);
   out.u32(U32(S32(S8(in.byte()))));
   out.f32(F32(in.byte())), out.f32(F32(in.byte()) / 10.0f);
   return std::move(out.bytes());
}

// The match data: a patria per player and the three unit types.
std::unique_ptr<MatchDataMessage> makeData(bool mission)
{
   std::unique_ptr<MatchDataMessage> data;
   if (mission)
   {
      auto single = std::make_unique<SinglePlayerDataMessage>();
      single->mMissionKind = SinglePlayerDataMessage::Mission;
      single->mMissionType = 1;
      data = std::move(single);
   }
   else
      data = std::make_unique<PvpMatchDataMessage>();
   for (U32 id : {1u, 2u})
   {
      auto patria = std::make_unique<Patria>();
      patria->mRace = id;
      patria->mExpeditionSize = 10;
      data->mPatrias[id] = std::move(patria);
   }
   data->mSettings = std::make_unique<MatchSettings>();
   for (S32 id : kUnitTypes)
   {
      auto type = std::make_unique<UnitType>();
      type->setUnitId(id);
      type->setUnitName("Warden");
      data->mUnitTypes.add(std::move(type));
   }
   data->mMissionName = "Glade";
   return data;
}

// The screen's scripts as the shipped ones behave: the screen made afresh
// and shown, taken down by "endGame();".
void defineScripts()
{
   Con::evaluate(
      "new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 12; };"
      "%p = \"gui_profile_default gui_profile_very_large_ml_text gui_profile_medium_ml_text"
      " gui_profile_medium_bl_ml_text gui_profile_small_ml_text gui_profile_small_bl_ml_text\";"
      "for (%i = 0; %i < getWordCount(%p); %i++)"
      "  eval(\"new GuiControlProfile(\" @ getWord(%p, %i) @ \") { modal = true; };\");"
      "function loadCombatResolutionGui() {"
      "  if (isObject(GUI_CombatRes)) GUI_CombatRes.delete();"
      "  new GuiFrameCombatRes(GUI_CombatRes) { position = \"0 0\"; extent = \"1024 768\"; };"
      "  Canvas.pushDialog(GUI_CombatRes);"
      "}"
      "function endGame() { if (isObject(GUI_CombatRes)) GUI_CombatRes.delete(); }"
      "function loadStartMatchGui2() { $fuzzLobby++; }");
}

GuiFrameCombatRes* screen()
{
   GuiFrameCombatRes* frame = nullptr;
   return findCombatResFrame(frame) ? frame : nullptr;
}

// The current frame's rows, or none.
std::vector<GuiCResObject*> rows()
{
   GuiFrameCombatRes* frame = screen();
   GuiCResFrame* current = frame ? frame->getCurrentFrame() : nullptr;
   GuiCResObjectContainer* container = current ? current->getRows() : nullptr;
   return container ? container->getRows() : std::vector<GuiCResObject*>();
}

void pressRowButton(U8 row, U8 button)
{
   std::vector<GuiCResObject*> all = rows();
   if (all.empty())
      return;
   GuiCResObject* chosen = all[row % all.size()];
   switch (button % 3)
   {
   case 0:
      chosen->onLeftButton();
      break;
   case 1:
      chosen->onMiddleButton();
      break;
   default:
      chosen->onRightButton();
   }
}

void pressAllRows(U8 button)
{
   GuiFrameCombatRes* frame = screen();
   GuiCResFrame* current = frame ? frame->getCurrentFrame() : nullptr;
   GuiCResObjectContainer* container = current ? current->getRows() : nullptr;
   if (!container)
      return;
   if (button % 3 == 0)
      container->applyLeftToAll();
   else if (button % 3 == 1)
      container->applyMiddleToAll();
   else
      container->applyRightToAll();
}

void tickTimer(U8 count)
{
   for (U32 i = 0; i <= count % 64u; ++i)
   {
      GuiFrameCombatRes* frame = screen();
      GuiCombatResTimer* timer = frame ? frame->getTimer() : nullptr;
      if (!timer)
         return;
      timer->tick();
   }
}

// One record; resolutions have been read from the stream in record order.
void apply(SimObjectPtr<Match>& match, NetworkStream& stream, U8 op, const std::vector<U8>& body,
           const uint8_t* bytes, size_t length)
{
   const U8 first = length > 0 ? bytes[0] : 0;
   const U8 second = length > 1 ? bytes[1] : 0;
   switch (op % 10)
   {
   case 0:
   case 1:
   {
      MatchUpdateMessage update;
      stream.readFrameBody(U32(body.size()));
      try
      {
         update.unpack(stream);
      }
      catch (const MessageFormatException&)
      {
         // handed over as far as it was read, without part
      }
      update.completeOnMainThread(match);
      if (match)
         match->handleMatchUpdate(update);
      break;
   }
   case 2:
      tickTimer(first);
      break;
   case 3:
      onCombatResNext();
      break;
   case 4:
      onCombatResBack();
      break;
   case 5:
      pressRowButton(first, second);
      break;
   case 6:
      pressAllRows(first);
      break;
   case 7:
      Con::evaluate("loadCombatResolutionGui();");
      break;
   case 8:
      if (GuiFrameCombatRes* frame = screen())
         frame->finish();
      break;
   default:
      break;
   }
}

void startOnce()
{
   static bool started = [] {
      startQuietSimulation();
      GFXTextureManager::init();
      GFXDevice::startActive(new GFXNullDevice, 1024, 768);
      defineScripts();
      return true;
   }();
   (void)started;
}

SimObjectPtr<GuiCanvas> makeCanvas()
{
   auto* canvas = new GuiCanvas;
   if (!canvas->registerObject("Canvas"))
      abort();
   Canvas = canvas;
   canvas->setExtent(Point2I(1024, 768));
   auto* root = new GuiControl;
   root->setExtent(Point2I(1024, 768));
   root->registerObject();
   canvas->setContent(root);
   return canvas;
}
} // namespace

extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startOnce();
   if (size < 1 || size > 4096)
      return 0;
   struct Record
   {
      U8 op;
      std::vector<U8> body;
      const uint8_t* bytes;
      size_t length;
   };
   std::vector<Record> records;
   std::vector<U8> wire;
   forEachRecord(data + 1, size - 1, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      std::vector<U8> body;
      if (op % 10 == 0)
      {
         ResolutionSource source(bytes, length);
         body = resolutionBody(source);
      }
      else if (op % 10 == 1)
      {
         body = {0, 0, 0, U8(CombatResolutionKind)};
         body.insert(body.end(), bytes, bytes + length);
      }
      wire.insert(wire.end(), body.begin(), body.end());
      records.push_back({op, std::move(body), bytes, length});
   });
   int ends[2];
   if (!feedSocketPair(wire.data(), wire.size(), ends))
      return 0;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      SimObjectPtr<GuiCanvas> canvas = makeCanvas();
      const bool mission = data[0] & 1;
      SimObjectPtr<Match> match = makeHostedMatch(mission, *makeData(mission), data[0] & 2);
      Con::evaluate("loadCombatResolutionGui();");
      for (const Record& record : records)
      {
         apply(match, stream, record.op, record.body, record.bytes, record.length);
         if (canvas)
            canvas->drawFrame(false);
      }
      if (GuiFrameCombatRes* frame = screen())
         frame->deleteObject();
      if (canvas)
         canvas->deleteObject();
   }
   ::close(ends[1]);
   ServerCoupling::getInstance()->setMatch(nullptr);
   UnitType::clearRegistry();
   return 0;
}
