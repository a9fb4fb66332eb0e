// UserInfo: the game server's record of one player (the local one or
// another), inside player-information and match messages.
//
// Wire layout (field encodings of bufferStream.h), not the order of the
// members below:
//   u32 user id, string name, u32 value A, u32 battles won, u32 value B,
//   u32 eras, u32 values C D E F, string text G, bool flag H, u8 race code,
//   u32 value I, u32 player-versus-player rating,
//   bool convergence present [+ string convergence name, string name prefix,
//   u8 title flags], string rank text, string patria status text,
//   u32 patria status values 1 and 2, u32 rank values 1 and 2,
//   u32 won this era, f32 battle rating, u32 medal count
//
// Values A to I, text G and flag H travel and are kept; nothing shows them.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

struct UserInfo
{
   // Bits of titleFlags.
   enum Title : U8
   {
      Chancellor = 1 << 0,
      Archmage = 1 << 1,
      Warlord = 1 << 2,
   };

   // Fills the record in wire order; the convergence fields keep their
   // values when the record says it has none.
   void read(NetworkStream& stream);
   // The phrase "race_thul", "race_nihilim" or "race_covenant" of the race
   // codes 1 to 3; the empty text for any other code.
   std::string raceName() const;

   U32 userId = 0;
   std::string name;
   U32 valueA = 0;
   U32 battlesWon = 0;
   U32 wonThisEra = 0;
   U32 valueB = 0;
   U32 eras = 0;
   U32 valueC = 0;
   U32 valueD = 0;
   U32 valueE = 0;
   U32 valueF = 0;
   std::string textG;
   bool flagH = false;
   U8 raceCode = 0;
   U32 valueI = 0;
   U32 pvpRating = 0;
   F32 battleRating = 0.0f;
   std::string convergenceName;
   std::string namePrefix;
   U8 titleFlags = 0;
   std::string rankText;
   U32 rankValues[2] = {};
   std::string patriaStatusText;
   U32 patriaStatusValues[2] = {};
   U32 medalCount = 0;
};
} // namespace Thaumarchs::GameServer
