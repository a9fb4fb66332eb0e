/*
 * Turns messages into length-prefixed frames and back. Sending packs the body into a buffer, puts
 * the header in front and writes both to the socket together. Receiving reads a header, loads the
 * body, finds the type in a process-wide table of makers and lets the new message unpack itself. A
 * maker must be registered before a message of its type arrives, or that message is dropped.
 */
#include "stormgild/gameserver/wire/networkMessage.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/utility/exception.h"

#include <array>

namespace Thaumarchs::GameServer
{
namespace
{
std::array<NetworkMessage::Maker, 256>& makers()
{
   // Built on first use, because registrations run from static objects in other source files,
   // whose order of construction is not fixed.
   static std::array<NetworkMessage::Maker, 256> table = [] {
      std::array<NetworkMessage::Maker, 256> initial{};
      initial[VersionMismatchMessage::Type] = [] {
         return std::unique_ptr<NetworkMessage>(new VersionMismatchMessage);
      };
      return initial;
   }();
   return table;
}
} // namespace

void NetworkMessage::registerType(U8 type, Maker maker)
{
   makers()[type] = maker;
}

NetworkMessage::Maker NetworkMessage::getMaker(U8 type)
{
   return makers()[type];
}

void NetworkMessage::send(Socket* socket, const NetworkMessage& message)
{
   if (!socket)
      throw SocketException("Trying to send message with NULL socket.");
   std::vector<U8> frame = frameOf(message);
   socket->writeFully(frame.data(), S32(frame.size()));
}

std::vector<U8> NetworkMessage::frameOf(const NetworkMessage& message)
{
   // Packed first, since the header needs the body's length: 5 body bytes give a 12-byte frame.
   BufferStream body;
   message.pack(body);
   if (body.size() > MaxBodySize)
      throw ProtocolException("Too big message");
   BufferStream frame;
   frame.writeU16(FrameMagic);
   frame.writeU8(U8(message.getType()));
   frame.writeU32(body.size());
   frame.writeBuffer(body);
   return frame.bytes();
}

std::unique_ptr<NetworkMessage> NetworkMessage::receive(Socket* socket)
{
   NetworkStream stream(socket);
   if (stream.readU16() != FrameMagic)
      return std::make_unique<VersionMismatchMessage>();
   U8 type = stream.readU8();
   U32 length = stream.readU32();
   if (length > MaxBodySize)
      throw ProtocolException("Too big message");
   // Taken off the socket before the type is looked up, so that both null returns below leave the
   // socket at the next header.
   stream.readFrameBody(length);
   Maker maker = getMaker(type);
   if (!maker)
   {
      Con::errorf("NetworkMessage:receive(): Unknown message type %d", type);
      return nullptr;
   }
   std::unique_ptr<NetworkMessage> message = maker();
   try
   {
      message->unpack(stream);
   }
   catch (const MessageFormatException& error)
   {
      Con::errorf("NetworkMessage:receive(): message type %d dropped: %s", type, error.what());
      return nullptr;
   }
   if (U32 left = stream.getFrameRemaining())
      Con::warnf("NetworkMessage:receive(): %u bytes of message type %d left unread", left, type);
   return message;
}
} // namespace Thaumarchs::GameServer
