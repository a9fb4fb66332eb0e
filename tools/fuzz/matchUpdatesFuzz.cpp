// Fuzz target: any match-update parts carried out by a match that this
// client hosts, a battle between players or a mission, each set up afresh
// for an input from a small fixed match data (one unit type, a patria per
// player, the players' upgrade tables, a mission of type 1 with its icon),
// with an upgradeable location of player 1 under action point id 1.
//
// The first byte picks the match: bit 0 clear a battle between players 1
// (local, the host) and 2, set a mission of player 1; bit 1 set: the hero
// panel "GUI_C_THPanel" (with its summon button) exists from the start,
// else the match keeps what it is sent for a panel made after the last
// record, which then takes it; bit 2 set: the whole combat display
// "GUI_Combat" exists from the start, as the battle scripts make it (on a
// null device of 1024 x 768), with its objectives box, victory bar,
// process queue, training overview and its own hero panel in place of the
// one of bit 1. The rest is a list of records: one op byte, one length
// byte L, L bytes. The bytes are the body of a part of kind op & 63, read
// by MatchUpdateMessage::unpack from one frame body (a part that breaks
// its layout is handed over without part, as far as it was read),
// completed on the main thread as the controller does and handed to the
// match's handleMatchUpdate. Op bit 6 adds a 32 ms step of the match, the
// hero panel and the combat display's process queue and training overview,
// bit 7 a frame of its points. The precautions parts reach the game's own
// precautions screen ("GUI_Precautions", made by the match's
// "GUI_Build_Precautions" as the shipped scripts make it, without a
// window), which goes after each input.
// Nothing may crash, hang, leak or read outside its buffers.
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "matchFuzzSupport.h"

#include "gfx/Null/gfxNullDevice.h"
#include "gfx/texture/gfxTextureManager.h"

#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiFrameCombat.h"
#include "stormgild/gui/combat/guiProcessQueue.h"
#include "stormgild/gui/combat/guiThaumarchPanel.h"
#include "stormgild/gui/combat/guiTrainingOverview.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

#include <memory>
#include <vector>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
std::shared_ptr<StrategicLocationUpgrade> upgrade(U32 id, S32 level, std::set<S32> next)
{
   auto made = std::make_shared<StrategicLocationUpgrade>();
   made->mUpgradeId = id;
   made->mLevel = level;
   made->mFlags = id == 22 ? StrategicLocationUpgrade::SpawnsUnits : 0;
   made->mNextUpgrades = std::move(next);
   made->mName = "walls";
   return made;
}

// The fixed match data of the players' ids.
void fillCommon(MatchDataMessage& data, std::initializer_list<U32> players)
{
   for (U32 id : players)
   {
      auto patria = std::make_unique<Patria>();
      patria->mRace = id;
      patria->mExpeditionSize = 10;
      data.mPatrias[id] = std::move(patria);
   }
   data.mSettings = std::make_unique<MatchSettings>();
   auto type = std::make_unique<UnitType>();
   type->setUnitId(42);
   type->setUnitName("Pikemen");
   data.mUnitTypes.add(std::move(type));
   data.mMissionName = "Glade";
   data.mFifthText = "Hold the glade";
}

std::unique_ptr<MatchDataMessage> makeData(bool mission)
{
   if (mission)
   {
      auto data = std::make_unique<SinglePlayerDataMessage>();
      fillCommon(*data, {1});
      data->mMissionKind = SinglePlayerDataMessage::Mission;
      data->mIcon = "quest_icon";
      data->mMissionType = 1;
      data->mMissionValue = 777;
      data->mThirdValue = 50;
      return data;
   }
   auto data = std::make_unique<PvpMatchDataMessage>();
   fillCommon(*data, {1, 2});
   for (U32 id : {1u, 2u})
      data->mUpgradeTables[id] = {{21, upgrade(21, 0, {22})}, {22, upgrade(22, 1, {})}};
   return data;
}

// A match of the kind, hosted here, set up and made the current match with
// its upgradeable location 1; null when the set-up refused.
Match* makeMatch(bool mission)
{
   SimObjectPtr<Match> alive = makeHostedMatch(mission, *makeData(mission));
   if (!alive)
      return nullptr;
   Match* match = alive;
   auto* location = registerOrDelete(new APUpgradeable);
   auto* record = new ActionPoint;
   record->mActionPointId = 1;
   record->mPlayerId = 1;
   record = registerOrDelete(record);
   if (location && record)
   {
      location->setRecord(record);
      location->setOwnerId(1);
      location->setCanAct(true);
      location->setCurrentUpgrade(match->getPlayer(1)->getUpgrade(21));
      match->mActionPoints[1] = location;
   }
   else
   {
      if (record)
         record->deleteObject();
      if (location)
         location->deleteObject();
   }
   return match;
}

// The hero panel as the battle's scripts make it: registered and woken.
SimObjectPtr<GuiThaumarchPanel> makePanel()
{
   auto* panel = new GuiThaumarchPanel;
   panel->assignName("GUI_C_THPanel");
   SimObjectPtr<GuiThaumarchPanel> made = registerOrDelete(panel);
   if (made)
      made->awaken();
   return made;
}

// The combat display as the battle scripts make it, registered and woken;
// null when it refused.
SimObjectPtr<GuiFrameCombat> makeCombatFrame()
{
   auto* frame = new GuiFrameCombat;
   frame->setExtent(Point2I(1024, 768));
   frame->assignName(GuiFrameCombat::ObjectName);
   SimObjectPtr<GuiFrameCombat> made = registerOrDelete(frame);
   if (made)
      made->awaken();
   return made;
}

// A 32 ms step of the display's own timers and ticks.
void stepCombatFrame(const SimObjectPtr<GuiFrameCombat>& frame)
{
   if (GuiCombat* panel = frame ? frame->getMainPanel() : nullptr)
      if (GuiProcessQueue* queue = panel->getProcessQueue())
         queue->onTimerTick();
   if (GuiTrainingOverview* overview = frame ? frame->getTrainingOverview() : nullptr)
      overview->tick();
}

// One part of kind with its body, read from the stream's next frame body.
void carryOut(SimObjectPtr<Match>& match, SimObjectPtr<GuiThaumarchPanel>& panel,
              const SimObjectPtr<GuiFrameCombat>& frame, NetworkStream& stream, U8 op,
              const std::vector<U8>& body)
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
   if (match && (op & 64))
      match->tick();
   if (panel && (op & 64))
      panel->onTimerTick();
   if (op & 64)
      stepCombatFrame(frame);
   if (match && (op & 128))
      match->advancePoints(0.032f);
}

// The screen the precaution init builds, as the shipped scripts build it.
void defineScreens()
{
   Con::evaluate("function GUI_Build_Precautions() {"
                 "  if (isObject(GUI_Precautions)) GUI_Precautions.delete();"
                 "  new GuiFramePrecautions(GUI_Precautions) { position = \"0 0\"; extent = \"1024 768\"; };"
                 "}");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = (startQuietSimulation(), defineScreens(), GFXTextureManager::init(),
                        GFXDevice::startActive(new GFXNullDevice, 1024, 768), true);
   (void)ready;
   if (size < 1 || size > 4096)
      return 0;
   // Each record's body: the u32 kind, then its bytes.
   std::vector<std::pair<U8, std::vector<U8>>> records;
   std::vector<U8> wire;
   forEachRecord(data + 1, size - 1, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      std::vector<U8> body = {0, 0, 0, U8(op & 63)};
      body.insert(body.end(), bytes, bytes + length);
      wire.insert(wire.end(), body.begin(), body.end());
      records.emplace_back(op, std::move(body));
   });
   int ends[2];
   if (!feedSocketPair(wire.data(), wire.size(), ends))
      return 0;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      SimObjectPtr<Match> match = makeMatch(data[0] & 1);
      const bool display = (data[0] & 4) != 0;
      SimObjectPtr<GuiFrameCombat> frame = display ? makeCombatFrame() : nullptr;
      SimObjectPtr<GuiThaumarchPanel> panel;
      if (display)
         panel = frame ? frame->getThaumarchPanel() : nullptr;
      else if (data[0] & 2)
         panel = makePanel();
      for (const auto& [op, body] : records)
         carryOut(match, panel, frame, stream, op, body);
      if (!display && !(data[0] & 2) && match)
         panel = makePanel();
      if (frame)
         frame->deleteObject();
      else if (panel)
         panel->deleteObject();
   }
   ::close(ends[1]);
   if (SimObject* screen = Sim::findObject("GUI_Precautions"))
      screen->deleteObject();
   ServerCoupling::getInstance()->setMatch(nullptr);
   UnitType::clearRegistry();
   return 0;
}
