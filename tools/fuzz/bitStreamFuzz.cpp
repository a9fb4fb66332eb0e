// Fuzz target: arbitrary datagrams through the connection protocol's header
// parser, and every bit-stream reader run over arbitrary bytes. Nothing may
// crash, hang, leak or read outside its buffer; refusals show as the stream's
// error flag or a dropped packet.
//
// The input is cut into datagrams by length bytes (L, then L bytes) and fed
// to one protocol end in turn, so that sequences, masks and acknowledgements
// build up across packets. Then the whole input is read as a "reader tour":
// each byte picks the next reader (op % 16) until the stream runs dry.
#include "core/bitStream.h"
#include "sim/net/connectionProtocol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// An end that answers pings into the void and reads a data body as a string.
class FuzzProtocol : public ConnectionProtocol
{
public:
   void transmitPacket(BitStream*) override {}
   void onPacketNotify(bool) override {}
   void onPacketData(BitStream* stream) override
   {
      char text[256];
      stream->readString(text);
   }
};

void feedDatagrams(const U8* data, size_t size)
{
   FuzzProtocol protocol;
   U8 sendBuffer[64];
   for (size_t at = 0; at < size;)
   {
      size_t length = data[at++];
      if (length > size - at)
         length = size - at;
      std::vector<U8> datagram(data + at, data + at + length);
      at += length;
      BitStream stream(datagram.data(), S32(datagram.size()));
      protocol.receivePacket(&stream);
      BitStream reply(sendBuffer, sizeof(sendBuffer)); // keeps lastSentSeq moving
      protocol.buildPacketHeader(&reply, ConnectionProtocol::DataPacket);
   }
}

void readOne(BitStream& stream, U8 op, char stringBuffer[256])
{
   F32 values[16];
   Point3F point;
   MatrixF matrix;
   char text[256];
   switch (op % 16)
   {
   case 0: stream.readFlag(); break;
   case 1: stream.readInt(S32(op >> 3) + 1); break;
   case 2: stream.readSignedInt(S32(op >> 3) + 2); break;
   case 3: stream.readRangedU32(op, U32(op) * 1000 + 3); break;
   case 4: stream.readFloat(S32(op >> 4) + 1); break;
   case 5: stream.readSignedFloat(S32(op >> 4) + 1); break;
   case 6: stream.readPackedPoint(&point, 0.25f); break;
   case 7: stream.readNormalVector(&point, S32(op >> 4) + 1); break;
   case 8: stream.readNormalVector(&point, S32(op >> 4) + 1, 9); break;
   case 9: stream.readTransform(&matrix); break;
   case 10: stream.readString(text); break;
   case 11: stream.setStringBuffer(op & 16 ? stringBuffer : nullptr); break;
   case 12: stream.readBytes(op >> 2, values); break;
   case 13: stream.readClassIndex(S32(op >> 4) + 1, op); break;
   case 14: stream.setPosition(op >> 3); break;
   default: stream.readRangedU32(0, U32_MAX); break;
   }
}

void readerTour(const U8* data, size_t size)
{
   std::vector<U8> bytes(data, data + size);
   BitStream stream(bytes.data(), S32(bytes.size()));
   char stringBuffer[256] = "a shared prefix";
   for (size_t step = 0; step < size && !stream.hasError(); ++step)
      readOne(stream, data[step], stringBuffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   feedDatagrams(data, size);
   readerTour(data, size);
   return 0;
}
