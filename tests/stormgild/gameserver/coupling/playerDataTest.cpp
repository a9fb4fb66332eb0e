// The player-data and single-player messages read from frames written with
// Python's struct (makeMatchTraffic.py), and the single-player request
// against its layout.
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/unitCustomizeData.h"

#include "../../../consoleTestSupport.h"
#include "../matchTrafficSupport.h"

using namespace matchTraffic;

namespace
{
// GoogleTest runs the two suite hooks once, before the first test and after the last, so every
// test here shares one console and one simulation. A test that changes global script state would
// leak it into the next.
class PlayerDataTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};

// T is the message type the caller expects the frame to become. The caller owns the result and
// asserts it is not null before reading a field, because a null dereference would end the whole
// run instead of failing one test.
template <class T>
std::unique_ptr<T> receiveFixture(const std::string& name)
{
   return receiveWhole<T>(fixture(name));
}
} // namespace

TEST_F(PlayerDataTest, PatriaDataHoldsItsNineValues)
{
   auto data = receiveFixture<PatriaDataMessage>("patria_data");
   ASSERT_NE(nullptr, data);
   EXPECT_EQ(3u, data->mRaceId);
   EXPECT_EQ(8u, data->mSecondValue);
   EXPECT_EQ(1450, data->mRating);
   EXPECT_EQ(17, data->mBonusCount);
   EXPECT_EQ(9u, data->mFifthValue);
   // A nonzero byte is not enough to make this flag true: the frame carries 2 here and it must
   // read as false.
   EXPECT_FALSE(data->mSixthValue) << "the byte 2 is false";
   EXPECT_EQ(13u, data->mLobbyFlags);
   EXPECT_EQ(6, data->mTutorialStep);
   EXPECT_TRUE(data->mQuestTabHidden);
}

TEST_F(PlayerDataTest, MedalsAndUserMedals)
{
   auto medals = receiveFixture<MedalDataMessage>("medal_data");
   ASSERT_NE(nullptr, medals);
   // The size is asserted, not just expected, since the lines below index the list and a short one
   // would be read out of bounds.
   ASSERT_EQ(2u, medals->mMedals.size());
   const Medal& era = *medals->mMedals[0];
   EXPECT_EQ(7u, era.mId);
   EXPECT_EQ("Era", era.mFirstText);
   EXPECT_EQ("of", era.mSecondText);
   EXPECT_EQ("Ash", era.mThirdText);
   EXPECT_TRUE(era.mFlag);
   EXPECT_EQ(Medal::EraMedal, era.mKind);
   EXPECT_EQ(Medal::EternalMedal, medals->mMedals[1]->mKind);
   EXPECT_EQ("Eternal", medals->mMedals[1]->mThirdText);

   // A negative count must give an empty list. Taken as unsigned, -1 would become a huge count and
   // the reader would look for medals that are not in the frame.
   auto none = receiveFixture<MedalDataMessage>("medal_data_none");
   ASSERT_NE(nullptr, none);
   EXPECT_TRUE(none->mMedals.empty()) << "a count of -1";

   auto held = receiveFixture<UserMedalMessage>("user_medals");
   ASSERT_NE(nullptr, held);
   ASSERT_EQ(2u, held->mList.mMedals.size());
   EXPECT_EQ(7u, held->mList.mMedals[0]->mMedalId);
   EXPECT_EQ(3u, held->mList.mMedals[0]->mEra);
   EXPECT_EQ(1u, held->mList.mMedals[0]->mThirdValue);
   EXPECT_EQ(8u, held->mList.mMedals[1]->mMedalId);
   EXPECT_EQ(3u, held->mList.mCurrentEra);

   // The era here is 4, not the 3 of the filled list. A reader that returned as soon as it saw no
   // medals would leave the era unread and fail the last check.
   auto empty = receiveFixture<UserMedalMessage>("user_medals_empty");
   ASSERT_NE(nullptr, empty);
   EXPECT_TRUE(empty->mList.mMedals.empty());
   EXPECT_EQ(4u, empty->mList.mCurrentEra) << "the era follows an empty list too";
}

TEST_F(PlayerDataTest, PlayerInfoHoldsThePlayerTheHeroAndTheMedals)
{
   auto info = receiveFixture<PlayerInfoMessage>("player_info");
   ASSERT_NE(nullptr, info);
   ASSERT_NE(nullptr, info->mPlayer);
   EXPECT_EQ(42u, info->mPlayer->userId);
   EXPECT_EQ("Brannoc", info->mPlayer->name);
   EXPECT_EQ(1450u, info->mPlayer->pvpRating);
   ASSERT_NE(nullptr, info->mHero);
   EXPECT_EQ(5u, info->mHero->patternIndex);
   EXPECT_EQ(2u, info->mHero->headIndex);
   EXPECT_EQ(1u, info->mHero->baseValue);
   EXPECT_EQ(3u, info->mHero->variationIndex);
   // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
   // comma in the list would split the macro's arguments.
   EXPECT_EQ((std::vector<std::string>{"cape", "crown"}), info->mHero->imageNames);
   ASSERT_EQ(1u, info->mMedals.mMedals.size());
   EXPECT_EQ(7u, info->mMedals.mMedals[0]->mMedalId);
   EXPECT_EQ(3u, info->mMedals.mCurrentEra);
}

TEST_F(PlayerDataTest, SinglePlayerListKeepsIdsAndNamesTogether)
{
   auto list = receiveFixture<SinglePlayerListMessage>("single_player_list");
   ASSERT_NE(nullptr, list);
   ASSERT_EQ(1u, list->mMissions.size());
   const MissionEntry& mission = list->mMissions[0];
   EXPECT_EQ(4u, mission.mId);
   EXPECT_EQ(12u, mission.mExpeditionSize);
   EXPECT_EQ(300u, mission.mRating);
   EXPECT_EQ(MissionEntry::Boss, mission.mType);
   EXPECT_EQ("The Pass", mission.mName);
   EXPECT_EQ("pass", mission.mIconName);
   EXPECT_EQ("Harbour", mission.mDeparture);

   ASSERT_EQ(1u, list->mQuests.size());
   const QuestEntry& quest = list->mQuests[0];
   EXPECT_EQ(9, quest.mId);
   EXPECT_TRUE(quest.mSpiritQuest);
   EXPECT_EQ("Spirit walk", quest.mTitle);
   EXPECT_EQ("spirit_icon", quest.mDescription);
   ASSERT_EQ(1u, quest.mObjectives.size());
   EXPECT_EQ("a", quest.mObjectives[0].mFirstText);
   // The second and third texts read change places.
   EXPECT_EQ("c", quest.mObjectives[0].mSecondText);
   EXPECT_EQ("b", quest.mObjectives[0].mThirdText);
   EXPECT_EQ(5u, quest.mObjectives[0].mValue);
   EXPECT_TRUE(quest.mFirstListFlag);
   EXPECT_FALSE(quest.mSecondListFlag);
   EXPECT_EQ(7, quest.mListByte);
   EXPECT_TRUE(quest.mFinalFlag);

   // These quests come as ids and names in two parallel lists, matched by index: 20 with "First",
   // 21 with "Second".
   EXPECT_EQ(2u, list->mQuestNameCount);
   EXPECT_EQ((std::vector<U32>{20, 21}), list->mQuestIds);
   EXPECT_EQ((std::vector<std::string>{"First", "Second"}), list->mQuestNames);
   // The combined list has 1 full quest plus 2 id-and-name pairs, so 3 entries. Index 2 is the
   // second pair, id 21, and its description stays empty because a pair carries only an id and a
   // title.
   std::vector<QuestEntry> shown = list->getQuestList();
   ASSERT_EQ(3u, shown.size());
   EXPECT_EQ(21, shown[2].mId);
   EXPECT_EQ("Second", shown[2].mTitle);
   EXPECT_TRUE(shown[2].mDescription.empty());

   auto empty = receiveFixture<SinglePlayerListMessage>("single_player_list_empty");
   ASSERT_NE(nullptr, empty);
   EXPECT_TRUE(empty->mMissions.empty());
   EXPECT_TRUE(empty->mQuests.empty());
   EXPECT_TRUE(empty->mQuestIds.empty());
}

TEST_F(PlayerDataTest, SinglePlayerRequestCarriesMissionAndKind)
{
   SocketPair pair;
   NetworkMessage::send(pair.client.get(), SinglePlayerRequestMessage(9, 2));
   // The expected bytes are the frame magic 0x0021, the type 15 in one byte, the body length 8 in
   // four bytes, then mission 9 and kind 2 as four bytes each, high byte first.
   EXPECT_EQ((Bytes{0x00, 0x21, 15, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 2}), pair.drain());
}

// A body cut anywhere is a protocol error of the connection, never a read
// past the frame.
TEST_F(PlayerDataTest, BodiesCutShortAreProtocolErrors)
{
   for (const char* name : {"patria_data", "medal_data", "user_medals", "player_info",
                            "single_player_list"})
   {
      Bytes whole = fixture(name);
      // The 7 is the frame header: magic, type and length. A 20-byte frame is tried with bodies of
      // 0 to 12 bytes; the full 13 is left out because it would be valid. Adding 7 on the left
      // avoids an unsigned subtraction that would wrap for a very short frame.
      for (size_t body = 0; body + 7 < whole.size(); ++body)
      {
         // Each cut gets its own pair, so bytes left over from one failed frame cannot be taken
         // for the start of the next.
         SocketPair pair;
         pair.feed(cutShort(whole, body));
         EXPECT_THROW(NetworkMessage::receive(pair.client.get()), ProtocolException)
            << name << " cut to " << body << " bytes";
      }
   }
}
