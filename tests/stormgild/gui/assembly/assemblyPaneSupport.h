// The setting of the assembly panes' tests: a window, a data root with the
// shipped phrases and a few pictures, and a current match with a local
// player whose unit pool holds the assembly's squads, item types the match
// knows and the inventory the assembly offers.
#pragma once

#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gui/assembly/assemblyPanes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace assemblyTest
{
using namespace Thaumarchs;
using namespace screenTest;
using GameServer::InventoryItem;
using GameServer::Match;
using GameServer::PatriaUnit;

// An item type record: id, icon, modifier ids and the unit types that may
// use it (none: any).
inline GameServer::EquippedItem* readItemType(U32 id, const std::string& icon,
                                              const std::vector<S32>& modifiers,
                                              const std::vector<S32>& allowed)
{
   GameServer::BufferStream out;
   out.writeU32(id);
   out.writeString("Item " + std::to_string(id));
   out.writeString(icon);
   out.writeU32(10);
   out.writeU32(1);
   out.writeU32(U32(modifiers.size()));
   for (S32 modifier : modifiers)
      out.writeU32(U32(modifier));
   out.writeU32(0);
   out.writeU32(1);
   out.writeU32(U32(allowed.size()));
   for (S32 type : allowed)
      out.writeU32(U32(type));
   for (int field = 0; field < 4; ++field)
      out.writeU32(0);
   for (int field = 0; field < 3; ++field)
      out.writeF32(0.0f);
   records::RecordStream in(out.bytes());
   auto* type = new GameServer::EquippedItem;
   type->read(in.stream());
   EXPECT_EQ(0u, in.remaining());
   return type;
}

// A squad record of a unit type carrying nothing.
inline std::shared_ptr<PatriaUnit> readSquad(U32 unitId)
{
   GameServer::BufferStream out;
   for (U32 value : {unitId, 3u, 0u, 0u})
      out.writeU32(value);
   out.writeU8(3);
   out.writeU8(3);
   out.writeU32(0);
   out.writeU32(0);
   records::RecordStream in(out.bytes());
   return PatriaUnit::read(in.stream());
}

inline std::shared_ptr<InventoryItem> inventoryItem(S32 typeId, S32 quantity)
{
   auto item = std::make_shared<InventoryItem>();
   item->typeId = typeId;
   item->quantity = quantity;
   return item;
}

class AssemblyPaneTest : public records::RecordSuite
{
protected:
   // The fixture unit type's base ranged speed: after five texts (46
   // bytes), two s16 and eight stats.
   static constexpr size_t kRangedSpeedOffset = 46 + 2 * 2 + 8 * 4;

   void SetUp() override
   {
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>(Point2I(1024, 768));
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& made : mMade)
         if (SimObject* object = made)
            object->deleteObject();
      GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
      UnitType::clearRegistry();
      GameServer::ServerCoupling::destroyInstance();
      window.reset();
      data.reset();
   }

   // A match of the class (a plain one: player versus player) as the
   // current match, with the local player 1 and its patria.
   template <class M = Match> M* startMatch()
   {
      auto* match = new M;
      EXPECT_TRUE(match->registerObject());
      GameServer::ServerCoupling::getInstance()->setMatch(match);
      GameServer::MatchPlayer& me = match->addPlayer(1);
      me.mInfo = std::make_shared<GameServer::UserInfo>();
      match->mLocalPlayerId = 1;
      auto* patria = new GameServer::Patria;
      EXPECT_TRUE(patria->registerObject());
      me.mPatria = patria;
      return match;
   }
   // The fixture unit type ("Pikemen") under an id, in the registry (which
   // deletes it after the test).
   // A base ranged speed other than 0 is written into the record.
   UnitType* addUnitType(S32 id, F32 rangedSpeed = 0.0f)
   {
      std::vector<U8> bytes = records::readFixture("unitType.bin");
      records::putS32(bytes, records::UnitTypeIdOffset, id);
      if (rangedSpeed != 0.0f)
      {
         U32 bits = 0;
         std::memcpy(&bits, &rangedSpeed, sizeof(bits));
         records::putS32(bytes, kRangedSpeedOffset, S32(bits));
      }
      records::RecordStream in(bytes);
      auto* type = new UnitType;
      type->read(in.stream());
      EXPECT_TRUE(type->registerObject());
      EXPECT_TRUE(UnitType::registerType(type));
      return type;
   }
   // An item type of a category that the match knows.
   void addItemType(Match* match, U32 id, const char* category, const std::vector<S32>& modifiers = {},
                    const std::vector<S32>& allowed = {})
   {
      if (!match->mEquippedItems)
      {
         auto* group = new SimGroup;
         EXPECT_TRUE(group->registerObject());
         match->mEquippedItems = group;
      }
      GameServer::EquippedItem* type = readItemType(id, "icon_" + std::to_string(id), modifiers, allowed);
      type->setCategory(category, "");
      EXPECT_TRUE(type->registerObject());
      match->mEquippedItems->addObject(type);
   }
   std::shared_ptr<PatriaUnit> addSquad(Match* match, U32 unitId)
   {
      std::shared_ptr<PatriaUnit> squad = readSquad(unitId);
      match->getLocalUnitPool()->mAssemblyUnits.push_back(squad);
      return squad;
   }
   // Registers a control (under the name, if any), adds it to the canvas
   // and deletes it after the test.
   template <class T> T* show(T* control, const Point2I& extent, const char* name = nullptr)
   {
      return showOnCanvas(control, extent, name, mMade);
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   std::vector<SimObjectPtr<SimObject>> mMade;
};
} // namespace assemblyTest
