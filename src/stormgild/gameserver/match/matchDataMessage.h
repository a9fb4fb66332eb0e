// The match data: everything the game server sends before a battle that is
// not part of the installed data. PvpMatchDataMessage (type 9) sets up a
// battle between players, SinglePlayerDataMessage (type 16) a mission or a
// quest; both start with the common body of MatchDataMessage. The
// connection controller hands the message to the current match, whose
// set-up takes the data over (match.h).
//
// Common body (integers big-endian, f32 the IEEE bits as a u32, string =
// u16 n + n bytes, flag = 1 byte, true only for 1; the records are drawn in
// their classes' headers):
//   u32 P players; P = 0 ends the common body here
//   P x (u32 player id, patria record)                        patria.h
//   string mission name, overview map, path-finding file, minimap file,
//          fifth text, sixth text (the mission's description)
//   match settings record                                     matchSettings.h
//   f32 regeneration delay   f32 regeneration rate
//   u32 n, n x (string modifier name, u32 modifier id)
//   u32 n, n x unit type record                               unitType.h
//   u32 n, n x modifier record                                modifier.h
//   u32 n, n x ability record                                 ability.h
//   u32 n, n x (u8 kind 1 army, 2 ability, 3 equipment; precaution record)
//                                                             precaution.h
//   i32 n, n x key text record (u32 key, string, string)      equippedItem.h
//   u32 n, n x equipped item record, each then given the key texts of its
//          text key                                           equippedItem.h
//   i32 n, n x unit template record                           unitTemplate.h
//   u32 trailer magic 0x00FF00FF   f32 mob regeneration rate
// Type 9 then: i32 n, n x (u32 player id, i32 m, m x upgrade record)
//                                                   strategicLocationUpgrade.h
// Type 16 then: u32 first value   i8 mission kind (1 mission, 2 quest)
//   string icon   flag has mission info; only when set: u32 mission type,
//   u32 mission value, u32 third value   flag spirit quest
//   flag hide combat chat
// Both end with two blobs (networkStream.h): the level data (the mission
// script) and the path-finding data (the path-finding script).
//
// In maps keyed by id or name the first entry of a key is kept. A wrong
// trailer magic throws "MatchData magic number is incorrect"; a precaution
// kind other than 1 to 3 cannot be skipped and throws as well. A blob that
// fails is logged ("Failed to read incoming level data: %s", ... pathfinding
// data ...) and leaves that block empty; reading goes on.
//
// Threads: the reader thread unpacks and creates the objects without
// registering them; registerObjects (the match's set-up calls it) registers
// them on the main thread, each kind in a group of its own that owns its
// members. A message holding registered objects is deleted on the main
// thread; the groups the match has not taken are deleted with it.
#pragma once

#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitType;
struct UnitTemplate;
} // namespace Thaumarchs

namespace Thaumarchs::GameServer
{
class Ability;
class EquippedItem;
class MatchSettings;
class Modifier;
class Patria;
class Precaution;

// One block of the match data: a script text (the mission, the path finding)
// of size bytes followed by a zero byte.
class LevelData
{
public:
   LevelData() = default;
   explicit LevelData(Blob blob) : mBlob(std::move(blob)) {}
   const char* getText() const
   {
      return mBlob.data ? reinterpret_cast<const char*>(mBlob.data.get()) : "";
   }
   U32 getSize() const { return mBlob.size; }

private:
   Blob mBlob;
};

// Objects of one kind read on the reader thread, then registered on the
// main thread into a group that owns them (a group deletes its members).
template <class T> class PendingGroup
{
public:
   PendingGroup() = default;
   PendingGroup(const PendingGroup&) = delete;
   PendingGroup& operator=(const PendingGroup&) = delete;
   ~PendingGroup()
   {
      if (SimGroup* group = mGroup)
         group->deleteObject();
   }

   T& add(std::unique_ptr<T> object)
   {
      mPending.push_back(std::move(object));
      return *mPending.back();
   }
   // Read and not yet registered, in wire order.
   const std::vector<std::unique_ptr<T>>& getPending() const { return mPending; }

   // Main thread, once: registers the group and every object into it; an
   // object the simulation refuses is deleted.
   void registerAll()
   {
      if (mRegistered)
         return;
      mRegistered = true;
      auto* group = new SimGroup;
      if (!group->registerObject())
      {
         delete group;
         mPending.clear();
         return;
      }
      mGroup = group;
      for (std::unique_ptr<T>& object : mPending)
         if (object->registerObject())
            group->addObject(object.release());
      mPending.clear();
   }
   // The registered group (null before registerAll or after take).
   SimGroup* getGroup() const { return mGroup; }
   // Hands the group over; the caller deletes it.
   SimGroup* take()
   {
      SimGroup* group = mGroup;
      mGroup = nullptr;
      return group;
   }

private:
   std::vector<std::unique_ptr<T>> mPending;
   SimObjectPtr<SimGroup> mGroup;
   bool mRegistered = false;
};

class MatchDataMessage : public NetworkMessage
{
public:
   static constexpr U32 TrailerMagic = 0x00FF00FF;

   ~MatchDataMessage() override;

   // The client never sends match data.
   void pack(BufferStream&) const override {}
   // The common body, the body of the type, then the two blocks.
   void unpack(NetworkStream& stream) final;

   // Main thread: registers the unit types, abilities, precautions and
   // equipped items read (in that order), each kind in its own group.
   void registerObjects();

   // The patria of a player; throws "Could not find patria" for an id the
   // message does not hold. take hands it over.
   Patria& findPatria(U32 playerId) const;
   std::unique_ptr<Patria> takePatria(U32 playerId);

   std::map<U32, std::unique_ptr<Patria>> mPatrias;
   std::string mMissionName;
   std::string mOverviewMap;
   std::string mPathFindingFile;
   std::string mMinimapFile;
   std::string mFifthText;
   std::string mSixthText;
   std::unique_ptr<MatchSettings> mSettings;
   F32 mRegenDelay = 0.0f;
   F32 mRegenRate = 0.0f;
   std::map<std::string, U32> mNamedModifiers;
   PendingGroup<UnitType> mUnitTypes;
   std::vector<std::shared_ptr<Modifier>> mModifiers;
   PendingGroup<Ability> mAbilities;
   PendingGroup<Precaution> mPrecautions;
   PendingGroup<EquippedItem> mEquippedItems;
   std::map<U32, std::shared_ptr<UnitTemplate>> mUnitTemplates;
   F32 mMobRegenRate = 0.0f;
   std::shared_ptr<LevelData> mLevelData;
   std::shared_ptr<LevelData> mPathFindingData;

protected:
   explicit MatchDataMessage(U32 type);
   // The fields of the message type between the common body and the blocks.
   virtual void unpackOwn(NetworkStream& stream) = 0;

private:
   void unpackCommon(NetworkStream& stream);
   void readPlayers(NetworkStream& stream, U32 count);
   void readTexts(NetworkStream& stream);
   void readRecords(NetworkStream& stream);
   void readPrecautions(NetworkStream& stream);
   void readEquippedItems(NetworkStream& stream);
   void readUnitTemplates(NetworkStream& stream);
   void readTrailer(NetworkStream& stream);
};

class PvpMatchDataMessage : public MatchDataMessage
{
public:
   static constexpr U32 Type = 9;
   PvpMatchDataMessage() : MatchDataMessage(Type) {}

   // Each player's strategic-location upgrades.
   std::map<U32, UpgradeTable> mUpgradeTables;

private:
   void unpackOwn(NetworkStream& stream) override;
};

class SinglePlayerDataMessage : public MatchDataMessage
{
public:
   static constexpr U32 Type = 16;
   enum MissionKind : S32
   {
      Mission = 1,
      Quest = 2,
   };
   SinglePlayerDataMessage() : MatchDataMessage(Type) {}

   U32 mFirstValue = 0;
   S32 mMissionKind = 0;
   std::string mIcon;
   // The optional mission block; all 0 without it.
   U32 mMissionType = 0;
   U32 mMissionValue = 0;
   U32 mThirdValue = 0;
   bool mSpiritQuest = false;
   bool mHideCombatChat = false;

private:
   void unpackOwn(NetworkStream& stream) override;
};
} // namespace Thaumarchs::GameServer
