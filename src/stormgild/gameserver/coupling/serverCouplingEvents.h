// The events by which the connection controller's work reaches the main
// thread, all run by the simulation's event queue. The reader posts them on
// the simulation's root group (due PollInterval ms later, the disconnection
// notice DisconnectNoticeDelay ms later); the main thread posts the poll
// chain, the relay and hole-punching datagram runs and the firewall check's
// end. An event finds the controller again when it runs (findInstance), so
// one that outlives its controller does nothing.
#pragma once

#include "console/sim.h"
#include "platform/event.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
// Kind 1: a hole-punching retry with the init code in value; any other kind:
// the controller's poll.
class ServerCouplingEvent : public SimEvent
{
public:
   static constexpr S32 PollKind = 0;
   static constexpr S32 HolePunchRetryKind = 1;

   ServerCouplingEvent(S32 kind, S32 value) : mKind(kind), mValue(value) {}
   void run(SimObject* object) override;

private:
   S32 mKind;
   S32 mValue;
};

// Evaluates a script text (at most MaxText bytes; a longer text is cut).
class EvaluateEvent : public SimEvent
{
public:
   static constexpr U32 MaxText = 4048;
   explicit EvaluateEvent(const std::string& text) : mText(text.substr(0, MaxText)) {}
   void run(SimObject* object) override;

private:
   std::string mText;
};

// Calls arguments[0] with the other arguments: as a method on the object of
// objectName when there is one, else as a global function.
class ExecuteEvent : public SimEvent
{
public:
   ExecuteEvent(const std::string& objectName, const std::vector<std::string>& arguments)
      : mObjectName(objectName), mArguments(arguments)
   {
   }
   void run(SimObject* object) override;

private:
   std::string mObjectName;
   std::vector<std::string> mArguments;
};

// Evaluates "LoginGui::disconnected();".
class DisconnectedFromGameServerEvent : public SimEvent
{
public:
   void run(SimObject* object) override;
};

// The reader found its connection broken: the main thread closes it, unless
// it is no longer the controller's connection.
class ConnectionLostEvent : public SimEvent
{
public:
   explicit ConnectionLostEvent(U32 connection) : mConnection(connection) {}
   void run(SimObject* object) override;

private:
   U32 mConnection;
};

// One relay initialisation datagram, then the next attempt 500 ms later,
// until the relay's connect instruction arrives or 7 went out.
class ProxyPacketEvent : public SimEvent
{
public:
   static constexpr U32 LastAttempt = 6;
   static constexpr U32 FirstDelay = 200;
   static constexpr U32 Interval = 500;

   ProxyPacketEvent(const NetAddress& relay, U32 attempt, U32 initCode)
      : mRelay(relay), mAttempt(attempt), mInitCode(initCode)
   {
   }
   void run(SimObject* object) override;

private:
   NetAddress mRelay;
   U32 mAttempt;
   U32 mInitCode;
};

// One hole-punching datagram to the peer, then the next 500 ms later; after
// the seventh a client that does not host connects to the peer.
class HolePunchingPacketEvent : public SimEvent
{
public:
   static constexpr U32 Packets = 7;
   static constexpr U32 FirstDelay = 200;
   static constexpr U32 Interval = 500;

   HolePunchingPacketEvent(const NetAddress& peer, U32 attempt, bool host)
      : mPeer(peer), mAttempt(attempt), mHost(host)
   {
   }
   void run(SimObject* object) override;

private:
   NetAddress mPeer;
   U32 mAttempt;
   bool mHost;
};

// The firewall check's time is up: the count goes to the game server,
// unless another check has started since (that one reports for itself).
class FirewallCheckFinishedEvent : public SimEvent
{
public:
   explicit FirewallCheckFinishedEvent(U32 check) : mCheck(check) {}
   void run(SimObject* object) override;

private:
   U32 mCheck;
};
} // namespace Thaumarchs::GameServer
