/*
 * Frames are kept whole and written front first, with one byte count held against the bound and
 * one offset into the front frame for resuming. send checks the bound, queues and then calls
 * flush, which goes on until the queue is empty or the socket takes nothing. Once the overflow
 * mark is set both throw, until clear resets it.
 */
#include "stormgild/gameserver/wire/sendQueue.h"

#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/utility/exception.h"

#include <climits>

namespace Thaumarchs::GameServer
{
SendQueue::SendQueue(size_t maxPendingBytes, std::string overflowText)
   : mMaxPendingBytes(maxPendingBytes), mOverflowText(std::move(overflowText))
{
}

void SendQueue::send(std::vector<U8> frame, Socket& socket)
{
   // With a bound of 100 and 80 unsent bytes waiting, a frame of 20 is taken and one of 21
   // overflows.
   if (mOverflowed || mPendingBytes + frame.size() > mMaxPendingBytes)
   {
      mOverflowed = true;
      throw SocketException(mOverflowText);
   }
   if (frame.empty())
      return;
   mPendingBytes += frame.size();
   mFrames.push_back(std::move(frame));
   flush(socket);
}

void SendQueue::flush(Socket& socket)
{
   if (mOverflowed)
      throw SocketException(mOverflowText);
   while (!mFrames.empty())
   {
      const std::vector<U8>& front = mFrames.front();
      const size_t left = front.size() - mSentOfFront;
      S32 sent = socket.sendNow(front.data() + mSentOfFront, S32(left < INT_MAX ? left : INT_MAX));
      if (sent <= 0)
         return;
      mSentOfFront += size_t(sent);
      mPendingBytes -= size_t(sent);
      if (mSentOfFront == front.size())
      {
         mFrames.pop_front();
         mSentOfFront = 0;
      }
   }
}

void SendQueue::clear()
{
   mFrames.clear();
   mSentOfFront = 0;
   mPendingBytes = 0;
   mOverflowed = false;
}
} // namespace Thaumarchs::GameServer
