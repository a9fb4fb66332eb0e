/*
 * Fills a player record from the stream and turns its race code into a phrase. Fields carry no
 * tags, so a read added, dropped or moved shifts everything after it, in this record and in the
 * message around it.
 */
#include "stormgild/gameserver/coupling/userInfo.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs::GameServer
{
void UserInfo::read(NetworkStream& stream)
{
   userId = stream.readU32();
   name = stream.readString();
   valueA = stream.readU32();
   battlesWon = stream.readU32();
   valueB = stream.readU32();
   eras = stream.readU32();
   valueC = stream.readU32();
   valueD = stream.readU32();
   valueE = stream.readU32();
   valueF = stream.readU32();
   textG = stream.readString();
   flagH = stream.readBool();
   raceCode = stream.readU8();
   valueI = stream.readU32();
   pvpRating = stream.readU32();
   // The three convergence fields are on the wire only when this bool is true; reading them
   // regardless would consume the rank text.
   if (stream.readBool())
   {
      convergenceName = stream.readString();
      namePrefix = stream.readString();
      titleFlags = stream.readU8();
   }
   rankText = stream.readString();
   patriaStatusText = stream.readString();
   patriaStatusValues[0] = stream.readU32();
   patriaStatusValues[1] = stream.readU32();
   rankValues[0] = stream.readU32();
   rankValues[1] = stream.readU32();
   wonThisEra = stream.readU32();
   battleRating = stream.readF32();
   medalCount = stream.readU32();
}

std::string UserInfo::raceName() const
{
   static const char* const kRacePhrases[] = {"race_thul", "race_nihilim", "race_covenant"};
   // Codes start at 1 but the array at 0: code 3 picks index 2, and code 0, the default, gives the
   // empty text.
   if (raceCode < 1 || raceCode > 3)
      return "";
   return LanguageParser::getInstance()->findPhrase(kRacePhrases[raceCode - 1]);
}
} // namespace Thaumarchs::GameServer
