// The three kinds of strategic location: what each plays at each state
// change and which notices (ActionNetEvent) the host sends its players.
//
//   change           VictoryObjective      TacticalLocation      CapturePoint
//   startCapture     "Up01"                "Upp01"               "Upp01"
//   startNeutralise  "Down01", 4 to owner  "Down01", 6 to owner  "Down01"
//   captureCompleted 8 to the taker, 10    "Taken01", 9 to the   "Taken01"
//                    to the others, then   taker, 11 to the
//                    "Taken01"             others
//   locationLost     "Neutral01", 5 to     "Neutral01", 7 to     "Neutral01"
//                    owner                 owner
// A notice goes only where a battle connection exists for it: an owner
// without one hears nothing.
#include "stormgild/battle/strategicLocation.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/actionNetEvent.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>

namespace Thaumarchs
{
// Three location kinds wrap the capture transitions of StrategicLocation: each override plays its
// animation, two of the kinds also send notices, and the transition itself goes on to the parent.
// Notices are sent by the host alone and pass through sendNotice, which queues an ActionNetEvent
// on one connection. VictoryObjective and TacticalLocation take their decay and neutralise times
// from the match settings when constructed, so the match has to exist by then for these to be
// other than 0. TacticalLocation also repeats its animation from mState on each tick and sends its
// action point id to ghosts.
IMPLEMENT_CO_NETOBJECT_V1(TacticalLocation);
IMPLEMENT_CO_NETOBJECT_V1(VictoryObjective);
IMPLEMENT_CO_NETOBJECT_V1(CapturePointLocation);

namespace
{
// These numbers travel as the kind of an ActionNetEvent, so whatever reads the event depends on
// them staying as they are.
enum Notice : S32
{
   VictoryClosing = 4,
   VictoryLost = 5,
   TacticalClosing = 6,
   TacticalLost = 7,
   VictoryCaptured = 8,
   TacticalCaptured = 9,
   VictoryEnemyCaptured = 10,
   TacticalEnemyCaptured = 11,
};

// Null when there is no server coupling, no match or no settings, so callers have to test the
// result.
GameServer::MatchSettings* currentSettings()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   GameServer::Match* match = coupling ? coupling->getMatch() : nullptr;
   return match ? match->getSettings() : nullptr;
}

// Settings durations are unsigned milliseconds; beyond S32 they count as
// the longest.
S32 durationOf(U32 milliseconds)
{
   // The limit is applied before the cast: 3000000000 ms would otherwise turn into -1294967296,
   // while here it becomes 2147483647.
   return S32(std::min<U32>(milliseconds, U32(S32_MAX)));
}

void sendNotice(ThaumarchsConnection* connection, S32 kind, const SceneObject& location)
{
   if (connection)
      connection->queueEvent(new GameServer::ActionNetEvent(kind, location.getPosition(), S32(location.getId())));
}

// The host's notice to the owner of a location.
void noticeToOwner(const StrategicLocation& location, S32 kind)
{
   // The owner is looked up from the location at the moment of the call, so a notice about a loss
   // has to go out before the owner changes.
   if (!location.isGhost())
      sendNotice(ThaumarchsConnection::findByPlayerId(location.getOwnerId()), kind, location);
}

// The host's notices of a capture: one kind to the taker, one to the rest.
void noticeCapture(const StrategicLocation& location, ThaumarchsConnection* taker, S32 takerKind, S32 otherKind)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (location.isGhost() || !clients)
      return;
   // The connections are copied out first, so sending does not walk ClientGroup itself. A
   // connection deleted meanwhile reads as null here, and sendNotice skips it.
   std::vector<SimObjectPtr<ThaumarchsConnection>> connections;
   for (SimObject* object : *clients)
      if (auto* connection = dynamic_cast<ThaumarchsConnection*>(object))
         connections.emplace_back(connection);
   // With a null taker no live connection matches, and all of them get otherKind.
   for (ThaumarchsConnection* connection : connections)
      sendNotice(connection, connection == taker ? takerKind : otherKind, location);
}
} // namespace

// --- VictoryObjective ---------------------------------------------------------------------------

VictoryObjective::VictoryObjective(S32 captureMs)
{
   GameServer::MatchSettings* settings = currentSettings();
   // Without settings the capture time still comes from the argument, while decay and neutralise
   // times are 0.
   setDurations(captureMs, settings ? durationOf(settings->mVictoryDecayTime) : 0,
                settings ? durationOf(settings->mVictoryNeutraliseTime) : 0);
}

bool VictoryObjective::onAdd()
{
   if (!Parent::onAdd())
      return false;
   playAction("Neutral01");
   return true;
}

void VictoryObjective::startCapture(ThaumarchsConnection* connection)
{
   playAction(riseAction());
   Parent::startCapture(connection);
}

void VictoryObjective::startNeutralise(ThaumarchsConnection* connection)
{
   playAction("Down01");
   noticeToOwner(*this, VictoryClosing);
   Parent::startNeutralise(connection);
}

void VictoryObjective::captureCompleted(ThaumarchsConnection* connection)
{
   // The parent runs first here, and the location may be deleted during that call. The guarded
   // pointer tells whether the notices and the animation may still touch this object.
   SimObjectPtr<VictoryObjective> self(this);
   Parent::captureCompleted(connection);
   if (!self)
      return;
   noticeCapture(*this, connection, VictoryCaptured, VictoryEnemyCaptured);
   playAction("Taken01");
}

void VictoryObjective::locationLost(ThaumarchsConnection* connection)
{
   playAction("Neutral01");
   noticeToOwner(*this, VictoryLost);
   Parent::locationLost(connection);
}


// --- TacticalLocation ---------------------------------------------------------------------------

TacticalLocation::TacticalLocation(S32 captureMs)
{
   GameServer::MatchSettings* settings = currentSettings();
   setDurations(captureMs, settings ? durationOf(settings->mTacticalDecayTime) : 0,
                settings ? durationOf(settings->mTacticalNeutraliseTime) : 0);
}

bool TacticalLocation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   playAction("Neutral01");
   // Set after the parent's add, so it replaces whatever state that left, and the first tick's
   // switch starts from Neutral.
   mState = Neutral;
   return true;
}

U32 TacticalLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The id goes out with the initial update only; a later change of it is not sent from here. The
   // flag and the 32 bits follow the parent's data, and unpackUpdate has to read them in the same
   // order.
   if (stream->writeFlag(mask & InitialUpdateMask))
      stream->writeInt(mActionPointId, 32);
   return remaining;
}

void TacticalLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      mActionPointId = stream->readInt(32);
}

void TacticalLocation::simulateTick(const MoveRecord* move)
{
   // The animation follows the state on each tick, not just at a transition. States outside these
   // three keep what was last played, such as the rise action from startCapture. The parent ticks
   // afterwards, so a state it enters is seen here one tick later.
   switch (mState)
   {
   case Owned: playAction("Taken01"); break;
   case Neutralising:
      // The scale is worked out anew from mNeutraliseTicks on each tick, before the action is
      // played.
      mTimeScale = stepScale(mNeutraliseTicks);
      playAction("Down01");
      break;
   case Neutral: playAction("Neutral01"); break;
   default: break;
   }
   Parent::simulateTick(move);
}

void TacticalLocation::startCapture(ThaumarchsConnection* connection)
{
   playAction(riseAction());
   Parent::startCapture(connection);
}

void TacticalLocation::startNeutralise(ThaumarchsConnection* connection)
{
   playAction("Down01");
   noticeToOwner(*this, TacticalClosing);
   Parent::startNeutralise(connection);
}

void TacticalLocation::captureCompleted(ThaumarchsConnection* connection)
{
   playAction("Taken01");
   // Animation and notices come before the parent call, so nothing touches the location after it
   // and no guarded pointer is needed, unlike in VictoryObjective.
   noticeCapture(*this, connection, TacticalCaptured, TacticalEnemyCaptured);
   Parent::captureCompleted(connection);
}

void TacticalLocation::locationLost(ThaumarchsConnection* connection)
{
   playAction("Neutral01");
   noticeToOwner(*this, TacticalLost);
   Parent::locationLost(connection);
}


// --- CapturePointLocation -----------------------------------------------------------------------

CapturePointLocation::CapturePointLocation(S32 captureMs) : StrategicLocation(captureMs)
{
   mCapturable = false;
   mAttackable = false;
}

bool CapturePointLocation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The host's object joins the script group MissionCleanup. A ghost stays out, since its
   // lifetime belongs to the connection that ghosts it.
   if (!isGhost())
      Con::evaluatef("MissionCleanup.add(%d);", S32(getId()));
   return true;
}

void CapturePointLocation::startCapture(ThaumarchsConnection* connection)
{
   playAction(riseAction());
   Parent::startCapture(connection);
}

void CapturePointLocation::startNeutralise(ThaumarchsConnection* connection)
{
   playAction("Down01");
   Parent::startNeutralise(connection);
}

void CapturePointLocation::captureCompleted(ThaumarchsConnection* connection)
{
   playAction("Taken01");
   Parent::captureCompleted(connection);
}

void CapturePointLocation::locationLost(ThaumarchsConnection* connection)
{
   playAction("Neutral01");
   Parent::locationLost(connection);
}


void CapturePointLocation::stopCapturingSquad()
{
   if (Squad* squad = getCapturingSquad())
      squad->stopCapture();
}

void CapturePointLocation::setCapturerUnit(Unit* unit)
{
   mCapturerUnit = unit;
}

Unit* CapturePointLocation::getCapturerUnit() const
{
   return dynamic_cast<Unit*>(mCapturerUnit.getObject());
}

ConsoleMethod(CapturePointLocation, setCapturer, void, 3, 3, "(unit)")
{
   // An id that finds no unit leaves the former capturer in place, so a script cannot clear it
   // this way.
   if (auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[2])))
      object->setCapturerUnit(unit);
}
} // namespace Thaumarchs
