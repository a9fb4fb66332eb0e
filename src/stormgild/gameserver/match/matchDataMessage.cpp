/*
 * Turns the bytes of a match-data message into settings, records and script texts, and later
 * registers the simulation objects among them. unpack drives a fixed sequence of readers over one
 * stream; each leaves the stream at the next reader's first field, so the order of the calls is
 * the wire format. The lists fill maps, vectors and pending groups held by the message, and no
 * object is registered until registerObjects runs. A reader that throws ends the unpacking, except
 * in the two closing blocks, whose failures are caught.
 */
#include "stormgild/gameserver/match/matchDataMessage.h"

#include "console/console.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

namespace Thaumarchs::GameServer
{
namespace
{
MessageRegistration<PvpMatchDataMessage> gPvpMatchData;
MessageRegistration<SinglePlayerDataMessage> gSinglePlayerData;

// The fewest bytes of one entry of each list: a count the body cannot hold
// is refused before anything is made for it.
constexpr U32 MinPlayerEntry = 4 + 35;
// An empty string still takes its two length bytes, and the u32 id follows: 6 bytes at least.
constexpr U32 MinNamedModifier = 2 + 4;
constexpr U32 MinPrecaution = 1 + 24; // the kind, an ability precaution
constexpr U32 MinUnitTemplate = 24;
constexpr U32 MinUpgradeTable = 8;
constexpr U32 MinUpgrade = 48;

// Reads one block; a failure is logged and leaves the block empty.
std::shared_ptr<LevelData> readBlock(NetworkStream& stream, const char* what)
{
   try
   {
      return std::make_shared<LevelData>(stream.readBlob());
   }
   catch (const std::exception& error)
   {
      if (*error.what())
         Con::errorf("Failed to read incoming %s: %s", what, error.what());
      else
         Con::errorf("Failed to read incoming %s.", what);
   }
   catch (...)
   {
      Con::errorf("Failed to read incoming %s.", what);
   }
   // Both failure paths end here, so callers get a block of size 0 whose text is "", not a null
   // pointer.
   return std::make_shared<LevelData>();
}
} // namespace

MatchDataMessage::MatchDataMessage(U32 type) : NetworkMessage(type) {}

MatchDataMessage::~MatchDataMessage() = default;

void MatchDataMessage::unpack(NetworkStream& stream)
{
   unpackCommon(stream);
   unpackOwn(stream);
   mLevelData = readBlock(stream, "level data");
   mPathFindingData = readBlock(stream, "pathfinding data");
}

void MatchDataMessage::unpackCommon(NetworkStream& stream)
{
   U32 players = stream.readCount(MinPlayerEntry);
   // Without players no settings are made: mSettings stays null, the rates stay 0 and no trailer
   // is expected.
   if (players == 0)
      return;
   readPlayers(stream, players);
   readTexts(stream);
   mSettings = std::make_unique<MatchSettings>();
   mSettings->read(stream);
   mRegenDelay = stream.readF32();
   mRegenRate = stream.readF32();
   readRecords(stream);
   readTrailer(stream);
}

void MatchDataMessage::readPlayers(NetworkStream& stream, U32 count)
{
   for (; count > 0; --count)
   {
      U32 playerId = stream.readU32();
      auto patria = std::make_unique<Patria>();
      patria->read(stream);
      // A second entry for the same player is still read in full, which keeps the stream aligned,
      // and is then dropped.
      mPatrias.emplace(playerId, std::move(patria));
   }
}

void MatchDataMessage::readTexts(NetworkStream& stream)
{
   for (std::string* text :
        {&mMissionName, &mOverviewMap, &mPathFindingFile, &mMinimapFile, &mFifthText, &mSixthText})
      *text = stream.readString();
}

void MatchDataMessage::readRecords(NetworkStream& stream)
{
   for (U32 n = stream.readCount(MinNamedModifier); n > 0; --n)
   {
      // The name is read in a statement of its own: as two arguments of one call, the string and
      // the id could be read in either order.
      std::string name = stream.readString();
      mNamedModifiers.emplace(std::move(name), stream.readU32());
   }
   // add puts the object into the group before its fields are read, so the message already owns it
   // if the read throws.
   for (U32 n = stream.readCount(UnitType::MinRecordBytes); n > 0; --n)
      mUnitTypes.add(std::make_unique<UnitType>()).read(stream);
   for (U32 n = stream.readCount(Modifier::MinRecordBytes); n > 0; --n)
   {
      mModifiers.push_back(std::make_shared<Modifier>());
      mModifiers.back()->unpack(stream);
   }
   for (U32 n = stream.readCount(Ability::MinRecordBytes); n > 0; --n)
      mAbilities.add(std::make_unique<Ability>()).unpack(stream);
   readPrecautions(stream);
   readEquippedItems(stream);
   readUnitTemplates(stream);
}

void MatchDataMessage::readPrecautions(NetworkStream& stream)
{
   for (U32 n = stream.readCount(MinPrecaution); n > 0; --n)
   {
      U8 type = stream.readU8();
      std::unique_ptr<Precaution> precaution = Precaution::create(type);
      if (!precaution)
         throw ProtocolException("Unknown precaution type " + std::to_string(type));
      mPrecautions.add(std::move(precaution)).read(stream);
   }
}

// The key texts come first; each item takes those of its text key.
void MatchDataMessage::readEquippedItems(NetworkStream& stream)
{
   ItemCategories keyTexts = readItemCategories(stream);
   for (U32 n = stream.readCount(EquippedItem::MinRecordBytes); n > 0; --n)
   {
      EquippedItem& item = mEquippedItems.add(std::make_unique<EquippedItem>());
      item.read(stream);
      item.applyKeyTexts(keyTexts);
   }
}

void MatchDataMessage::readUnitTemplates(NetworkStream& stream)
{
   for (U32 n = stream.readSignedCount(MinUnitTemplate); n > 0; --n)
   {
      auto unitTemplate = std::make_shared<UnitTemplate>();
      unitTemplate->read(stream);
      // std::move is only a cast here, and a map entry builds its key before its value, so the id
      // is copied out before the pointer leaves unitTemplate.
      mUnitTemplates.emplace(unitTemplate->mTemplateId, std::move(unitTemplate));
   }
}

void MatchDataMessage::readTrailer(NetworkStream& stream)
{
   // Catches a reader above that took too many or too few bytes, before a shifted stream is taken
   // for the fields of the message type.
   if (stream.readU32() != TrailerMagic)
      throw ProtocolException("MatchData magic number is incorrect");
   mMobRegenRate = stream.readF32();
}

// A repeated call changes nothing, as each group remembers that it ran. Modifiers and unit
// templates are not registered; shared pointers hold them.
void MatchDataMessage::registerObjects()
{
   mUnitTypes.registerAll();
   mAbilities.registerAll();
   mPrecautions.registerAll();
   mEquippedItems.registerAll();
}

Patria& MatchDataMessage::findPatria(U32 playerId) const
{
   auto found = mPatrias.find(playerId);
   if (found == mPatrias.end())
      throw Exception("Could not find patria");
   return *found->second;
}

std::unique_ptr<Patria> MatchDataMessage::takePatria(U32 playerId)
{
   // Called for its throw: with an unknown id, operator[] below would add an empty entry instead
   // of failing.
   findPatria(playerId);
   return std::move(mPatrias[playerId]);
}

// --- the two messages -----------------------------------------------------------------------

void PvpMatchDataMessage::unpackOwn(NetworkStream& stream)
{
   for (U32 n = stream.readSignedCount(MinUpgradeTable); n > 0; --n)
   {
      U32 playerId = stream.readU32();
      UpgradeTable upgrades;
      for (U32 m = stream.readSignedCount(MinUpgrade); m > 0; --m)
      {
         auto upgrade = std::make_shared<StrategicLocationUpgrade>();
         upgrade->read(stream);
         upgrades.emplace(upgrade->mUpgradeId, std::move(upgrade));
      }
      mUpgradeTables.emplace(playerId, std::move(upgrades));
   }
}

void SinglePlayerDataMessage::unpackOwn(NetworkStream& stream)
{
   mFirstValue = stream.readU32();
   // The cast to S8 keeps the sign when the byte is widened to S32: 0xFF becomes -1, not 255.
   mMissionKind = S8(stream.readU8());
   mIcon = stream.readString();
   if (stream.readBool())
   {
      mMissionType = stream.readU32();
      mMissionValue = stream.readU32();
      mThirdValue = stream.readU32();
   }
   mSpiritQuest = stream.readBool();
   mHideCombatChat = stream.readBool();
}
} // namespace Thaumarchs::GameServer
