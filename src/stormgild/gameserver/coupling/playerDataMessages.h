// What the game server tells the client about players, all server to
// client: the state of the player's realm (PatriaDataMessage, type 20), the
// medals there are (MedalDataMessage, 44), the medals the player holds
// (UserMedalMessage, 45) and another player's information on request
// (PlayerInfoMessage, 22).
//
// Bodies (integers big-endian, flag = 1 byte, true only for 1, string =
// u16 n + n bytes; a signed count of 0 or less means none):
//   20  u32 race id   u32 second value   u32 rating   u32 bonus count
//       u32 fifth value   flag sixth value   u32 lobby flags
//       u32 tutorial step   flag quest tab hidden          (30 bytes)
//   44  i32 n, n x medal: u32 id, string first text, string second text,
//       string third text, flag, u8 kind
//   45  i32 n, n x user medal: u32 medal id, u32 era, u32 third value
//       u32 current era
//   22  UserInfo record (userInfo.h), customisation record
//       (unitCustomizeData.h, the server's form), then the body of 45
#pragma once

#include "stormgild/gameserver/wire/networkMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitCustomizeData;
}

namespace Thaumarchs::GameServer
{
struct UserInfo;

class PatriaDataMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 20;
   // Bits of the lobby flags: set, they switch a lobby control off.
   enum LobbyFlag : U32
   {
      FirstTabOff = 1 << 0,
      BrowserButtonOff = 1 << 1,
      SecondTabOff = 1 << 2,
      ThirdTabOff = 1 << 3,
   };

   PatriaDataMessage() : NetworkMessage(Type) {}
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   U32 mRaceId = 0;
   U32 mSecondValue = 0;
   S32 mRating = 0;
   S32 mBonusCount = 0;
   U32 mFifthValue = 0;
   bool mSixthValue = false;
   U32 mLobbyFlags = 0;
   S32 mTutorialStep = 0;
   bool mQuestTabHidden = false;
};

struct Medal
{
   // The medal kinds the medals screen tells apart.
   enum Kind : U8
   {
      EraMedal = 1,
      EternalMedal = 2,
   };

   virtual ~Medal() = default;
   virtual void unpack(NetworkStream& stream);

   U32 mId = 0;
   std::string mFirstText;
   std::string mSecondText;
   std::string mThirdText;
   bool mFlag = false;
   U8 mKind = 0;
};

struct UserMedal
{
   virtual ~UserMedal() = default;
   virtual void unpack(NetworkStream& stream);

   U32 mMedalId = 0;
   U32 mEra = 0;
   U32 mThirdValue = 0;
};

// A player's medals and the current era, as types 45 and 22 carry them.
struct UserMedalList
{
   void read(NetworkStream& stream);

   std::vector<std::shared_ptr<UserMedal>> mMedals;
   U32 mCurrentEra = 0;
};

class MedalDataMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 44;

   MedalDataMessage() : NetworkMessage(Type) {}
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   std::vector<std::shared_ptr<Medal>> mMedals;
};

class UserMedalMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 45;

   UserMedalMessage() : NetworkMessage(Type) {}
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override { mList.read(stream); }

   UserMedalList mList;
};

class PlayerInfoMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 22;

   PlayerInfoMessage();
   ~PlayerInfoMessage() override;
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   std::shared_ptr<UserInfo> mPlayer;
   std::shared_ptr<UnitCustomizeData> mHero;
   UserMedalList mMedals;
};
} // namespace Thaumarchs::GameServer
