// The messages that arrange the UDP paths of a battle and the firewall check.
// Bodies in the field encodings of bufferStream.h:
//
//  10  HolePunchMessage (server): u32 punch value, u32 IPv4 address of the
//        other player (first octet first), u16 its UDP port
//  11  HolePunchInitMessage (server): u32 init code
//  28  ProxyMessage (server): u8 payload kind
//        kind 1 ProxyInitData:    u16 relay port, u32 init code
//        kind 2 ProxyConnectData: u16 relay port
//        any other kind: nothing more, no payload
//      The relay's host is always the game server's ($Pref::MatchServer::IP).
//  30  FirewallCheckMessage (client): empty
//  31  FirewallCheckFeedbackMessage (client): u32 count of check datagrams
//        that reached the client
#pragma once

#include "stormgild/gameserver/wire/messageCatalogue.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/socket.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class HolePunchMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::HolePunch);

   HolePunchMessage() : NetworkMessage(Type) {}
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return 18; }

   U32 punchValue = 0;
   SocketAddress peer;
};

class HolePunchInitMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::HolePunchInit);

   HolePunchInitMessage() : NetworkMessage(Type) {}
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return 12; }

   U32 initCode = 0;
};

// A relay payload: kind 1 or 2.
class ProxyMessageData
{
public:
   virtual ~ProxyMessageData() = default;
   virtual U32 getSizeFigure() const = 0;
   // The client never sends a payload: nothing is written.
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream& stream) = 0;
};

class ProxyInitData : public ProxyMessageData
{
public:
   static constexpr U32 Kind = 1;
   U32 getSizeFigure() const override { return 6; }
   void unpack(NetworkStream& stream) override;

   U16 relayPort = 0;
   U32 initCode = 0;
};

class ProxyConnectData : public ProxyMessageData
{
public:
   static constexpr U32 Kind = 2;
   U32 getSizeFigure() const override { return 2; }
   void unpack(NetworkStream& stream) override;

   U16 relayPort = 0;
};

class ProxyMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::Proxy);

   ProxyMessage() : NetworkMessage(Type) {}
   // The client never sends it: nothing is written.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return payload ? payload->getSizeFigure() + 1 : 1; }

   U32 kind = 0;
   std::unique_ptr<ProxyMessageData> payload;
};

class FirewallCheckMessage : public EmptyMessage
{
public:
   static constexpr U32 Type = U32(MessageType::FirewallCheck);
   FirewallCheckMessage() : EmptyMessage(Type) {}
};

class FirewallCheckFeedbackMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::FirewallCheckFeedback);

   explicit FirewallCheckFeedbackMessage(U32 received = 0) : NetworkMessage(Type), count(received)
   {
   }
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return 12; }

   U32 count;
};
} // namespace Thaumarchs::GameServer
