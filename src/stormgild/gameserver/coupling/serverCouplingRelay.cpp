// The UDP paths of a battle: the relay on the game server's host, hole
// punching between the two players, and the requests that go with them.
// Every datagram leaves through the engine's UDP port (the one the battle
// connection uses), so that the server and the peer learn that port:
//
//   relay initialisation   -> relay ($Pref::MatchServer::IP, port from the
//                             message): u32 init code, big-endian
//   hole-punching request  -> $Pref::MatchServer::IP : $Pref::MatchServer::HPPort:
//                             u32 length of the user name, big-endian; the
//                             name's bytes; u32 init code, big-endian
//   hole-punching packet   -> the peer of HolePunchMessage: 01 00 00 00
//
// Hole punching: the init code starts up to 5 requests, 5 s apart (the host
// keeps asking beyond that); once the server names the peer, each side sends
// 7 packets, 200 ms after and then every 500 ms, and the client that does not
// host connects to the peer. A client that does not host and hears nothing
// for 30 s after its last request gives up: it connects to the host's
// address directly, and when that too has been tried, tells the server.
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/serverCouplingInternal.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "sim/net/netInterface.h"
#include "stormgild/gameserver/coupling/relayMessages.h"
#include "stormgild/gameserver/coupling/serverCouplingEvents.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/utility/exception.h"

#include <cstring>
#include <vector>

namespace Thaumarchs::GameServer
{
namespace
{
constexpr U32 HolePunchRequestLimit = 5;
constexpr U32 HolePunchRetryDelay = 5000;
constexpr U32 HolePunchPartnerWait = 30000;

NetAddress toNetAddress(const SocketAddress& address)
{
   NetAddress result;
   result.type = NetAddress::IPAddress;
   std::memcpy(result.netNum, address.octets.data(), 4);
   result.port = address.port;
   return result;
}

std::string describe(const NetAddress& address)
{
   char text[32];
   std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address.netNum[0], address.netNum[1],
                 address.netNum[2], address.netNum[3], address.port);
   return text;
}

void appendU32(std::vector<U8>& bytes, U32 value)
{
   for (S32 shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(U8(value >> shift));
}

// One datagram through the engine's shared packet stream.
void sendDatagram(const NetAddress& to, const std::vector<U8>& bytes)
{
   BitStream* stream = BitStream::preparePacketStream();
   stream->writeBytes(U32(bytes.size()), bytes.data());
   NetInterface::sendDatagram(to, stream);
}

void connectToMatch(const SocketAddress& address, bool throughRelay)
{
   Con::evaluatef(throughRelay ? "connectToMatch( \"%s:%d\", true );" : "connectToMatch( \"%s:%d\" );",
                  address.getHostText().c_str(), S32(address.port));
}

SocketAddress matchServer(U16 port)
{
   return resolveAddress(Con::getVariable("$Pref::MatchServer::IP"), port);
}
} // namespace

// --- the relay -------------------------------------------------------------------------------

void ServerCoupling::handleProxy(NetworkMessage& message)
{
   auto* proxy = dynamic_cast<ProxyMessage*>(&message);
   if (!proxy || !getMatch())
      return;
   if (auto* init = dynamic_cast<ProxyInitData*>(proxy->payload.get()))
      onProxyInit(init->initCode, init->relayPort);
   else if (auto* connectData = dynamic_cast<ProxyConnectData*>(proxy->payload.get()))
      onProxyConnect(connectData->relayPort);
}

// A relay address that does not resolve throws "Invalid address.": the
// poll's failure handling ends the connection.
void ServerCoupling::onProxyInit(U32 initCode, U16 relayPort)
{
   Con::printf("Proxy init message!");
   Con::evaluate("ServerCoupling::onProxyInit();");
   NetAddress relay = toNetAddress(matchServer(relayPort));
   Sim::postEventIn(Sim::getRootGroup(), new ProxyPacketEvent(relay, 0, initCode),
                    ProxyPacketEvent::FirstDelay);
}

void ServerCoupling::onProxyConnect(U16 relayPort)
{
   Con::printf("Proxy connect message!");
   mProxyConnected = true;
   connectToMatch(matchServer(relayPort), true);
}

// The datagrams stop with the relay's connect instruction, after the seventh,
// or when the match is over.
void ProxyPacketEvent::run(SimObject*)
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   if (!coupling || !coupling->getMatch() || coupling->mProxyConnected || mAttempt > LastAttempt)
      return;
   Con::printf("Sending proxy initialization packet with init code %d to %s", S32(mInitCode),
               describe(mRelay).c_str());
   std::vector<U8> bytes;
   appendU32(bytes, mInitCode);
   sendDatagram(mRelay, bytes);
   Sim::postEventIn(Sim::getRootGroup(), new ProxyPacketEvent(mRelay, mAttempt + 1, mInitCode),
                    Interval);
}

// --- hole punching ------------------------------------------------------------------------

void ServerCoupling::handleHolePunchInit(NetworkMessage& message)
{
   auto* init = dynamic_cast<HolePunchInitMessage*>(&message);
   if (init && getMatch())
      requestHolePunching(init->initCode);
}

bool ServerCoupling::canRequestHolePunching() const
{
   return (mHolePunchAttempts < HolePunchRequestLimit && !mHolePunchTimedOut) ||
          mMatch->isLocalHost();
}

bool ServerCoupling::requestHolePunching(U32 initCode)
{
   BusyScope busy(this);
   if (!mSocket || !getMatch())
      return false;
   if (!canRequestHolePunching())
      return giveUpHolePunching();
   ++mHolePunchAttempts;
   Con::evaluate("ServerCoupling::onHolePunchingRequest();");
   NetAddress service;
   S32 port = Con::getIntVariable("$Pref::MatchServer::HPPort", 0);
   try
   {
      if (port <= 0 || port > 0xFFFF)
         throw SocketException("Invalid port " + std::to_string(port) + ".");
      service = toNetAddress(matchServer(U16(port)));
   }
   catch (const std::exception& error)
   {
      Con::errorf("Hole punching: the service at \"%s\" cannot be reached: %s",
                  Con::getVariable("$Pref::MatchServer::IP"), error.what());
      return giveUpHolePunching();
   }
   std::vector<U8> bytes;
   bytes.reserve(8 + mUserName.size());
   appendU32(bytes, U32(mUserName.size()));
   bytes.insert(bytes.end(), mUserName.begin(), mUserName.end());
   appendU32(bytes, initCode);
   sendDatagram(service, bytes);
   mHolePunchDeadline = now() + HolePunchPartnerWait;
   if (mHolePunchDeadline == 0) // 0 means no deadline
      mHolePunchDeadline = 1;
   if (mHolePunchRetry)
      Sim::cancelEvent(mHolePunchRetry);
   mHolePunchRetry = Sim::postEventIn(
      Sim::getRootGroup(),
      new ServerCouplingEvent(ServerCouplingEvent::HolePunchRetryKind, S32(initCode)),
      HolePunchRetryDelay);
   return true;
}

void ServerCoupling::retryHolePunching(U32 initCode)
{
   mHolePunchRetry = 0;
   if (!mHolePunchTimedOut && mHolePunchAttempts < HolePunchRequestLimit)
      requestHolePunching(initCode);
}

// Nothing more to try: connect to the host directly, once; after that the
// server hears that no connection could be made. A match without a host has
// no address to try: the server hears so at once.
bool ServerCoupling::giveUpHolePunching()
{
   if (mHolePunchConcluded)
   {
      sendConnectFailed();
      return false;
   }
   mHolePunchConcluded = true;
   Con::evaluate("ServerCoupling::onHolePunchingFailed();");
   MatchPlayer* host = getMatch() ? getMatch()->mHostPlayer : nullptr;
   if (!host)
   {
      Con::errorf("Hole punching failed and the match names no host to connect to.");
      sendConnectFailed();
      return true;
   }
   connectToMatch(host->mAddress, false);
   return true;
}

// The poll's step: the partner did not answer in time.
void ServerCoupling::checkHolePunchDeadline()
{
   if (!getMatch() || mHolePunchDeadline == 0 || S32(now() - mHolePunchDeadline) < 0)
      return;
   mHolePunchDeadline = 0;
   if (mMatch->isLocalHost())
      return;
   Con::printf("Hole punching init timeout");
   mHolePunchTimedOut = true;
   requestHolePunching(0);
}

void ServerCoupling::handleHolePunch(NetworkMessage& message)
{
   auto* punch = dynamic_cast<HolePunchMessage*>(&message);
   if (!punch || !getMatch() || mHolePunchConcluded)
      return;
   mHolePunchConcluded = true;
   mHolePunchDeadline = 0;
   Con::printf("Performing hole-punching.");
   Sim::postEventIn(Sim::getRootGroup(),
                    new HolePunchingPacketEvent(toNetAddress(punch->peer), 0,
                                                mMatch->isLocalHost()),
                    HolePunchingPacketEvent::FirstDelay);
}

void HolePunchingPacketEvent::run(SimObject*)
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   if (!coupling || !coupling->getMatch())
      return;
   if (mAttempt < Packets)
   {
      Con::printf("Sending hole-punching packet to %s", describe(mPeer).c_str());
      sendDatagram(mPeer, {1, 0, 0, 0});
      Sim::postEventIn(Sim::getRootGroup(), new HolePunchingPacketEvent(mPeer, mAttempt + 1, mHost),
                       Interval);
      return;
   }
   if (!mHost)
   {
      SocketAddress peer;
      std::memcpy(peer.octets.data(), mPeer.netNum, 4);
      peer.port = mPeer.port;
      connectToMatch(peer, false);
   }
}

bool ServerCoupling::isHolePunchingPending() const
{
   return mSocket && getMatch() &&
          ((mHolePunchAttempts < HolePunchRequestLimit && !mHolePunchTimedOut) ||
           mMatch->isLocalHost() || !mHolePunchConcluded);
}

// A retry still pending belongs to the match or connection that is over.
void ServerCoupling::resetHolePunching()
{
   if (mHolePunchRetry)
      Sim::cancelEvent(mHolePunchRetry);
   mHolePunchRetry = 0;
   mHolePunchAttempts = 0;
   mHolePunchDeadline = 0;
   mHolePunchConcluded = false;
   mHolePunchTimedOut = false;
   mProxyConnected = false;
}

void ServerCoupling::handleConnectFailed(NetworkMessage&)
{
   if (getMatch())
      Con::evaluate("ServerCoupling::onConnectFailed();");
}

// --- the requests ---------------------------------------------------------------------------

void ServerCoupling::sendConnectFailed()
{
   if (mSocket && getMatch())
      trySend([this] { sendOrThrow(ConnectFailedMessage()); },
              "Connect failure notification failed");
}


bool ServerCoupling::sendFirewallCheck()
{
   return trySend([this] { sendOrThrow(FirewallCheckMessage()); },
                  "Failed to send FirewallCheckMessage");
}

bool ServerCoupling::sendFirewallCheckFeedback(U32 count)
{
   return trySend([this, count] { sendOrThrow(FirewallCheckFeedbackMessage(count)); },
                  "Failed to send FirewallCheckResultMessage");
}
} // namespace Thaumarchs::GameServer
