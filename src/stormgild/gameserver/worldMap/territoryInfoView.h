// What the information window shows of a player-versus-player territory:
// built by BattleMap::onTerritoryInfo for one call and copied by the window.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
// One user panel, from a user-information record.
struct UserInfoView
{
   std::string heroName;
   std::string levelText;
   S32 level = 0;
   S32 firstStatistic = 0;
   S32 rating = 0;
   // 1, 2 or 3: the phrases "race_thul", "race_nihilim", "race_covenant".
   S32 race = 0;
   std::string convergenceName;
   S32 eras = 0;
   S32 matchesPlayed = 0;
   S32 matchesWon = 0;
   S32 sixthStatistic = 0;
   // The role titles, in the order chancellor, archmage, warlord.
   std::vector<std::string> titles;
};

struct TerritoryInfoView
{
   std::string stateText;
   S32 territoryId = 0;
   // False is used by the screens for islands.
   bool isTerritory = false;
   S32 minRating = 0;
   S32 maxRating = 0;
   bool ratingOutOfRange = false;
   bool hasOwner = false;
   // The owner's name directly followed by its name suffix.
   std::string ownerText;
   std::string zoneName;
   // The attack button; attackError says why not (shown in red).
   bool canAttack = true;
   std::string attackError;
   // The player's convergence owns it and it is not contested.
   bool isOwnTerritory = false;
   bool canAbandon = false;
   std::string abandonError;
   S32 ownerPosition = 0;
   S32 ownerStrata = 0;
   S32 ownerGnosis = 0;
   // The first panel shows the contesting user.
   bool showsContest = false;
   // The panels show the challenging (first) and the contesting user.
   bool showsBattle = false;
   UserInfoView firstUser;
   UserInfoView secondUser;
};
} // namespace Thaumarchs::GameServer
