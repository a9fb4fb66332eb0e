/*
 * Writes the single-player request and reads the list message with its missions, quests and named
 * quests. unpack takes the three lists in wire order, checking the quest and objective counts
 * against their caps before it reads an entry. Each entry reads itself from the shared stream, so
 * a field read out of order would shift everything after it. getQuestList then joins the quest
 * records and the bare names into one list.
 */
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/exception.h"

#include <string>

namespace Thaumarchs::GameServer
{
namespace
{
// The fewest bytes each record takes, which bounds its count by the body.
constexpr U32 MissionBytes = 19;
// 4 for the id, 1 for the spirit flag, 2 + 2 for two empty strings, 1 for the objective count and
// 4 for the closing flags and list byte make 14.
constexpr U32 QuestBytes = 14;
constexpr U32 ObjectiveBytes = 10;
constexpr U32 QuestNameBytes = 6;

MessageRegistration<SinglePlayerListMessage> gListRegistration;

// The second and third texts change places (singlePlayerMessages.h).
QuestObjective readObjective(NetworkStream& stream)
{
   // Wire texts A, B, C end up as first A, second C, third B.
   QuestObjective objective;
   objective.mFirstText = stream.readString();
   objective.mThirdText = stream.readString();
   objective.mSecondText = stream.readString();
   objective.mValue = stream.readU32();
   return objective;
}

// A count beyond what the list takes costs the frame, with the reason.
U32 capped(U32 count, U32 limit, const char* what)
{
   // A count equal to the limit passes: 32 objectives are read, 33 throw.
   if (count > limit)
      throw MessageFormatException(std::string(what) + " of " + std::to_string(count) +
                                   " entries is beyond the " + std::to_string(limit) + " it may hold");
   return count;
}
} // namespace

void SinglePlayerRequestMessage::pack(BufferStream& body) const
{
   body.writeU32(mMissionId);
   body.writeU32(mKind);
}

void MissionEntry::read(NetworkStream& stream)
{
   mId = stream.readU32();
   mExpeditionSize = stream.readU32();
   mRating = stream.readU32();
   mType = stream.readU8();
   mName = stream.readString();
   mIconName = stream.readString();
   mDeparture = stream.readString();
}

void QuestEntry::read(NetworkStream& stream)
{
   mId = stream.readS32();
   mSpiritQuest = stream.readBool();
   mTitle = stream.readString();
   mDescription = stream.readString();
   for (U32 n = capped(stream.readSignedByteCount(ObjectiveBytes), MaxObjectives, "Quest objective list");
        n > 0; --n)
      mObjectives.push_back(readObjective(stream));
   mFirstListFlag = stream.readBool();
   mSecondListFlag = stream.readBool();
   mListByte = stream.readU8();
   mFinalFlag = stream.readBool();
}

void SinglePlayerListMessage::unpack(NetworkStream& stream)
{
   for (U32 n = stream.readSignedCount(MissionBytes); n > 0; --n)
      mMissions.emplace_back().read(stream);
   const U32 quests = capped(stream.readSignedCount(QuestBytes), MaxQuests, "Quest list");
   for (U32 i = 0; i < quests; ++i)
      readQuest(stream, i, quests);
   mQuestNameCount = stream.readCount(QuestNameBytes);
   for (U32 n = mQuestNameCount; n > 0; --n)
   {
      mQuestIds.push_back(stream.readU32());
      mQuestNames.push_back(stream.readString());
   }
}

// A quest cut short names itself; a refused count passes as it is.
void SinglePlayerListMessage::readQuest(NetworkStream& stream, U32 index, U32 count)
{
   try
   {
      mQuests.emplace_back().read(stream);
   }
   catch (const MessageFormatException&)
   {
      // Rethrown with its type intact, because this exception costs just the one frame.
      throw;
   }
   catch (const ProtocolException& error)
   {
      // The index starts at 0, so the first of three reads as entry 1 of 3.
      throw ProtocolException("Quest entry " + std::to_string(index + 1) + " of " + std::to_string(count) +
                              " is cut short: " + error.what());
   }
}

std::vector<QuestEntry> SinglePlayerListMessage::getQuestList() const
{
   std::vector<QuestEntry> list = mQuests;
   // Named quests follow the records: 2 records and 3 names give 5 entries. Ids are not compared,
   // so a quest in both lists appears twice.
   for (size_t i = 0; i < mQuestIds.size(); ++i)
      list.emplace_back(S32(mQuestIds[i]), mQuestNames[i]);
   return list;
}
} // namespace Thaumarchs::GameServer
