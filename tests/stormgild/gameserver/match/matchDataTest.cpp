// The match-data messages (types 9 and 16) read from fixtures written with
// Python's struct (tests/fixtures/matchdata/makeMatchData.py): every field of
// both bodies, the refusals (trailer magic, precaution kind, blob sizes) and
// the degenerate bodies. The match's set-up from them is matchSetupTest.cpp.
#include "../../recordSupport.h"

#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchInfoMessage.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/records/unitTemplate.h"

#include "../../../core/consoleCapture.h"
#include "../../exceptionText.h"
#include "stormgild/utility/exception.h"

using namespace records;

namespace
{
std::string missionScript()
{
   std::string text;
   for (int i = 0; i < 40; ++i)
      text += "new SimGroup(MissionGroup) { };\n";
   return text;
}
const char* const kVisGraph = "addNode(1, 2, 3);";

// Reads a fixture body as one frame of the message; the body must be used up.
template <class Message> std::unique_ptr<Message> readMessage(const std::string& fixture)
{
   auto message = std::make_unique<Message>();
   RecordStream in(readFixture(fixture, "matchdata"));
   message->unpack(in.stream());
   EXPECT_EQ(0u, in.remaining()) << fixture;
   return message;
}

template <class T> T& pending(const PendingGroup<T>& group, size_t index)
{
   EXPECT_LT(index, group.getPending().size());
   return *group.getPending().at(index);
}

class MatchData : public RecordSuite
{
};
} // namespace

TEST_F(MatchData, PvpCommonBodyFieldByField)
{
   auto m = readMessage<PvpMatchDataMessage>("pvp.bin");
   EXPECT_EQ(9u, m->getType());

   ASSERT_EQ(2u, m->mPatrias.size()); // the second record of player 1 is dropped
   const Patria& first = m->findPatria(1);
   EXPECT_EQ(7u, first.mFirstValue);
   EXPECT_EQ(2u, first.mRace);
   EXPECT_EQ(1500u, first.mGnosis);
   EXPECT_EQ((std::vector<U32>{42, 43}), first.mLeaderTypeIds);
   EXPECT_EQ((std::vector<U32>{300, 450}), first.mLeaderCosts);
   EXPECT_EQ(2u, first.getLeaderCount());
   EXPECT_EQ(12u, first.mRevivePoints);
   EXPECT_EQ(80u, first.mExpeditionSize);
   EXPECT_FLOAT_EQ(1.0f, first.mTeamColour.red);
   EXPECT_FLOAT_EQ(0.0f, first.mTeamColour.green);
   EXPECT_FLOAT_EQ(0.50196081f, first.mTeamColour.blue);
   EXPECT_EQ(1.0f, first.mTeamColour.alpha);
   EXPECT_EQ(5000u, first.mStrongholdHitpoints);
   EXPECT_EQ(25u, first.mStrongholdDefence);
   EXPECT_EQ(3u, m->findPatria(2).mRace);
   EXPECT_EQ("Could not find patria", thrownText([&] { m->findPatria(3); }));

   EXPECT_EQ("Glade of Ash", m->mMissionName);
   EXPECT_EQ("overview_ash", m->mOverviewMap);
   EXPECT_EQ("ash.nav", m->mPathFindingFile);
   EXPECT_EQ("ash_minimap.png", m->mMinimapFile);
   EXPECT_EQ("Hold the glade", m->mFifthText);
   EXPECT_EQ("Sixth text", m->mSixthText);

   ASSERT_NE(nullptr, m->mSettings);
   const MatchSettings& s = *m->mSettings;
   EXPECT_EQ((std::vector<U32>{100, 200, 300, 400, 500, 600}),
             std::vector<U32>(std::begin(s.mWaveCosts), std::end(s.mWaveCosts)));
   EXPECT_EQ("ranked", s.mName);
   EXPECT_EQ(0.5f, s.mFloatA);
   EXPECT_EQ(1.5f, s.mFloatB);
   EXPECT_EQ(2.5f, s.mFloatC);
   EXPECT_EQ(90u, s.mDamageScaleStart);
   EXPECT_EQ(4000u, s.mUnitDeathTime);
   EXPECT_EQ(2500u, s.mUnitFadeTime);
   EXPECT_EQ(1000u, s.mVictoryPointsToWin);
   EXPECT_EQ(-1.0f, s.mVictoryDelay);
   EXPECT_EQ(60, s.mTacticalRate);
   EXPECT_FLOAT_EQ(0.032f, s.mTacticalRatePerTick); // per minute -> per 32 ms tick
   EXPECT_EQ(120, s.mSecondRate);
   EXPECT_FLOAT_EQ(0.064f, s.mSecondRatePerTick);
   EXPECT_EQ(7u, s.mValueB);
   EXPECT_EQ(8u, s.mValueA);
   EXPECT_EQ(11u, s.mTacticalNeutraliseTime);
   EXPECT_EQ(12u, s.mVictoryNeutraliseTime);
   EXPECT_EQ(13u, s.mTacticalDecayTime);
   EXPECT_EQ(14u, s.mVictoryDecayTime);
   EXPECT_EQ(3.5f, s.mLocationValue);
   EXPECT_EQ(4.5f, s.mBuildingValue);
   EXPECT_EQ(0.02f, s.mSummonRate);
   EXPECT_EQ(65.0f, s.mCameraFieldOfView);
   EXPECT_EQ(80.0f, s.mCameraMaxZoom);
   EXPECT_EQ(20.0f, s.mCameraMinZoom);
   EXPECT_EQ((std::vector<F32>{1, 2, 3, 4, 5}),
             std::vector<F32>(std::begin(s.mTuning), std::end(s.mTuning)));
   EXPECT_TRUE(s.mBuildingsActive);

   EXPECT_EQ(5.0f, m->mRegenDelay);
   EXPECT_EQ(0.05f, m->mRegenRate);
   EXPECT_EQ((std::map<std::string, U32>{{"Calm", 502}, {"Fury", 501}}), m->mNamedModifiers);
   ASSERT_EQ(2u, m->mUnitTypes.getPending().size());
   EXPECT_EQ("Pikemen", pending(m->mUnitTypes, 0).getUnitName());
   EXPECT_EQ(43, pending(m->mUnitTypes, 1).getUnitId());
   EXPECT_EQ(nullptr, m->mUnitTypes.getGroup()); // nothing registered on the reader

   ASSERT_EQ(2u, m->mModifiers.size());
   EXPECT_EQ(501, m->mModifiers[0]->getId());
   EXPECT_EQ(502, m->mModifiers[0]->getAuraModifierId());
   EXPECT_EQ(12.5f, m->mModifiers[0]->getAuraRadius());
   EXPECT_TRUE(m->mModifiers[0]->isArmorPiercing()); // the byte 2: any non-zero byte
   EXPECT_TRUE(m->mModifiers[0]->isBeneficial());
   EXPECT_FALSE(m->mModifiers[1]->isBeneficial()); // harmful value 7

   ASSERT_EQ(1u, m->mAbilities.getPending().size());
   const Ability& ability = pending(m->mAbilities, 0);
   EXPECT_EQ(77u, ability.getAbilityId());
   EXPECT_EQ("Holy Light", ability.getAbilityName());
   EXPECT_EQ(501u, ability.getModifierId(0));
   EXPECT_EQ('Q', ability.getShortcut());
   EXPECT_EQ("Heals", ability.getDescription());
   EXPECT_EQ(600, ability.getValue());
   EXPECT_TRUE(ability.isBeneficial());

   ASSERT_EQ(3u, m->mPrecautions.getPending().size());
   auto& army = dynamic_cast<ArmyPrecaution&>(pending(m->mPrecautions, 0));
   EXPECT_EQ(11u, army.mPrecId);
   EXPECT_EQ("Ambush", army.mName);
   EXPECT_EQ(3.0f, army.mCost);
   EXPECT_EQ(5.0f, army.mPower);
   EXPECT_TRUE(army.mPercentCost);
   EXPECT_EQ(1, army.mTargeting);
   EXPECT_EQ("ambush.png", army.mIcon);
   EXPECT_EQ("Kills units", army.mDescription);
   EXPECT_EQ(60.0f, army.mKillProbability);
   EXPECT_EQ(10.0f, army.mDisableProbability);
   EXPECT_EQ(20.0f, army.mDisableAbilityProbability);
   EXPECT_EQ(30.0f, army.mDisableEquipmentProbability);
   EXPECT_EQ(40.0f, army.mDebuff1Probability);
   EXPECT_EQ(501u, army.mDebuff1);
   EXPECT_EQ(50.0f, army.mDebuff2Probability);
   EXPECT_EQ(502u, army.mDebuff2);
   auto& silence = dynamic_cast<AbilityPrecaution&>(pending(m->mPrecautions, 1));
   EXPECT_FALSE(silence.mPercentCost); // the flag byte 2
   EXPECT_EQ(3, silence.mTargeting);
   EXPECT_EQ(45.0f, silence.mDisableProbability);
   auto& rust = dynamic_cast<EquipmentPrecaution&>(pending(m->mPrecautions, 2));
   EXPECT_EQ(Precaution::Equipment, rust.mType);
   EXPECT_EQ(55.0f, rust.mDisableProbability);

   ASSERT_EQ(2u, m->mEquippedItems.getPending().size());
   const EquippedItem& blade = pending(m->mEquippedItems, 0);
   EXPECT_EQ(9001u, blade.getItemId());
   EXPECT_EQ("Blade", blade.getItemName());
   EXPECT_EQ("blade.png", blade.getIcon());
   EXPECT_EQ(250, blade.getValue());
   EXPECT_EQ(5, blade.getCategoryId());
   EXPECT_EQ("Weapon", blade.getCategoryName()); // the first record of key 5
   EXPECT_EQ("Sword", blade.getSubcategoryName());
   EXPECT_EQ(std::vector<S32>{501}, blade.getModifierIds());
   EXPECT_EQ(77, blade.getAbilityId());
   EXPECT_EQ(3, blade.getLevel());
   EXPECT_EQ((std::set<S32>{42, 43}), blade.getUsableUnitTypes());
   EXPECT_EQ(1, blade.getSubtype());
   EXPECT_EQ(U32(EquippedItem::HasDuration | EquippedItem::HasDurability), blade.getFlags());
   EXPECT_EQ(100, blade.getMaxDurability());
   EXPECT_EQ(3600, blade.getMaxDuration());
   EXPECT_EQ(1.5f, blade.getCharmMultiplier());
   EXPECT_EQ(0.25f, blade.getFactorA());
   EXPECT_EQ(0.75f, blade.getFactorB());
   // The texts follow the text key, not the item id: item 5 with key 99 has none.
   const EquippedItem& cloak = pending(m->mEquippedItems, 1);
   EXPECT_EQ(5u, cloak.getItemId());
   EXPECT_EQ("", cloak.getCategoryName());
   EXPECT_TRUE(cloak.getModifierIds().empty());
   EXPECT_TRUE(cloak.isAllowedFor(12345));

   ASSERT_EQ(1u, m->mUnitTemplates.size());
   const Thaumarchs::UnitTemplate& golem = *m->mUnitTemplates.at(3);
   EXPECT_EQ(3u, golem.mTemplateId);
   EXPECT_EQ(9u, golem.mSecondValue);
   EXPECT_EQ("golem.dts", golem.mShape);
   EXPECT_EQ("golem_skin", golem.mSecondText);
   EXPECT_EQ("Golem", golem.mUnitName);
   EXPECT_EQ((std::vector<F32>{1.5f, 2.5f, 3.5f}),
             std::vector<F32>(std::begin(golem.mBoundingBox), std::end(golem.mBoundingBox)));
   EXPECT_EQ(1.25f, golem.mScale);
   EXPECT_EQ(0.01f, m->mMobRegenRate);
}

TEST_F(MatchData, PvpUpgradeTablesAndBlocks)
{
   auto m = readMessage<PvpMatchDataMessage>("pvp.bin");
   ASSERT_EQ(2u, m->mUpgradeTables.size());
   const UpgradeTable& upgrades = m->mUpgradeTables.at(1);
   ASSERT_EQ(1u, upgrades.size()); // the second record of 21 is dropped
   const StrategicLocationUpgrade& palisade = *upgrades.at(21);
   EXPECT_EQ(StrategicLocationUpgrade::SpawnsUnits, palisade.mFlags);
   EXPECT_EQ(30000u, palisade.mBuildTime);
   EXPECT_EQ(150u, palisade.mCost);
   EXPECT_EQ(40u, palisade.mArmour);
   EXPECT_EQ(2000u, palisade.mMaxHealth);
   EXPECT_EQ((std::vector<U32>{1, 2, 3, 4}),
             std::vector<U32>(std::begin(palisade.mValues), std::end(palisade.mValues)));
   EXPECT_EQ(1, palisade.mLevel);
   EXPECT_EQ((std::set<S32>{22, 23}), palisade.mNextUpgrades);
   EXPECT_EQ("Walls", palisade.mDescription);
   EXPECT_EQ("Palisade", palisade.mName);
   EXPECT_TRUE(m->mUpgradeTables.at(2).empty());

   // The level block was compressed, the path-finding block stored.
   EXPECT_EQ(missionScript(), m->mLevelData->getText());
   EXPECT_EQ(missionScript().size(), m->mLevelData->getSize());
   EXPECT_STREQ(kVisGraph, m->mPathFindingData->getText());
}

TEST_F(MatchData, SinglePlayerBodyFieldByField)
{
   auto m = readMessage<SinglePlayerDataMessage>("singlePlayer.bin");
   EXPECT_EQ(16u, m->getType());
   EXPECT_EQ(1u, m->mPatrias.size());
   EXPECT_EQ("Glade of Ash", m->mMissionName);
   EXPECT_EQ(0.01f, m->mMobRegenRate);
   EXPECT_EQ(31u, m->mFirstValue);
   EXPECT_EQ(SinglePlayerDataMessage::Quest, m->mMissionKind);
   EXPECT_EQ("quest_icon", m->mIcon);
   EXPECT_EQ(4u, m->mMissionType);
   EXPECT_EQ(777u, m->mMissionValue);
   EXPECT_EQ(12345u, m->mThirdValue);
   EXPECT_TRUE(m->mSpiritQuest);
   EXPECT_TRUE(m->mHideCombatChat);
   EXPECT_EQ(missionScript(), m->mLevelData->getText());
   EXPECT_STREQ(kVisGraph, m->mPathFindingData->getText());
}

// Only the presence byte 1 announces the mission block; the kind is signed.
TEST_F(MatchData, SinglePlayerWithoutMissionBlock)
{
   auto m = readMessage<SinglePlayerDataMessage>("singlePlayerNoMission.bin");
   EXPECT_EQ(-1, m->mMissionKind);
   EXPECT_EQ(0u, m->mMissionType);
   EXPECT_EQ(0u, m->mMissionValue);
   EXPECT_EQ(0u, m->mThirdValue);
   EXPECT_FALSE(m->mSpiritQuest); // the byte 2
   EXPECT_EQ(0u, m->mLevelData->getSize());
   EXPECT_STREQ("", m->mPathFindingData->getText());
}

// No players: the common body ends after its count; the type's own fields
// and the blocks follow.
TEST_F(MatchData, NoPlayersEndsTheCommonBody)
{
   auto m = readMessage<PvpMatchDataMessage>("pvpNoPlayers.bin");
   EXPECT_TRUE(m->mPatrias.empty());
   EXPECT_EQ(nullptr, m->mSettings);
   EXPECT_EQ("", m->mMissionName);
   EXPECT_TRUE(m->mUnitTypes.getPending().empty());
   EXPECT_STREQ("level", m->mLevelData->getText());
   EXPECT_STREQ("path", m->mPathFindingData->getText());
}

TEST_F(MatchData, WrongTrailerMagicFails)
{
   PvpMatchDataMessage m;
   RecordStream in(readFixture("pvpWrongMagic.bin", "matchdata"));
   EXPECT_EQ("MatchData magic number is incorrect", thrownText([&] { m.unpack(in.stream()); }));
   // Nothing more is read: the mob regeneration rate, the table count, two
   // empty blocks.
   EXPECT_EQ(4u + 4u + 2 * 9u, in.remaining());
}

// A precaution kind without class: its record cannot be skipped.
TEST_F(MatchData, UnknownPrecautionKindFails)
{
   std::vector<U8> body = readFixture("pvp.bin", "matchdata");
   // The first precaution's kind byte: find the army precaution "Ambush".
   const std::string name = "Ambush";
   auto at = std::search(body.begin(), body.end(), name.begin(), name.end());
   ASSERT_NE(body.end(), at);
   size_t kind = size_t(at - body.begin()) - 2 - 4 - 1; // length, id, kind
   ASSERT_EQ(1, body[kind]);
   body[kind] = 4;
   PvpMatchDataMessage m;
   RecordStream in(body);
   EXPECT_EQ("Unknown precaution type 4", thrownText([&] { m.unpack(in.stream()); }));
}

// A level block that lies about its inflated size or announces more than
// its compressed bytes can hold is logged and left empty; the path-finding
// block still arrives and the body is read to its end.
TEST_F(MatchData, RefusedLevelBlockIsLoggedAndSkipped)
{
   struct Case
   {
      const char* fixture;
      std::string error;
   } cases[] = {
       {"pvpBlobShort.bin", "Blob inflates to other than the announced 1279 bytes"},
       {"pvpBlobLong.bin", "Blob inflates to other than the announced 1281 bytes"},
       {"pvpBlobHuge.bin", "Blob announces 16777216 bytes from 48 compressed bytes"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture console;
      auto m = readMessage<PvpMatchDataMessage>(c.fixture);
      EXPECT_EQ(std::vector<std::string>{"Failed to read incoming level data: " + c.error},
                console.errors());
      EXPECT_EQ(0u, m->mLevelData->getSize()) << c.fixture;
      EXPECT_STREQ(kVisGraph, m->mPathFindingData->getText()) << c.fixture;
   }
}

// A wrong block magic: the path-finding block is still read, from where the
// level block stopped, and fails as well; neither stops the message.
TEST_F(MatchData, WrongLevelBlockMagicIsLogged)
{
   ConsoleCapture console;
   PvpMatchDataMessage m;
   RecordStream in(readFixture("pvpBlobMagic.bin", "matchdata"));
   m.unpack(in.stream());
   ASSERT_EQ(4u, console.errors().size());
   EXPECT_EQ("MAGIC NUMBER: -246522130", console.errors()[0]);
   EXPECT_EQ("Failed to read incoming level data: Magic number is incorrect!", console.errors()[1]);
   EXPECT_EQ("Failed to read incoming pathfinding data: Magic number is incorrect!",
             console.errors()[3]);
   EXPECT_EQ(0u, m.mLevelData->getSize());
   EXPECT_EQ(0u, m.mPathFindingData->getSize());
}

// Registration waits for the main thread: each kind joins a group of its
// own that owns it; the groups not taken go with the message.
TEST_F(MatchData, RegistrationOnTheMainThread)
{
   auto m = readMessage<PvpMatchDataMessage>("pvp.bin");
   m->registerObjects();
   SimGroup* abilities = m->mAbilities.getGroup();
   ASSERT_NE(nullptr, abilities);
   ASSERT_EQ(1u, abilities->size());
   U32 abilityId = abilities->at(0)->getId();
   EXPECT_NE(nullptr, Sim::findObject(abilityId));
   EXPECT_TRUE(m->mAbilities.getPending().empty());
   EXPECT_EQ(2u, m->mUnitTypes.getGroup()->size());
   EXPECT_EQ(3u, m->mPrecautions.getGroup()->size());
   EXPECT_EQ(2u, m->mEquippedItems.getGroup()->size());
   m.reset();
   EXPECT_EQ(nullptr, Sim::findObject(abilityId));
}

// The match information: the signed first byte picks the match's class,
// which reads the players with their addresses; a player id given twice
// keeps its first entry.
TEST_F(MatchData, MatchInfoMakesAPvpMatch)
{
   auto m = readMessage<MatchInfoMessage>("matchInfoPvp.bin");
   EXPECT_EQ(7u, m->getType());
   std::unique_ptr<Match> match = m->takeMatch();
   ASSERT_NE(nullptr, dynamic_cast<PvpMatch*>(match.get())); // the byte 0x80 is negative
   EXPECT_FALSE(match->isSinglePlayer());
   EXPECT_EQ(nullptr, m->getMatch());
   EXPECT_TRUE(match->mUnranked);
   EXPECT_EQ(1u, match->mLocalPlayerId);
   EXPECT_EQ(4242u, match->mMatchValue);
   EXPECT_EQ(0u, match->mState);
   ASSERT_EQ(2u, match->mPlayers.size());
   const MatchPlayer& first = *match->getPlayer(0); // 0: the local player
   EXPECT_EQ(1u, first.mId);
   EXPECT_EQ("Ayla", first.mInfo->name);
   EXPECT_EQ(101u, first.mInfo->userId);
   EXPECT_EQ(2u, first.mInfo->raceCode);
   EXPECT_EQ(1200u, first.mInfo->pvpRating);
   EXPECT_TRUE(first.mFlag);
   EXPECT_EQ((SocketAddress{{10, 0, 0, 7}, 28000}), first.mAddress);
   EXPECT_EQ((SocketAddress{{192, 168, 1, 7}, 28000}), first.mSecondAddress);
   const MatchPlayer& second = *match->getPlayer(2);
   EXPECT_EQ("Borin", second.mInfo->name);
   EXPECT_FALSE(second.mFlag); // the byte 2
   EXPECT_EQ(28001, second.mAddress.port);
   EXPECT_EQ(&second, match->mHostPlayer);
   EXPECT_FALSE(match->isLocalHost());
}

TEST_F(MatchData, MatchInfoMakesAMission)
{
   auto m = readMessage<MatchInfoMessage>("matchInfoMission.bin");
   Match* match = m->getMatch();
   ASSERT_NE(nullptr, dynamic_cast<SinglePlayerMission*>(match));
   EXPECT_TRUE(match->isSinglePlayer());
   EXPECT_FALSE(match->mUnranked); // the byte 2
   EXPECT_TRUE(match->isLocalHost());
}

// The flag 0 makes a PvpMatch as well; a host id without player leaves no host.
TEST_F(MatchData, MatchInfoWithoutPlayers)
{
   auto m = readMessage<MatchInfoMessage>("matchInfoNoPlayers.bin");
   ASSERT_NE(nullptr, dynamic_cast<PvpMatch*>(m->getMatch()));
   EXPECT_TRUE(m->getMatch()->mPlayers.empty());
   EXPECT_EQ(nullptr, m->getMatch()->mHostPlayer);
}

// A record cut anywhere fails as a protocol error and makes no half match
// visible: the match goes with the message.
TEST_F(MatchData, MatchInfoCutShort)
{
   std::vector<U8> body = readFixture("matchInfoPvp.bin", "matchdata");
   for (size_t size : {size_t(1), size_t(6), size_t(60), body.size() - 1})
   {
      MatchInfoMessage m;
      RecordStream in(std::vector<U8>(body.begin(), body.begin() + size));
      EXPECT_THROW(m.unpack(in.stream()), ProtocolException) << size;
   }
}
