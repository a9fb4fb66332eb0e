// SendQueue: frames waiting to go to a server. A send queues its frame and
// hands the socket what it takes at once, without waiting; what is left goes
// out on the owner's next flushes (its polls). So a server that stops
// reading never holds up the thread that sends: its frames wait here, and
// once more than the queue's bound would wait, the queue refuses the frame
// and counts as overflowed, and its owner ends the connection.
//
// A frame is handed to the socket from where the last attempt left it, with
// the rest of that frame only: a TLS write the socket could not finish is
// then repeated with the same bytes, as TLS asks. One thread sends and
// flushes; the socket's reads may go on in another.
#pragma once

#include "platform/types.h"

#include <deque>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class Socket;

class SendQueue
{
public:
   // overflowText: the reason an overflowed queue gives.
   SendQueue(size_t maxPendingBytes, std::string overflowText);

   // Queues frame and sends what the socket takes now. A frame that would
   // leave more than the bound waiting is not queued: the queue overflows
   // and this throws SocketException with the overflow text (so does every
   // later send). Socket errors pass through.
   void send(std::vector<U8> frame, Socket& socket);
   // Sends what waits, as far as the socket takes it without waiting;
   // throws the overflow text once the queue has overflowed.
   void flush(Socket& socket);
   bool hasOverflowed() const { return mOverflowed; }
   size_t getPendingBytes() const { return mPendingBytes; }
   const std::string& getOverflowText() const { return mOverflowText; }
   // Forgets every frame (a new connection starts empty).
   void clear();

private:
   std::deque<std::vector<U8>> mFrames;
   size_t mSentOfFront = 0; // bytes of the first frame already sent
   size_t mPendingBytes = 0;
   size_t mMaxPendingBytes;
   std::string mOverflowText;
   bool mOverflowed = false;
};
} // namespace Thaumarchs::GameServer
