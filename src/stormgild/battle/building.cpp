// The battle building: its add checks, owner and aura, its network form
// (building.h) and its script methods.
#include "stormgild/battle/building.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/modifierAura.h"

#include <cmath>

namespace Thaumarchs
{
// Runs a building's life on host and ghost: the host settles owner and mode in onAdd and lists the
// building with its local server connection, and onRemove takes it off again. Later setters change
// the members and mark a mask bit, which packUpdate turns into optional sections of the stream.
// unpackUpdate reads those sections back in exactly the same order and looks the owner up in its
// own current match. The owner is held as an id, so each use goes through Battle::playerOf and may
// find nobody. The script methods at the end are thin calls into the same members.
IMPLEMENT_CO_NETOBJECT_V1(Building);

using GameServer::Match;
using GameServer::MatchPlayer;

namespace
{
constexpr U32 kIdBits = 32;
constexpr U32 kByteBits = 8;



// Guards the floats read from the stream: a NaN or infinity would otherwise spread through every
// later calculation with damage or time scale.
F32 finiteOr(F32 value, F32 fallback)
{
   return std::isfinite(value) ? value : fallback;
}
} // namespace

Building::Building()
{
   mTypeMask |= BuildingObjectType;
   // Read once, here: a building constructed before a match exists keeps the default 0, and
   // isLocalPlayer compares against that.
   if (Match* match = Battle::currentMatch())
      mLocalPlayerId = match->mLocalPlayerId;
}

Building::~Building() = default;

void Building::registerFields()
{
   // Scripts write these members directly, so a scripted `team` has not passed through setTeam
   // until claimOwner hands it on.
   Parent::registerFields();
   addField("useInSinglePlayer", TypeS32, Offset(useInSinglePlayer, Building));
   addField("useInMultiPlayer", TypeS32, Offset(useInMultiPlayer, Building));
   addField("team", TypeS32, Offset(team, Building));
   addField("race", TypeS32, Offset(race, Building));
}

// --- adding and removing ----------------------------------------------------------------------

bool Building::claimOwner(Match* match)
{
   // True here means only that nothing speaks against the add: a building without team or race
   // stays without owner. With team 0 and race 2, player 1 must exist and have a patria of race 2.
   if (team < 0 || race <= 0)
      return true;
   setTeam(team);
   if (!match)
      return true;
   MatchPlayer* player = Battle::playerOf(team + 1);
   if (!player || !player->mPatria || S32(player->mPatria->mRace) != race)
      return false;
   setOwner(player);
   setUnitConnection(ThaumarchsConnection::findByPlayerId(team + 1));
   return true;
}

bool Building::allowedInMode(Match* match) const
{
   if (!match)
      return false;
   return match->isSinglePlayer() ? useInSinglePlayer != 0 : useInMultiPlayer != 0;
}

bool Building::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
   {
      // claimOwner runs first and may already have set team and owner when the mode check refuses.
      // A missing match passes claimOwner but fails allowedInMode.
      Match* match = Battle::currentMatch();
      // A refused add is removed by the registration (onRemove).
      if (!claimOwner(match) || !allowedInMode(match))
         return false;
   }
   setTransform(getTransform());
   if (!isGhost())
      if (ThaumarchsConnection* local = ThaumarchsConnection::getConnectionToServer())
         local->addBuilding(this);
   // Set last, so that a refused add leaves it false and onRemove skips the building list.
   mAdded = true;
   return true;
}

void Building::onRemove()
{
   Parent::onRemove();
   if (isGhost() || !mAdded)
      return;
   mAdded = false;
   ThaumarchsConnection* local = ThaumarchsConnection::getConnectionToServer();
   if (!local)
      Con::errorf("Could not remove building from list, player not found.");
   else
      local->removeBuilding(this);
}

// --- owner, team, aura ------------------------------------------------------------------------

void Building::setTeam(S32 value)
{
   Parent::setTeam(value);
   team = value;
   // Only the host marks the change; unpackUpdate also comes through here on a ghost, which has
   // nothing to send.
   if (!isGhost())
      markDirty(OwnerMask);
}

F32 Building::getAnimationTimeScale(const char*) const
{
   return mTimeScale;
}

F32 Building::getExtraValue() const
{
   Match* match = Battle::currentMatch();
   return match && match->getSettings() ? match->getSettings()->mBuildingValue : 0.0f;
}

MatchPlayer* Building::getOwner() const
{
   return Battle::playerOf(mOwnerId);
}

void Building::setOwner(MatchPlayer* player)
{
   // Without a player, id and race fall to -1 while the team colour keeps its last value.
   mOwnerId = player ? S32(player->mId) : -1;
   markDirty(OwnerMask);
   mOwnerRace = player && player->mPatria ? S32(player->mPatria->mRace) : -1;
   if (player && player->mPatria)
      mTeamColor = player->mPatria->mTeamColour;
}

bool Building::isLocalPlayer() const
{
   // A building without owner counts as local only when the local player id is -1 too.
   return mOwnerId >= 0 ? mOwnerId == mLocalPlayerId : mLocalPlayerId == -1;
}

void Building::setModifierAura(ModifierAura* aura)
{
   mModifierAura = aura;
}

ModifierAura* Building::getModifierAura() const
{
   // Null when no aura is set, when it has been deleted, or when the object is of another class.
   return dynamic_cast<ModifierAura*>(mModifierAura.getObject());
}

void Building::place(const Point3F& position, const Point3F& rotation)
{
   setPositionYaw(position, rotation);
   if (ModifierAura* aura = getModifierAura())
      aura->setPosition(position);
}

void Building::setAttackable(bool attackable)
{
   // FlagsMask opens the flags section; the pending bit tells packUpdate which of the two values
   // to write in it.
   mPendingFlags |= AttackablePending;
   mAttackable = attackable;
   markDirty(FlagsMask);
}

void Building::setWasHit(bool hit)
{
   mPendingFlags |= HitPending;
   mWasHit = hit;
   markDirty(FlagsMask);
}

void Building::setActionPointId(S32 id)
{
   mActionPointId = id;
   if (!isGhost())
      markDirty(OwnerMask);
}

void Building::addEvent(const char* text, const char* icon, S32 priority)
{
   Match* match = Battle::currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   if (!log)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = text ? text : "";
   event->mIcon = icon ? icon : "";
   event->mPosition = getPosition();
   // The object's id serves as key, so all events of one building share it.
   event->mKey = S32(getId());
   event->mPriority = priority;
   log->addEvent(std::move(event));
}

void Building::simulateTick(const MoveRecord* move)
{
   // A building stands: the shape's tick without the player's movement.
   ShapeBase::simulateTick(move);
}

// --- network form -------------------------------------------------------------------------------

U32 Building::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const bool first = mask & InitialUpdateMask;
   stream->writeInt(team, TeamBits);
   // No owner (-1) travels as 0, which playerOf resolves to nobody, so readOwner restores -1.
   if (stream->writeFlag(first))
      stream->writeInt(mOwnerId > 0 ? mOwnerId : 0, kIdBits);
   if (stream->writeFlag(mask & FlagsMask))
   {
      // A client that joins late hears both flags.
      if (stream->writeFlag(first || (mPendingFlags & HitPending)))
         stream->writeInt(mWasHit ? 1 : 0, kByteBits);
      if (stream->writeFlag(first || (mPendingFlags & AttackablePending)))
         stream->writeInt(mAttackable ? 1 : 0, kByteBits);
   }
   stream->write(mMaxDamage);
   stream->write(mDamage);
   if (stream->writeFlag(mask & OwnerMask))
   {
      stream->writeInt(mOwnerId > 0 ? mOwnerId : 0, kIdBits);
      stream->writeInt(mActionPointId, kIdBits);
   }
   stream->write(mTimeScale);
   return remaining;
}

// The ghost's counterpart of setOwner, without marking anything dirty. An id unknown to the
// client's match also ends as -1.
void Building::readOwner(S32 ownerId)
{
   MatchPlayer* player = Battle::playerOf(ownerId);
   mOwnerId = player ? ownerId : -1;
   mOwnerRace = -1;
   if (player && player->mPatria)
   {
      mTeamColor = player->mPatria->mTeamColour;
      mOwnerRace = S32(player->mPatria->mRace);
   }
}

void Building::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   setTeam(stream->readInt(TeamBits));
   if (stream->readFlag())
      readOwner(stream->readInt(kIdBits));
   if (stream->readFlag())
   {
      if (stream->readFlag())
         mWasHit = stream->readInt(kByteBits) != 0;
      if (stream->readFlag())
         mAttackable = stream->readInt(kByteBits) != 0;
   }
   F32 maxDamage = 0.0f, damage = 0.0f;
   stream->read(&maxDamage);
   stream->read(&damage);
   mMaxDamage = finiteOr(maxDamage, 0.0f);
   mDamage = finiteOr(damage, 0.0f);
   if (stream->readFlag())
   {
      readOwner(stream->readInt(kIdBits));
      const S32 actionPoint = stream->readInt(kIdBits);
      // An arriving -1 leaves the ghost's earlier action point id in place.
      if (actionPoint != -1)
         mActionPointId = actionPoint;
   }
   F32 scale = 1.0f;
   stream->read(&scale);
   mTimeScale = finiteOr(scale, 1.0f);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(Building, addEvent, void, 4, 4, "(text, icon)")
{
   object->addEvent(argv[2], argv[3]);
}

ConsoleMethod(Building, setModifierAura, void, 3, 3, "(aura)")
{
   // An argument that finds no ModifierAura changes nothing, so the present aura stays.
   if (auto* aura = dynamic_cast<ModifierAura*>(Sim::findObject(argv[2])))
      object->setModifierAura(aura);
}

ConsoleMethod(Building, getOwnerId, S32, 2, 2, "")
{
   return object->getOwnerId();
}

ConsoleMethod(Building, isUnit, bool, 2, 2, "")
{
   return false;
}

ConsoleMethod(Building, getStatsValueText, const char*, 2, 2, "")
{
   return object->getClassName();
}

ConsoleMethod(Building, isLocalPlayer, bool, 2, 2, "")
{
   return object->isLocalPlayer();
}

ConsoleMethod(Building, isPlayingPlayer, bool, 2, 2, "")
{
   Match* match = Battle::currentMatch();
   const S32 owner = object->getOwnerId();
   // The test for a positive id must precede the cast: -1 would become 65535 as U16, and 0 would
   // name the local player.
   return match && owner > 0 && !match->getPlayerName(U16(owner)).empty();
}
} // namespace Thaumarchs
