// The action point kinds (actionPointKinds.h), the factory and the creators
// of the tactical and victory location buildings.
//
// Scripts the kinds run: "PlayGui.pveShowTimer" (the capture timer, one
// text argument made safe for the markup) and "CM_TimeLeft.setText" (one
// empty text). Either may delete the location: each caller holds it by a
// safe pointer and stops when it is gone.
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/actionPointDialog.h"

#include "stormgild/battle/actionPointBuildingKinds.h"
#include "stormgild/battle/apTacticalLocation.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/shapeBase/shapeBase.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Thaumarchs
{
// Builds the location object for a record's type and gives each kind its own behaviour on top of
// the base. A kind's tick runs tickBase first and goes on only when that answers true; what it
// then finds goes out through report, and the state changes later through activate, complete or
// fail. Auras come from spawnLocationAura and are handed to replaceAura, which deletes the one
// held before. The victory location ignores ticks and verdicts: calls from its building drive it,
// and its panel data travels through packUpdate to the ghost and from there to the location with
// the same id.
IMPLEMENT_CO_NETOBJECT_V1(APWaypoint);
IMPLEMENT_CO_NETOBJECT_V1(APMobSpawnLocation);
IMPLEMENT_CO_NETOBJECT_V1(APCivilianSpawnLocation);
IMPLEMENT_CO_NETOBJECT_V1(APPlayerSpawnLocation);
IMPLEMENT_CO_NETOBJECT_V1(APExpeditionSpawnLocation);
IMPLEMENT_CO_NETOBJECT_V1(APCapturePoint);
IMPLEMENT_CO_NETOBJECT_V1(APVictoryLocation);

using GameServer::ActionPoint;

// --- the factory ----------------------------------------------------------------------------------

ActionPointLocation* makeActionPointOfType(U32 type, bool localOnlyKinds)
{
   // The new object has no record and is not registered yet; both are left to the caller. The four
   // kinds that take an argument get the flag turned round: localOnlyKinds true passes ghostable
   // false.
   switch (type)
   {
   // Both mob types share a class. The difference is made at tick time, where stepSpawnTimer
   // compares the record's type and never asks for a squad on the plain one.
   case ActionPoint::MobSpawnLocation:
   case ActionPoint::MobIteratingSpawnLocation: return new APMobSpawnLocation;
   case ActionPoint::PlayerSpawnLocation: return new APPlayerSpawnLocation;
   case ActionPoint::FriendlyDestructablePoint:
   case ActionPoint::HostileDestructablePoint: return new APDestructablePoint;
   case ActionPoint::CapturePoint: return new APCapturePoint;
   case ActionPoint::Waypoint: return new APWaypoint;
   case ActionPoint::LootPickupPoint: return new APLootObjectPoint;
   case ActionPoint::HospitalLocation: return new APHospitalLocation(!localOnlyKinds);
   case ActionPoint::VictoryLocation: return new APVictoryLocation(!localOnlyKinds);
   case ActionPoint::ExpeditionSpawnLocation: return new APExpeditionSpawnLocation;
   case ActionPoint::CivilianSpawnLocation:
   case ActionPoint::TimedCivilianSpawnLocation: return new APCivilianSpawnLocation;
   case ActionPoint::Dialog: return new APDialog;
   case ActionPoint::TacticalLocation: return new APTacticalLocation(!localOnlyKinds);
   case ActionPoint::Stronghold: return new APStronghold(!localOnlyKinds);
   default: return nullptr; // above 15: none
   }
}

// The team is read from the commander and not from the squad, so a squad whose commander is gone
// answers -1 just like a null squad.
S32 squadTeam(const Squad* squad)
{
   const Unit* commander = squad ? squad->getCommander() : nullptr;
   return commander ? commander->getTeam() : -1;
}

// The order of the string and then red, green, blue and alpha is the wire format and must change
// together with readOwnerPanel.
void writeOwnerPanel(BitStream* stream, GameServer::MatchPlayer* owner)
{
   GameServer::Match* match = Battle::currentMatch();
   // Without a match there is nobody to ask for the name, so even an owned building then sends an
   // empty one.
   const std::string name = owner && match ? match->getPlayerName(owner->mId) : "";
   ColorF colour(0.5f, 0.5f, 0.5f, 1.0f);
   if (owner && owner->mPatria)
      colour = owner->mPatria->mTeamColour;
   stream->writeString(name.substr(0, APVictoryLocation::OwnerNameSize).c_str());
   // The clamp keeps each channel within its eight bits: 1.3 would otherwise become 331. The cast
   // cuts fractions off, so the grey 0.5 goes out as 127 and comes back as about 0.498.
   for (F32 channel : {colour.red, colour.green, colour.blue, colour.alpha})
      stream->writeInt(S32(std::clamp(channel, 0.0f, 1.0f) * 255.0f), 8);
}

void readOwnerPanel(BitStream* stream, std::string& name, ColorF& colour)
{
   char read[256] = {};
   stream->readString(read);
   // The channels are read one by one into an array because C++ leaves the order of constructor
   // arguments open; four reads inside the ColorF call could swap colours.
   U8 channels[4];
   for (U8& channel : channels)
      channel = U8(stream->readInt(8));
   name = read;
   colour = ColorF(channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f);
}

// --- the location buildings ------------------------------------------------------------------------

StrategicLocation* placeLocationBuilding(StrategicLocation* building, GameBaseData* data,
                                         const Point3F& position, const Point3F& rotation, bool active)
{
   // Position and datablock are set before registration, so the building already has both when it
   // is added to the simulation.
   building->place(position, rotation);
   if (!building->setDataBlock(data))
   {
      Con::errorf("Error, could not set datablock to Location");
      // The building is not registered yet, so a plain delete is right here. Further down
      // registerOrDelete has already disposed of it, and a second delete would free it twice.
      delete building;
      return nullptr;
   }
   if (!registerOrDelete(building))
   {
      Con::errorf("Error, could not register new Location");
      return nullptr;
   }
   // Index -1 stands for no owner. The building starts neutral whether or not it is active.
   building->setOwnerByIndex(-1);
   if (active)
      building->resumeCollision();
   else
      building->suspendCollision();
   return building;
}

ShapeBaseData* registerServerShapeData(ShapeBaseData* data, const char* name, const std::string& shape)
{
   // The check comes before anything uses the path. The function owns data from the call on: after
   // a null answer the caller must not touch the pointer again.
   if (!ShapeBaseData::isShapeFileAllowed(shape.c_str(), false))
   {
      Con::errorf("Error, refused the shape \"%s\" of %s: a shape must lie below the mod paths", shape.c_str(),
                  name);
      delete data;
      return nullptr;
   }
   // The string table keeps its own copy, so shapeName stays valid after the caller's string is
   // gone.
   data->shapeName = StringTable::insert(shape.c_str(), false);
   data->assignId();
   if (!registerOrDelete(data))
   {
      Con::errorf("Error, could not register the datablock %s", name);
      return nullptr;
   }
   data->assignName(name);
   char error[256] = {};
   // The datablock is registered by now, so a failed load must end in deleteObject, which also
   // takes it out of the simulation, and not in a plain delete.
   if (!data->preload(true, error))
   {
      Con::errorf("Error, the datablock %s does not load: %s", name, error);
      data->deleteObject();
      return nullptr;
   }
   return data;
}

namespace
{
template <class T>
StrategicLocation* createLocation(const char* dataName, const Point3F& position, const Point3F& rotation,
                                  S32 captureMs, bool active)
{
   // A missing name and an object of another class both end as null in the cast and give the same
   // error.
   auto* data = dynamic_cast<RTSUnitData*>(Sim::findObject(dataName));
   if (!data)
   {
      Con::errorf("Error, could not find datablock: %s for Location", dataName);
      return nullptr;
   }
   // The new building belongs to placeLocationBuilding from here on, which returns it or deletes
   // it.
   return placeLocationBuilding(new T(captureMs), data, position, rotation, active);
}

} // namespace

// The caller owns the timer and must reset it. With a limit of 10 the answer is false at exactly
// 10 seconds and true from the next tick on, and it stays true on every later call. A limit of 0
// leaves the timer untouched.
bool stepTimeLimit(F32& timer, U32 limit)
{
   if (limit == 0)
      return false;
   timer += ITickable::TickSec;
   return timer > F32(limit);
}

void clearTimeLeft()
{
   if (SimObject* text = Sim::findObject("CM_TimeLeft"))
      Con::executefObject(text, 2, "setText", "");
}

StrategicLocation* createVictoryObjective(const Point3F& position, const Point3F& rotation, S32 captureMs,
                                          bool buildingsActive)
{
   return createLocation<VictoryObjective>("VictoryObjectiveData", position, rotation, captureMs,
                                           buildingsActive);
}

StrategicLocation* createTacticalLocation(const Point3F& position, const Point3F& rotation, S32 captureMs,
                                          bool buildingsActive)
{
   return createLocation<TacticalLocation>("unCapturedLocation", position, rotation, captureMs,
                                           buildingsActive);
}

// --- waypoint ------------------------------------------------------------------------------------------

void APWaypoint::activate()
{
   // The base has the same test but does not tell its caller, so without this one a repeated
   // verdict would throw the running aura away and build a new one.
   if (mState == Active)
      return;
   Parent::activate();
   // A record without an aura makes spawnLocationAura answer null, and replaceAura then just
   // clears the old one.
   replaceAura(spawnLocationAura(ModifierAura::PlayerSquads, 0, false));
}

void APWaypoint::complete()
{
   // The aura is switched off but stays held; a later activation or the removal of the location
   // deletes it.
   disableAura();
   Parent::complete();
}

void APWaypoint::fail()
{
   disableAura();
   Parent::fail();
}

// --- spawns ----------------------------------------------------------------------------------------------

bool APSpawnTimer::stepSpawnTimer(ActionPoint* record, U32 type, U32 ActionPoint::*interval,
                                  U32 ActionPoint::*remaining)
{
   // The pointers to members let two record types with different interval and count fields share
   // this step. The timer stands still until activate sets mSpawning.
   if (!record || record->mType != type || record->*interval == 0 || !mSpawning)
      return false;
   mSpawnTimer += ITickable::TickSec;
   if (mSpawnTimer <= F32(record->*interval))
      return false;
   // A reference, so the count is lowered in the record itself. With an interval of 5 and a count
   // of 3, the first two expiries leave 2 and 1 and ask for a squad; the third leaves 0 and asks
   // for nothing.
   U32& left = record->*remaining;
   if (left > 0)
      --left;
   // The timer is not reset here, so a run that is used up comes back to this line every tick. The
   // guard above keeps the unsigned count at 0 meanwhile.
   if (left == 0)
      return false;
   mSpawnTimer = 0.0f;
   return true;
}

void APMobSpawnLocation::tick()
{
   // The order matters: tickBase is false while the record waits for the server or once the
   // location is gone, and the spawn timer must not be touched then.
   if (tickBase() && stepSpawnTimer(mRecord, ActionPoint::MobIteratingSpawnLocation, &ActionPoint::mSpawnInterval,
                                    &ActionPoint::mRemainingSpawns))
      requestSpawn("ActionPoint should spawn a new MobSquad now");
}

void APMobSpawnLocation::activate()
{
   if (mState == Active)
      return;
   Parent::activate();
   mSpawning = true;
   // The location's own id goes in as the team, to pair with the OwnSpawns filter. Both are
   // defaults, used only if the record's aura names no filter of its own.
   replaceAura(spawnLocationAura(ModifierAura::OwnSpawns, getActionPointId(), false));
}

void APMobSpawnLocation::complete()
{
   Parent::complete();
   // Clearing the flag stops stepSpawnTimer from the next tick on, however many spawns the record
   // still counts.
   mSpawning = false;
   disableAura();
}

void APMobSpawnLocation::fail()
{
   Parent::fail();
   mSpawning = false;
   disableAura();
}

void APCivilianSpawnLocation::tick()
{
   // Same step as for mobs, but on the civilian interval and count of the record.
   if (tickBase() && stepSpawnTimer(mRecord, ActionPoint::TimedCivilianSpawnLocation,
                                    &ActionPoint::mCivilianInterval, &ActionPoint::mCivilianCount))
      requestSpawn("ActionPoint should spawn a new Civilian squad now");
}

void APCivilianSpawnLocation::activate()
{
   // No test for Active is needed here: there is no aura to rebuild, and setting the flag twice
   // changes nothing.
   Parent::activate();
   mSpawning = true;
}

void APCivilianSpawnLocation::complete()
{
   Parent::complete();
   mSpawning = false;
}

void APCivilianSpawnLocation::fail()
{
   Parent::fail();
   mSpawning = false;
}

void APPlayerSpawnLocation::activate()
{
   GameServer::Match* match = Battle::currentMatch();
   // The match and the record are both read below, so they are tested before the state changes.
   // Without either the location is not activated at all.
   if (!match || mState == Active || !mRecord)
      return;
   Parent::activate();
   mOwnerId = S32(mRecord->mPlayerId);
   replaceAura(spawnLocationAura(ModifierAura::OwnSpawns, getActionPointId(), false));
   Con::errorf("**********************************Spawn location player ID: %d", mOwnerId);
   // The camera moves only if the spawn is the local player's, the record asks for it and the
   // match is single player.
   if (mOwnerId != S32(match->mLocalPlayerId) || !mRecord->mMoveCamera || !match->isSinglePlayer())
      return;
   ThaumarchsConnection* connection = getBattleConnection();
   // With no connection, or while another kind of object is being controlled, the cast gives null
   // and the view stays where it is.
   if (auto* camera = dynamic_cast<AdvancedCamera*>(connection ? connection->getControlObject() : nullptr))
   {
      Con::errorf("*****************************Move camera to spawn location");
      camera->setTargetPosition(getPosition());
   }
}

// --- capture point ------------------------------------------------------------------------------------

CapturePointLocation* APCapturePoint::getCapturePoint() const
{
   // A linked building of another class counts as none, so each caller must be ready for null.
   return dynamic_cast<CapturePointLocation*>(mLinkedBuilding.getObject());
}

std::string APCapturePoint::getCaptureTimerText() const
{
   if (!mRecord)
      return "";
   // The number is the record's whole limit, not the time left: "Gate" with a limit of 120 ends in
   // "Gate: 120". The cut falls at the end, so an overlong name loses the number first.
   const std::string text = "<color:ffffff>" + neutraliseMLText(mRecord->mName) + ": " +
                            std::to_string(mRecord->mTimeLimit);
   return text.substr(0, TimerTextSize - 1);
}

// The name reaches the script as one argument, never as script text.
void APCapturePoint::kindStep()
{
   // Called from tickActionPoint after the rule check. The script call comes last because no
   // member may be read once it has run.
   if (mState != Active || !mRecord || mRecord->mTimeLimit == 0)
      return;
   if (SimObject* playGui = Sim::findObject("PlayGui"))
      Con::executefObject(playGui, 2, "pveShowTimer", getCaptureTimerText().c_str());
}

void APCapturePoint::tick()
{
   // A true answer from tickBase only means that the location still exists. State and record are
   // tested again, since the rule check or the timer script ran in between.
   if (!tickBase() || mState != Active || !mRecord)
      return;
   // The limit is judged before the owner: when both fall in the same tick, the timeout is
   // reported and the capture is not.
   if (stepTimeLimit(mLimitTimer, mRecord->mTimeLimit))
   {
      Con::printf("The capturepoint has exceeded it's timelimit, fail");
      report(GameServer::TimeHasExceededMessage(getActionPointId()));
      return;
   }
   CapturePointLocation* building = getCapturePoint();
   // Team 0 is the side whose capture counts; while any other team holds the building nothing is
   // reported.
   if (!building || building->getTeam() != 0)
      return;
   Con::printf("You now own the capturepoint");
   Unit* capturer = building->getCapturerUnit();
   // The capturer may be gone or without a squad by now, and the report then carries squad id 0.
   // The state stays Active here; complete or fail changes it.
   Squad* squad = capturer ? capturer->getSquad() : nullptr;
   report(GameServer::BuildingStateChangedMessage(getActionPointId(), squad ? squad->getSquadId() : 0,
                                                  GameServer::BuildingStateChangedMessage::Captured));
}

void APCapturePoint::activate()
{
   // A repeated verdict must stop here, or it would set the limit timer back to 0 and grant the
   // full time again.
   if (mState == Active)
      return;
   Parent::activate();
   mLimitTimer = 0.0f;
   // Squads take the point by capture: an attackable location would turn
   // the units that reach it to attack a building that takes no blows.
   if (CapturePointLocation* building = getCapturePoint())
   {
      building->setCapturable(true);
      building->setAttackable(false);
   }
}

void APCapturePoint::fail()
{
   // The calls on the building below may delete this location, so a safe pointer watches it.
   SimObjectPtr<APCapturePoint> alive(this);
   Parent::fail();
   if (CapturePointLocation* building = getCapturePoint())
   {
      // The aura is switched off and unhooked from the building, but not deleted: the location
      // holds its own aura in mAura.
      if (ModifierAura* aura = building->getModifierAura())
         aura->setEnabled(false);
      building->setModifierAura(nullptr);
      building->stopCapturingSquad();
   }
   if (!alive)
      return;
   // Fetched a second time because the building may have gone during the calls above. It can no
   // longer be captured and passes to the mob team named by the script variable.
   if (CapturePointLocation* building = getCapturePoint())
   {
      building->setCapturable(false);
      building->setOwnerByIndex(Con::getIntVariable("$ThaumarchsMobTeam"));
   }
   clearTimeLeft();
}

void APCapturePoint::complete()
{
   Parent::complete();
   CapturePointLocation* building = getCapturePoint();
   if (building)
   {
      // The location keeps ownership of the aura and the building only gets a pointer to it. mAura
      // is null if the record names no modifier, and the building is then left as it is.
      replaceAura(spawnLocationAura(ModifierAura::PlayerSquads, 0, true));
      if (ModifierAura* aura = mAura)
         building->setModifierAura(aura);
   }
   clearTimeLeft();
}

// --- victory location -----------------------------------------------------------------------------------

APVictoryLocation::APVictoryLocation(bool ghostable) : ActionPointLocation(ghostable)
{
   mPanelKind = VictoryPanel;
}

StrategicLocation* APVictoryLocation::getObjective() const
{
   return dynamic_cast<VictoryObjective*>(mLinkedBuilding.getObject());
}

void APVictoryLocation::setLinkedBuilding(Building* building)
{
   // The base ignores ghosts as well, but the test must come first here, or a ghost would sign up
   // as listener of a building it never binds.
   if (isGhost())
      return;
   // Signing off comes before the base call, which deletes the old building. If the same objective
   // is bound again, it is removed and added once, so it never lists this location twice.
   if (StrategicLocation* old = getObjective())
      old->removeListener(this);
   auto* objective = dynamic_cast<VictoryObjective*>(building);
   if (objective)
      objective->addListener(this);
   // Another kind of building has become null here, so the base drops the old one and binds
   // nothing.
   Parent::setLinkedBuilding(objective);
}

void APVictoryLocation::onRemove()
{
   // The base deletes the building, so the listener goes first and no call from a dying building
   // reaches a location that is half removed.
   if (StrategicLocation* objective = getObjective())
      objective->removeListener(this);
   Parent::onRemove();
}

void APVictoryLocation::locationCaptured(Squad* squad)
{
   SimObjectPtr<APVictoryLocation> alive(this);
   report(GameServer::StrategicLocationStateMessage(getActionPointId(),
                                                    GameServer::StrategicLocationStateMessage::Captured,
                                                    squad ? squad->getSquadId() : GameServer::NoSquad));
   // Sending the report may end in the removal of this location, and every line below uses its
   // members.
   if (!alive)
      return;
   const S32 team = squadTeam(squad);
   // The aura of an earlier capture is still held, perhaps switched off by locationLost. It only
   // needs the new team, -1 if the squad has no commander.
   if (ModifierAura* aura = mAura)
   {
      aura->setTeam(team);
      aura->setEnabled(true);
   }
   else
   {
      replaceAura(spawnLocationAura(ModifierAura::SameTeam, team, true));
      // Needed for a new aura only; on later captures the building already has it.
      if (StrategicLocation* objective = getObjective(); objective && mAura)
         objective->setModifierAura(mAura);
   }
   if (StrategicLocation* objective = getObjective())
      objective->setOwner(objective->getOwner());
   mPanelChanged = true;
   markDirty(PanelMask);
}

void APVictoryLocation::locationLost()
{
   mPanelChanged = true;
   if (ModifierAura* aura = mAura)
   {
      // The aura is kept for the next capture, which finds it in mAura and switches it on again.
      aura->setTeam(-1);
      aura->setEnabled(false);
   }
   report(GameServer::StrategicLocationStateMessage(getActionPointId(), GameServer::StrategicLocationStateMessage::Lost,
                                                    GameServer::NoSquad));
   markDirty(PanelMask);
}

void APVictoryLocation::stateChanged()
{
   mPanelChanged = true;
   // Either mask brings the same result: this class and its base write their own fields in full on
   // each update.
   markDirty(LinkedMask);
}

bool APVictoryLocation::takePanelChanged()
{
   // A ghost passes the question on to the location that holds the pending change. That location
   // carries its own id as mirror id after an update, so without the comparison with this it would
   // call itself for ever.
   if (ActionPointLocation* mirror = mirrorTarget(); mirror && mirror != this)
      return mirror->takePanelChanged();
   return Parent::takePanelChanged();
}

// After the base: the owner's name (at most 30 characters), the owner's
// patria colour as four bytes (grey without owner) and the panel flag.
U32 APVictoryLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   StrategicLocation* objective = getObjective();
   writeOwnerPanel(stream, objective ? objective->getOwner() : nullptr);
   // Sending does not clear the flag; takePanelChanged does, so a change nobody has taken yet goes
   // out again with the next update.
   stream->writeInt(mPanelChanged ? 1 : 0, 8);
   return remaining;
}

void APVictoryLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // The base goes first: its fields come first in the stream, and it sets the mirror id that
   // mirrorTarget needs below.
   Parent::unpackUpdate(connection, stream);
   readOwnerPanel(stream, mOwnerName, mOwnerColour);
   mPanelChanged = stream->readInt(8) != 0;
   if (auto* own = dynamic_cast<APVictoryLocation*>(mirrorTarget()); own && own != this)
   {
      own->mOwnerName = mOwnerName;
      own->mOwnerColour = mOwnerColour;
      // A change the panel has not shown yet (an action the match reported)
      // stays pending until the panel takes it.
      own->mPanelChanged = own->mPanelChanged || mPanelChanged;
   }
}
} // namespace Thaumarchs
