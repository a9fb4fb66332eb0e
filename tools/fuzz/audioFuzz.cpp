// Fuzz target: audio datablock packets and sound files. Nothing may crash,
// hang, leak or read outside its buffers; refusals are console messages and
// clamped or default values.
//
// The first byte picks what the rest is (byte % 6):
//   0-3  a packet of AudioDescription, AudioProfile, AudioEnvironment or
//        AudioSampleEnvironment: unpacked into a new object, registered (its
//        clamps run), packed again and read back into another object;
//   4    a WAV file, decoded;
//   5    an Ogg Vorbis file, decoded whole, then opened again and sought to
//        sample, page, time and byte positions taken from its last bytes.
#include "fuzzSupport.h"

#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "audio/vorbisFile.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
const char* const kDataBlockClasses[] = {"AudioDescription", "AudioProfile", "AudioEnvironment",
                                         "AudioSampleEnvironment"};

SimDataBlock* create(U32 kind)
{
   return static_cast<SimDataBlock*>(AbstractClassRep::createByName(kDataBlockClasses[kind]));
}

void fuzzDataBlock(U32 kind, const U8* data, size_t size)
{
   std::vector<U8> packet(data, data + size);
   BitStream in(packet.data(), S32(packet.size()));
   SimDataBlock* block = create(kind);
   block->unpackData(&in);
   if (!in.hasError() && block->registerObject())
   {
      U8 buffer[1500];
      BitStream out(buffer, sizeof(buffer));
      block->packData(&out);
      std::unique_ptr<SimDataBlock> copy(create(kind));
      BitStream back(buffer, S32(out.getPosition()));
      copy->unpackData(&back);
   }
   block->deleteObject();
}

void fuzzWav(const U8* data, size_t size)
{
   std::vector<U8> file(data, data + size);
   MemStream stream(U32(file.size()), file.data(), true, false);
   AudioSampleData samples;
   AudioBuffer::decodeWAV(stream, "fuzz.wav", samples);
}

// A position in 0..range picked by two bytes of the input.
S64 pick(const std::vector<U8>& file, size_t from, S64 range)
{
   if (range <= 0 || file.size() < from + 2)
      return 0;
   U32 fraction = file[file.size() - from - 1] | (file[file.size() - from - 2] << 8);
   return range * S64(fraction) / 65535;
}

void fuzzOgg(const U8* data, size_t size)
{
   std::vector<U8> file(data, data + size);
   MemStream stream(U32(file.size()), file.data(), true, false);
   AudioSampleData samples;
   AudioBuffer::decodeOgg(stream, "fuzz.ogg", samples);

   MemStream again(U32(file.size()), file.data(), true, false);
   OggVorbisFile reader;
   if (reader.ov_open(&again, nullptr, 0) != 0)
      return;
   char pcm[4096];
   S64 total = reader.ov_pcm_total(-1);
   reader.ov_pcm_seek(pick(file, 0, total));
   reader.ov_read(pcm, sizeof(pcm), false, nullptr);
   reader.ov_pcm_seek_page(pick(file, 2, total));
   reader.ov_read(pcm, sizeof(pcm), true, nullptr);
   reader.ov_time_seek(F64(pick(file, 4, 1000)) / 1000.0 * reader.ov_time_total(-1));
   reader.ov_time_tell();
   reader.ov_raw_seek(pick(file, 6, S64(file.size())));
   reader.readPcm(pcm, sizeof(pcm));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumAudioFuzz");
   if (mkdir("vexa", 0700) != 0)
      abort();
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   ResManager::create();
   const char* paths[] = {"vexa"};
   ResourceManager->setModPaths(1, paths);
   // Datablocks that received ids can name.
   create(0)->registerObject(3);
   create(3)->registerObject(4);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0)
      return 0;
   U32 kind = data[0] % 6;
   if (kind < 4)
      fuzzDataBlock(kind, data + 1, size - 1);
   else if (kind == 4)
      fuzzWav(data + 1, size - 1);
   else
      fuzzOgg(data + 1, size - 1);
   return 0;
}
