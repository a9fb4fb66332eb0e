// NetConnection's data packets: the send decision, the rate negotiation, the
// notify records of packets in flight and the hand-over of packet bytes.
#include "sim/net/netConnection.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "math/mRandom.h"
#include "platform/platformTimer.h"
#include "sim/net/netInterface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

U32 NetConnection::smServerUpdateDelay = 102;
char NetConnection::smErrorBuffer[NetConnection::ErrorBufferSize] = {};

namespace
{
// The most lateness carried from one send to the next (ms).
constexpr U32 kMaxSendDelayCredit = 1000;
constexpr U32 kMaxRateField = (1u << NetConnection::RateFieldBits) - 1;

// Reads an integer preference, clamps it into lo..hi and writes it back.
S32 clampPreference(const char* name, S32 def, S32 lo, S32 hi)
{
   S32 value = std::clamp(Con::getIntVariable(name, def), lo, hi);
   Con::setIntVariable(name, value);
   return value;
}

// A copy of a packet sent after the simulated latency.
class NetDelayEvent : public SimEvent
{
public:
   explicit NetDelayEvent(BitStream* stream)
   {
      mSize = std::min<U32>(stream->getPosition(), MaxPacketDataSize);
      std::memcpy(mBuffer, stream->getBuffer(), mSize);
   }
   void run(SimObject* object) override
   {
      auto* connection = dynamic_cast<NetConnection*>(object);
      BitStream stream(mBuffer, S32(mSize));
      stream.setPosition(mSize);
      if (connection)
         connection->transmitPacket(&stream);
   }

private:
   U8 mBuffer[MaxPacketDataSize];
   U32 mSize;
};
} // namespace

void NetConnection::setPacketError(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   std::vsnprintf(smErrorBuffer, ErrorBufferSize, format, args);
   va_end(args);
}

void NetConnection::setSimulatedNetParams(F32 packetLoss, U32 latency)
{
   mSimulatedPacketLoss = std::clamp(packetLoss, 0.0f, 1.0f);
   mSimulatedLatency = latency;
}

// --- rates ---------------------------------------------------------------------------------

// Preferences: packets per second to the server 8..32, to a client 1..32,
// packet size 100..450 bytes. A delay is 1024 / rate ms.
void NetConnection::checkMaxRate()
{
   S32 toServer = clampPreference("pref::Net::PacketRateToServer", 32, 8, 32);
   S32 toClient = clampPreference("pref::Net::PacketRateToClient", 10, 1, 32);
   S32 size = clampPreference("pref::Net::PacketSize", 200, 100, 450);
   smServerUpdateDelay = 1024 / U32(toServer);
   U32 delay = 1024 / U32(toClient);
   if (delay != mMaxRate.updateDelay || U32(size) != mMaxRate.packetSize)
   {
      mMaxRate.updateDelay = delay;
      mMaxRate.packetSize = U32(size);
      mMaxRate.changed = true;
   }
}

// A rate travels as two 10-bit fields; 1024 ms (one packet a second) is the
// only delay that does not fit and is sent as the nearest, 1023.
void NetConnection::writeRates(BitStream* stream)
{
   for (NetRate* rate : {&mCurRate, &mMaxRate})
   {
      if (!stream->writeFlag(rate->changed))
         continue;
      stream->writeInt(S32(std::min(rate->updateDelay, kMaxRateField)), RateFieldBits);
      stream->writeInt(S32(std::min(rate->packetSize, kMaxRateField)), RateFieldBits);
      rate->changed = false;
   }
}

// The peer's current rate is taken as ours; its limits combine with ours
// (the longer delay, the smaller size), and a change travels back.
void NetConnection::readRates(BitStream* stream)
{
   if (stream->readFlag())
   {
      mCurRate.updateDelay = U32(stream->readInt(RateFieldBits));
      mCurRate.packetSize = U32(stream->readInt(RateFieldBits));
   }
   if (!stream->readFlag())
      return;
   U32 delay = std::max(U32(stream->readInt(RateFieldBits)), mMaxRate.updateDelay);
   U32 size = std::min(U32(stream->readInt(RateFieldBits)), mMaxRate.packetSize);
   if (delay != mCurRate.updateDelay || size != mCurRate.packetSize)
   {
      mCurRate.updateDelay = delay;
      mCurRate.packetSize = size;
      mCurRate.changed = true;
   }
}

// --- sending ---------------------------------------------------------------------------------

void NetConnection::checkPacketSend(bool force)
{
   U32 time = Platform::getVirtualTime();
   U32 delay = isConnectionToServer() ? smServerUpdateDelay : mCurRate.updateDelay;
   if (!force)
   {
      // Due at last + delay - credit; lateness beyond that is carried over.
      U32 due = mLastUpdateTime + delay - mSendDelayCredit;
      if (S32(time - due) < 0)
         return;
      mSendDelayCredit = std::min(time - due, kMaxSendDelayCredit);
      if (isRecording())
         recordBlock(BlockTypeSendPacket, 0, nullptr);
   }
   if (isWindowFull())
      return;

   BitStream* stream = BitStream::preparePacketStream(mCurRate.packetSize);
   buildPacketHeader(stream, DataPacket);
   mLastUpdateTime = time;
   PacketNotify* notify = allocNotify();
   notify->sendTime = time;
   notify->rateChanged = mCurRate.changed;
   notify->maxRateChanged = mMaxRate.changed;
   appendNotify(notify);
   writeRates(stream);
   writePacket(stream, notify);

   if (mSimulatedPacketLoss != 0.0f && gRandomGenerator.randF(0.0f, 1.0f) < mSimulatedPacketLoss)
      return; // the notify record stays: the packet will be reported lost
   if (mSimulatedLatency != 0)
      Sim::postEventIn(this, new NetDelayEvent(stream), mSimulatedLatency);
   else
      transmitPacket(stream);
}

void NetConnection::appendNotify(PacketNotify* notify)
{
   if (mNotifyQueueTail)
      mNotifyQueueTail->nextPacket = notify;
   else
      mNotifyQueueHead = notify;
   mNotifyQueueTail = notify;
}

void NetConnection::transmitPacket(BitStream* stream)
{
   if (isPlayingBack())
      return; // a played-back connection has no peer
   NetStats::bitsSent = S32(stream->getStreamSize());
   NetConnection* partner = mRemoteConnection;
   if (!partner)
   {
      NetInterface::sendDatagram(mNetAddress, stream);
      return;
   }
   // A local partner reads the same bytes, limited to what was written.
   U8 buffer[MaxPacketDataSize];
   U32 size = std::min<U32>(stream->getPosition(), MaxPacketDataSize);
   std::memcpy(buffer, stream->getBuffer(), size);
   BitStream received(buffer, S32(size));
   partner->receivePacket(&received);
}

// --- receiving -------------------------------------------------------------------------------

void NetConnection::onPacketData(BitStream* stream)
{
   clearPacketError();
   readRates(stream);
   SimObjectPtr<NetConnection> self(this);
   readPacket(stream);
   if (self.isNull())
      return; // an event deleted the connection
   if (!smErrorBuffer[0] && stream->hasError())
      setPacketError("Invalid packet.");
   if (smErrorBuffer[0])
      onConnectionError(smErrorBuffer);
}

// The oldest packet in flight was delivered or lost: a lost one's rate news
// is sent again and its events requeued.
void NetConnection::onPacketNotify(bool delivered)
{
   PacketNotify* notify = mNotifyQueueHead;
   if (!notify)
      return; // a restored state may have fewer records than packets
   mNotifyQueueHead = notify->nextPacket;
   if (!mNotifyQueueHead)
      mNotifyQueueTail = nullptr;
   if (delivered)
   {
      U32 elapsed = Platform::getVirtualTime() - notify->sendTime;
      mRoundTripTime = (mRoundTripTime + F32(elapsed)) * 0.5f;
      onPacketDelivered(notify);
   }
   else
   {
      mCurRate.changed |= notify->rateChanged;
      mMaxRate.changed |= notify->maxRateChanged;
      onPacketDropped(notify);
   }
   delete notify;
}

void NetConnection::readPacket(BitStream* stream)
{
   if (eventReadPacket(stream))
      ghostReadPacket(stream);
}

void NetConnection::writePacket(BitStream* stream, PacketNotify* notify)
{
   eventWritePacket(stream, notify);
   ghostWritePacket(stream, notify);
}

void NetConnection::onPacketDelivered(PacketNotify* notify)
{
   eventPacketDelivered(notify);
   ghostPacketDelivered(notify);
}

void NetConnection::onPacketDropped(PacketNotify* notify)
{
   eventPacketDropped(notify);
   ghostPacketDropped(notify);
}
