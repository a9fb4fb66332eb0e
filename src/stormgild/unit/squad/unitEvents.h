// The host's announcements of what a client shows on battle units: the
// images a unit carries when it becomes known, images and rings mounted on
// every unit of a squad, and an ability's sound. All travel from the host
// to a client only (the event layer refuses them in the other direction),
// and a client acts on them only when they came from its server.
//
// Objects are named by their ghost index on the receiving connection. Wire
// forms (32-bit values as 4 raw bytes, texts with the bit stream's string
// writer, at most 255 characters):
//   UnitMountInititalImagesEvent  u32 ghost, u32 count (<= 32), count x
//                                 (u32 slot, text name) in ascending slots
//   SquadMountUnitImageEvent      u32 ghost, text name, u32 slot
//   SquadUnmountUnitImageEvent    u32 ghost, u32 slot
//   SquadMountUnitRingEvent       u32 ghost, text ring name
//   SquadUnmountUnitRingEvent     u32 ghost, text ring name
//   SquadPlayAbilitySoundEvent    u32 ghost, u32 ability id
//
// The senders post nothing for a squad without a ghost on the connection,
// but an image mount, which SquadResendMountEvent tries again every 500 ms
// (a modifier's ring mount is retried by the squad, SquadResendRingEvent).
// Main thread only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "sim/net/netEvent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class NetConnection;

namespace Thaumarchs
{
namespace GameServer
{
class Modifier;
}
class Squad;
class Unit;

class UnitMountInititalImagesEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(UnitMountInititalImagesEvent);
   static constexpr U32 MaxImages = 32;

   explicit UnitMountInititalImagesEvent(S32 ghost = -1) : mGhost(ghost) {}
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

   S32 mGhost;
   std::map<S32, std::string> mImages;
};

// A ghost index and a text (the ring events, the image mount adds a slot).
class SquadNameEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   SquadNameEvent(S32 ghost, const std::string& name) : mGhost(ghost), mName(name) {}
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;

   S32 mGhost;
   std::string mName;
};

// A ghost index and a number (image unmount, ability sound).
class SquadNumberEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   SquadNumberEvent(S32 ghost, S32 number) : mGhost(ghost), mNumber(number) {}
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;

   S32 mGhost;
   S32 mNumber;
};

class SquadMountUnitImageEvent : public SquadNameEvent
{
public:
   DECLARE_CONOBJECT(SquadMountUnitImageEvent);
   SquadMountUnitImageEvent(S32 ghost = 0, const std::string& name = "", S32 slot = 0)
      : SquadNameEvent(ghost, name), mSlot(slot)
   {
   }
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

   S32 mSlot;
};

class SquadUnmountUnitImageEvent : public SquadNumberEvent
{
public:
   DECLARE_CONOBJECT(SquadUnmountUnitImageEvent);
   SquadUnmountUnitImageEvent(S32 ghost = 0, S32 slot = 0) : SquadNumberEvent(ghost, slot) {}
   void onReceived(NetConnection* connection) override;
};

class SquadMountUnitRingEvent : public SquadNameEvent
{
public:
   DECLARE_CONOBJECT(SquadMountUnitRingEvent);
   SquadMountUnitRingEvent(S32 ghost = 0, const std::string& name = "") : SquadNameEvent(ghost, name) {}
   void onReceived(NetConnection* connection) override;
};

class SquadUnmountUnitRingEvent : public SquadNameEvent
{
public:
   DECLARE_CONOBJECT(SquadUnmountUnitRingEvent);
   SquadUnmountUnitRingEvent(S32 ghost = -1, const std::string& name = "") : SquadNameEvent(ghost, name) {}
   void onReceived(NetConnection* connection) override;
};

class SquadPlayAbilitySoundEvent : public SquadNumberEvent
{
public:
   DECLARE_CONOBJECT(SquadPlayAbilitySoundEvent);
   SquadPlayAbilitySoundEvent(S32 ghost = 0, S32 ability = 0) : SquadNumberEvent(ghost, ability) {}
   void onReceived(NetConnection* connection) override;
};

// Tries a squad's image mount on a connection again (posted to the squad, so
// it ends with the squad; a closed connection or an image the squad no
// longer shows ends the retries).
class SquadResendMountEvent : public SimEvent
{
public:
   static constexpr U32 RetryMs = 500;
   SquadResendMountEvent(NetConnection* connection, const std::string& name, S32 slot);
   void run(SimObject* object) override;

private:
   SimObjectPtr<NetConnection> mConnection;
   std::string mName;
   S32 mSlot;
};

// Takes an ability's caster or target image off the squad's units when the
// image's time-out has run (posted to the squad, so it ends with the squad).
class SquadAbilityImageTimeoutEvent : public SimEvent
{
public:
   SquadAbilityImageTimeoutEvent(S32 slot, S32 squadId, bool targetImage)
      : mSlot(slot), mSquadId(squadId), mTargetImage(targetImage)
   {
   }
   void run(SimObject* object) override;

private:
   S32 mSlot;
   S32 mSquadId;
   bool mTargetImage;
};

// Tries a modifier's ring mount on a connection that lacked the squad's
// ghost again every RetryMs, until it is sent, the squad no longer carries
// the modifier or the connection has closed (posted to the squad, so it
// ends with the squad). The squad counts the chains it has waiting.
class SquadResendRingEvent : public SimEvent
{
public:
   static constexpr U32 RetryMs = 500;
   SquadResendRingEvent(NetConnection* connection, const std::shared_ptr<GameServer::Modifier>& modifier);
   void run(SimObject* object) override;

private:
   SimObjectPtr<NetConnection> mConnection;
   std::weak_ptr<GameServer::Modifier> mModifier;
};

// --- senders (host) ------------------------------------------------------------------------------
// The host's connections to its clients ("ClientGroup"), held safely for a
// loop that may run scripts.
std::vector<SimObjectPtr<NetConnection>> clientConnections();
// A squad has a ghost on a connection when its ghost index there is 0 or more.
S32 squadGhostOn(const Squad* squad, NetConnection* connection);
void sendSquadImageMount(S32 slot, Squad* squad, NetConnection* connection, const std::string& name);
bool sendSquadRingMount(NetConnection* connection, Squad* squad, const std::string& name);
void sendSquadImageUnmount(Squad* squad, NetConnection* connection, S32 slot);
void sendSquadRingUnmount(NetConnection* connection, Squad* squad, const std::string& name);
void sendAbilitySound(Squad* squad, NetConnection* connection, S32 abilityId);
} // namespace Thaumarchs
