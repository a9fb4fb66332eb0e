// Match: the client's model of one battle, owned by the connection
// controller (serverCoupling.h), which creates and deletes it on the main
// thread. It knows who plays, which player this client is and which client
// hosts the battle (its address is where a client that does not host
// connects), and, once the match data has arrived, the battle's data: the
// players' patrias, the settings, unit types, modifiers, abilities,
// precautions, equipped items and unit templates, the texts and the two
// scripts (matchSetup.cpp). It is the data lookup through which abilities,
// items and modifiers find each other during a battle. The match flow
// builds its states and script methods on top.
//
// The match information (MatchInfoMessage) makes the match, of the class
// its first byte picks, and the match reads the rest, readInfo:
//   u8 unranked (only 1 is true)   u16 local player id   u16 host player id
//   u32 match value   u16 n players, each:
//     u16 player id   user information record (userInfo.h)   u8 flag (1 only)
//     u32 first IPv4 address   u32 second IPv4 address (network order)
//     u16 port of both
//   a player id given twice keeps its first entry; the host is the player
//   of the host id (none when absent).
//
// Ownership: each player owns its patria; the match owns its settings and
// the groups of abilities, precautions, equipped items and unit types (a
// group deletes its members), and holds the modifiers and unit templates by
// shared pointer. Deleting the match deletes them all and empties the
// unit-type registry its set-up filled.
#pragma once

#include "console/simObject.h"
#include "console/simSet.h"
#include "stormgild/gameserver/legacyDataLookupInterface.h"
#include "stormgild/gameserver/matchSettings.h"
#include "stormgild/gameserver/patria.h"
#include "stormgild/gameserver/socket.h"
#include "stormgild/gameserver/strategicLocationUpgrade.h"
#include "stormgild/unit/unitPool.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
struct UnitTemplate;
}

namespace Thaumarchs::GameServer
{
class LevelData;
class MatchDataMessage;
class NetworkStream;
class Precaution;
struct UserInfo;

// One player of a match, owned by the match's player table.
struct MatchPlayer
{
   MatchPlayer() = default;
   MatchPlayer(const MatchPlayer&) = delete;
   MatchPlayer& operator=(const MatchPlayer&) = delete;
   // Deletes the player's patria.
   ~MatchPlayer();

   std::shared_ptr<UserInfo> mInfo;
   U16 mId = 0;
   // The player's first IPv4 address and second address, sharing one port;
   // the host's battle server listens on mAddress.
   SocketAddress mAddress;
   SocketAddress mSecondAddress;
   // The player's strategic-location upgrades (player-versus-player data).
   UpgradeTable mUpgrades;
   // From the match data; null until the set-up.
   SimObjectPtr<Patria> mPatria;
   // Made by the match flow from the patria when first needed.
   SimObjectPtr<UnitPool> mUnitPool;
   bool mIsHuman = true;
   bool mFlag = false; // from the match information; kept
};

class Match : public SimObject, public LegacyDataLookupInterface
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Match);

   Match() = default;
   ~Match() override;

   virtual bool isSinglePlayer() const { return false; }

   // Reads the match information record (above); a record cut short
   // throws ProtocolException. Touches nothing beyond the match, so the
   // reader thread reads a match not yet registered.
   void readInfo(NetworkStream& stream);

   // The player of an id (0: the local player), or null.
   MatchPlayer* getPlayer(U16 id);
   const MatchPlayer* findPlayer(U16 id) const;
   // The player under id, made when there is none (an id present is kept).
   MatchPlayer& addPlayer(U16 id);
   // The host becomes the player of id, or none when there is no such player.
   void setHostPlayer(U16 id);
   // This client hosts the battle: there is a host and it is the local player.
   bool isLocalHost() const;

   // --- the match data (matchSetup.cpp, main thread) ------------------------------
   // Takes the match data over. Throws a runtime error with the reason
   // ("No match settings available.", "Could not find patria", "Invalid
   // unit type information in match data"); what was taken stays.
   virtual void setup(MatchDataMessage& data);

   // The patria of a player (0: the local player); throws "Player not
   // found" for an id without player. Null when the player has none.
   Patria* getPatriaOf(U16 id);
   MatchSettings* getSettings() const { return mSettings; }
   SimGroup* getAbilities() const { return mAbilities; }
   SimGroup* getPrecautions() const { return mPrecautions; }
   SimGroup* getEquippedItems() const { return mEquippedItems; }
   // The precaution of an id, or null.
   Precaution* findPrecaution(U32 precautionId) const;
   // The modifier of a name of the named modifiers, or null.
   std::shared_ptr<Modifier> getModifierByName(const std::string& name) const;
   // The unit template of an id, or empty.
   std::shared_ptr<UnitTemplate> getUnitTemplate(U32 templateId) const;

   // Item types, modifiers and abilities of the match data by id.
   const EquippedItem* findItem(S32 itemTypeId) const override;
   std::shared_ptr<Modifier> findModifier(S32 modifierId) const override;
   Ability* findAbility(S32 abilityId) const override;

   // The wave costs every player's three reinforcement waves start with,
   // taken from the settings of the match set up last.
   static constexpr U32 WaveCount = 3;
   static const U32* getWaveCosts();

   // The match's phase: 0 from its announcement until its data is set up.
   enum State : U32
   {
      Startup = 1,
      Precautions = 2,
      Assembly = 3,
      Running = 4,
      CombatResolution = 5,
      Finished = 6,
      Aborted = 7,
   };
   U32 mState = 0;
   U16 mLocalPlayerId = 0;
   U32 mMatchValue = 0; // kept
   MatchPlayer* mHostPlayer = nullptr;
   std::map<U16, std::unique_ptr<MatchPlayer>> mPlayers;
   bool mUnranked = false;

   SimObjectPtr<MatchSettings> mSettings;
   // The modifier records of the match data.
   std::vector<std::shared_ptr<Modifier>> mItems;
   SimObjectPtr<SimGroup> mAbilities;
   SimObjectPtr<SimGroup> mPrecautions;
   SimObjectPtr<SimGroup> mEquippedItems;
   SimObjectPtr<SimGroup> mUnitTypes;
   std::string mMapName;
   std::string mVisGraphFile;
   std::string mMinimapFile;
   std::map<std::string, U32> mNamedModifiers;
   F32 mRegenDelay = 0.0f;
   F32 mRegenRate = 0.0f;
   F32 mMobRegenRate = 0.0f;
   std::map<U32, std::shared_ptr<UnitTemplate>> mUnitTemplates;
   // The mission script and the path-finding script.
   std::shared_ptr<LevelData> mMissionScript;
   std::shared_ptr<LevelData> mVisGraphData;

private:
   void takeSettings(MatchDataMessage& data);
   void takePatrias(MatchDataMessage& data);
   void takeUnitTypes(MatchDataMessage& data);
   void addMobPlayer();
   void resolveModifiers();
   void resolveAbilities();
   void takeTexts(const MatchDataMessage& data);
   void runSetupScripts(const MatchDataMessage& data);
};
} // namespace Thaumarchs::GameServer
