// ChatInbox: the bytes received from the chat server that no message has
// used yet. A poll reads what the socket holds without waiting (fill) and
// takes out every whole frame (next); the start of a frame whose rest has not
// arrived stays for the next poll, so the main thread never waits for the
// server. Frame limits: chatReader.h.
#pragma once

#include "platform/types.h"

#include <exception>
#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class Socket;
}

namespace Thaumarchs::Chat
{
class ChatMessage;

class ChatInbox
{
public:
   // Reads what the socket holds now, at most maxBytes; returns the bytes
   // read. Socket errors (the server closed, ...) pass through, but one that
   // follows bytes read in the same call waits for the next call, so that
   // the frames the server sent before it closed are handled first.
   U32 fill(GameServer::Socket& socket, U32 maxBytes);
   // Appends bytes as if they had been received.
   void append(const U8* bytes, size_t count);
   // The message of the next whole frame, or null while it is incomplete.
   // A frame the protocol refuses throws (chatMessage.h).
   std::unique_ptr<ChatMessage> next();
   // True while bytes of a frame wait for the rest of it.
   bool holdsPartialFrame() const { return mStart < mBytes.size(); }
   void clear();

private:
   std::vector<U8> mBytes;
   size_t mStart = 0;               // the first byte not used yet
   std::exception_ptr mSocketError; // met after bytes were read
};
} // namespace Thaumarchs::Chat
