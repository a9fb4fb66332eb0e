// Fuzz target: arbitrary bytes from the game server, read as frames through a
// real socket, and every field reader run over arbitrary bodies. Nothing may
// crash, hang, leak or read outside its buffers; refusals are exceptions.
//
// Frames of type 250 hold a "field tour": each u8 picks the next field to
// read (op % 11), until the body is used up or a reader refuses.
#include "console/console.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/utility/exception.h"


#include <cstddef>
#include <cstdint>

using namespace Thaumarchs::GameServer;

namespace
{
struct Colour
{
   Colour(U8 r, U8 g, U8 b, U8 a) : red(r), green(g), blue(b), alpha(a) {}
   U8 red, green, blue, alpha;
};

void readOneField(NetworkStream& stream, U8 op)
{
   switch (op % 11)
   {
   case 0: stream.readU8(); break;
   case 1: stream.readBool(); break;
   case 2: stream.readU16(); break;
   case 3: stream.readU32(); break;
   case 4: stream.readF32(); break;
   case 5: stream.readString(); break;
   case 6: stream.readText(); break;
   case 7: stream.readColor<Colour>(); break;
   case 8: stream.readBlob(); break;
   case 9:
      for (U32 n = stream.readCount(2); n > 0; --n)
         stream.readU16();
      break;
   default:
      for (U32 n = stream.readSignedCount(1); n > 0; --n)
         stream.readU8();
      break;
   }
}

class FieldTourMessage : public NetworkMessage
{
public:
   static constexpr U8 Type = 250;
   FieldTourMessage() : NetworkMessage(Type) {}
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override
   {
      while (stream.getFrameRemaining() > 0)
         readOneField(stream, stream.readU8());
   }
};

void quiet(U32, const char*) {}

bool setUp()
{
   NetworkMessage::registerType(FieldTourMessage::Type,
                                [] { return std::unique_ptr<NetworkMessage>(new FieldTourMessage); });
   Con::addConsumer(quiet);
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   int ends[2];
   if (!feedSocketPair(data, size, ends))
      return 0;
   {
      Socket socket(ends[0]);
      try
      {
         for (int frame = 0; frame < 256; ++frame)
            NetworkMessage::receive(&socket);
      }
      catch (const Thaumarchs::Exception&)
      {
         // refused input or the end of the bytes: both are the expected ends
      }
   }
   ::close(ends[1]);
   return 0;
}
