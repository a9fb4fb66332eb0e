#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
namespace
{
// The fewest bytes each record takes, which bounds its count by the body.
constexpr U32 MissionBytes = 19;
constexpr U32 QuestBytes = 14;
constexpr U32 ObjectiveBytes = 10;
constexpr U32 QuestNameBytes = 6;

MessageRegistration<SinglePlayerListMessage> gListRegistration;

QuestObjective readObjective(NetworkStream& stream)
{
   QuestObjective objective;
   objective.mFirstText = stream.readString();
   objective.mSecondText = stream.readString();
   objective.mThirdText = stream.readString();
   objective.mValue = stream.readU32();
   return objective;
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
   for (U32 n = stream.readSignedByteCount(ObjectiveBytes); n > 0; --n)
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
   for (U32 n = stream.readSignedCount(QuestBytes); n > 0; --n)
      mQuests.emplace_back().read(stream);
   mQuestNameCount = stream.readCount(QuestNameBytes);
   for (U32 n = mQuestNameCount; n > 0; --n)
   {
      mQuestIds.push_back(stream.readU32());
      mQuestNames.push_back(stream.readString());
   }
}

std::vector<QuestEntry> SinglePlayerListMessage::getQuestList() const
{
   std::vector<QuestEntry> list = mQuests;
   for (size_t i = 0; i < mQuestIds.size(); ++i)
      list.emplace_back(S32(mQuestIds[i]), mQuestNames[i]);
   return list;
}
} // namespace Thaumarchs::GameServer
