// Two small classes that exercise the net event and ghosting paths from
// script: SimpleMessageEvent carries a text to the other end of a connection
// (script function msg(connection, text)), SimpleNetObject is a ghostable,
// scope-always object whose only state is a text (script method
// setMessage(text)). Main thread only.
#pragma once

#include "sim/net/netEvent.h"
#include "sim/net/netObject.h"

#include <string>

class SimpleMessageEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(SimpleMessageEvent);
   explicit SimpleMessageEvent(const char* message = "");

   // The text as the bit stream's string (at most 255 characters).
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   // Prints "RMSG <receiving connection id>  <text>".
   void onReceived(NetConnection* connection) override;

   const std::string& getMessage() const { return mMessage; }

private:
   std::string mMessage;
};

class SimpleNetObject : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(SimpleNetObject);
   static constexpr U32 MessageMask = 1;
   static constexpr U32 MaxMessageLength = 255;

   SimpleNetObject();

   // Stores the text cut to 255 characters and marks it dirty.
   void setMessage(const char* message);
   const char* getMessage() const { return mMessage; }

   // Every update carries the text, whatever the mask; nothing is left.
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   // Reads the text and prints "Got message: <text>".
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

private:
   char mMessage[MaxMessageLength + 1];
};
