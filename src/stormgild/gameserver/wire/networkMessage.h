// The wire (stormgild/gameserver/wire/): how bytes reach and leave the game
// server. Socket and BIOSocket carry TCP and TLS; BackgroundConnect opens
// them off the main thread and SendQueue keeps what a server has not taken
// yet, so that no server holds up the main thread; NetworkMessage frames one
// message per frame and makes the received one by its type (the receive
// factory); NetworkStream and BufferStream read and write the fields; the
// catalogue (messageCatalogue.h) lists every message type with the simple
// and payload messages it defines itself. A received message belongs to its
// caller (unique_ptr); frames are read on the controller's reader thread and
// sent from the thread the controller sends on. A newcomer starts here, then
// messageCatalogue.h.
//
// NetworkMessage: base of every game-server message, and the framing that
// carries one message per frame over the game-server socket.
//
// Frame, all integers big-endian, no padding:
//   offset 0  u16  magic 33 (0x0021)
//          2  u8   message type (the low byte of the class's type)
//          3  u32  body length: the bytes that follow, header not counted
//          7  ...  body: the message's fields (networkStream.h), at most
//                  MaxBodySize bytes
//
// receive reads the whole body before the message unpacks it, so a message
// never reads past its frame, a type without a class is skipped by its
// length, and the next receive starts at the next frame's header.
//
// Message classes register a maker for each type they stand for (the
// receive factory) before the connection thread starts; receive then runs on
// that thread, send on whichever thread the controller sends from.
#pragma once

#include "platform/types.h"

#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class BufferStream;
class NetworkStream;
class Socket;

class NetworkMessage
{
public:
   static constexpr U16 FrameMagic = 33;
   static constexpr U32 HeaderSize = 7;
   static constexpr U32 MaxBodySize = 30000;

   using Maker = std::unique_ptr<NetworkMessage> (*)();

   explicit NetworkMessage(U32 type) : mType(type) {}
   virtual ~NetworkMessage() = default;

   // Writes the body; reads the body. Every class has both; a class whose body
   // is empty in one direction writes or reads nothing there.
   virtual void pack(BufferStream& body) const = 0;
   virtual void unpack(NetworkStream& stream) = 0;
   // A per-class size figure that the framing does not use.
   virtual U32 getSizeFigure() const { return 8; }

   U32 getType() const { return mType; }

   // Writes message as one frame in a single writeFully. Throws "Trying to
   // send message with NULL socket." and, with nothing sent, "Too big message"
   // for a body over MaxBodySize bytes; socket errors pass through.
   static void send(Socket* socket, const NetworkMessage& message);
   // The whole frame of message; "Too big message" as send.
   static std::vector<U8> frameOf(const NetworkMessage& message);

   // Reads one frame and returns its message:
   // - a frame that does not start with the magic gives a VersionMismatchMessage
   //   made on the spot, with only the two magic bytes read;
   // - a type without a maker is logged "NetworkMessage:receive(): Unknown
   //   message type %d" and gives null, its body skipped;
   // - a body over MaxBodySize, or one the message's fields overrun, throws
   //   ProtocolException; bytes the message leaves unread are skipped with a
   //   warning;
   // - a message that finds its own body malformed (MessageFormatException)
   //   is logged and gives null: only its frame is lost.
   // Socket errors pass through.
   static std::unique_ptr<NetworkMessage> receive(Socket* socket);

   // The receive factory: maker of the message for a type (null to forget it).
   static void registerType(U8 type, Maker maker);
   static Maker getMaker(U8 type);

private:
   U32 mType;
};

// Registers T with the receive factory before main runs: one static instance
// per received class, in the class's own source file. T has a constructor
// without arguments and a static Type.
template <class T>
struct MessageRegistration
{
   MessageRegistration()
   {
      NetworkMessage::registerType(U8(T::Type),
                                   [] { return std::unique_ptr<NetworkMessage>(new T); });
   }
};

// A message without a body in either direction.
class EmptyMessage : public NetworkMessage
{
public:
   using NetworkMessage::NetworkMessage;
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream&) override {}
};

// Type 12: the server speaks another protocol version. Also made locally when
// a frame does not start with the magic.
class VersionMismatchMessage : public EmptyMessage
{
public:
   static constexpr U32 Type = 12;
   VersionMismatchMessage() : EmptyMessage(Type) {}
};
} // namespace Thaumarchs::GameServer
