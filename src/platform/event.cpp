/*
 * Turns events into the journal's byte layout and back. encodeEvent and decodeEvent both pass the
 * type and size through sizeFits before touching a body, and the copies that follow rely on its
 * bounds. Fields are placed one by one at fixed offsets, which frees the layout from the host's
 * byte order and structure padding. The two switches mirror each other: an offset changed in one
 * must change in the other, and fixedSize must follow when a length changes.
 */
#include "platform/event.h"

#include <cstring>

namespace
{
// Little-endian field writers and readers over a byte buffer.
void put16(U8* p, U16 v)
{
   p[0] = U8(v), p[1] = U8(v >> 8);
}
void put32(U8* p, U32 v)
{
   // 0x0A0B0C0D is stored as 0D 0C 0B 0A.
   for (U32 i = 0; i < 4; ++i)
      p[i] = U8(v >> (8 * i));
}
U16 get16(const U8* p)
{
   return U16(p[0] | (p[1] << 8));
}
U32 get32(const U8* p)
{
   // Each byte is widened before its shift; a top byte of 128 or more shifted by 24 would overflow
   // a signed int.
   return U32(p[0]) | (U32(p[1]) << 8) | (U32(p[2]) << 16) | (U32(p[3]) << 24);
}
void putF32(U8* p, F32 v)
{
   U32 bits;
   // Copying the bits keeps the exact value without breaking the aliasing rules.
   std::memcpy(&bits, &v, 4);
   put32(p, bits);
}
F32 getF32(const U8* p)
{
   U32 bits = get32(p);
   F32 v;
   std::memcpy(&v, &bits, 4);
   return v;
}

// NetAddress: type U32, netNum 4 bytes, nodeNum 6 bytes, port U16.
void putAddress(U8* p, const NetAddress& a)
{
   put32(p, a.type);
   std::memcpy(p + 4, a.netNum, 4);
   std::memcpy(p + 8, a.nodeNum, 6);
   put16(p + 14, a.port);
}
NetAddress getAddress(const U8* p)
{
   NetAddress a;
   a.type = get32(p);
   std::memcpy(a.netNum, p + 4, 4);
   std::memcpy(a.nodeNum, p + 8, 6);
   a.port = get16(p + 14);
   return a;
}

// The size an event of this type must have, or 0 for the variable-size kinds
// (packet, console, TCP receive) whose bounds are checked separately.
U32 fixedSize(U16 type)
{
   // These are journal lengths, not sizeof: an input event's fields end at byte 22 and are padded
   // to 24.
   switch (type)
   {
   case InputEventType: return 24;
   case MouseMoveEventType: return 16;
   case TimeEventType: return 8;
   case QuitEventType: return 4;
   case ConnectedAcceptEventType: return 28;
   case ConnectedNotifyEventType: return 12;
   default: return 0;
   }
}

bool sizeFits(U16 type, U32 size)
{
   if (size < 4 || size > MaxEventSize)
      return false;
   switch (type)
   {
   // The lower bound comes first because the subtraction is unsigned and would wrap. A packet
   // event of size 120 carries 100 data bytes.
   case PacketReceiveEventType: return size >= 20 && size - 20 <= MaxPacketDataSize;
   case ConnectedReceiveEventType: return size >= 8 && size - 8 <= MaxPacketDataSize;
   case ConsoleEventType: return size >= 5;
   default: return type <= ConnectedNotifyEventType && fixedSize(type) == size;
   }
}
} // namespace

void ConsoleEvent::setText(const char* text)
{
   // data holds 3072 bytes, so at most 3071 characters are kept and size peaks at MaxEventSize;
   // "echo" gives size 9. text must not be null.
   U32 length = U32(strnlen(text, sizeof(data) - 1));
   std::memcpy(data, text, length);
   data[length] = 0;
   size = U16(4 + length + 1);
}

U32 encodeEvent(const Event& event, U8* out)
{
   if (!sizeFits(event.type, event.size))
      return 0;
   // Zeroing first gives the padding bytes a fixed value and supplies the console text's
   // terminator.
   std::memset(out, 0, event.size);
   put16(out, event.type);
   put16(out + 2, event.size);
   U8* body = out + 4;
   // The casts below rely on type alone, so event must really be an object of the structure its
   // type names.
   switch (event.type)
   {
   case InputEventType:
   {
      const InputEvent& e = static_cast<const InputEvent&>(event);
      put32(body, e.deviceInst);
      putF32(body + 4, e.fValue);
      put16(body + 8, e.deviceType);
      put16(body + 10, e.objType);
      put16(body + 12, e.ascii);
      put16(body + 14, e.objInst);
      body[16] = e.action;
      body[17] = e.modifier;
      break;
   }
   case MouseMoveEventType:
   {
      const MouseMoveEvent& e = static_cast<const MouseMoveEvent&>(event);
      put32(body, U32(e.xPos));
      put32(body + 4, U32(e.yPos));
      body[8] = e.modifier;
      break;
   }
   case PacketReceiveEventType:
   {
      const PacketReceiveEvent& e = static_cast<const PacketReceiveEvent&>(event);
      putAddress(body, e.sourceAddress);
      std::memcpy(body + 16, e.data, e.dataSize());
      break;
   }
   case TimeEventType:
      put32(body, static_cast<const TimeEvent&>(event).elapsedTime);
      break;
   case QuitEventType:
      break;
   case ConsoleEventType:
   {
      const ConsoleEvent& e = static_cast<const ConsoleEvent&>(event);
      // Leaves out the last byte, which stays zero from the clearing above: for size 9, four
      // characters are copied.
      std::memcpy(body, e.data, event.size - 5u);
      break;
   }
   case ConnectedReceiveEventType:
   {
      const ConnectedReceiveEvent& e = static_cast<const ConnectedReceiveEvent&>(event);
      put32(body, e.tag);
      std::memcpy(body + 4, e.data, e.dataSize());
      break;
   }
   case ConnectedAcceptEventType:
   {
      const ConnectedAcceptEvent& e = static_cast<const ConnectedAcceptEvent&>(event);
      put32(body, e.portTag);
      put32(body + 4, e.connectionTag);
      putAddress(body + 8, e.address);
      break;
   }
   case ConnectedNotifyEventType:
   {
      const ConnectedNotifyEvent& e = static_cast<const ConnectedNotifyEvent&>(event);
      put32(body, e.state);
      put32(body + 4, e.tag);
      break;
   }
   }
   return event.size;
}

bool decodeEvent(const U8* bytes, U32 size, EventBuffer& out)
{
   if (size < 4)
      return false;
   U16 type = get16(bytes);
   U16 recorded = get16(bytes + 2);
   // The size in the header must agree with the caller's count; a rejected event leaves out
   // untouched.
   if (recorded != size || !sizeFits(type, size))
      return false;
   const U8* body = bytes + 4;
   switch (type)
   {
   case InputEventType:
   {
      // Assigning a fresh event sets the header's type and size and resets the fields; the
      // variable-size kinds must then replace the size.
      InputEvent& e = out.input = InputEvent();
      e.deviceInst = get32(body);
      e.fValue = getF32(body + 4);
      e.deviceType = get16(body + 8);
      e.objType = get16(body + 10);
      e.ascii = get16(body + 12);
      e.objInst = get16(body + 14);
      e.action = body[16];
      e.modifier = body[17];
      break;
   }
   case MouseMoveEventType:
   {
      MouseMoveEvent& e = out.mouseMove = MouseMoveEvent();
      e.xPos = S32(get32(body));
      e.yPos = S32(get32(body + 4));
      e.modifier = body[8];
      break;
   }
   case PacketReceiveEventType:
   {
      PacketReceiveEvent& e = out.packet = PacketReceiveEvent();
      // The constructor set the size for no data; without this dataSize() would answer 0.
      e.size = U16(size);
      e.sourceAddress = getAddress(body);
      std::memcpy(e.data, body + 16, size - 20);
      break;
   }
   case TimeEventType:
      out.time = TimeEvent();
      out.time.elapsedTime = get32(body);
      break;
   case QuitEventType:
      out.quit = QuitEvent();
      break;
   case ConsoleEventType:
   {
      // The recorded text is taken up to its terminator; a missing terminator
      // is supplied so the text never runs past the event.
      ConsoleEvent& e = out.console = ConsoleEvent();
      std::memcpy(e.data, body, size - 4);
      // sizeFits demands at least 5 bytes, so the index cannot wrap; size 5 yields an empty text.
      e.data[size - 5] = 0;
      e.size = U16(size);
      break;
   }
   case ConnectedReceiveEventType:
   {
      ConnectedReceiveEvent& e = out.connectedReceive = ConnectedReceiveEvent();
      e.size = U16(size);
      e.tag = get32(body);
      // The header and tag take 8 bytes; the rest, at most 1500, is data.
      std::memcpy(e.data, body + 4, size - 8);
      break;
   }
   case ConnectedAcceptEventType:
   {
      ConnectedAcceptEvent& e = out.connectedAccept = ConnectedAcceptEvent();
      e.portTag = get32(body);
      e.connectionTag = get32(body + 4);
      e.address = getAddress(body + 8);
      break;
   }
   case ConnectedNotifyEventType:
      out.connectedNotify = ConnectedNotifyEvent();
      out.connectedNotify.state = get32(body);
      out.connectedNotify.tag = get32(body + 4);
      break;
   }
   return true;
}
