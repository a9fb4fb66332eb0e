/*
 * Turns the relay, hole-punching and firewall-feedback messages into body bytes and back. Fields
 * carry no tags, so an unpack must read the same widths in the same order as its pack writes. Only
 * the proxy message branches: its first byte picks the payload object that reads the rest.
 */
#include "stormgild/gameserver/coupling/relayMessages.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
namespace
{
const MessageRegistration<HolePunchMessage> gHolePunch;
const MessageRegistration<HolePunchInitMessage> gHolePunchInit;
const MessageRegistration<ProxyMessage> gProxy;
} // namespace

void HolePunchMessage::pack(BufferStream& body) const
{
   body.writeU32(punchValue);
   // Raw bytes in array order, so unlike the port the address involves no integer byte order.
   body.writeBytes(peer.octets.data(), 4);
   body.writeU16(peer.port);
}

void HolePunchMessage::unpack(NetworkStream& stream)
{
   punchValue = stream.readU32();
   stream.readBytes(peer.octets.data(), 4);
   peer.port = stream.readU16();
}

void HolePunchInitMessage::pack(BufferStream& body) const
{
   body.writeU32(initCode);
}

void HolePunchInitMessage::unpack(NetworkStream& stream)
{
   initCode = stream.readU32();
}

void ProxyInitData::unpack(NetworkStream& stream)
{
   relayPort = stream.readU16();
   initCode = stream.readU32();
}

void ProxyConnectData::unpack(NetworkStream& stream)
{
   relayPort = stream.readU16();
}

void ProxyMessage::unpack(NetworkStream& stream)
{
   kind = stream.readU8();
   // Without this, unpacking an unknown kind into a used message would keep the old payload.
   payload.reset();
   if (kind == ProxyInitData::Kind)
      payload = std::make_unique<ProxyInitData>();
   else if (kind == ProxyConnectData::Kind)
      payload = std::make_unique<ProxyConnectData>();
   // Kind 1 reads 2 + 4 more bytes, kind 2 reads 2; any other leaves payload null, which users
   // must check.
   if (payload)
      payload->unpack(stream);
}

void FirewallCheckFeedbackMessage::pack(BufferStream& body) const
{
   body.writeU32(count);
}

void FirewallCheckFeedbackMessage::unpack(NetworkStream& stream)
{
   count = stream.readU32();
}
} // namespace Thaumarchs::GameServer
