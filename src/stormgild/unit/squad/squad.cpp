// Thaumarchs::Squad: the unit set and the commander, the enable counters,
// targets and team changes, the closest-squad searches, the stats text, the
// death notice, the images and rings on every unit, and the squad's own
// script methods.
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/body/unitRing.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>


namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(Squad);

// mStats is declared ahead of mInitialUnitCount and so is constructed first; it has to take its
// count from the parameter, not from the field.
Squad::Squad(const std::string& unitName, S32 initialUnitCount, S32 spawnTemplateId)
   : mStats(initialUnitCount), mInitialUnitCount(initialUnitCount), mSpawnTemplateId(spawnTemplateId),
     mUnitName(unitName)
{
   mStats.setOwner(this);
   mTypeMask |= SquadObjectType;
   // A ScopeAlways object is ghosted to every client wherever the camera is. The squad can
   // therefore reach a client before its units do.
   mNetFlags |= Ghostable | ScopeAlways;
}

Squad::~Squad() = default;

// Null both without a coupling and without a match, so callers have to test the answer.
GameServer::Match* Squad::currentMatch()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// Setters that run on both sides can call this without asking where they are: on a ghost it does
// nothing.
void Squad::markHost(U32 bits)
{
   if (!isGhost())
      markDirty(bits);
}

// Nothing is set up when the parent refuses. After that the two sides part: the host files the
// squad for cleanup and seeds its random numbers, a client builds the ring and marker that only it
// draws.
bool Squad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box reaches one scale to each side of the origin: a scale of (1, 1, 1) gives a box 2
   // units wide. The world box is derived from it and so is reset afterwards.
   mObjBox = Box3F(-mObjScale, mObjScale);
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   if (!isGhost())
   {
      Con::evaluatef("MissionCleanup.add(%d);", getId());
      // The id exists only once the parent has registered the object, so the seed cannot be set in
      // the constructor.
      mRandom.setSeed(S32(getId()));
   }
   else
   {
      auto* ring = new UnitRing;
      ring->makeClientOnly();
      // Only the returned pointer is used from here on. When it is null the member stays null,
      // which onRemove allows for.
      if (UnitRing* registered = registerOrDelete(ring))
      {
         registered->applyEntryByName("UnitRingAttackRange");
         mAttackRangeRing = registered;
      }
      auto* marker = new WaypointMarker;
      marker->makeClientOnly();
      mWaypointMarker = registerOrDelete(marker);
   }
   return true;
}

void Squad::onRemove()
{
   // A deleted squad gives up its location like one given another order.
   if (!isGhost())
      stopCapture();
   removeFromScene();
   clearWaypoints();
   // The safe pointer is null if the ring was already deleted elsewhere, so it is not deleted
   // twice.
   if (UnitRing* ring = mAttackRangeRing)
      ring->deleteObject();
   mAttackRangeRing = nullptr;
   if (WaypointMarker* marker = mWaypointMarker)
      marker->deleteObject();
   mWaypointMarker = nullptr;
   // The parent's removal comes last, while the steps above still work on a registered object.
   Parent::onRemove();
}

void Squad::setVelocity(const Point3F& velocity)
{
   for (Unit* unit : getUnits())
      unit->setVelocity(velocity);
}

UnitRing* Squad::getAttackRangeRing() const
{
   return mAttackRangeRing;
}

// --- units and commander ---------------------------------------------------------------------------

void Squad::addUnit(Unit* unit)
{
   if (!unit || holdsUnit(unit))
      return;
   // Only live units count here: 15 entries of which one was deleted leave room for one more.
   if (getUnitCount() >= MaxUnits)
   {
      Con::errorf("Squad %s holds no more than %u units: unit %u is not added", getName() ? getName() : "",
                  MaxUnits, unit->getId());
      return;
   }
   // Entries of deleted units go before the new one is appended, so the list holds at most
   // MaxUnits entries afterwards and keeps its order.
   mUnits.erase(std::remove_if(mUnits.begin(), mUnits.end(), [](const SimObjectPtr<Unit>& u) { return !u; }),
                mUnits.end());
   mUnits.emplace_back(unit);
   mHadUnits = true;
   // The last added unit that has a connection decides the owner; a unit without one leaves the
   // present owner in place.
   if (ThaumarchsConnection* connection = unit->getUnitConnection())
      mOwningConnection = connection;
   markHost(UnitsMask);
}

void Squad::removeUnit(Unit* unit)
{
   // Entries of deleted units are swept out along with the unit. The update bit is set even if the
   // unit was not a member.
   mUnits.erase(std::remove_if(mUnits.begin(), mUnits.end(),
                               [&](const SimObjectPtr<Unit>& u) { return !u || u == unit; }),
                mUnits.end());
   markHost(UnitsMask);
}

// The result is a copy, so a caller may add or remove units while walking it. Its raw pointers are
// not tracked: do not keep them past a step that may delete a unit.
std::vector<Unit*> Squad::getUnits() const
{
   std::vector<Unit*> out;
   out.reserve(mUnits.size());
   for (const SimObjectPtr<Unit>& unit : mUnits)
      if (unit)
         out.push_back(unit);
   return out;
}

U32 Squad::getUnitCount() const
{
   return U32(std::count_if(mUnits.begin(), mUnits.end(), [](const SimObjectPtr<Unit>& u) { return !u.isNull(); }));
}

bool Squad::hasUnits() const
{
   return findUnit([](Unit*) { return true; }) != nullptr;
}

bool Squad::holdsUnit(const Unit* unit) const
{
   // Without the null test, a null argument would match the entry of a deleted unit, which also
   // compares as null.
   return unit && std::any_of(mUnits.begin(), mUnits.end(), [&](const SimObjectPtr<Unit>& u) { return u == unit; });
}

Unit* Squad::getCommander() const
{
   // A dead commander whose object still exists is answered here; replacing it is left to
   // updateCommander.
   if (mCommander)
      return mCommander;
   for (const SimObjectPtr<Unit>& unit : mUnits)
      if (unit)
         return unit;
   return nullptr;
}

void Squad::updateCommander()
{
   Unit* first = nullptr;
   // The assignment inside the test leaves first null when no entry is live, and then the
   // commander is not touched.
   for (const SimObjectPtr<Unit>& unit : mUnits)
      if ((first = unit) != nullptr)
         break;
   if (first && (!mCommander || mCommander->isDead()))
      mCommander = first;
}

bool Squad::hasLivingUnit() const
{
   return findUnit([](Unit* u) { return !u->isDead(); }) != nullptr;
}

bool Squad::hasUnitInState(S32 state) const
{
   return findUnit([&](Unit* u) { return u->getState() == state; }) != nullptr;
}

bool Squad::allUnitsInState(S32 state) const
{
   const std::vector<Unit*> units = getUnits();
   return std::all_of(units.begin(), units.end(), [&](Unit* u) { return u->getState() == state; });
}

F32 Squad::getTotalMaxHealth() const
{
   F32 total = 0.0f;
   for (Unit* unit : getUnits())
      total += unit->getMaxDamage();
   return total;
}

F32 Squad::getTotalHealth() const
{
   F32 total = 0.0f;
   // Damage below zero counts as none, so a unit never adds more than its maximum: with a maximum
   // of 100, damage 30 adds 70 and damage -5 adds 100.
   for (Unit* unit : getUnits())
      total += unit->getMaxDamage() - std::max(unit->getDamageLevel(), 0.0f);
   return total;
}

bool Squad::isLocalPlayerSquad() const
{
   GameServer::Match* match = currentMatch();
   // Without a match the comparison is with 0. A squad that was never given a player holds -1 and
   // so is not local.
   return mPlayerId == (match ? S32(match->mLocalPlayerId) : 0);
}

bool Squad::isTeamSwapped() const
{
   Unit* commander = getCommander();
   // A mind control swaps the team without remembering it, so the commander's team differs from
   // the remembered one until the control expires.
   return commander && commander->getTeam() != mRememberedTeam;
}

const Point3F& Squad::calcCenter(bool force)
{
   if (isGhost() && !force)
   {
      Con::errorf("Squad::calcCenter() called on client");
      return mCenter;
   }
   const std::vector<Unit*> units = getUnits();
   Point3F sum(0.0f, 0.0f, 0.0f);
   for (Unit* unit : units)
      sum += unit->getPosition();
   // The test avoids a division by zero. Units at (0, 0, 0) and (4, 2, 0) give (2, 1, 0).
   mCenter = units.empty() ? sum : sum / F32(units.size());
   return mCenter;
}

ThaumarchsConnection* Squad::getOwningConnection() const
{
   // The cast is unchecked: only a ThaumarchsConnection may be stored in this member, as addUnit
   // does.
   return static_cast<ThaumarchsConnection*>(mOwningConnection.getObject());
}

// --- enable counters -----------------------------------------------------------------------------------
// Attack, abilities and movement count disables: the flag is set again only
// when every disable has been answered by an enable. The counters are not
// clamped, so an enable of an enabled squad is owed by the next disable.

void Squad::countEnable(bool on, S32& counter, bool& flag)
{
   // Both tests look at the counter's value before the step. Disable, disable, enable, enable
   // takes it 0, 1, 2, 1, 0: the flag falls at the first call and returns at the last. An enable
   // at 0 leaves -1, and the next disable only brings it back to 0 without touching the flag.
   // Clients are told only when the flag is written.
   if (on)
   {
      if (counter-- == 1)
      {
         flag = true;
         markHost(EnableMask);
      }
   }
   else if (counter++ == 0)
   {
      flag = false;
      markHost(EnableMask);
   }
}

void Squad::enableAttack(bool on)
{
   countEnable(on, mAttackDisableCounter, mAttackEnabled);
}

void Squad::enableAbilities(bool on)
{
   countEnable(on, mAbilitiesDisableCounter, mAbilitiesEnabled);
}

void Squad::enableMovement(bool on)
{
   countEnable(on, mMovementDisableCounter, mMovementEnabled);
}

// Invulnerability and immunity count requests to turn them on.
void Squad::setInvulnerable(bool on)
{
   // countEnable sees the opposite flag, so a request to turn on is passed as a disable. Two
   // requests on and one off leave the counter at 1 and the squad invulnerable; the second off
   // ends it.
   bool off = !mInvulnerable;
   // This has to be read before countEnable changes the counter.
   const bool first = on && mInvulnerabilityCounter == 0;
   countEnable(!on, mInvulnerabilityCounter, off);
   mInvulnerable = !off;
   if (first)
      Con::printf("Enabled invilnerability");
   markHost(EnableMask);
}

void Squad::setImmuneCounted(bool on)
{
   // The flag is worked out from the present mImmune, so a value written directly by setImmune
   // survives until a request crosses the counter's edge.
   bool off = !mImmune;
   countEnable(!on, mImmunityCounter, off);
   mImmune = !off;
}

// --- combat values ---------------------------------------------------------------------------------------

void Squad::setSquadValue(F32& field, F32 value)
{
   // All the setters below go through here, so none can change a value without marking it for the
   // clients.
   field = value;
   markHost(SquadValuesMask);
}

void Squad::setMaxMorale(F32 value) { setSquadValue(mMaxMorale, value); }
void Squad::setMoraleRegen(F32 value) { setSquadValue(mMoraleRegen, value); }
void Squad::setThreat(F32 value) { setSquadValue(mThreat, value); }
void Squad::setLifeSteal(F32 value) { setSquadValue(mLifeSteal, value); }
void Squad::setCritical(F32 value) { setSquadValue(mCritical, value); }
void Squad::setDodge(F32 value) { setSquadValue(mDodge, value); }

void Squad::addArmourPiercing(S32 kind, F32 amount)
{
   // Kind 1 is ranged and any other kind melee, for the read and the write alike. A negative
   // amount takes a bonus back: 5 plus 3 gives 8, and adding -3 gives 5 again.
   setSquadValue(kind == 1 ? mArmourPiercingRanged : mArmourPiercingMelee,
                 getArmourPiercing(kind) + amount);
}

// --- targets and team --------------------------------------------------------------------------------------

void Squad::attackSquad(Squad* target)
{
   // Repeating the order on the same target while a unit is already attacking must not send the
   // squad walking again.
   if (target && target == mTargetSquad && hasUnitInState(UnitStateAttack))
      return;
   if (target)
      moveTo(target->getCenter(), true, true);
   // A null target skips the move and just clears the target.
   setTarget(target);
}

void Squad::setTarget(Squad* target)
{
   mTargetSquad = target;
   if (isGhost())
      return;
   // This is a snapshot of the centre at this moment. Clearing the target leaves the last position
   // in place.
   if (target)
      mTargetPosition = target->getCenter();
   markDirty(TargetMask);
}

void Squad::moveUnitsToTeam(S32 team, ThaumarchsConnection* connection)
{
   for (Unit* unit : getUnits())
   {
      unit->setTeam(team);
      // With a null connection the units keep the one they have.
      if (connection)
         unit->setUnitConnection(connection);
      unit->markDirty(Unit::UnitColorMask);
      unit->clearTargets();
      unit->setVelocity(Point3F(0.0f, 0.0f, 0.0f));
      if (!isGhost())
         unit->markDirty(0x1800000);
      unit->setState(UnitStateIdle);
   }
   // The squad's own target goes as well, since an enemy of the old team may be a friend in the
   // new one.
   setTarget(nullptr);
}

// True means that the commander is already in the team or that a client playing it took the squad
// over.
bool Squad::swapTeam(S32 team, bool remember)
{
   if (getUnits().empty())
      return false;
   GameServer::Match* match = currentMatch();
   if (!match)
   {
      Con::errorf("Error, can not swap mobsquad when no match is present.");
      return false;
   }
   // Remembered before the early return below, so that it is also recorded for a squad already in
   // that team.
   if (remember)
      mRememberedTeam = team;
   Unit* commander = getCommander();
   if (commander && commander->getTeam() == team)
      return true;
   if (auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup")))
      for (SimObject* object : *clients)
      {
         auto* connection = dynamic_cast<ThaumarchsConnection*>(object);
         // The first client found in the team gets the squad, even if several play it.
         if (!connection || connection->getTeam() != team)
            continue;
         moveUnitsToTeam(team, connection);
         mPlayerId = connection->getPlayerId();
         // The script call is made only where the minimap object exists.
         if (Sim::findObject("MinimapDynamicContent"))
            Con::evaluatef("MinimapDynamicContent.addPing(%g, %g, \"1 1 0 1\");", mCenter.x, mCenter.y);
         return true;
      }
   // No client plays this team. The units change over all the same and mPlayerId stays as it was,
   // so the false below does not mean that nothing happened.
   moveUnitsToTeam(team, dynamic_cast<ThaumarchsConnection*>(NetConnection::getConnectionToServer()));
   return false;
}

void Squad::removeFromSelections()
{
   Unit* commander = getCommander();
   if (!commander)
      return;
   ThaumarchsConnection* owner = commander->getUnitConnection();
   NetConnection* toServer = NetConnection::getConnectionToServer();
   const S32 ghost = toServer ? toServer->getGhostIndex(commander) : -1;
   Con::evaluatef("serverCmdRemoveFromSelection(%d, %d);", owner ? S32(owner->getId()) : 0, ghost);
}

void Squad::mindControl(S32 team)
{
   // This comes before the swap, because the swap gives the units a new connection and the old
   // owner is the one whose selection must be cleared.
   removeFromSelections();
   if (!isGhost())
      for (Unit* unit : BattleRoster::get(false).getUnits())
      {
         Squad* other = unit->getSquad();
         // Only squads of the team taking over that are targeting this one matter: they would
         // otherwise go on attacking a friend.
         if (unit->getTeam() != team || !other || other->getTargetSquad() != this)
            continue;
         for (Unit* member : other->getUnits())
            member->clearTargets();
         // Once the target is cleared, further units of the same squad fail the test above, so
         // each squad is handled once.
         other->setTarget(nullptr);
      }
   // Not remembered, so that mindControlExpired can still find the team to return to.
   swapTeam(team, false);
}

void Squad::mindControlExpired()
{
   removeFromSelections();
   swapTeam(mRememberedTeam, false);
}

S32 Squad::findClosestSquad(bool friendly) const
{
   Unit* commander = getCommander();
   if (getUnits().empty() || !commander)
      return 0;
   const S32 team = commander->getTeam();
   F32 best = FarAway;
   S32 result = 0;
   // The container keeps the state of the search between calls, so no other radius search may be
   // started inside the loop.
   gServerContainer.initRadiusSearch(mCenter, mScanRange, Unit::UnitObjectType);
   while (U32 id = gServerContainer.searchNext())
   {
      auto* unit = dynamic_cast<Unit*>(Sim::findObject(id));
      // The comparison keeps units of the commander's team when friendly is set and those of any
      // other team when it is not.
      if (!unit || (unit->getTeam() == team) != friendly)
         continue;
      const Point3F at = unit->getPosition();
      // Height is left out of the ranking: a unit offset by (3, 4, 20) counts as 5 away.
      const F32 distance = Point2F(at.x - mCenter.x, at.y - mCenter.y).len();
      if (distance < best)
      {
         best = distance;
         Squad* squad = unit->getSquad();
         result = squad ? S32(squad->getId()) : 0;
      }
   }
   return result;
}

std::string Squad::getStatsValueText() const
{
   const std::vector<Unit*> units = getUnits();
   if (units.empty())
      return "";
   const Unit& unit = *units.front();
   char text[512];
   // The casts cut off fractions, so 99.9 shows as 99, and a speed of 50 shows as 1.6 sec.
   std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%.1f sec\n%d\n%.1f sec", S32(unit.getHitPoints()),
                 S32(mMaxMorale), S32(unit.getDefence()), S32(unit.getMeleeDamage()),
                 unit.getMeleeSpeed() * 0.032, S32(unit.getRangedDamage()), unit.getRangedSpeed() * 0.032);
   return text;
}

void Squad::postDeathNotice(const char* imageFolder)
{
   GameServer::Match* match = currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   // May be called at each death: nothing is posted while any unit of the squad lives.
   if (!log || hasLivingUnit())
      return;
   LocalizedText text(LanguageParser::getInstance(), "match_unitkilled");
   text.addArg(mUnitName);
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = text.format();
   // No separator is added, so the folder has to end with its own.
   event->mIcon = std::string(imageFolder) + mPortraitName;
   Unit* commander = getCommander();
   // A squad with no units left also gets this far, and its notice is placed at the origin.
   event->mPosition = commander ? commander->getPosition() : Point3F(0.0f, 0.0f, 0.0f);
   event->mKey = S32(getId());
   log->addEvent(std::move(event));
}

// --- script --------------------------------------------------------------------------------------------------

namespace
{
// "true" in any case or a non-zero number.
bool scriptBool(const char* text)
{
   // "TRUE", "1" and "-0.5" are true; "0", "yes" and an empty text are false, since atof reads
   // them as 0.
   return strcasecmp(text, "true") == 0 || std::atof(text) != 0.0;
}

S32 idOf(SimObject* object, S32 none)
{
   return object ? S32(object->getId()) : none;
}
} // namespace

ConsoleMethod(Squad, add, void, 3, 0, "")
{
   // Script arguments start at 2, after the method name and the object. An unknown id and an
   // object that is not a unit are both reported, and the rest are still added.
   for (S32 i = 2; i < argc; ++i)
   {
      auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[i]));
      if (!unit)
         Con::printf("Set::add: Object \"%s\" doesn't exist", argv[i]);
      else
         object->addUnit(unit);
   }
}

ConsoleMethod(Squad, remove, void, 3, 0, "")
{
   for (S32 i = 2; i < argc; ++i)
   {
      auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[i]));
      if (!unit)
         Con::printf("Set::remove: Object \"%s\" doesn't exist", argv[i]);
      else
         object->removeUnit(unit);
   }
}

ConsoleMethod(Squad, getCount, S32, 2, 2, "")
{
   return S32(object->getUnitCount());
}

ConsoleMethod(Squad, getObject, S32, 3, 3, "")
{
   const std::vector<Unit*> units = object->getUnits();
   const S32 index = std::atoi(argv[2]);
   // The index runs over live units only, matching getCount. The sign is tested before the cast to
   // size_t below, which would turn -1 into a huge index.
   if (index < 0 || index >= S32(units.size()))
   {
      Con::printf("Set::getObject index out of range.");
      return -1;
   }
   return S32(units[size_t(index)]->getId());
}

ConsoleMethod(Squad, getCommander, S32, 2, 2, "")
{
   return idOf(object->getCommander(), -1);
}

ConsoleMethod(Squad, getUnitCount, S32, 2, 2, "")
{
   return S32(object->getUnitCount());
}

ConsoleMethod(Squad, getUnitName, const char*, 2, 2, "")
{
   return returnText(object->getUnitName());
}

ConsoleMethod(Squad, getUnitValue, S32, 2, 2, "")
{
   return object->getUnitValue();
}

ConsoleMethod(Squad, getOriginalNrUnits, S32, 2, 2, "")
{
   return object->getInitialUnitCount();
}

ConsoleMethod(Squad, getAttackMode, const char*, 2, 2, "")
{
   return object->isRanged() ? "ranged" : "melee";
}

ConsoleMethod(Squad, setPlayerId, void, 3, 3, "")
{
   object->setPlayerId(std::atoi(argv[2]));
}

ConsoleMethod(Squad, getMorale, S32, 2, 2, "")
{
   // The fraction is cut off: a maximum of 100 with a loss of 30.5 gives 69.
   return S32(object->getMaxMorale() - object->getMoraleLoss());
}

ConsoleMethod(Squad, getMaxMorale, S32, 2, 2, "")
{
   return S32(object->getMaxMorale());
}

ConsoleMethod(Squad, getThreat, F32, 2, 2, "")
{
   return object->getThreat();
}

ConsoleMethod(Squad, isCapturingSL, bool, 2, 2, "")
{
   return object->isCapturing();
}

ConsoleMethod(Squad, isUnitCharging, bool, 2, 2, "")
{
   return object->isCharging();
}

ConsoleMethod(Squad, isMovementEnabled, bool, 2, 2, "")
{
   return object->isMovementEnabled();
}

ConsoleMethod(Squad, isAbilitiesEnabled, bool, 2, 2, "")
{
   return object->isAbilitiesEnabled();
}

ConsoleMethod(Squad, isAttackEnabled, bool, 2, 2, "")
{
   return object->isAttackEnabled();
}

ConsoleMethod(Squad, isHoldingPosition, bool, 2, 2, "")
{
   return object->isHoldingPosition();
}

ConsoleMethod(Squad, isControllable, bool, 2, 2, "")
{
   return object->isControllable();
}

ConsoleMethod(Squad, attack, void, 3, 3, "")
{
   auto* target = dynamic_cast<Squad*>(Sim::findObject(argv[2]));
   // A missing object or one that is not a squad leaves the present target and orders alone.
   if (!target)
   {
      Con::errorf("Squad Target not found");
      return;
   }
   object->attackSquad(target);
}

ConsoleMethod(Squad, enableAttack, void, 3, 3, "")
{
   // Calls are counted, so a script has to answer each false with one true: after two disables a
   // single enable changes nothing.
   object->enableAttack(scriptBool(argv[2]));
}

ConsoleMethod(Squad, enableMovement, void, 3, 3, "")
{
   object->enableMovement(scriptBool(argv[2]));
}

ConsoleMethod(Squad, getTarget, S32, 2, 2, "")
{
   return idOf(object->getTargetSquad(), -1);
}

ConsoleMethod(Squad, getSLTarget, S32, 2, 2, "")
{
   SimObject* location = object->getLocationTarget();
   // None is 0 here, while getTarget and getCommander answer -1.
   return location ? S32(location->getId()) : 0;
}

ConsoleMethod(Squad, findClosestFriendlySquad, S32, 2, 2, "")
{
   return object->findClosestSquad(true);
}

ConsoleMethod(Squad, findClosestEnemySquad, S32, 2, 2, "")
{
   return object->findClosestSquad(false);
}

ConsoleMethod(Squad, getStatsValueText, const char*, 2, 2, "")
{
   // The text is a temporary that dies with this call, so its own character pointer could not be
   // handed to the script.
   return returnText(object->getStatsValueText());
}

ConsoleMethod(Squad, flashUnits, void, 2, 2, "")
{
}
} // namespace Thaumarchs
