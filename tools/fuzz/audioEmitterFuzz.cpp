// libFuzzer target: ghost updates of the audio emitter. The input is a list
// of records (an op byte, a length byte, then that many bytes of bit
// stream): even ops are read as ghosting reads an update and the client's
// sound update follows; odd ops run the emitter's loop event. Nothing may
// crash or read outside its buffers, and whatever a peer sent, the gaps
// stay sound (0 <= minimum <= maximum) and the channel below 32.
#include "audio/audioSource.h"
#include "core/bitStream.h"
#include "game/objects/audioEmitter.h"
#include "netFuzzSupport.h"

#include <cstdlib>
#include <vector>

namespace
{
class GhostEmitter : public AudioEmitter
{
public:
   GhostEmitter() { mNetFlags |= NetObject::IsGhost; }
};

NetConnection* emitterConnection()
{
   initNetFuzzing();
   auto* connection = new NetConnection;
   connection->allocateReceivingTable();
   return connection;
}

void readUpdate(NetConnection* connection, AudioEmitter& emitter, const uint8_t* bytes,
                size_t length)
{
   std::vector<U8> copy(bytes, bytes + length);
   BitStream stream(copy.data(), S32(copy.size()));
   NetConnection::clearPacketError();
   emitter.unpackUpdate(connection, &stream);
   emitter.update();
   const Audio::Description& d = emitter.getDescription();
   if (d.mMinLoopGap < 0 || d.mMaxLoopGap < d.mMinLoopGap || U32(d.mType) >= Audio::ChannelCount)
      abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static NetConnection* const connection = emitterConnection();
   GhostEmitter emitter;
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    if (op % 2 == 0)
                       readUpdate(connection, emitter, bytes, length);
                    else
                       emitter.processLoopEvent();
                 });
   NetConnection::clearPacketError();
   return 0;
}
