// BattleMapMessage (type 27, both directions): all traffic about the
// player-versus-player world map. The body is a u8 kind and that kind's
// payload (encodings of bufferStream.h; "signed" counts are 0 or less for
// none, and a count the body cannot hold is a protocol error).
//
// Client to server:
//   1 asks for the map            nothing
//   3 Move                        u16 zone id
//   4 Contest                     u32 territory id
//   10 Cancel                     nothing
//   12 TerritoryInfoRequest       u32 territory id
//   17 Abandon                    u32 territory id
// Server to client (any other kind, and the client's kinds, carry nothing):
//   5 Init                        the map (BattleMap::unpack)
//   6 ZoneEntered                 u16 zone id (signed), u32 local user id,
//                                 u16 n (signed) user records in the zone,
//                                 u16 m (signed) user records outside it,
//                                 u16 c (signed) convergence records,
//                                 u8 s (signed) territory-state records
//   7 UserEnteredZone             bool existing; true: u32 user id, colour,
//                                 string convergence name; false: a user record
//   8 UserLeftZone                u32 user id, bool remove
//   9 TerritoryState              a territory-state record
//   11 TerritoryInfo              u32 territory id, u8 status, then four
//                                 optional parts, each after a bool: the
//                                 owner's convergence information, the
//                                 contesting and the challenging user's
//                                 information, u32 the claiming user's id
//   13 DisconnectTimeout          u32 (unused), string text
//   14 TerritoryCapture           u32, string, u32 (unused), string text
//   15 RefuseTimeout              u32 (unused), string text
//   16 ConvergenceNotification    u32 count (signed), each: u8 type + data
//
// Records:
//   user            u32 id, u16 convergence (signed), string name, colour,
//                   string convergence name, bool chancellor, archmage, warlord
//   convergence     u16 id (signed), string name, colour
//   territory state u32 territory id, u8 status (signed), u32 owner
//                   convergence, u32 contesting user, u32 challenging user,
//                   u32 remaining seconds, u32 duration seconds, bool then
//                   (true) the contester's looks, bool then the challenger's
//                   looks (UnitCustomizeData)
//   user info       string hero name, string (unused), string convergence
//                   name, bool has statistics, u8 race, bool chancellor,
//                   archmage, warlord; with statistics: u32, u32 rating, u16
//                   eras, u16 played, u16 won, u16, u16, u16; u8 level,
//                   string level text, string (unused)
//   convergence info string name suffix, string name, u32 id, colour, u32
//                   position, u32 strata, u32 gnosis, u8 n (signed) strings
//   notifications   0 an empty entry; 1 territory cap: u32 claim cap, u32
//                   claim count, u32 conquest territories, f32 territory
//                   bonus, f32 warlord bonus; 2 membership: bool present,
//                   then string name suffix, string name, u32 n (signed)
//                   members of u32, u32, u8 role bits (chancellor 1,
//                   archmage 2, warlord 4), string name; others: no data
#pragma once

#include "core/color.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/wire/payloadMessage.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class BattleMapMessageData : public MessagePayload
{
};

// --- client to server ----------------------------------------------------------------

class BattleMapMoveData : public BattleMapMessageData
{
public:
   explicit BattleMapMoveData(S32 zone) : zoneId(zone) {}
   U32 getSizeFigure() const override { return 2; }
   void pack(BufferStream& body) const override;
   S32 zoneId;
};

class BattleMapContestData : public TerritoryIdPayload<BattleMapMessageData>
{
public:
   using TerritoryIdPayload::TerritoryIdPayload;
};

class BattleMapTerritoryInfoRequestData : public TerritoryIdPayload<BattleMapMessageData>
{
public:
   using TerritoryIdPayload::TerritoryIdPayload;
};

class BattleMapAbandonData : public TerritoryIdPayload<BattleMapMessageData>
{
public:
   using TerritoryIdPayload::TerritoryIdPayload;
};

// --- server to client ----------------------------------------------------------------

class BattleMapInitData : public BattleMapMessageData
{
public:
   // Makes a new map, not registered, and lets it read itself.
   void unpack(NetworkStream& stream) override;
   // The map, which the caller now owns; null after the first call.
   BattleMap* takeMap() { return mMap.release(); }

private:
   // Never registered while the payload holds it, so a plain delete frees it.
   std::unique_ptr<BattleMap> mMap;
};

class BattleMapTerritoryStateData : public BattleMapMessageData
{
public:
   static constexpr U32 MinRecordBytes = 4 + 1 + 5 * 4 + 2;

   void unpack(NetworkStream& stream) override;

   S32 territoryId = 0;
   S32 status = Unclaimed;
   S32 ownerConvergence = 0;
   S32 contestingUser = 0;
   S32 challengingUser = 0;
   U32 remainingSeconds = 0;
   U32 durationSeconds = 0;
   std::shared_ptr<UnitCustomizeData> contesterLooks;
   std::shared_ptr<UnitCustomizeData> challengerLooks;
};

class BattleMapZoneEnteredData : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;

   S32 zoneId = 0;
   S32 localUserId = 0;
   // The first record of an id wins.
   BattleMapUserTable users;
   BattleMapConvergenceTable convergences;
   // In wire order.
   std::vector<std::shared_ptr<BattleMapTerritoryStateData>> states;

private:
   void readUsers(NetworkStream& stream, S32 userZone);
};

class BattleMapUserEnteredZoneData : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;

   bool existing = false;
   S32 userId = 0;
   ColorI colour;
   std::string convergenceName;
   // The new user's record (existing false); the map takes it.
   std::unique_ptr<BattleMapUser> user;
};

class BattleMapUserLeftZoneData : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   S32 userId = 0;
   bool remove = false;
};

class BattleMapUserInfoData
{
public:
   static constexpr U32 StatisticCount = 8;

   virtual ~BattleMapUserInfoData() = default;
   virtual void unpack(NetworkStream& stream);

   std::string heroName;
   std::string secondText;
   std::string convergenceName;
   bool hasStatistics = false;
   S32 race = 0;
   bool chancellor = false;
   bool archmage = false;
   bool warlord = false;
   // The unused u32, rating, eras, played, won and three unused u16; all 0
   // without statistics.
   S32 statistics[StatisticCount] = {};
   S32 level = 0;
   std::string levelText;
   std::string lastText;
};

class BattleMapConvergenceInfoData
{
public:
   virtual ~BattleMapConvergenceInfoData() = default;
   virtual void unpack(NetworkStream& stream);

   std::string nameSuffix;
   std::string name;
   S32 id = 0;
   ColorI colour;
   S32 position = 0;
   S32 strata = 0;
   S32 gnosis = 0;
   std::vector<std::string> texts;
};

class BattleMapTerritoryInfoData : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;

   S32 territoryId = 0;
   S32 status = Unclaimed;
   std::shared_ptr<BattleMapConvergenceInfoData> owner;
   std::shared_ptr<BattleMapUserInfoData> contester;
   std::shared_ptr<BattleMapUserInfoData> challenger;
   bool hasClaimingUser = false;
   S32 claimingUserId = 0;
};

// Kinds 13 and 15.
class BattleMapTimeoutData : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   U32 number = 0;
   std::string text;
};

class BattleMapDisconnectTimeoutData : public BattleMapTimeoutData
{
};

class BattleMapRefuseTimeoutData : public BattleMapTimeoutData
{
};

class BattleMapTerritoryCapture : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   U32 firstNumber = 0;
   std::string firstText;
   U32 secondNumber = 0;
   // Shown in the lobby's message box.
   std::string secondText;
};

// A convergence notification of a type without data; the base of those with.
class BattleMapConvergenceNotificationData
{
public:
   explicit BattleMapConvergenceNotificationData(S32 notificationType) : type(notificationType) {}
   virtual ~BattleMapConvergenceNotificationData() = default;
   virtual void unpack(NetworkStream&) {}
   S32 type;
};

class ConvergenceTerritoryCapNotification : public BattleMapConvergenceNotificationData
{
public:
   static constexpr S32 Type = 1;
   ConvergenceTerritoryCapNotification() : BattleMapConvergenceNotificationData(Type) {}
   void unpack(NetworkStream& stream) override;

   U32 claimCap = 0;
   U32 claimCount = 0;
   U32 conquestTerritories = 0;
   F32 territoryBonus = 0.0f;
   F32 warlordBonus = 0.0f;
};

class ConvergenceMembershipNotification : public BattleMapConvergenceNotificationData
{
public:
   static constexpr S32 Type = 2;
   struct Member
   {
      std::string name;
      U32 firstNumber = 0;
      U32 secondNumber = 0;
      bool chancellor = false;
      bool archmage = false;
      bool warlord = false;
   };

   ConvergenceMembershipNotification() : BattleMapConvergenceNotificationData(Type) {}
   void unpack(NetworkStream& stream) override;

   bool present = false;
   std::string nameSuffix;
   std::string convergenceName;
   std::list<Member> members;
};

class BattleMapConvergenceNotification : public BattleMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   // In wire order; type 0 gives a null entry.
   std::vector<std::shared_ptr<BattleMapConvergenceNotificationData>> notifications;
};

class BattleMapMessage : public PayloadMessage<BattleMapMessageData>
{
public:
   static constexpr U32 Type = 27;
   enum Kind : S32
   {
      RequestMap = 1,
      Move = 3,
      Contest = 4,
      Init = 5,
      ZoneEntered = 6,
      UserEnteredZone = 7,
      UserLeftZone = 8,
      TerritoryState = 9,
      Cancel = 10,
      TerritoryInfo = 11,
      TerritoryInfoRequest = 12,
      DisconnectTimeout = 13,
      TerritoryCapture = 14,
      RefuseTimeout = 15,
      ConvergenceNotification = 16,
      Abandon = 17,
   };

   explicit BattleMapMessage(S32 kind = 0, std::shared_ptr<BattleMapMessageData> payload = nullptr)
       : PayloadMessage(Type, kind, std::move(payload))
   {
   }

protected:
   std::shared_ptr<BattleMapMessageData> makePayload(S32 kind) const override;
};
} // namespace Thaumarchs::GameServer
