// Events: the one path through which every outside happening reaches the
// engine. Platform code builds an event and posts it to the game object, which
// may record it in the journal and then dispatches it at once by its type.
//
// Every event starts with a 4-byte header: type (U16) then size (U16, the
// whole event in bytes, header included). In the journal each event is stored
// in this little-endian byte layout (offsets from the start of the event):
//
//   type 0 InputEvent            24  4 deviceInst U32, 8 fValue F32, 12 deviceType U16,
//                                    14 objType U16, 16 ascii U16, 18 objInst U16,
//                                    20 action U8, 21 modifier U8, 22-23 padding
//   type 1 MouseMoveEvent        16  4 xPos S32, 8 yPos S32, 12 modifier U8, 13-15 padding
//   type 2 PacketReceiveEvent  20+n  4 source NetAddress (16 bytes), 20 data (n <= 1500)
//   type 3 TimeEvent              8  4 elapsed ms U32
//   type 4 QuitEvent              4
//   type 5 ConsoleEvent       4+l+1  4 script text, zero-terminated
//   type 6 ConnectedReceiveEvent 8+n 4 socket tag U32, 8 data (n <= 1500)
//   type 7 ConnectedAcceptEvent  28  4 listening tag U32, 8 new tag U32, 12 remote NetAddress
//   type 8 ConnectedNotifyEvent  12  4 state U32, 8 socket tag U32
//
//   NetAddress (16 bytes): type U32 (0 IP, 1 IPX), netNum 4 bytes (IPv4 most
//   significant byte first), nodeNum 6 bytes, port U16.
#pragma once

#include "platform/types.h"

enum EventType : U16
{
   InputEventType = 0,
   MouseMoveEventType = 1,
   PacketReceiveEventType = 2,
   TimeEventType = 3,
   QuitEventType = 4,
   ConsoleEventType = 5,
   ConnectedReceiveEventType = 6,
   ConnectedAcceptEventType = 7,
   ConnectedNotifyEventType = 8,
};

// The largest event: a packet or TCP receive event with its 1500 data bytes.
constexpr U32 MaxPacketDataSize = 1500;
constexpr U32 MaxEventSize = 3076;

struct NetAddress
{
   enum Type : U32
   {
      IPAddress = 0,
      IPXAddress = 1,
   };
   U32 type = IPAddress;
   U8 netNum[4] = {};
   U8 nodeNum[6] = {};
   U16 port = 0;
};

struct Event
{
   U16 type;
   U16 size;
};

// Device, object and action codes of input events.
enum InputDeviceType : U16
{
   UnknownDeviceType = 0,
   MouseDeviceType = 1,
   KeyboardDeviceType = 2,
   JoystickDeviceType = 3,
   GamepadDeviceType = 4,
};

enum InputObjectType : U16
{
   SI_BUTTON = 2,
   SI_KEY = 10,
   SI_XAXIS = 523,
   SI_YAXIS = 524,
   SI_ZAXIS = 525,
};

enum InputAction : U8
{
   SI_MAKE = 1,
   SI_BREAK = 2,
   SI_MOVE = 3,
   SI_REPEAT = 4,
};

enum InputModifier : U8
{
   SI_LSHIFT = 1,
   SI_RSHIFT = 2,
   SI_SHIFT = SI_LSHIFT | SI_RSHIFT,
   SI_LCTRL = 4,
   SI_RCTRL = 8,
   SI_CTRL = SI_LCTRL | SI_RCTRL,
   SI_LALT = 16,
   SI_RALT = 32,
   SI_ALT = SI_LALT | SI_RALT,
};

struct InputEvent : Event
{
   InputEvent() : Event{InputEventType, 24} {}
   U32 deviceInst = 0;
   F32 fValue = 0.0f;
   U16 deviceType = 0;
   U16 objType = 0;
   U16 ascii = 0;
   U16 objInst = 0;
   U8 action = 0;
   U8 modifier = 0;
};

struct MouseMoveEvent : Event
{
   MouseMoveEvent() : Event{MouseMoveEventType, 16} {}
   S32 xPos = 0;
   S32 yPos = 0;
   U8 modifier = 0;
};

struct PacketReceiveEvent : Event
{
   PacketReceiveEvent() : Event{PacketReceiveEventType, 20} {}
   NetAddress sourceAddress;
   U8 data[MaxPacketDataSize];
   U32 dataSize() const { return size - 20u; }
};

struct TimeEvent : Event
{
   TimeEvent() : Event{TimeEventType, 8} {}
   U32 elapsedTime = 0;
};

struct QuitEvent : Event
{
   QuitEvent() : Event{QuitEventType, 4} {}
};

struct ConsoleEvent : Event
{
   ConsoleEvent() : Event{ConsoleEventType, 5} { data[0] = 0; }
   // Sets the text (cut to what the event can carry) and the size.
   void setText(const char* text);
   char data[MaxEventSize - 4];
};

struct ConnectedReceiveEvent : Event
{
   ConnectedReceiveEvent() : Event{ConnectedReceiveEventType, 8} {}
   U32 tag = 0;
   U8 data[MaxPacketDataSize];
   U32 dataSize() const { return size - 8u; }
};

struct ConnectedAcceptEvent : Event
{
   ConnectedAcceptEvent() : Event{ConnectedAcceptEventType, 28} {}
   U32 portTag = 0;
   U32 connectionTag = 0;
   NetAddress address;
};

struct ConnectedNotifyEvent : Event
{
   enum State : U32
   {
      DNSResolved = 0,
      DNSFailed = 1,
      Connected = 2,
      ConnectFailed = 3,
      Disconnected = 4,
   };
   ConnectedNotifyEvent() : Event{ConnectedNotifyEventType, 12} {}
   U32 state = 0;
   U32 tag = 0;
};

// Storage big enough for any event, used when events are read back.
union EventBuffer
{
   EventBuffer() : header{0, 0} {}
   Event header;
   InputEvent input;
   MouseMoveEvent mouseMove;
   PacketReceiveEvent packet;
   TimeEvent time;
   QuitEvent quit;
   ConsoleEvent console;
   ConnectedReceiveEvent connectedReceive;
   ConnectedAcceptEvent connectedAccept;
   ConnectedNotifyEvent connectedNotify;
};

// Encodes an event in its journal byte layout into out (MaxEventSize bytes);
// returns the byte count, 0 when the event is malformed.
U32 encodeEvent(const Event& event, U8* out);
// Decodes an event from its journal byte layout. False when the bytes do not
// form a valid event (unknown type, a size outside 4..3076 or wrong for the type).
bool decodeEvent(const U8* bytes, U32 size, EventBuffer& out);
