/*
 * Turns tagged socket events into script callbacks and script calls into socket operations. The
 * static event handlers look a tag up in a shared hash table and pass the event to the object that
 * holds it, whose methods update the object before they call the script. Received bytes run
 * through a loop that cuts them into lines and keeps an unfinished tail for the next packet. An
 * object is in the table just while it holds a tag, so after it leaves, later events no longer
 * reach it.
 */
#include "game/net/tcpObject.h"

#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformNet.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(TCPObject);

namespace
{
constexpr U32 TagTableSize = 256;
TCPObject* gTagTable[TagTableSize] = {};
// The accepted connection a listener's "onConnectRequest" is offered, while
// the callback runs; the only tag a new object may adopt.
U32 gOfferedTag = Net::InvalidSocket;

TCPObject*& bucketOf(U32 tag)
{
   // The mask equals a remainder because the table size is a power of two: tag 259 falls in bucket
   // 3. The reference lets callers replace the chain's head.
   return gTagTable[tag & (TagTableSize - 1)];
}

bool isDecimal(const char* text)
{
   if (!*text)
      return false;
   for (; *text; ++text)
      if (*text < '0' || *text > '9')
         return false;
   return true;
}
} // namespace

// --- life cycle ----------------------------------------------------------------------------------

TCPObject::~TCPObject()
{
   disconnect();
}

bool TCPObject::processConstructorArgs(S32 argc, const char** argv)
{
   if (argc == 0)
      return true;
   if (argc > 1)
      return false;
   const U32 tag =
       isDecimal(argv[0]) ? U32(std::strtoul(argv[0], nullptr, 10)) : Net::InvalidSocket;
   // The InvalidSocket test matters because gOfferedTag has that same value outside the callback.
   // The find test refuses a second object for a tag already adopted in this callback.
   if (tag == Net::InvalidSocket || tag != gOfferedTag || find(tag))
   {
      Con::errorf("TCPObject: %s is no connection offered to adopt.", argv[0]);
      return false;
   }
   adopt(tag);
   mState = Connected;
   return true;
}

bool TCPObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const char* name = getName();
   AbstractClassRep* rep = getClassRep();
   Namespace* classNs = rep ? rep->getNameSpace() : nullptr;
   if (name && *name && classNs && Con::linkNamespaces(classNs->mName, name))
      setNamespace(Con::lookupNamespace(name));
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("TCPGroup")))
      group->addObject(this);
   return true;
}

void TCPObject::onRemove()
{
   // A removed object must not get socket events. The destructor's later call then finds no tag
   // and does not close the socket twice.
   disconnect();
   Parent::onRemove();
}

// --- tag table -----------------------------------------------------------------------------------

TCPObject* TCPObject::find(U32 tag)
{
   if (tag == Net::InvalidSocket)
      return nullptr;
   for (TCPObject* object = bucketOf(tag); object; object = object->mNextInTagTable)
      if (object->mTag == tag)
         return object;
   return nullptr;
}

void TCPObject::adopt(U32 tag)
{
   // An object has a single chain link, so it must leave its old bucket before it joins another.
   leaveTable();
   mTag = tag;
   if (tag == Net::InvalidSocket)
      return;
   mNextInTagTable = bucketOf(tag);
   bucketOf(tag) = this;
}

void TCPObject::leaveTable()
{
   if (mTag == Net::InvalidSocket)
      return;
   // Walking the links rather than the objects lets the head and the middle of a chain be unlinked
   // the same way.
   for (TCPObject** link = &bucketOf(mTag); *link; link = &(*link)->mNextInTagTable)
      if (*link == this)
      {
         *link = mNextInTagTable;
         break;
      }
   mNextInTagTable = nullptr;
   mTag = Net::InvalidSocket;
}

// --- script methods ------------------------------------------------------------------------------

void TCPObject::connect(const char* address)
{
   disconnect();
   adopt(Net::openConnectTo(address));
   if (mTag == Net::InvalidSocket)
      onConnectFailed();
}

void TCPObject::listen(U16 port)
{
   disconnect();
   mState = Listening;
   adopt(Net::openListenPort(port));
}

void TCPObject::send(const U8* data, U32 size)
{
   if (mTag != Net::InvalidSocket && size > 0)
      Net::sendtoSocket(mTag, data, size);
}

void TCPObject::disconnect()
{
   const U32 tag = mTag;
   leaveTable();
   if (tag != Net::InvalidSocket)
      Net::closeConnectTo(tag);
   mLineBuffer.clear();
   mLineBuffer.shrink_to_fit();
}

// --- callbacks -----------------------------------------------------------------------------------

bool TCPObject::callScript(const char* name, const char* a, const char* b)
{
   SimObjectPtr<TCPObject> self(this);
   if (!a)
      Con::executefObject(this, 1, name);
   else if (!b)
      Con::executefObject(this, 2, name, a);
   else
      Con::executefObject(this, 3, name, a, b);
   return !self.isNull();
}

std::string TCPObject::takePendingLine()
{
   std::string line = std::move(mLineBuffer);
   mLineBuffer = std::string();
   return line;
}

// The line splitter. Every change to the object is made before the callback,
// which may delete it.
U32 TCPObject::onReceive(const U8* data, U32 size)
{
   U32 end = 0;
   while (end < size && data[end] != '\n' && data[end] != 0)
      ++end;
   const bool ended = end < size;
   // With 65530 bytes pending, room is 6: a line that ends after 6 more bytes is still delivered
   // whole, while 6 bytes without an end, or more than 6, are cut at 65536. The text left pending
   // here stays below the limit, so room is at least 1 and each call makes progress.
   const U32 room = MaxLineLength - U32(mLineBuffer.size());
   if (ended ? end > room : end >= room)
   {
      mLineBuffer.append(reinterpret_cast<const char*>(data), room);
      onLine(takePendingLine().c_str());
      return room;
   }
   mLineBuffer.append(reinterpret_cast<const char*>(data), end);
   if (!ended)
      return size;
   std::string line = takePendingLine();
   // The test runs on the joined line, so "ab\r" in one packet and "\n" in the next still give
   // "ab".
   if (!line.empty() && line.back() == '\r')
      line.pop_back();
   onLine(line.c_str());
   return end + 1;
}

bool TCPObject::onLine(const char* line)
{
   return callScript("onLine", line);
}

void TCPObject::onDNSResolved()
{
   mState = DNSResolved;
   callScript("onDNSResolved");
}

void TCPObject::onDNSFailed()
{
   mState = Disconnected;
   callScript("onDNSFailed");
}

void TCPObject::onConnected()
{
   mState = Connected;
   callScript("onConnected");
}

void TCPObject::onConnectFailed()
{
   mState = Disconnected;
   callScript("onConnectFailed");
}

void TCPObject::onConnectionRequest(const NetAddress& address, U32 tag)
{
   char text[256];
   Net::formatAddress(address, text, sizeof(text));
   char tagText[16];
   std::snprintf(tagText, sizeof(tagText), "%u", tag);
   callScript("onConnectRequest", text, tagText);
}

void TCPObject::onDisconnect()
{
   mState = Disconnected;
   if (!mLineBuffer.empty() && !onLine(takePendingLine().c_str()))
      return;
   callScript("onDisconnect");
}

// --- socket events -------------------------------------------------------------------------------

void TCPObject::processReceived(const U8* data, U32 size)
{
   SimObjectPtr<TCPObject> self(this);
   while (size > 0 && self)
   {
      const U32 used = self->onReceive(data, size);
      // onReceive is virtual: an override returning 0 would loop forever, and one returning more
      // than size would wrap the unsigned subtraction.
      if (used == 0 || used > size)
         break;
      data += used;
      size -= used;
   }
}

void TCPObject::handleReceiveEvent(const ConnectedReceiveEvent& event)
{
   if (TCPObject* object = find(event.tag))
      object->processReceived(event.data, event.dataSize());
   else
      Con::printf("Got bad connected receive event.");
}

void TCPObject::handleAcceptEvent(const ConnectedAcceptEvent& event)
{
   TCPObject* listener = find(event.portTag);
   if (listener && listener->mState == Listening)
   {
      // The offer is open only during this call, so the tag cannot be adopted later. The callback
      // may delete the listener, which is not used afterwards.
      gOfferedTag = event.connectionTag;
      listener->onConnectionRequest(event.address, event.connectionTag);
      gOfferedTag = Net::InvalidSocket;
   }
   // A connection no script adopted has no one to read it.
   if (!find(event.connectionTag))
      Net::closeConnectTo(event.connectionTag);
}

void TCPObject::handleNotifyEvent(const ConnectedNotifyEvent& event)
{
   TCPObject* object = find(event.tag);
   if (!object)
      return;
   switch (event.state)
   {
   case ConnectedNotifyEvent::DNSResolved:
      object->onDNSResolved();
      break;
   case ConnectedNotifyEvent::DNSFailed:
      object->onDNSFailed();
      break;
   case ConnectedNotifyEvent::Connected:
      object->onConnected();
      break;
   case ConnectedNotifyEvent::ConnectFailed:
      object->onConnectFailed();
      break;
   case ConnectedNotifyEvent::Disconnected:
      object->onDisconnect();
      break;
   default:
      break;
   }
}

// --- script interface ----------------------------------------------------------------------------

ConsoleMethod(TCPObject, connect, void, 3, 3, "(address)")
{
   object->connect(argv[2]);
}

ConsoleMethod(TCPObject, listen, void, 3, 3, "(port)")
{
   // Five digits at most: longer texts would overflow before the range check.
   const S32 port = isDecimal(argv[2]) && std::strlen(argv[2]) <= 5 ? std::atoi(argv[2]) : -1;
   // Text that is no number, or is too long, arrives as -1; 70000 has five digits and is refused
   // by this range.
   if (port < 0 || port > 65535)
   {
      Con::errorf("TCPObject::listen: %s is no port.", argv[2]);
      return;
   }
   object->listen(U16(port));
}

ConsoleMethod(TCPObject, send, void, 3, 0, "(text, ...)")
{
   // argv[2] is the first text, after the method name and the object. Texts go out one after
   // another with no separator or line end added.
   for (S32 i = 2; i < argc; ++i)
      object->send(reinterpret_cast<const U8*>(argv[i]), U32(std::strlen(argv[i])));
}

ConsoleMethod(TCPObject, disconnect, void, 2, 2, "()")
{
   object->disconnect();
}
