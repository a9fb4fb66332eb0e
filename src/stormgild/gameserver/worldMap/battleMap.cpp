// The world map's data: reading the map and its records, the look-ups, and
// the updates the server's messages make (zone entry, users, territory
// states, convergence notifications).
#include "stormgild/gameserver/worldMap/battleMap.h"

#include "console/console.h"
#include "console/sim.h"
#include "math/mRandom.h"
#include "platform/platformTimer.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(BattleMap);

namespace
{
BattleMap::TickClock gTickClock = nullptr;

// Seconds from the server as milliseconds, held to what a timer can count.
S32 secondsToMs(U32 seconds)
{
   // The product is made in 64 bits, as 32 bits would overflow from 4294968 seconds on. 90 seconds
   // give 90000, while 3000000 seconds are held to 2147483647, which keeps tick differences within
   // a signed number.
   return S32(std::min<U64>(U64(seconds) * 1000u, U64(S32_MAX)));
}

// The colour as one number: red in the lowest byte, alpha in the highest.
U32 packColour(const ColorI& colour)
{
   // Red 255, green 128, blue 0 and alpha 255 give 0xFF0080FF.
   return U32(colour.red) | U32(colour.green) << 8 | U32(colour.blue) << 16 |
          U32(colour.alpha) << 24;
}
} // namespace

const char* getTerritoryStatusName(S32 status)
{
   switch (status)
   {
// Each row of the status list becomes one case that returns the row's text; the row's name is not
// used here.
#define THAUM_TERRITORY_STATUS_CASE(value, name, text)                                             \
   case value:                                                                                     \
      return text;
      THAUM_TERRITORY_STATUSES(THAUM_TERRITORY_STATUS_CASE)
#undef THAUM_TERRITORY_STATUS_CASE
   default:
      return "UNKNOWN";
   }
}

// --- territories ---------------------------------------------------------------------

void BattleMapTerritory::unpack(NetworkStream& stream)
{
   // Neighbours are appended and not cleared first, so this expects a freshly made territory.
   ownerConvergence = contestingUser = previousContestingUser = 0;
   challengingUser = previousChallengingUser = 0;
   id = stream.readS32();
   // Two numbers of the record are not kept, but they must be read for the following fields to
   // line up.
   stream.readU16();
   stream.readU16();
   isEdge = stream.readU8() == 1;
   U32 count = stream.readSignedByteCount(1);
   for (U32 i = 0; i < count; ++i)
      neighbours.push_back(stream.readU8());
}

void BattleMapTerritory::applyState(const BattleMapTerritoryStateData& state)
{
   mInfo.reset();
   // The users of the last state are saved before they are overwritten. Applying the same state
   // twice therefore makes the previous users equal to the current ones.
   previousContestingUser = contestingUser;
   previousChallengingUser = challengingUser;
   status = state.status;
   ownerConvergence = state.ownerConvergence;
   contestingUser = state.contestingUser;
   challengingUser = state.challengingUser;
   captureDuration = secondsToMs(state.durationSeconds);
   const U32 remaining = U32(secondsToMs(state.remainingSeconds));
   // In a battle the capture stands still, so the time left is stored itself; otherwise it is the
   // tick at which the capture ends. With 30 seconds left at tick 100000, that is 30000 in a
   // battle and 130000 outside one. The status must already be the new one here, and
   // getRemainingMs makes the same distinction.
   captureTime = status == Battle ? remaining : BattleMap::now() + remaining;
   logState(state.remainingSeconds);
   contesterLooks = state.contesterLooks;
   challengerLooks = state.challengerLooks;
}

void BattleMapTerritory::logState(U32 remainingSeconds) const
{
   Con::printf("Territory %d has status %s", id, getTerritoryStatusName(status));
   if (ownerConvergence)
      Con::printf("Territory %d is owned by convergence %d", id, ownerConvergence);
   // Without a contesting user there is no capture to time, and a challenger is not logged either.
   if (!contestingUser)
      return;
   Con::printf("Territory %d is contested by user %d", id, contestingUser);
   if (challengingUser)
   {
      Con::printf("User %d is challenging user %d for control of territory %d", challengingUser,
                  contestingUser, id);
      Con::printf("Capture paused with %d seconds remaining.", S32(remainingSeconds));
   }
   else
      Con::printf("%d seconds left to capture.", S32(remainingSeconds));
}

S32 BattleMapTerritory::getRemainingMs() const
{
   // The tick count wraps: the difference of two ticks is right as a signed number.
   return status == Battle ? S32(captureTime) : S32(captureTime - BattleMap::now());
}

bool BattleMapTerritory::isAdjacentToConvergence(S32 convergenceId) const
{
   // Neighbours are known by id only, so they are looked up in the current zone of the registered
   // map, not in a zone this territory points to. With no map or no zone entered the answer is
   // false.
   BattleMap* map = BattleMap::findRegistered();
   const BattleMapZone* zone = map ? map->getCurrentZone().get() : nullptr;
   if (!zone || neighbours.empty())
      return false;
   auto first = neighbours.begin();
   // A zero is skipped at the front only: the list 0, 4, 7 checks 4 and 7.
   if (*first == 0)
      ++first;
   return std::any_of(first, neighbours.end(),
                      [&](U8 neighbourId)
                      {
                         auto neighbour = zone->findTerritory(neighbourId);
                         // The owner must be nonzero, so asking for convergence 0 does not match
                         // neighbours without an owner.
                         return neighbour && neighbour->ownerConvergence &&
                                neighbour->ownerConvergence == convergenceId;
                      });
}

// --- zones -----------------------------------------------------------------------------

void BattleMapZone::unpack(NetworkStream& stream)
{
   // The 16 bits are read as signed, so 0xFFFF becomes -1.
   id = S16(stream.readU16());
   gridValue = S16(stream.readU16());
   name = stream.readString();
   secondText = stream.readString();
   minRating = stream.readS32();
   maxRating = stream.readS32();
   // Territories are filed under the low byte of their id; findTerritory relies on this and
   // compares the full id afterwards.
   readRecords<BattleMapTerritory>(
       stream, stream.readSignedShortCount(BattleMapTerritory::MinRecordBytes),
       [this](const auto& territory) { territories.emplace(U8(territory->id), territory); });
}

std::shared_ptr<BattleMapTerritory> BattleMapZone::findTerritory(S32 territoryId) const
{
   if (territoryId < 0 || territoryId > 255)
      return nullptr;
   auto found = territories.find(U8(territoryId));
   // A record of id 260 is filed under 4; comparing the full id keeps it from being returned for
   // 4.
   if (found == territories.end() || found->second->id != territoryId)
      return nullptr;
   return found->second;
}

void BattleMapZone::applyTerritoryStates(
    const std::vector<std::shared_ptr<BattleMapTerritoryStateData>>& states)
{
   // States of territories that the zone does not have are skipped.
   for (const auto& state : states)
      if (auto territory = findTerritory(state->territoryId))
         territory->applyState(*state);
}

// --- users and convergences --------------------------------------------------------------

MRandomLCG& BattleMapUser::getIconGenerator()
{
   // One generator serves all users, and its seed is fixed, so the icon positions come in the same
   // sequence in each run.
   static MRandomLCG generator(S32(0xCAFEBABE));
   return generator;
}

BattleMapUser::BattleMapUser(S32 zone) : zoneId(zone)
{
   // Users are made on the connection thread and in tests on the main thread.
   static std::mutex lock;
   std::lock_guard<std::mutex> guard(lock);
   MRandomLCG& generator = getIconGenerator();
   // Both numbers are drawn under one lock, so a user gets two successive ones. y is drawn before
   // x, and swapping the lines would move the icons; y lies in 0 to 1200, x in 0 to 1084.
   iconY = S32(generator.nextRaw() % 1201u);
   iconX = S32(generator.nextRaw() % 1085u);
}

void BattleMapUser::unpack(NetworkStream& stream)
{
   id = stream.readS32();
   convergence = S16(stream.readU16());
   name = stream.readString();
   colour = stream.readColor<ColorI>();
   convergenceName = stream.readString();
   chancellor = stream.readBool();
   archmage = stream.readBool();
   warlord = stream.readBool();
   // The packed colour is printed as a signed number, so an alpha of 128 or more shows as
   // negative.
   Con::printf("%d: %s %s (%d) - %d )", id, name.c_str(), convergenceName.c_str(), convergence,
               S32(packColour(colour)));
}

void BattleMapConvergence::unpack(NetworkStream& stream)
{
   id = S16(stream.readU16());
   name = stream.readString();
   colour = stream.readColor<ColorI>();
}

// --- the map ---------------------------------------------------------------------------

void BattleMap::setTickClock(TickClock clock)
{
   gTickClock = clock;
}

U32 BattleMap::now()
{
   // An installed clock replaces the platform's ticks for both storing and reading capture times,
   // so the two stay comparable.
   return gTickClock ? gTickClock() : Platform::getTickCount();
}

BattleMap* BattleMap::findRegistered()
{
   BattleMap* map = nullptr;
   // The name is the one handleBattleMapMessage registers the map under.
   return Sim::findObject("BattleMap", map) ? map : nullptr;
}

void BattleMap::unpack(NetworkStream& stream)
{
   mWidth = stream.readU16();
   mHeight = stream.readU16();
   readRecords<BattleMapZone>(stream, stream.readSignedShortCount(BattleMapZone::MinRecordBytes),
                              [this](const auto& zone) { mZones.emplace(zone->id, zone); });
}

void BattleMap::logSummary() const
{
   Con::printf("Initializing battle map...");
   Con::printf("Battle map has %d zones", S32(mZones.size()));
   for (const auto& [id, zone] : mZones)
      Con::printf("%s has %d territories", zone->name.c_str(), S32(zone->territories.size()));
}

std::shared_ptr<BattleMapZone> BattleMap::findZone(S32 zoneId) const
{
   auto found = mZones.find(zoneId);
   return found == mZones.end() ? nullptr : found->second;
}

std::shared_ptr<BattleMapTerritory> BattleMap::findCurrentTerritory(S32 territoryId) const
{
   // Before a zone has been entered there is no current zone, and no territory is found.
   return mCurrentZone ? mCurrentZone->findTerritory(territoryId) : nullptr;
}

BattleMapUser* BattleMap::findUser(S32 userId) const
{
   auto found = mUsers.find(userId);
   return found == mUsers.end() ? nullptr : found->second.get();
}

S32 BattleMap::getUserConvergence(S32 userId) const
{
   const BattleMapUser* user = findUser(userId);
   // 0 stands both for an unknown user and for one without a convergence, so callers cannot tell
   // the two apart.
   return user ? user->convergence : 0;
}

bool BattleMap::sameConvergence(S32 userA, S32 userB) const
{
   const BattleMapUser* a = findUser(userA);
   const BattleMapUser* b = findUser(userB);
   // Two users who both have convergence 0 do not count as being in the same one.
   return a && b && a->convergence && a->convergence == b->convergence;
}

bool BattleMap::isUserInConvergence(S32 convergenceId, S32 userId) const
{
   const BattleMapUser* user = findUser(userId);
   return convergenceId && user && user->convergence && user->convergence == convergenceId;
}

ColorI BattleMap::getConvergenceColour(S32 userId) const
{
   // White with alpha 0, fully transparent, stands for no known colour.
   static const ColorI none(255, 255, 255, 0);
   auto found = mColours.find(getUserConvergence(userId));
   return found == mColours.end() ? none : found->second;
}

const BattleMapConvergence& BattleMap::findConvergence(S32 convergenceId) const
{
   // An unknown id gives a shared empty record instead of null, and rebuildConvergences recognises
   // it by its id of 0. The reference to a found record lasts only as long as its entry in
   // mConvergences.
   static const BattleMapConvergence none;
   auto found = mConvergences.find(convergenceId);
   return found == mConvergences.end() ? none : found->second;
}

// --- updates ---------------------------------------------------------------------------
//
// The screens and scripts they call may delete the map: where more of the map
// is used after such a call, it is watched and nothing of it is touched once
// it is gone.

void BattleMap::processMessage(const BattleMapMessage& message)
{
   Con::printf("Processing battle map message");
   // getPayloadAs gives null when the payload is missing or of another class, and that null is
   // passed on to the handler. For a zone entry it has a meaning of its own; the user, territory
   // state and notification handlers return on it.
   switch (message.getKind())
   {
   case BattleMapMessage::ZoneEntered:
      enterZone(message.getPayloadAs<BattleMapZoneEnteredData>());
      break;
   case BattleMapMessage::UserEnteredZone:
      onUserEnteredZone(message.getPayloadAs<BattleMapUserEnteredZoneData>());
      break;
   case BattleMapMessage::UserLeftZone:
      onUserLeftZone(message.getPayloadAs<BattleMapUserLeftZoneData>());
      break;
   case BattleMapMessage::TerritoryState:
      onTerritoryState(message.getPayloadAs<BattleMapTerritoryStateData>());
      break;
   case BattleMapMessage::TerritoryInfo:
      // This handler gets a shared pointer, so it can keep the payload after the message is gone;
      // the raw pointers given to the others last only as long as the message holds its payload.
      onTerritoryInfo(std::dynamic_pointer_cast<BattleMapTerritoryInfoData>(message.getPayload()));
      break;
   case BattleMapMessage::DisconnectTimeout:
      onDisconnectTimeout(message.getPayloadAs<BattleMapTimeoutData>());
      break;
   case BattleMapMessage::TerritoryCapture:
      onTerritoryCapture(message.getPayloadAs<BattleMapTerritoryCapture>());
      break;
   case BattleMapMessage::RefuseTimeout:
      onRefuseTimeout(message.getPayloadAs<BattleMapTimeoutData>());
      break;
   case BattleMapMessage::ConvergenceNotification:
      onConvergenceNotifications(message.getPayloadAs<BattleMapConvergenceNotification>());
      break;
   default:
      break;
   }
}

void BattleMap::enterZone(BattleMapZoneEnteredData* payload)
{
   // The watch pointer turns null when the map is deleted, which the screen calls below can cause.
   // Without a payload the current zone is shown again and the script is told; with one, the map
   // switches to the zone it names.
   SimObjectPtr<BattleMap> self(this);
   if (!payload)
   {
      if (!mCurrentZone)
         return;
      // This copy keeps the zone alive on its own, even if the map lets go of it during setZone.
      std::shared_ptr<BattleMapZone> zone = mCurrentZone;
      if (IslandMapScreen* island = findIslandMap())
         island->setZone(zone);
      if (!self)
         return;
      const std::string id = std::to_string(zone->id);
      const std::string minRating = std::to_string(zone->minRating);
      const std::string maxRating = std::to_string(zone->maxRating);
      // The 5 counts the callback name and its four arguments, and must change with them.
      Con::executefObject(this, 5, "onEnterZone", id.c_str(), zone->name.c_str(), minRating.c_str(),
                          maxRating.c_str());
      return;
   }
   std::shared_ptr<BattleMapZone> zone = findZone(payload->zoneId);
   // An unknown zone id changes nothing: the old zone and its users stay.
   if (!zone)
      return;
   mCurrentZone = zone;
   mLocalUserId = payload->localUserId;
   mUsers = std::move(payload->users);
   // A moved-from container is left in an unspecified state, so it is emptied explicitly. The
   // message has then given its users away, and processing it a second time would leave the map
   // without any.
   payload->users.clear();
   mConvergences = std::move(payload->convergences);
   payload->convergences.clear();
   // This reads the users and convergences just taken over, so it must follow both moves.
   rebuildConvergences();
   // The states are applied before the island screen gets the zone, so that it sees current owners
   // and statuses.
   zone->applyTerritoryStates(payload->states);
   if (IslandMapScreen* island = findIslandMap())
      island->setZone(zone);
   if (!self)
      return;
   // The second pass makes the previous users equal to the current ones and counts the capture
   // times from the present tick. It works on the local zone pointer and the payload, once the map
   // is known to have survived setZone.
   zone->applyTerritoryStates(payload->states);
   if (LobbyMinimapScreen* minimap = findLobbyMinimap())
      minimap->refresh();
}

void BattleMap::rebuildConvergences()
{
   mColours.clear();
   for (const auto& [id, user] : mUsers)
   {
      // A convergence missing from the server's list is made up from its first user. If users 3
      // and 8 both belong to the unlisted 12, user 3 supplies the name and colour when visited
      // first, and user 8 then finds the record present.
      if (user->convergence && findConvergence(user->convergence).id == 0)
         mConvergences[user->convergence] =
             BattleMapConvergence{user->convergence, user->convergenceName, user->colour};
      // emplace leaves an existing entry alone, so the first user visited sets the colour of a
      // convergence.
      mColours.emplace(user->convergence, user->colour);
   }
}

void BattleMap::onUserEnteredZone(BattleMapUserEnteredZoneData* payload)
{
   if (!payload || !mCurrentZone)
      return;
   // The id is taken before the record is moved into mUsers, which leaves payload->user null. A
   // message without a record names a user by id, who must already be known.
   const S32 userId = payload->user ? payload->user->id : payload->userId;
   if (payload->user)
   {
      // A record of the same id is deleted as the new one takes its place.
      payload->user->zoneId = mCurrentZone->id;
      mUsers[userId] = std::move(payload->user);
   }
   const BattleMapUser* user = findUser(userId);
   if (!user)
      return;
   // The name and colour come from the message and replace what was stored for the convergence,
   // even if it was already listed.
   if (user->convergence)
      mConvergences[user->convergence] =
          BattleMapConvergence{user->convergence, payload->convergenceName, payload->colour};
   if (!(getConvergenceColour(user->id) == payload->colour))
      mColours[user->convergence] = payload->colour;
}

void BattleMap::onUserLeftZone(const BattleMapUserLeftZoneData* payload)
{
   if (!payload || !mCurrentZone)
      return;
   BattleMapUser* user = findUser(payload->userId);
   if (!user)
      return;
   // A user who leaves stays in mUsers with zone -1, so that look-ups of the name and convergence
   // still work, unless the message asks for removal. The erase comes last because it ends the
   // life of the record.
   user->zoneId = -1;
   if (payload->remove)
      mUsers.erase(payload->userId);
}

void BattleMap::onTerritoryState(const BattleMapTerritoryStateData* payload)
{
   if (!payload)
      return;
   std::shared_ptr<BattleMapTerritory> territory = findCurrentTerritory(payload->territoryId);
   if (!territory)
      return;
   // The old owner is read before applyState overwrites it; the island screen needs it to see a
   // change of owner.
   const S32 oldOwner = territory->ownerConvergence;
   territory->applyState(*payload);
   const S32 status = territory->status;
   const bool contester = territory->contestingUser == mLocalUserId;
   // In the Contested status only the contesting user takes part; in Battle and CombatResolution
   // the challenger does too. For local user 7 challenging user 9 on territory 12, Contested gives
   // false and Battle gives true, so 12 is then remembered.
   const bool party = (status == Contested && contester) ||
                      ((status == Battle || status == CombatResolution) &&
                       (contester || territory->challengingUser == mLocalUserId));
   if (party)
      mAttackedTerritory = territory->id;
   else if (mAttackedTerritory == territory->id)
      mAttackedTerritory = -1;
   if (IslandMapScreen* island = findIslandMap())
      island->territoryChanged(oldOwner, territory);
}

void BattleMap::onConvergenceNotifications(const BattleMapConvergenceNotification* payload)
{
   if (!payload)
      return;
   SimObjectPtr<BattleMap> self(this);
   for (const auto& entry : payload->notifications)
   {
      if (auto cap = std::dynamic_pointer_cast<ConvergenceTerritoryCapNotification>(entry))
      {
         // A later entry of the same class replaces an earlier one, so the last of a message is
         // kept.
         mTerritoryCapNotification = cap;
         if (PatriaInfoScreen* window = findPatriaInfo())
            window->setClaimCap(cap->claimCap, cap->claimCount);
         // setClaimCap may have deleted the map, so the second screen is looked up only while it
         // still exists.
         ConquestStatusScreen* status = self ? findConquestStatus() : nullptr;
         if (status)
            status->update();
      }
      else if (auto membership =
                   std::dynamic_pointer_cast<ConvergenceMembershipNotification>(entry))
         mMembershipNotification = membership;
      // The next entry would write to a member, so the loop ends once the map is gone.
      if (!self)
         return;
   }
}

// --- the controller's side -------------------------------------------------------------

void handleBattleMapMessage(BattleMapMessage& message, SimObjectPtr<BattleMap>& held)
{
   // Any kind but Init is for the map already held, and is dropped when there is none.
   if (message.getKind() != BattleMapMessage::Init)
   {
      if (held)
         held->processMessage(message);
      return;
   }
   auto* init = message.getPayloadAs<BattleMapInitData>();
   BattleMap* map = init ? init->takeMap() : nullptr;
   // An Init message that yields no map leaves the held one untouched.
   if (!map)
      return;
   // The old map is deleted before the new one is registered, because both use the same name and
   // findRegistered looks the map up by it.
   if (held)
      held->deleteObject();
   held = map;
   if (map->registerObject("BattleMap"))
      map->logSummary();
   else
   {
      map->deleteObject();
      held = nullptr;
   }
}
} // namespace Thaumarchs::GameServer
