// The single-player messages: the client asks for a mission or quest
// (SinglePlayerRequestMessage, type 15) and for the lists of its missions
// and quests (types 17 and 18, empty, simpleMessages.h), which arrive in a
// SinglePlayerListMessage (type 19) that the patria information pane shows.
//
// Bodies (integers big-endian, flag = 1 byte, true only for 1, string =
// u16 n + n bytes; a signed count of 0 or less means none):
//   15  u32 mission id   u32 kind
//   19  i32 n, n x mission entry
//       i32 n, n x quest entry
//       u32 n, n x (u32 quest id, string quest name)
//   mission entry:  u32 id   u32 expedition size   u32 rating   u8 type
//                   string name   string icon name   string place of departure
//   quest entry:    u32 id   flag spirit quest   string title
//                   string description   i8 n, n x objective   flag first
//                   list flag   flag second list flag   u8 list byte
//                   flag final flag
//   objective:      string first text   string second text   string third
//                   text   u32 value
// An objective keeps the second text it reads as its third and the third as
// its second: the quest screens and what they saved were made with the
// texts in that place, so the swap stays.
//
// A list of more than MaxQuests quests, or a quest of more than
// QuestEntry::MaxObjectives objectives, is refused (MessageFormatException:
// this frame alone is dropped). A quest record cut short by the end of the
// body throws ProtocolException naming the quest.
#pragma once

#include "stormgild/gameserver/wire/networkMessage.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class SinglePlayerRequestMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 15;
   // The kind the login's required quest is asked for with.
   static constexpr U32 QuestKind = 2;

   SinglePlayerRequestMessage(U32 missionId, U32 kind)
      : NetworkMessage(Type), mMissionId(missionId), mKind(kind)
   {
   }
   void pack(BufferStream& body) const override;
   // Only the client sends it.
   void unpack(NetworkStream&) override {}
   U32 getSizeFigure() const override { return 12; }

   U32 mMissionId;
   U32 mKind;
};

struct MissionEntry
{
   // The mission types the list names.
   enum MissionType : U8
   {
      Basic,
      Boss,
      Special,
      Convergence,
      Expedition,
      Treasure,
   };

   void read(NetworkStream& stream);

   U32 mId = 0;
   U32 mExpeditionSize = 0;
   U32 mRating = 0;
   U8 mType = Basic;
   std::string mName;
   std::string mIconName;
   std::string mDeparture;
};

struct QuestObjective
{
   std::string mFirstText;
   std::string mSecondText;
   std::string mThirdText;
   U32 mValue = 0;
};

struct QuestEntry
{
   // The most objectives one quest shows.
   static constexpr U32 MaxObjectives = 32;

   QuestEntry() = default;
   // An entry the list makes for a named quest without a record.
   QuestEntry(S32 id, std::string title, std::string description = "")
      : mId(id), mTitle(std::move(title)), mDescription(std::move(description))
   {
   }

   void read(NetworkStream& stream);

   S32 mId = -1;
   bool mSpiritQuest = false;
   std::string mTitle;
   std::string mDescription;
   std::vector<QuestObjective> mObjectives;
   bool mFirstListFlag = false;
   bool mSecondListFlag = false;
   U8 mListByte = 0;
   bool mFinalFlag = false;
};

class SinglePlayerListMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 19;
   // The most quests one list holds.
   static constexpr U32 MaxQuests = 256;

   SinglePlayerListMessage() : NetworkMessage(Type) {}
   // Only the server sends it.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   // The quests, then one entry per named quest, as the pane lists them.
   std::vector<QuestEntry> getQuestList() const;

   std::vector<MissionEntry> mMissions;
   std::vector<QuestEntry> mQuests;
   U32 mQuestNameCount = 0;
   // Matching positions: mQuestIds[i] is the id of mQuestNames[i].
   std::vector<U32> mQuestIds;
   std::vector<std::string> mQuestNames;

private:
   void readQuest(NetworkStream& stream, U32 index, U32 count);
};
} // namespace Thaumarchs::GameServer
