// The action point location: its rule tick and reports, the verdicts, the
// panel's answers, its network form (actionPointLocation.h) and the
// diagnostic "debugAP()".
#include "stormgild/battle/actionPointLocation.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/ambience/worldProps.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/battle/building.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/utility/scriptCall.h"

#include <cmath>
#include <cstdio>

namespace Thaumarchs
{
// Plays one action point of a mission from its record. On the host, each tick tests the activation
// rule against time or nearby units and reports to the game server when it is met; activate,
// complete and fail then set the state through enterState, which passes it on to the building and
// the record. The record must be set before a building is bound and before rules can run. A ghost
// never ticks: it receives the fields by unpackUpdate and copies some of them to the location of
// the same id in the current match, where the panel reads them.
IMPLEMENT_CO_NETOBJECT_V1(ActionPointLocation);

using GameServer::ActionPoint;
using GameServer::ActivationRule;
using GameServer::ActivationStateChangedMessage;

namespace
{
// Full width, because -1 means none for both ids and owners and must come back as -1.
constexpr U32 kPointIdBits = 32;

void writeLocationPoint(BitStream* stream, const Point3F& point)
{
   stream->write(point.x);
   stream->write(point.y);
   stream->write(point.z);
}

void readLocationPoint(BitStream* stream, Point3F* point)
{
   stream->read(&point->x);
   stream->read(&point->y);
   stream->read(&point->z);
}

// Catches infinities as well as NaN. One bad value read from a packet would otherwise spread
// through the transform into every position worked out from it.
bool isFiniteMatrix(const MatrixF& matrix)
{
   for (F32 value : matrix.m)
      if (!std::isfinite(value))
         return false;
   return true;
}
} // namespace

ActionPointLocation* findActionPointLocation(S32 actionPointId)
{
   GameServer::Match* match = Battle::currentMatch();
   // The sign is tested before the cast: -1 would turn into 4294967295 and be looked up as a real
   // id.
   return match && actionPointId >= 0 ? match->findActionPointLocation(U32(actionPointId)) : nullptr;
}

ActionPointLocation::ActionPointLocation(bool ghostable)
{
   // ScopeAlways sends the ghost to each client whatever its distance. Without both flags the
   // object stays local.
   if (ghostable)
      mNetFlags |= Ghostable | ScopeAlways;
}

ActionPointLocation::~ActionPointLocation() = default;

// --- adding and removing ---------------------------------------------------------------------

bool ActionPointLocation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
   {
      const Point3F& scale = getScale();
      // The scale serves as half the size: a scale of 2 gives a box from -2 to 2 on that axis.
      mObjBox = Box3F(-scale, scale);
      resetWorldBox();
      addToScene();
      return true;
   }
   // From here on only the host's object or a local one is handled. It is never added to the
   // scene; it needs the right height, a place in the cleanup group so that it goes with the
   // mission, and ticks.
   snapToGround();
   if (auto* cleanup = dynamic_cast<SimGroup*>(Sim::findObject("MissionCleanup")))
      cleanup->addObject(this);
   setTicking(true);
   return true;
}

// The aura, the bound building and the record go with the location.
void ActionPointLocation::onRemove()
{
   // Ticking stops first, so no rule can run on a location whose parts are being deleted.
   setTicking(false);
   replaceAura(nullptr);
   if (Building* building = mLinkedBuilding)
      building->deleteObject();
   mLinkedBuilding = nullptr;
   if (ActionPoint* record = mRecord)
      record->deleteObject();
   mRecord = nullptr;
   // Matches onAdd, where only ghosts enter the scene.
   if (isGhost())
      removeFromScene();
   Parent::onRemove();
}

void ActionPointLocation::snapToGround()
{
   Point3F position = getPosition();
   // The offset is taken off for the search and put back afterwards. With z 12, offset 2 and
   // ground at 9.5, the search starts from 10 and the location ends at 11.5.
   const F32 z = getGroundHeightAt(position.x, position.y, position.z - mHeightOffset, true) + mHeightOffset;
   // Differences up to a centimetre are ignored, so a location that already stands right causes no
   // network update.
   if (std::fabs(z - position.z) <= 0.01f)
      return;
   position.z = z;
   MatrixF transform = getTransform();
   transform.setPosition(position);
   setTransform(transform);
   markDirty(PositionMask);
}

bool ActionPointLocation::prepareRender(SceneState*, U32, U32, bool)
{
   // Nothing is drawn for a location; the answer follows a debug variable that is off by default.
   return Con::getBoolVariable("$drawVgNodes", false);
}

// --- record, buildings -----------------------------------------------------------------------

void ActionPointLocation::setRecord(ActionPoint* record)
{
   mRecord = record;
   ActivationRule* rule = record ? record->getActivationRule() : nullptr;
   // Without a rule mActivationType keeps its old value, so other methods must look at mHasRule
   // before they trust it.
   mHasRule = rule != nullptr;
   if (!rule)
      return;
   // A start timer must not run before the match does: such a location waits until startWaiting
   // turns it to Incomplete. Other rule types leave the state alone.
   mActivationType = rule->mActivationType;
   if (mActivationType == ActivationRule::TimeFromStart)
      mState = WaitingForStart;
}

ActionPoint* ActionPointLocation::getRecord() const
{
   return mRecord;
}

S32 ActionPointLocation::getActionPointId() const
{
   // The record is the only source of the id. Without one the answer is -1, which
   // findActionPointLocation takes as no location.
   return mRecord ? S32(mRecord->mActionPointId) : -1;
}

void ActionPointLocation::startWaiting()
{
   // Only the waiting state changes, so a late or repeated call cannot set an active or finished
   // location back.
   if (mState == WaitingForStart)
      mState = Incomplete;
}

void ActionPointLocation::setLinkedBuilding(Building* building)
{
   if (isGhost())
      return;
   // The location owns its building: one bound in its place goes.
   if (Building* old = mLinkedBuilding; old && old != building)
      old->deleteObject();
   mLinkedBuilding = building;
   if (building)
   {
      // The id comes from the record, so setRecord has to run first; otherwise the building is
      // told -1.
      building->setActionPointId(getActionPointId());
      // A copy, so the panel still has a position when the building is gone. Unbinding with null
      // keeps the last one.
      mLinkedPosition = building->getPosition();
   }
   markDirty(LinkedMask);
}

Building* ActionPointLocation::getLinkedBuilding() const
{
   return mLinkedBuilding;
}

void ActionPointLocation::setStaticBuilding(StaticBuilding* building)
{
   // Unlike the linked building this one is not owned: neither a replacement nor onRemove deletes
   // it.
   mStaticBuilding = building;
}

StaticBuilding* ActionPointLocation::getStaticBuilding() const
{
   return mStaticBuilding;
}

// --- verdicts ----------------------------------------------------------------------------------

bool ActionPointLocation::enterState(S32 state)
{
   // A repeated verdict stops here and answers false, without touching the building or the record.
   if (mState == state)
      return false;
   mState = state;
   // The building can be attacked only while the location is Active, so each change into or out of
   // that state has to pass through here.
   if (Building* building = mLinkedBuilding)
      building->setAttackable(state == Active);
   // The record takes the same number, so the state values here and those of ActionPoint::State
   // must stay in step.
   if (mRecord)
      mRecord->mState = ActionPoint::State(state);
   return true;
}

void ActionPointLocation::activate()
{
   if (mState == Active)
      return;
   StaticBuilding* shown = mStaticBuilding;
   // A building that the record wants revealed stays hidden up to this moment. Having no static
   // building, or one already visible, is fine.
   if (mRecord && mRecord->mShowBuildingOnActivation && shown && shown->isBuildingHidden())
      shown->setHidden(false);
   enterState(Active);
}

void ActionPointLocation::complete()
{
   enterState(Completed);
}

void ActionPointLocation::fail()
{
   enterState(Failed);
}

// --- the rule tick -------------------------------------------------------------------------------

bool ActionPointLocation::mayTick() const
{
   // The waiting flag holds the whole tick back, timers included, until it is cleared.
   return !isGhost() && mRecord && !mRecord->mWaitingForServer;
}

void ActionPointLocation::tickActionPoint()
{
   if (!mayTick() || mState == WaitingForStart)
      return;
   // The checks below send reports, and a report may end in the deletion of this location;
   // kindStep must not run then.
   SimObjectPtr<ActionPointLocation> alive(this);
   // A rule runs only while the location is Incomplete. The exception is UnitInRangeWhileActive,
   // which is tested only once it is Active.
   if (mHasRule && mState == Incomplete)
   {
      switch (mActivationType)
      {
      case ActivationRule::UnitInRange: checkUnitInRange(); break;
      case ActivationRule::TimeFromStart: tickStartTimer(); break;
      case ActivationRule::TimeFromActivation: tickActionPointTimer(); break;
      default: break;
      }
   }
   else if (mHasRule && mState == Active && mActivationType == ActivationRule::UnitInRangeWhileActive)
      checkUnitInRange();
   // The hook for the kinds runs with or without a rule and in every state except WaitingForStart.
   if (alive)
      kindStep();
}

bool ActionPointLocation::tickBase()
{
   // Tested here as well as in tickActionPoint, because a subclass needs the answer: false tells
   // it to skip its own timers too.
   if (!mayTick())
      return false;
   SimObjectPtr<ActionPointLocation> alive(this);
   tickActionPoint();
   // True means only that the object survived. It is also true for a location that still waits for
   // the start and did nothing.
   return alive;
}

void ActionPointLocation::requestSpawn(const char* line)
{
   Con::printf("%s", line);
   report(GameServer::TimeHasExceededMessage(getActionPointId()));
   // A spawn request needs no answer. The flag is cleared so that mayTick lets the timer count on
   // towards the next request.
   if (ActionPoint* record = mRecord)
      record->mWaitingForServer = false;
}

void ActionPointLocation::countRuleTimer(U32 reason)
{
   ActivationRule* rule = mRecord ? mRecord->getActivationRule() : nullptr;
   // A negative timer marks a rule that has already reported. It makes the report a single one and
   // lets getTimerText say that the time is up.
   if (!rule || mRuleTimer < 0.0f)
      return;
   mRuleTimer += TickSec;
   // Reaching the time is enough: a rule of 30 seconds fires on the first tick at or above 30,
   // while stepTimeLimit waits until its limit is passed.
   if (mRuleTimer < F32(rule->mTime))
      return;
   report(ActivationStateChangedMessage(getActionPointId(), reason, 0));
   mRuleTimer = -1.0f;
}

void ActionPointLocation::tickStartTimer()
{
   countRuleTimer(ActivationStateChangedMessage::TimeFromStart);
}

void ActionPointLocation::tickActionPointTimer()
{
   ActivationRule* rule = mRecord ? mRecord->getActivationRule() : nullptr;
   ActionPointLocation* other = rule ? findActionPointLocation(S32(rule->mSpawnedFromId)) : nullptr;
   // The count pauses while the other location is not Active and keeps its sum. After 10 active
   // seconds and a break, a rule of 30 needs 20 more. If the other location does not exist,
   // nothing is counted.
   if (other && other->mState == Active)
      countRuleTimer(ActivationStateChangedMessage::OtherActiveLongEnough);
}

// A unit counts as a mob when it, or its squad, carries the mob bit.
bool ActionPointLocation::countsForRange(const Unit& unit, const Squad& squad) const
{
   const bool mob = (unit.getType() & Squad::MobObjectType) || squad.isMob();
   // Read without a test: checkUnitInRange has already made sure that record and rule exist.
   const ActivationRule* rule = mRecord->getActivationRule();
   switch (rule->mRangeType)
   {
   case ActivationRule::PlayerUnit: return !mob;
   case ActivationRule::MobFriendly:
   case ActivationRule::MobHostile:
   {
      // The mob bit may sit on the unit alone, so the squad need not be a MobSquad; without one
      // neither mob type counts it. A squad with its team swapped is the friendly kind.
      auto* mobSquad = dynamic_cast<const MobSquad*>(&squad);
      const bool friendly = rule->mRangeType == ActivationRule::MobFriendly;
      return mob && mobSquad && mobSquad->isTeamSwapped() == friendly;
   }
   case ActivationRule::MobFromActionPoint:
      // This is the link that setSquadSpawnLocation stores: the squad counts if it came from the
      // location named in the rule.
      return mob && findActionPointLocation(squad.getSpawnDataId()) ==
                       findActionPointLocation(S32(rule->mSpawnedFromId));
   default: return false;
   }
}

// The nearest unit of a squad that counts, among the host's units within
// the range (every unit for a range of 0 or less); ties go to the one the
// roster lists first.
void ActionPointLocation::checkUnitInRange()
{
   const ActivationRule* rule = mRecord->getActivationRule();
   if (!rule)
      return;
   const Point3F centre = getPosition();
   const bool limited = rule->mRange > 0.0f;
   std::vector<BattleRoster::Nearby> near;
   // An unlimited rule searches with an infinite radius, so both cases share the loop below.
   BattleRoster::get(false).findNear(centre, limited ? rule->mRange : INFINITY, near);
   const Unit* best = nullptr;
   F32 bestDistance = 0.0f;
   for (const BattleRoster::Nearby& entry : near)
   {
      const F32 distance = (entry.position - centre).len();
      // The distance is measured here again so that the limit holds exactly: with a range of 10, a
      // unit at 10 counts and one at 10.1 does not. The test for equal distance keeps the first
      // unit found.
      if ((limited && distance > rule->mRange) || (best && distance >= bestDistance))
         continue;
      const Squad* squad = entry.unit->getSquad();
      // Units without a squad are passed over, which is why the report below may read the squad of
      // the best unit without a test.
      if (squad && countsForRange(*entry.unit, *squad))
      {
         best = entry.unit;
         bestDistance = distance;
      }
   }
   if (!best)
      return;
   // The same search serves both rule types, and the server tells them apart only by this reason.
   const U32 reason = mActivationType == ActivationRule::UnitInRangeWhileActive
                         ? ActivationStateChangedMessage::UnitInRangeWhileActive
                         : ActivationStateChangedMessage::UnitInRange;
   report(ActivationStateChangedMessage(getActionPointId(), reason, best->getSquad()->getSquadId()));
}

void ActionPointLocation::report(U32 stateKind, const GameServer::ActionDataMessage& part)
{
   // Without a server coupling the report is dropped silently and the state stays as it was.
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
      coupling->sendActionPointMessage(mRecord, GameServer::MatchStateMessage(stateKind, part));
}

// --- what the battle display shows -----------------------------------------------------------------

void ActionPointLocation::showSplash()
{
   if (!mRecord)
      return;
   const Point3F& at = getPosition();
   char position[128];
   std::snprintf(position, sizeof(position), "%f %f %f", at.x, at.y, at.z);
   // The texts travel as separate arguments and the position as one string of three numbers, "x y
   // z".
   callScriptFunction("clientCmdPrintSplash", {mRecord->mSplashText, std::to_string(mRecord->mSplashOption),
                                               mRecord->getSpeakerText(), position});
}

std::string ActionPointLocation::getTimerText() const
{
   // No record, no rule and a rule without time all give an empty text.
   const ActivationRule* rule = mHasRule && mRecord ? mRecord->getActivationRule() : nullptr;
   if (!rule)
      return "";
   if (mActivationType == ActivationRule::TimeFromActivation)
   {
      const ActionPointLocation* other = findActionPointLocation(S32(rule->mSpawnedFromId));
      // The timer stands still while the other location is not Active, so no remaining time can be
      // given.
      if (!other || other->mState != Active)
         return "Infinite";
   }
   else if (mActivationType != ActivationRule::TimeFromStart)
      return "";
   if (mRuleTimer < 0.0f)
      return "Time is up";
   char text[TimerTextSize];
   // With a rule of 30 seconds and 12.5 counted, the text is "Time Left: 17.500000".
   std::snprintf(text, sizeof(text), "Time Left: %f", F32(rule->mTime) - mRuleTimer);
   return text;
}

bool ActionPointLocation::isOwnedByLocalPlayer() const
{
   GameServer::Match* match = Battle::currentMatch();
   return S32(match ? match->mLocalPlayerId : 0) == mOwnerId;
}

ActionPointLocation* ActionPointLocation::mirrorTarget() const
{
   // The answer may be this very object, because unpackUpdate also writes the mirror id into the
   // location it finds. Whoever passes a call on to the mirror must compare it with this first.
   return mMirrorId != -1 ? findActionPointLocation(mMirrorId) : nullptr;
}

Point3F ActionPointLocation::getPanelPosition() const
{
   const ActionPointLocation* mirror = mirrorTarget();
   // Reads the mirror's field directly instead of calling its method, so a location that mirrors
   // itself cannot recurse.
   return mirror ? mirror->mLinkedPosition : mLinkedPosition;
}

bool ActionPointLocation::takePanelChanged()
{
   const bool changed = mPanelChanged;
   // Reading clears the flag, so one change is answered with true once, and the first caller gets
   // it.
   mPanelChanged = false;
   return changed;
}

// --- auras, squads, minimap ----------------------------------------------------------------------

ModifierAura* ActionPointLocation::spawnLocationAura(S32 defaultApplyOn, S32 defaultTeam, bool)
{
   GameServer::Match* match = Battle::currentMatch();
   // A modifier id of 0 or less means that the record has no aura. Callers get null for that as
   // well as for an unknown modifier and must expect it.
   if (!mRecord || mRecord->mAura.mModifierId <= 0 || !match)
      return nullptr;
   const GameServer::ActionPointAura& wanted = mRecord->mAura;
   ModifierAura* aura =
      ModifierAura::create(getPosition(), F32(wanted.mRadius), match->findModifier(wanted.mModifierId));
   if (!aura)
   {
      Con::errorf("Error, could not find Aura %d", wanted.mModifierId);
      return nullptr;
   }
   // A filter in the record replaces both defaults together. With apply-on 0 the caller's filter
   // and team hold; with apply-on 6 and team 3 the record's pair is used and the caller's team is
   // ignored.
   const bool own = wanted.mApplyOn != 0;
   const S32 team = own ? S32(wanted.mTeam) : defaultTeam;
   aura->setFilter(own ? S32(wanted.mApplyOn) : defaultApplyOn);
   aura->setTeam(team);
   aura->setOwnerId(team);
   aura->setEnabled(true);
   // The caller now owns the aura and hands it to replaceAura, which keeps it and deletes it
   // later.
   return aura;
}

ModifierAura* ActionPointLocation::getAura() const
{
   return mAura;
}

void ActionPointLocation::disableAura()
{
   if (ModifierAura* aura = mAura)
      aura->setEnabled(false);
}

void ActionPointLocation::replaceAura(ModifierAura* aura)
{
   ModifierAura* held = mAura;
   // Handing in the aura already held must not delete it, or mAura would be left with a dead
   // object.
   if (held && held != aura)
      held->deleteObject();
   mAura = aura;
}

void ActionPointLocation::addSpawnedSquad(Squad* squad)
{
   // Ids are stored instead of pointers, so a squad that is deleted leaves only a number behind.
   if (squad)
      mSpawnedSquads.push_back(S32(squad->getId()));
}

void ActionPointLocation::setSquadSpawnLocation(ActionPointLocation* location, Squad* squad)
{
   // A null location clears the link with -1, so no range rule takes the squad as spawned there.
   if (squad)
      squad->setSpawnDataId(location ? location->getActionPointId() : -1);
}

void ActionPointLocation::pingSpawnOnMinimap(const Point3F& position)
{
   if (Sim::findObject("MinimapDynamicContent"))
      Con::evaluatef("MinimapDynamicContent.addPing(%g, %g, \"0 1 0 1\");", position.x, position.y);
}

ThaumarchsConnection* ActionPointLocation::getBattleConnection()
{
   return ThaumarchsConnection::getBattleConnection();
}

// --- network form ---------------------------------------------------------------------------------

U32 ActionPointLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   // The fields below are written whatever the mask says, in the order unpackUpdate reads them.
   // Any change here needs the same change there.
   stream->writeMatrixF(getTransform());
   writeLocationPoint(stream, getScale());
   // The waiting state does not fit two bits: before the start a location
   // shows as INCOMPLETE.
   stream->writeInt(mState == WaitingForStart ? Incomplete : mState, StateBits);
   // The ghost has no record, so the id travels here and becomes its mirror id.
   stream->writeInt(getActionPointId(), kPointIdBits);
   Building* building = mLinkedBuilding;
   stream->writeInt(building ? building->getOwnerId() : -1, kPointIdBits);
   writeLocationPoint(stream, mLinkedPosition);
   // No mask bit is left over, because everything has gone out in this update.
   return 0;
}

void ActionPointLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // All values are read into locals and tested before any is applied, so a bad packet leaves the
   // location as it was.
   MatrixF transform;
   Point3F scale, linked;
   stream->readMatrixF(&transform);
   readLocationPoint(stream, &scale);
   const S32 state = stream->readInt(StateBits);
   const S32 mirror = stream->readInt(kPointIdBits);
   const S32 owner = stream->readInt(kPointIdBits);
   readLocationPoint(stream, &linked);
   if (!isFiniteMatrix(transform) || !scale.isFinite() || !linked.isFinite())
   {
      NetConnection::setPacketError("Invalid packet ActionPointLocation::unpackUpdate()");
      return;
   }
   setScale(scale);
   setTransform(transform);
   mState = state;
   mMirrorId = mirror;
   mOwnerId = owner;
   mLinkedPosition = linked;
   if (ActionPointLocation* own = mirrorTarget(); own && own != this)
   {
      // Only the owner, the id and the building's position are copied. State and transform stay
      // untouched, since that object gets its state from the verdicts.
      own->mOwnerId = mOwnerId;
      own->mMirrorId = mMirrorId;
      own->mLinkedPosition = mLinkedPosition;
   }
}

// --- diagnostics -----------------------------------------------------------------------------------

namespace
{
// The type line of "debugAP()" and whether a "TotalTime" line follows.
void printType(const ActionPoint& record)
{
   struct Line
   {
      const char* name;
      bool timed;
      U32 ActionPoint::*time;
   };
   // The index is the record type, so the order must follow the type numbers from 0 to 8. Later
   // types print no type line.
   static const Line lines[] = {
      {"MobSpawnLocation", false, nullptr},
      {"MobIteratingSpawnLocation", true, &ActionPoint::mSpawnInterval},
      {"PlayerSpawnLocation", false, nullptr},
      {"FriendlyDestructablePoint", true, &ActionPoint::mTimeLimit},
      {"HostileDestructablePoint", true, &ActionPoint::mTimeLimit},
      {"CapturePoint", true, &ActionPoint::mTimeLimit},
      {"Waypoint", false, nullptr},
      {"LootPickupPoint", false, nullptr},
      {"HospitalLocation", false, nullptr},
   };
   if (record.mType >= std::size(lines))
      return;
   const Line& line = lines[record.mType];
   Con::errorf("Type: %s", line.name);
   // The member pointer is null for kinds without time, so it may be followed only when timed is
   // set.
   if (line.timed)
      Con::errorf("TotalTime: %d", S32(record.*line.time));
}

void printLocation(const ActionPointLocation& location)
{
   // Indexed by the record's state: 0 is INCOMPLETE and 3 is COMPLETE. The unsigned comparison
   // below also turns away negative values.
   static const char* const states[] = {"INCOMPLETE", "ACTIVE", "FAIL", "COMPLETE"};
   const ActionPoint& record = *location.getRecord();
   Con::errorf("Id: %d", S32(record.mActionPointId));
   Con::errorf("Position: %f %f", record.mX, record.mY);
   printType(record);
   if (U32(record.mState) < std::size(states))
      Con::errorf("State: %s", states[record.mState]);
   Con::errorf("Time: %s", location.getTimerText().c_str());
   Con::errorf("Splash: %s", record.mSplashText.c_str());
   if (record.mWaitingForServer)
      Con::errorf("The actionpoint is waiting for server data");
   Con::errorf("=================");
}
} // namespace

ConsoleFunction(debugAP, void, 1, 1, "()")
{
   GameServer::Match* match = Battle::currentMatch();
   if (!match)
      return;
   Con::errorf("=================");
   Con::errorf("Action Point Data");
   Con::errorf("=================");
   // Entries without a location or record are skipped because printLocation reads the record
   // without a test.
   for (const auto& [id, location] : match->mActionPoints)
      if (location && location->getRecord())
         printLocation(*location);
}
} // namespace Thaumarchs
