// The player's requests on the world map with the checks made before they
// are sent, the attack rule, the territory information view, the server's
// capture and time-out notices, and the map's script methods.
#include "console/console.h"
#include "console/consoleObject.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/worldMap/territoryInfoView.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
namespace
{
// A failed send closes the connection, which deletes the map: nothing of the
// map is used after a send.
void send(S32 kind, std::shared_ptr<BattleMapMessageData> payload = nullptr)
{
   // Without a coupling the message is dropped silently, so a caller cannot tell whether anything
   // was sent.
   if (ServerCoupling* coupling = ServerCoupling::findInstance())
      coupling->sendBattleMapMessage(BattleMapMessage(kind, std::move(payload)));
}

S32 playerRating()
{
   // With no coupling the rating reads as 0, which a zone with a minimum above 0 treats as too
   // low.
   ServerCoupling* coupling = ServerCoupling::findInstance();
   return coupling ? coupling->getRating() : 0;
}

void showLobbyMessageBox(const std::string& caption, const std::string& text)
{
   if (MessageBoxFrame* lobby = findLobbyFrame())
      lobby->showMessageBox(caption, text, "", "");
}

std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}
} // namespace

// --- requests --------------------------------------------------------------------------

void BattleMap::contest(S32 territoryId)
{
   // The dereference of mCurrentZone below counts on this lookup giving null when there is no
   // current zone.
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(territoryId);
   if (!territory)
      return;
   // The player does not contest his own convergence's territory unless
   // someone else contests it.
   if (territory->ownerConvergence &&
       isUserInConvergence(territory->ownerConvergence, mLocalUserId) &&
       territory->status != Contested)
      return;
   const S32 rating = playerRating();
   const BattleMapZone& zone = *mCurrentZone;
   // Both bounds are inclusive, and a maximum of 0 or less means no upper limit. With 1200 to
   // 1500, ratings 1200 and 1500 pass, 1199 is too low and 1501 too high; with a maximum of 0,
   // 5000 passes.
   const bool tooLow = zone.minRating > rating;
   const bool tooHigh = zone.maxRating > 0 && zone.maxRating < rating;
   if (!tooLow && !tooHigh)
   {
      Con::printf("Send contest message for territory: %d", territoryId);
      send(BattleMapMessage::Contest, std::make_shared<BattleMapContestData>(territoryId));
      return;
   }
   // The message names the bound that was missed: rating 1100 against a minimum of 1200 picks the
   // too-low phrase and fills in 1200.
   LocalizedText text(LanguageParser::getInstance(),
                      tooLow ? "battlemap_ratingtoolow" : "battlemap_ratingtoohigh");
   text.addIntArg(tooLow ? zone.minRating : zone.maxRating);
   showLobbyMessageBox(phrase("battlemap_ratingoutofrange"), text.format());
}

void BattleMap::abandon(S32 territoryId)
{
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(territoryId);
   if (!territory)
      return;
   // A territory claimed by another convergence is never abandoned.
   const bool own = territory->ownerConvergence &&
                    isUserInConvergence(territory->ownerConvergence, mLocalUserId);
   // Other statuses pass even without ownership, so a request can go out for a contest on a
   // foreign territory.
   if (!own && territory->status == Claimed)
      return;
   Con::printf("Send abandon message for territory: %d", territoryId);
   send(BattleMapMessage::Abandon, std::make_shared<BattleMapAbandonData>(territoryId));
}

bool BattleMap::moveToZone(S32 zoneId)
{
   if (mCurrentZone && mCurrentZone->id == zoneId)
      return true;
   std::shared_ptr<BattleMapZone> zone = findZone(zoneId);
   // Refuses a zone the map knows to have no territories; an id the map lacks is still sent. True
   // therefore means that the player is already there or the request was handed on, not that the
   // zone has changed.
   if (zone && zone->territories.empty())
      return false;
   send(BattleMapMessage::Move, std::make_shared<BattleMapMoveData>(zoneId));
   return true;
}

void BattleMap::cancel()
{
   send(BattleMapMessage::Cancel);
}

void BattleMap::requestTerritoryInfo(S32 territoryId)
{
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(territoryId);
   // A cached answer takes the same path as one from the server, selection test included, and
   // nothing is sent. An id not found in the current zone has no cache here and is asked for.
   if (territory && territory->getInfo())
   {
      // The cache is replaced while it is shown: hold it.
      std::shared_ptr<BattleMapTerritoryInfoData> cached = territory->getInfo();
      onTerritoryInfo(cached);
      return;
   }
   send(BattleMapMessage::TerritoryInfoRequest,
        std::make_shared<BattleMapTerritoryInfoRequestData>(territoryId));
}

// --- the attack rule -----------------------------------------------------------------

bool BattleMap::isTerritoryAttackable(S32 territoryId) const
{
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(territoryId);
   if (!territory)
      return false;
   // conv is tested for 0 below because an unowned territory also has owner 0, and the two would
   // otherwise compare equal.
   const S32 conv = getUserConvergence(mLocalUserId);
   // Inside the zone only from a territory of the player's convergence.
   if (!territory->isEdge && (!conv || (territory->ownerConvergence != conv &&
                                        !territory->isAdjacentToConvergence(conv))))
      return false;
   switch (territory->status)
   {
   case Unclaimed:
      return true;
   // Who contests decides here, not who owns. If convergence 7 owns the territory and a user of 9
   // contests it, a player of 7 gets true and another player of 9 gets false.
   case Contested:
      return !sameConvergence(territory->contestingUser, mLocalUserId);
   case Claimed:
      return territory->ownerConvergence != conv;
   default:
      return false;
   }
}

// --- territory information -------------------------------------------------------------

void BattleMap::onTerritoryInfo(const std::shared_ptr<BattleMapTerritoryInfoData>& payload)
{
   // Only the territory the player has selected is shown, or cached.
   IslandMapScreen* island = findIslandMap();
   // An answer that arrives after the selection has moved on is dropped whole, so it does not fill
   // the cache for a later request.
   if (!payload || !island || island->getSelectedTerritory() != payload->territoryId)
      return;
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(payload->territoryId);
   if (territory)
      territory->setInfo(payload);
   // Done before the territory test, so the name and colour are updated even when the territory is
   // not in the current zone. The assignment replaces an existing entry.
   if (const auto& owner = payload->owner)
      mConvergences[owner->id] = BattleMapConvergence{owner->id, owner->name, owner->colour};
   if (!territory)
      return;
   TerritoryInfoView view;
   view.stateText = phrase("territory_info_state_territory");
   view.territoryId = territory->id;
   view.isTerritory = true;
   view.zoneName = mCurrentZone->name;
   view.minRating = mCurrentZone->minRating;
   view.maxRating = mCurrentZone->maxRating;
   const S32 conv = getUserConvergence(mLocalUserId);
   // The order matters: checkAttack reads the rating bounds stored just above, describeOwner may
   // clear its error for the player's own territory, and describeUsers comes last because it reads
   // ratingOutOfRange and may overrule canAttack and stateText.
   checkAttack(*territory, conv, view);
   describeOwner(*territory, *payload, conv, view);
   describeUsers(*territory, *payload, conv, view);
   if (PatriaInfoScreen* window = findPatriaInfo())
      window->showTerritoryInfo(view);
}

// The first reason that applies disables the attack button.
void BattleMap::checkAttack(const BattleMapTerritory& territory, S32 conv,
                            TerritoryInfoView& view) const
{
   // The chain tests convergence, then rating, then position. A player without a convergence is
   // told so even when his rating is also out of range, and ratingOutOfRange is then not set.
   const S32 rating = playerRating();
   const char* reason = nullptr;
   bool outOfRange = false;
   const bool tooHigh = view.maxRating > 0 && rating > view.maxRating;
   if (!conv)
      reason = "battlemap_no_cv";
   else if (tooHigh || rating < view.minRating)
   {
      outOfRange = true;
      reason = tooHigh ? "battlemap_to_high_rating" : "battlemap_to_low_rating";
   }
   else if (!territory.isEdge && territory.ownerConvergence != conv &&
            !territory.isAdjacentToConvergence(conv))
      reason = "battlemap_not_edge_territory";
   if (!reason)
      return;
   view.ratingOutOfRange = outOfRange;
   view.canAttack = false;
   view.attackError = phrase("battlemap_cant_attack") + "\n" + phrase(reason);
}

// An owner without its record in the information shows no name and zeros.
void BattleMap::describeOwner(const BattleMapTerritory& territory,
                              const BattleMapTerritoryInfoData& info, S32 conv,
                              TerritoryInfoView& view) const
{
   if (!territory.ownerConvergence)
      return;
   view.hasOwner = true;
   view.stateText = phrase("territory_info_state_territory_claimed");
   if (info.owner)
   {
      view.ownerText = info.owner->name + info.owner->nameSuffix;
      view.ownerPosition = info.owner->position;
      view.ownerStrata = info.owner->strata;
      view.ownerGnosis = info.owner->gnosis;
   }
   // The player's own territory leaves here while contested, so that its owner can still attack
   // the contester. Past this point conv cannot be 0, as it equals a non-zero owner.
   if (territory.ownerConvergence != conv || territory.status == Contested)
      return;
   view.isOwnTerritory = true;
   view.canAttack = false;
   view.attackError.clear();
   const BattleMapUser* local = findLocalUser();
   // Abandoning is open to the user who made the claim and to a local user for whom hasRole is
   // true; others get a reason text instead.
   if ((info.hasClaimingUser && info.claimingUserId == mLocalUserId) || (local && local->hasRole()))
      view.canAbandon = true;
   else
      view.abandonError = phrase("battlemap_cantabandon");
}

void BattleMap::describeUsers(const BattleMapTerritory& territory,
                              const BattleMapTerritoryInfoData& info, S32 conv,
                              TerritoryInfoView& view) const
{
   // This is the status in the information, while describeOwner used the map's own; the two can
   // differ, for instance when the information comes from the cache.
   switch (info.status)
   {
   case Contested:
      if (info.contester)
      {
         view.showsContest = true;
         view.firstUser = fillUserInfoView(*info.contester);
         // The contester's convergence gets neither the attack button nor an error. For the owner
         // canAttack is set again, because describeOwner turns it off when the map's status is not
         // Contested. The conv test keeps an unowned territory (0) from matching a player without
         // a convergence (0).
         if (sameConvergence(territory.contestingUser, mLocalUserId))
         {
            view.canAttack = false;
            view.attackError.clear();
         }
         else if (territory.ownerConvergence == conv && !view.ratingOutOfRange && conv)
            view.canAttack = true; // the owner may defend
      }
      view.stateText = phrase("territory_info_state_contested");
      break;
   case Battle:
   case CombatResolution:
      if (info.challenger || info.contester)
      {
         // In a battle the challenger is the first user and the contester the second, whereas a
         // contest shows the contester first. A missing record leaves that side of the view at its
         // defaults.
         view.showsBattle = true;
         if (info.challenger)
            view.firstUser = fillUserInfoView(*info.challenger);
         if (info.contester)
            view.secondUser = fillUserInfoView(*info.contester);
         view.canAttack = false;
      }
      view.stateText = phrase(info.status == Battle ? "territory_info_state_battle"
                                                    : "territory_info_state_combatresolution");
      break;
   default:
      break;
   }
}

UserInfoView BattleMap::fillUserInfoView(const BattleMapUserInfoData& record)
{
   UserInfoView view;
   view.heroName = record.heroName;
   view.levelText = record.levelText;
   view.level = record.level;
   // The indices follow the wire order of the statistics; 6 and 7 are not copied. A record without
   // statistics gives zeros.
   view.firstStatistic = record.statistics[0];
   view.rating = record.statistics[1];
   view.race = record.race;
   view.convergenceName = record.convergenceName;
   view.eras = record.statistics[2];
   view.matchesPlayed = record.statistics[3];
   view.matchesWon = record.statistics[4];
   view.sixthStatistic = record.statistics[5];
   if (record.chancellor)
      view.titles.push_back(phrase("title_chancellor"));
   if (record.archmage)
      view.titles.push_back(phrase("title_archmage"));
   if (record.warlord)
      view.titles.push_back(phrase("title_warlord"));
   return view;
}

// --- notices -------------------------------------------------------------------------

void BattleMap::onTerritoryCapture(const BattleMapTerritoryCapture* payload)
{
   if (payload)
      showLobbyMessageBox(phrase("battlemap_territoryclaimed"), payload->secondText);
}

void BattleMap::onRefuseTimeout(const BattleMapTimeoutData* payload)
{
   if (payload)
      callScript("refuseTimeoutMessage", payload->text);
}

void BattleMap::onDisconnectTimeout(const BattleMapTimeoutData* payload)
{
   if (payload)
      callScript("disconnectTimeoutMessage", payload->text);
}

void BattleMap::callScript(const char* method, const std::string& text)
{
   // The 2 counts the method name and the text, so it must grow with the arguments passed.
   Con::executefObject(this, 2, method, text.c_str());
}

// --- script methods --------------------------------------------------------------------

namespace
{
// The name of a user of the map, "" for none; sized to the name.
const char* userName(const BattleMap& map, S32 userId)
{
   const BattleMapUser* user = map.findUser(userId);
   // The conditional makes a temporary string that ends with this statement, so the script must
   // get returnText's result and not a pointer into the string.
   return returnText(user ? user->name : std::string());
}
} // namespace

// In these declarations the two numbers are the least and most argument counts, method name and
// object included. So 2, 2 takes no script argument, and the first one is argv[2].
ConsoleMethod(BattleMap, getWidth, S32, 2, 2, "")
{
   return object->getWidth();
}
ConsoleMethod(BattleMap, getHeight, S32, 2, 2, "")
{
   return object->getHeight();
}
ConsoleMethod(BattleMap, getAttackedTerritory, S32, 2, 2, "")
{
   return object->getAttackedTerritory();
}
ConsoleMethod(BattleMap, isCapturingTerritory, bool, 2, 2, "")
{
   return object->getAttackedTerritory() != -1;
}
ConsoleMethod(BattleMap, getLocalPlayer, const char*, 2, 2, "")
{
   return userName(*object, object->getLocalUserId());
}
ConsoleMethod(BattleMap, getUserName, const char*, 4, 4, "")
{
   const auto& zone = object->getCurrentZone();
   auto territory = zone ? zone->findTerritory(strToInt(argv[3])) : nullptr;
   if (!territory)
      return "";
   // A non-zero first argument picks the contesting user, zero the challenging one: getUserName(1,
   // 12) names the contester of territory 12.
   return userName(*object,
                   strToInt(argv[2]) ? territory->contestingUser : territory->challengingUser);
}
ConsoleMethod(BattleMap, getCurrentZoneId, S32, 2, 2, "")
{
   const auto& zone = object->getCurrentZone();
   return zone ? zone->id : -1;
}
ConsoleMethod(BattleMap, isTerritoryAttackable, bool, 3, 3, "")
{
   return object->isTerritoryAttackable(strToInt(argv[2]));
}
ConsoleMethod(BattleMap, isEmptyZone, bool, 3, 3, "")
{
   auto zone = object->findZone(strToInt(argv[2]));
   // A zone the map lacks also reports as empty, although moveToZone would still send a request
   // for it.
   return !zone || zone->territories.empty();
}
ConsoleMethod(BattleMap, moveToZone, bool, 3, 3, "")
{
   return object->moveToZone(strToInt(argv[2]));
}
ConsoleMethod(BattleMap, contest, void, 3, 3, "")
{
   // One contest at a time: refused until a state frees the player.
   if (object->getAttackedTerritory() == -1)
      object->contest(strToInt(argv[2]));
}
ConsoleMethod(BattleMap, cancel, void, 2, 2, "")
{
   object->cancel();
}
} // namespace Thaumarchs::GameServer
