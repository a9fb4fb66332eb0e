/*
 * Reads the player data the game server sends: lobby figures, a list of medals, and a player's
 * record with hero and medals. The unpack methods take fields strictly in wire order from one
 * stream, and PlayerInfoMessage hands that stream to its three parts in turn, each starting where
 * the one before stopped.
 */
#include "stormgild/gameserver/coupling/playerDataMessages.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace Thaumarchs::GameServer
{
namespace
{
// The fewest bytes of a medal and of a user medal.
constexpr U32 MedalBytes = 12;
// A user medal is three u32 fields, 3 x 4 = 12 bytes.
constexpr U32 UserMedalBytes = 12;

MessageRegistration<PatriaDataMessage> gPatriaDataRegistration;
MessageRegistration<PlayerInfoMessage> gPlayerInfoRegistration;
MessageRegistration<MedalDataMessage> gMedalDataRegistration;
MessageRegistration<UserMedalMessage> gUserMedalRegistration;
} // namespace

void PatriaDataMessage::unpack(NetworkStream& stream)
{
   mRaceId = stream.readU32();
   mSecondValue = stream.readU32();
   // Read as signed, like the bonus count and the tutorial step, so negative values survive.
   mRating = stream.readS32();
   mBonusCount = stream.readS32();
   mFifthValue = stream.readU32();
   mSixthValue = stream.readBool();
   mLobbyFlags = stream.readU32();
   mTutorialStep = stream.readS32();
   mQuestTabHidden = stream.readBool();
}

void Medal::unpack(NetworkStream& stream)
{
   mId = stream.readU32();
   mFirstText = stream.readString();
   mSecondText = stream.readString();
   mThirdText = stream.readString();
   mFlag = stream.readBool();
   mKind = stream.readU8();
}

void UserMedal::unpack(NetworkStream& stream)
{
   mMedalId = stream.readU32();
   mEra = stream.readU32();
   mThirdValue = stream.readU32();
}

void UserMedalList::read(NetworkStream& stream)
{
   U32 count = stream.readSignedCount(UserMedalBytes);
   // Records are appended to what mMedals already holds; the list is not emptied first.
   readRecords<UserMedal>(stream, count, [this](auto medal) { mMedals.push_back(medal); });
   // The era follows the last record, so it can be read only once the whole list has been
   // consumed.
   mCurrentEra = stream.readU32();
}

void MedalDataMessage::unpack(NetworkStream& stream)
{
   U32 count = stream.readSignedCount(MedalBytes);
   readRecords<Medal>(stream, count, [this](auto medal) { mMedals.push_back(medal); });
}

PlayerInfoMessage::PlayerInfoMessage() : NetworkMessage(Type) {}
PlayerInfoMessage::~PlayerInfoMessage() = default;

void PlayerInfoMessage::unpack(NetworkStream& stream)
{
   // A new object for each unpack, so whoever still shares an earlier record does not see it
   // change.
   mPlayer = std::make_shared<UserInfo>();
   mPlayer->read(stream);
   mHero = std::make_shared<UnitCustomizeData>();
   mHero->unpack(stream);
   mMedals.read(stream);
}
} // namespace Thaumarchs::GameServer
