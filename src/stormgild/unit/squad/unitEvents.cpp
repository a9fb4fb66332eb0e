// The unit image and ring events, their senders, the image mount's and the
// ring mount's retries and the time-out of an ability image.
#include "stormgild/unit/squad/unitEvents.h"

#include "core/bitStream.h"
#include "game/connection/gameConnection.h"
#include "sim/net/netConnection.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/body/unitResources.h"


namespace Thaumarchs
{
// These are the events that travel between host and client. The resend and time-out events are not
// registered here, because they are posted to the simulation queue and run on the machine that
// posted them.
IMPLEMENT_CO_SERVEREVENT_V1(UnitMountInititalImagesEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SquadMountUnitImageEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SquadUnmountUnitImageEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SquadMountUnitRingEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SquadUnmountUnitRingEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SquadPlayAbilitySoundEvent);

namespace
{
// Longest name written. The 256-byte buffer in readName has room for this many characters and the
// terminator, so the two sizes must change together.
constexpr U32 kNameLength = 255;
// One image on the wire: a 4-byte slot and a name of at least 9 bits.
constexpr U32 kMinImageEntryBits = 32 + 9;
constexpr const char* kBadEvent = "Invalid packet (unit image event).";

S32 readS32(BitStream* stream)
{
   // Values travel as unsigned 32-bit numbers and are cast back, so a negative one survives: -1 is
   // sent as 4294967295 and read as -1.
   U32 value = 0;
   stream->read(&value);
   return S32(value);
}

std::string readName(BitStream* stream)
{
   // Kept in the letter case it was sent in: the registry's names are exact.
   char text[256];
   stream->readString(text);
   return text;
}

// The receiving connection's object of class T under a ghost index, when
// the event came from this client's server; null otherwise.
template <class T> T* resolve(NetConnection* connection, S32 ghost)
{
   // An object of another type than T also gives null, so handlers need just one test. On the host
   // the connection leads to a client, so an event arriving there resolves to nothing and has no
   // effect.
   auto* game = dynamic_cast<GameConnection*>(connection);
   if (!game || !game->isConnectionToServer())
      return nullptr;
   return dynamic_cast<T*>(game->resolveGhost(ghost));
}
} // namespace

// --- the initial images -----------------------------------------------------------------------------

void UnitMountInititalImagesEvent::pack(NetConnection*, BitStream* stream)
{
   // The unpack below must read in this order: ghost, count, then slot and name for each image.
   stream->write(U32(mGhost));
   stream->write(U32(mImages.size()));
   for (const auto& entry : mImages)
   {
      stream->write(U32(entry.first));
      stream->writeString(entry.second.c_str(), kNameLength);
   }
}

void UnitMountInititalImagesEvent::unpack(NetConnection*, BitStream* stream)
{
   mGhost = readS32(stream);
   const U32 count = U32(readS32(stream));
   const S64 left = S64(stream->getReadLimitBits()) - stream->getCurPos();
   // The count is checked before anything is stored. An entry takes at least 41 bits, so with 410
   // bits left a count of 10 passes and 11 is refused. A negative count turns into a huge unsigned
   // one and fails too, and the 64-bit product cannot overflow.
   if (count > MaxImages || S64(count) * kMinImageEntryBits > left)
      return NetConnection::setPacketError(kBadEvent);
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
   {
      const S32 slot = readS32(stream);
      // A slot sent twice keeps the later name.
      mImages[slot] = readName(stream);
   }
}

void UnitMountInititalImagesEvent::onReceived(NetConnection* connection)
{
   SimObjectPtr<Unit> unit = resolve<Unit>(connection, mGhost);
   for (const auto& entry : mImages)
   {
      // The unit is tested again before each image, since mounting one could remove it.
      if (!unit)
         return;
      // A name the registry does not know skips that image only; the rest are still mounted.
      if (UnitImageData* data = UnitResources::getInstance().findImage(entry.second))
         unit->mountUnitImage(data, entry.first, -1, true);
   }
}

// --- the squad events ----------------------------------------------------------------------------------

void SquadNameEvent::pack(NetConnection*, BitStream* stream)
{
   stream->write(U32(mGhost));
   stream->writeString(mName.c_str(), kNameLength);
}

void SquadNameEvent::unpack(NetConnection*, BitStream* stream)
{
   mGhost = readS32(stream);
   mName = readName(stream);
}

void SquadNumberEvent::pack(NetConnection*, BitStream* stream)
{
   // The number's meaning is up to the derived event: the image unmount uses it as a slot, the
   // ability sound as an ability id.
   stream->write(U32(mGhost));
   stream->write(U32(mNumber));
}

void SquadNumberEvent::unpack(NetConnection*, BitStream* stream)
{
   mGhost = readS32(stream);
   mNumber = readS32(stream);
}

void SquadMountUnitImageEvent::pack(NetConnection* connection, BitStream* stream)
{
   // The base part goes first here and in unpack; the slot follows the name on the wire.
   SquadNameEvent::pack(connection, stream);
   stream->write(U32(mSlot));
}

void SquadMountUnitImageEvent::unpack(NetConnection* connection, BitStream* stream)
{
   SquadNameEvent::unpack(connection, stream);
   mSlot = readS32(stream);
}

void SquadMountUnitImageEvent::onReceived(NetConnection* connection)
{
   Squad* squad = resolve<Squad>(connection, mGhost);
   UnitImageData* data = squad ? UnitResources::getInstance().findImage(mName) : nullptr;
   // On a ghost squad this only mounts locally; mountImageOnUnits sends to clients from the host
   // alone, so nothing is echoed back.
   if (data)
      squad->mountImageOnUnits(mSlot, data);
}

void SquadUnmountUnitImageEvent::onReceived(NetConnection* connection)
{
   if (Squad* squad = resolve<Squad>(connection, mGhost))
      squad->unmountImageFromUnits(mNumber);
}

void SquadMountUnitRingEvent::onReceived(NetConnection* connection)
{
   Squad* squad = resolve<Squad>(connection, mGhost);
   if (squad && !mName.empty())
      squad->mountRingOnUnits(mName);
}

void SquadUnmountUnitRingEvent::onReceived(NetConnection* connection)
{
   if (Squad* squad = resolve<Squad>(connection, mGhost))
      squad->unmountRingFromUnits(mName);
}

// The ability's sound at the commander (around the listener without one);
// an ability without sound profile plays nothing, a profile the sound
// manager lacks leaves its warning.
void SquadPlayAbilitySoundEvent::onReceived(NetConnection* connection)
{
   // Each lookup depends on the one before, so a missing squad, match or ability all end in the
   // single test below.
   Squad* squad = resolve<Squad>(connection, mGhost);
   GameServer::Match* match = squad ? Squad::currentMatch() : nullptr;
   GameServer::Ability* ability = match ? match->findAbility(mNumber) : nullptr;
   if (!ability || ability->getSoundProfile().empty())
      return;
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   if (!sounds)
      return;
   Unit* commander = squad->getCommander();
   sounds->play(ability->getSoundProfile(), commander ? &commander->getTransform() : nullptr);
}

// --- the retry -----------------------------------------------------------------------------------------

SquadResendMountEvent::SquadResendMountEvent(NetConnection* connection, const std::string& name, S32 slot)
   : mConnection(connection), mName(name), mSlot(slot)
{
}

void SquadResendMountEvent::run(SimObject* object)
{
   // An image the squad took off meanwhile is not sent: its unmount found
   // no ghost to go to.
   auto* squad = dynamic_cast<Squad*>(object);
   NetConnection* connection = mConnection;
   // The sender posts another resend while the ghost is still missing, so this repeats until the
   // ghost arrives, the connection is gone or the slot shows something else.
   if (squad && connection && squad->showsImage(mSlot, mName))
      sendSquadImageMount(mSlot, squad, connection, mName);
}

// --- the squad's own events --------------------------------------------------------------------------

void SquadAbilityImageTimeoutEvent::run(SimObject*)
{
   // The squad is found by the id stored at mounting; if it no longer exists, there is nothing to
   // take off.
   auto* squad = dynamic_cast<Squad*>(Sim::findObject(U32(mSquadId)));
   if (!squad)
      return;
   // Caster and target images share one range of slots but are filed in separate maps, so the flag
   // must pick the map that holds this slot's entry.
   if (mTargetImage)
      squad->expireTargetImage(mSlot);
   else
      squad->expireCasterImage(mSlot);
}

SquadResendRingEvent::SquadResendRingEvent(NetConnection* connection,
                                           const std::shared_ptr<GameServer::Modifier>& modifier)
   : mConnection(connection), mModifier(modifier)
{
}

void SquadResendRingEvent::run(SimObject* object)
{
   auto* squad = dynamic_cast<Squad*>(object);
   if (!squad)
      return;
   NetConnection* connection = mConnection;
   // The event does not keep the modifier alive; one that was released meanwhile counts as no
   // longer carried.
   std::shared_ptr<GameServer::Modifier> modifier = mModifier.lock();
   const bool carried = modifier && squad->getStats().hasModifier(modifier);
   if (connection && carried && !sendSquadRingMount(connection, squad, modifier->getEffectName()))
   {
      // The follow-up event inherits this one's place in the squad's count of waiting resends,
      // hence the return before endRingResend. A ring that needs three tries still counts once.
      Sim::postEvent(squad, new SquadResendRingEvent(connection, modifier),
                     Sim::getCurrentTime() + RetryMs);
      return;
   }
   // Reached when the ring was sent, the connection is gone or the modifier is no longer carried.
   // Leaving out this call would use up the squad's MaxRingResends places for good.
   squad->endRingResend();
}

// --- senders ---------------------------------------------------------------------------------------------

std::vector<SimObjectPtr<NetConnection>> clientConnections()
{
   // The list holds object pointers that turn null when a connection is deleted, so callers can
   // send while walking it but must test each entry.
   std::vector<SimObjectPtr<NetConnection>> out;
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (!clients)
      return out;
   for (SimObject* object : *clients)
      if (auto* connection = dynamic_cast<NetConnection*>(object); connection && !connection->isConnectionToServer())
         out.emplace_back(connection);
   return out;
}

S32 squadGhostOn(const Squad* squad, NetConnection* connection)
{
   if (!squad || !connection)
      return -1;
   // The index is -1 while the connection has no ghost of the squad, the same value as for a null
   // argument, so senders test only the sign.
   return connection->getGhostIndex(const_cast<Squad*>(squad));
}

void sendSquadImageMount(S32 slot, Squad* squad, NetConnection* connection, const std::string& name)
{
   if (!squad || !connection)
      return;
   const S32 ghost = squadGhostOn(squad, connection);
   if (ghost < 0)
   {
      // An image mount arranges its own retry, unlike the ring mount below, which reports failure
      // and leaves retrying to its caller.
      Sim::postEvent(squad, new SquadResendMountEvent(connection, name, slot),
                     Sim::getCurrentTime() + SquadResendMountEvent::RetryMs);
      return;
   }
   connection->queueEvent(new SquadMountUnitImageEvent(ghost, name, slot));
}

bool sendSquadRingMount(NetConnection* connection, Squad* squad, const std::string& name)
{
   const S32 ghost = squadGhostOn(squad, connection);
   // False means nothing was queued. Callers use it to decide on a resend, which lets the squad
   // limit how many are waiting.
   if (ghost < 0)
      return false;
   connection->queueEvent(new SquadMountUnitRingEvent(ghost, name));
   return true;
}

void sendSquadImageUnmount(Squad* squad, NetConnection* connection, S32 slot)
{
   const S32 ghost = squadGhostOn(squad, connection);
   // Without a ghost the client was never sent the mount, so there is nothing to undo and no
   // retry.
   if (ghost >= 0)
      connection->queueEvent(new SquadUnmountUnitImageEvent(ghost, slot));
}

void sendSquadRingUnmount(NetConnection* connection, Squad* squad, const std::string& name)
{
   const S32 ghost = squadGhostOn(squad, connection);
   if (ghost >= 0)
      connection->queueEvent(new SquadUnmountUnitRingEvent(ghost, name));
}

void sendAbilitySound(Squad* squad, NetConnection* connection, S32 abilityId)
{
   const S32 ghost = squadGhostOn(squad, connection);
   // A sound for a client without the ghost is dropped rather than delayed, and ids of zero or
   // less are not sent.
   if (ghost >= 0 && abilityId > 0)
      connection->queueEvent(new SquadPlayAbilitySoundEvent(ghost, abilityId));
}
} // namespace Thaumarchs
