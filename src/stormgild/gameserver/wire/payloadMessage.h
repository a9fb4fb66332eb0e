// PayloadMessage: a game-server message whose body is a u8 kind followed by
// the payload of that kind (the world maps' messages). Writing puts the kind
// and then the payload's own fields; reading takes the kind, makes the
// payload the class names for it (none for kinds without one) and lets it
// read itself. Every payload is a MessagePayload.
#pragma once

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"

#include <memory>

namespace Thaumarchs::GameServer
{
// Base of the payloads. Payloads that only travel to the server write; those
// that only come from it read.
class MessagePayload
{
public:
   virtual ~MessagePayload() = default;
   // A size figure that the framing does not use.
   virtual U32 getSizeFigure() const { return 0; }
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream&) {}
};

// A request that names one territory: u32 territory id.
template <class Base> class TerritoryIdPayload : public Base
{
public:
   explicit TerritoryIdPayload(S32 territory) : territoryId(territory) {}
   U32 getSizeFigure() const override { return 4; }
   void pack(BufferStream& body) const override { body.writeU32(U32(territoryId)); }
   S32 territoryId;
};

template <class Payload> class PayloadMessage : public NetworkMessage
{
public:
   PayloadMessage(U32 type, S32 kind, std::shared_ptr<Payload> payload)
       : NetworkMessage(type), mKind(kind), mPayload(std::move(payload))
   {
   }

   void pack(BufferStream& body) const override
   {
      body.writeU8(U8(mKind));
      if (mPayload)
         mPayload->pack(body);
   }
   void unpack(NetworkStream& stream) override
   {
      mKind = stream.readU8();
      mPayload = makePayload(mKind);
      if (mPayload)
         mPayload->unpack(stream);
   }
   U32 getSizeFigure() const override { return 9 + (mPayload ? mPayload->getSizeFigure() : 0); }

   S32 getKind() const { return mKind; }
   const std::shared_ptr<Payload>& getPayload() const { return mPayload; }
   // The payload when it is a T, else null.
   template <class T> T* getPayloadAs() const { return dynamic_cast<T*>(mPayload.get()); }

protected:
   // The empty payload a received kind carries; null for none.
   virtual std::shared_ptr<Payload> makePayload(S32 kind) const = 0;

private:
   S32 mKind = 0;
   std::shared_ptr<Payload> mPayload;
};
} // namespace Thaumarchs::GameServer
