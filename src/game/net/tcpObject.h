// TCPObject: a TCP socket as a script object. It connects or listens, sends
// text and reports through script callbacks on itself ("onDNSResolved",
// "onDNSFailed", "onConnected", "onConnectFailed", "onConnectRequest",
// "onLine", "onDisconnect"); received bytes reach the script a line at a time.
//
// The socket layer reports through connected events tagged with the socket;
// a table of 256 buckets (tag AND 0xFF) finds the object of a tag. A listening
// object is offered each accepted connection ("onConnectRequest" with the
// address text and the new tag); the script adopts it with
// `new TCPObject(name, tag)` inside that callback, otherwise the connection
// is closed when the callback returns.
//
// Lines end at a line feed or a zero byte; one carriage return before the end
// is dropped. A line that reaches MaxLineLength bytes without an end is
// delivered as a line of that length, so a peer that never ends its line
// cannot grow the buffer.
//
// Any callback may delete the object: the code holds it by SimObjectPtr
// across every script call. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/event.h"

#include <string>

class TCPObject : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(TCPObject);

   enum State : U32
   {
      Disconnected = 0,
      DNSResolved = 1,
      Connected = 2,
      Listening = 3,
   };
   static constexpr U32 MaxLineLength = 65536;

   TCPObject() = default;
   ~TCPObject() override;

   // None, or the tag of the connection being offered to adopt.
   bool processConstructorArgs(S32 argc, const char** argv) override;
   // A named object's calls reach the functions of its name first; the object
   // joins "TCPGroup".
   bool onAdd() override;
   void onRemove() override;

   // --- script methods ----------------------------------------------------------
   // Starts a connect to "[ip:]host[:port]" without blocking; the outcome
   // arrives as callbacks ("onConnectFailed" at once when the address is no
   // address the layer can connect to).
   void connect(const char* address);
   void listen(U16 port);
   void send(const U8* data, U32 size);
   // Closes the socket (when there is one) and leaves the tag table.
   void disconnect();

   // --- what the socket events call (each may run scripts) --------------------------
   // Received bytes: onReceive until all are consumed or the object is gone.
   void processReceived(const U8* data, U32 size);
   // Consumes bytes: at most one line is delivered per call.
   virtual U32 onReceive(const U8* data, U32 size);
   // A complete line; false when the callback deleted the object.
   virtual bool onLine(const char* line);
   virtual void onDNSResolved();
   virtual void onDNSFailed();
   virtual void onConnected();
   virtual void onConnectFailed();
   virtual void onConnectionRequest(const NetAddress& address, U32 tag);
   // Delivers a pending partial line, then "onDisconnect".
   virtual void onDisconnect();

   U32 getTag() const { return mTag; }
   U32 getState() const { return mState; }
   U32 getPendingLength() const { return U32(mLineBuffer.size()); }

   // The object of a tag, null when none.
   static TCPObject* find(U32 tag);
   // The game object's handlers of the connected events.
   static void handleReceiveEvent(const ConnectedReceiveEvent& event);
   static void handleAcceptEvent(const ConnectedAcceptEvent& event);
   static void handleNotifyEvent(const ConnectedNotifyEvent& event);

protected:
   // Calls the script method name on this object with up to two texts; false
   // when the call deleted the object.
   bool callScript(const char* name, const char* a = nullptr, const char* b = nullptr);
   // Takes the partial line kept between receives.
   std::string takePendingLine();
   void setPendingLine(std::string text) { mLineBuffer = std::move(text); }

private:
   void adopt(U32 tag);
   void leaveTable();

   U32 mTag = U32_MAX;
   TCPObject* mNextInTagTable = nullptr;
   U32 mState = Disconnected;
   std::string mLineBuffer;
};
