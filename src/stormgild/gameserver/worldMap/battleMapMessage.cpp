// BattleMapMessage: the body's kind, the payload made for it, and the
// readers and writers of every payload and record (layouts in the header).
#include "stormgild/gameserver/worldMap/battleMapMessage.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace Thaumarchs::GameServer
{
namespace
{
// Nothing below refers to this object. It is here for what its construction does, which happens
// during static initialization.
const MessageRegistration<BattleMapMessage> gBattleMapMessage;

// The smallest record of each kind that travels in a counted list.
constexpr U32 ConvergenceTextMinBytes = 2;
// An entry of type 0 is just its type byte, so one byte is the least an entry can take.
constexpr U32 NotificationMinBytes = 1;
// Two u32 numbers, the roles byte and the two length bytes of an empty name: 11 bytes. Keep this
// in step with the member loop of ConvergenceMembershipNotification::unpack.
constexpr U32 MemberMinBytes = 4 + 4 + 1 + 2;

// A bool, then the record when it is true.
template <class T> std::shared_ptr<T> readOptional(NetworkStream& stream)
{
   // A false flag is the whole field: nothing more is read and the caller gets null, so users of
   // these fields must test for it.
   if (!stream.readBool())
      return nullptr;
   auto record = std::make_shared<T>();
   record->unpack(stream);
   return record;
}
} // namespace

// --- the message ---------------------------------------------------------------------------

std::shared_ptr<BattleMapMessageData> BattleMapMessage::makePayload(S32 kind) const
{
   // A kind outside this list, or one that only travels to the server, gets null instead of a
   // payload.
   switch (kind)
   {
   case Init:
      return std::make_shared<BattleMapInitData>();
   case ZoneEntered:
      return std::make_shared<BattleMapZoneEnteredData>();
   case UserEnteredZone:
      return std::make_shared<BattleMapUserEnteredZoneData>();
   case UserLeftZone:
      return std::make_shared<BattleMapUserLeftZoneData>();
   case TerritoryState:
      return std::make_shared<BattleMapTerritoryStateData>();
   case TerritoryInfo:
      return std::make_shared<BattleMapTerritoryInfoData>();
   case DisconnectTimeout:
      return std::make_shared<BattleMapDisconnectTimeoutData>();
   case TerritoryCapture:
      return std::make_shared<BattleMapTerritoryCapture>();
   case RefuseTimeout:
      return std::make_shared<BattleMapRefuseTimeoutData>();
   case ConvergenceNotification:
      return std::make_shared<BattleMapConvergenceNotification>();
   default:
      return nullptr;
   }
}

// --- client to server ----------------------------------------------------------------

void BattleMapMoveData::pack(BufferStream& body) const
{
   // The cast keeps the low 16 bits, so -1 travels as 65535. Readers of zone ids undo this with an
   // S16 cast.
   body.writeU16(U16(zoneId));
}

// --- Init ----------------------------------------------------------------------------

void BattleMapInitData::unpack(NetworkStream& stream)
{
   // The map is filled here but not registered. The payload owns it until handleBattleMapMessage
   // registers it as "BattleMap" on the main thread.
   mMap = std::make_unique<BattleMap>();
   mMap->unpack(stream);
}

// --- zone and users ------------------------------------------------------------------

void BattleMapTerritoryStateData::unpack(NetworkStream& stream)
{
   territoryId = stream.readS32();
   // The status byte is taken as signed here: 0xFF becomes -1, which lies outside the status list
   // and is logged as "UNKNOWN". The territory information below reads its status unsigned, so the
   // same byte gives 255 there.
   status = S8(stream.readU8());
   ownerConvergence = stream.readS32();
   contestingUser = stream.readS32();
   challengingUser = stream.readS32();
   // Both times arrive in seconds, while the territory's captureTime counts milliseconds.
   remainingSeconds = stream.readU32();
   durationSeconds = stream.readU32();
   contesterLooks = readOptional<UnitCustomizeData>(stream);
   challengerLooks = readOptional<UnitCustomizeData>(stream);
}

void BattleMapZoneEnteredData::unpack(NetworkStream& stream)
{
   // Ids from 0x8000 up turn negative: 0xFFFF becomes -1, which also marks a user outside the
   // zone.
   zoneId = S16(stream.readU16());
   localUserId = stream.readS32();
   Con::errorf("Local user has ID %d", localUserId);
   // The zone's own users come first on the wire, then those only referenced from outside. As the
   // first record of an id is kept, a user listed in both stays one of the zone.
   readUsers(stream, zoneId);
   readUsers(stream, -1);
   U32 count = stream.readSignedShortCount(BattleMapConvergence::MinRecordBytes);
   Con::errorf("Zone %d has %d referenced convergences.", zoneId, S32(count));
   for (U32 i = 0; i < count; ++i)
   {
      BattleMapConvergence convergence;
      convergence.unpack(stream);
      // The first convergence of an id wins. A repeated one has still been read in full, which
      // keeps the stream at the next record.
      convergences.emplace(convergence.id, convergence);
   }
   // The count is an argument, so its byte is read before the first record. States are kept in
   // order of arrival, repeats included.
   readRecords<BattleMapTerritoryStateData>(
       stream, stream.readSignedByteCount(BattleMapTerritoryStateData::MinRecordBytes),
       [this](const auto& state) { states.push_back(state); });
}

// The users of the zone (userZone its id) or those outside it (-1).
void BattleMapZoneEnteredData::readUsers(NetworkStream& stream, S32 userZone)
{
   U32 count = stream.readSignedShortCount(BattleMapUser::MinRecordBytes);
   if (userZone == -1)
      Con::errorf("Zone %d has %d referenced patrias outside the zone.", zoneId, S32(count));
   else
      Con::errorf("Zone %d contains %d patrias.", zoneId, S32(count));
   for (U32 i = 0; i < count; ++i)
   {
      // Constructing a user draws its icon spot from the shared generator, so every record read,
      // even a repeated one, advances it and shifts the spots of later users.
      auto user = std::make_unique<BattleMapUser>(userZone);
      user->unpack(stream);
      // For an id already in the table try_emplace leaves the pointer unmoved, and the repeated
      // user is deleted at the end of this pass.
      users.try_emplace(user->id, std::move(user));
   }
}

void BattleMapUserEnteredZoneData::unpack(NetworkStream& stream)
{
   existing = stream.readBool();
   Con::errorf("%s", existing ? "Existing user entered map." : "New user entered map.");
   // A known user is sent only as id, colour and convergence name, and user stays null.
   if (existing)
   {
      userId = stream.readS32();
      colour = stream.readColor<ColorI>();
      convergenceName = stream.readString();
      return;
   }
   // The record carries no zone id, so the user starts as one outside the zone.
   user = std::make_unique<BattleMapUser>(-1);
   user->unpack(stream);
   // Copied out so that these three fields are filled for new and existing users alike.
   userId = user->id;
   colour = user->colour;
   convergenceName = user->convergenceName;
}

void BattleMapUserLeftZoneData::unpack(NetworkStream& stream)
{
   userId = stream.readS32();
   remove = stream.readBool();
   Con::errorf("User %d left, %sremove.", userId, remove ? "" : "do not ");
}

// --- territory information -------------------------------------------------------------

void BattleMapUserInfoData::unpack(NetworkStream& stream)
{
   heroName = stream.readString();
   secondText = stream.readString();
   convergenceName = stream.readString();
   // The flag comes well before the block it governs: race and the three roles lie between them,
   // so it must be kept until then.
   hasStatistics = stream.readBool();
   race = stream.readU8();
   chancellor = stream.readBool();
   archmage = stream.readBool();
   warlord = stream.readBool();
   if (hasStatistics)
   {
      // The first two statistics are four bytes wide, the others two and unsigned. Without the
      // flag none is read.
      statistics[0] = stream.readS32();
      statistics[1] = stream.readS32();
      for (U32 i = 2; i < StatisticCount; ++i)
         statistics[i] = stream.readU16();
   }
   level = stream.readU8();
   levelText = stream.readString();
   lastText = stream.readString();
}

void BattleMapConvergenceInfoData::unpack(NetworkStream& stream)
{
   nameSuffix = stream.readString();
   name = stream.readString();
   id = stream.readS32();
   colour = stream.readColor<ColorI>();
   position = stream.readS32();
   strata = stream.readS32();
   gnosis = stream.readS32();
   U32 count = stream.readSignedByteCount(ConvergenceTextMinBytes);
   for (U32 i = 0; i < count; ++i)
      texts.push_back(stream.readString());
}

void BattleMapTerritoryInfoData::unpack(NetworkStream& stream)
{
   territoryId = stream.readS32();
   status = stream.readU8();
   owner = readOptional<BattleMapConvergenceInfoData>(stream);
   contester = readOptional<BattleMapUserInfoData>(stream);
   challenger = readOptional<BattleMapUserInfoData>(stream);
   hasClaimingUser = stream.readBool();
   // The id is on the wire only after a true flag, so check hasClaimingUser before using
   // claimingUserId.
   if (hasClaimingUser)
      claimingUserId = stream.readS32();
}

// --- time-outs, captures, notifications ----------------------------------------------

void BattleMapTimeoutData::unpack(NetworkStream& stream)
{
   number = stream.readU32();
   text = stream.readString();
}

void BattleMapTerritoryCapture::unpack(NetworkStream& stream)
{
   firstNumber = stream.readU32();
   firstText = stream.readString();
   secondNumber = stream.readU32();
   secondText = stream.readString();
}

void ConvergenceTerritoryCapNotification::unpack(NetworkStream& stream)
{
   claimCap = stream.readU32();
   claimCount = stream.readU32();
   conquestTerritories = stream.readU32();
   territoryBonus = stream.readF32();
   warlordBonus = stream.readF32();
}

void ConvergenceMembershipNotification::unpack(NetworkStream& stream)
{
   // A false flag ends the record, leaving the names and the member list as they were constructed.
   present = stream.readBool();
   if (!present)
      return;
   nameSuffix = stream.readString();
   convergenceName = stream.readString();
   U32 count = stream.readSignedCount(MemberMinBytes);
   for (U32 i = 0; i < count; ++i)
   {
      Member member;
      member.firstNumber = stream.readU32();
      member.secondNumber = stream.readU32();
      // One bit for each role, and roles combine: 5 is chancellor and warlord, 6 archmage and
      // warlord. Higher bits are ignored.
      U8 roles = stream.readU8();
      member.chancellor = (roles & 1) != 0;
      member.archmage = (roles & 2) != 0;
      member.warlord = (roles & 4) != 0;
      member.name = stream.readString();
      members.push_back(member);
   }
}

void BattleMapConvergenceNotification::unpack(NetworkStream& stream)
{
   U32 count = stream.readSignedCount(NotificationMinBytes);
   for (U32 i = 0; i < count; ++i)
   {
      std::shared_ptr<BattleMapConvergenceNotificationData> entry;
      // The type byte decides which class reads the rest of the entry, so a new notification type
      // needs its case here.
      switch (S32 type = stream.readU8())
      {
      case 0:
         break;
      case ConvergenceTerritoryCapNotification::Type:
         entry = std::make_shared<ConvergenceTerritoryCapNotification>();
         break;
      case ConvergenceMembershipNotification::Type:
         entry = std::make_shared<ConvergenceMembershipNotification>();
         break;
      default:
         // An unlisted type still yields an entry, which is given the type number.
         entry = std::make_shared<BattleMapConvergenceNotificationData>(type);
         break;
      }
      if (entry)
         entry->unpack(stream);
      // Type 0 adds a null entry, so the list is as long as the count read, and whoever walks it
      // must skip nulls.
      notifications.push_back(entry);
   }
}
} // namespace Thaumarchs::GameServer
