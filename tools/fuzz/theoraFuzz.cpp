// Fuzz target: Ogg Theora video files given to the video texture. Nothing
// may crash, hang, leak or read outside its buffers; refusals are console
// messages and a texture left unloaded.
//
// The first byte picks the decoder (bit 0), the rest is the file:
//   0  the tests' stand-in decoder (real header layout, its own frame
//      packets): the file is loaded and played to its end on this thread,
//      every frame converted;
//   1  libtheora, when it can be loaded: the file is loaded (headers and
//      decoder set-up).
// With bit 1 set, every whole page of the file gets its checksum made
// right first, so that mutations reach the streams and decoders instead of
// ending at the sync layer's check.
// No sound device is open: a sound track is dropped and the video plays
// silent.
#include "fuzzSupport.h"

#include "../../tests/audio/theoraTestSupport.h"

#include "audio/theoraTexture.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/Null/gfxNullDevice.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
void fixChecksums(std::vector<U8>& file)
{
   size_t at = 0;
   while (at + 27 <= file.size())
   {
      if (std::memcmp(&file[at], "OggS", 4) != 0)
      {
         ++at;
         continue;
      }
      const size_t header = 27 + size_t(file[at + 26]);
      if (at + header > file.size())
         return;
      size_t body = 0;
      for (size_t i = at + 27; i < at + header; ++i)
         body += file[i];
      if (at + header + body > file.size())
         return;
      ogg_page page;
      page.header = &file[at];
      page.header_len = long(header);
      page.body = &file[at + header];
      page.body_len = long(body);
      ogg_page_checksum_set(&page);
      at += header + body;
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumTheoraFuzz");
   if (mkdir("v", 0700) != 0)
      abort();
   startQuietSimulation();
   ResManager::create();
   GFXNullDevice* device = new GFXNullDevice;
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   device->init(GFXVideoMode());
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0 || size > 1 << 20)
      return 0;
   const bool library = data[0] % 2 == 1;
   std::string error;
   if (library && !createLibTheoraDecoder(error))
      return 0;

   std::vector<U8> file(data + 1, data + size);
   if (data[0] & 2)
      fixChecksums(file);
   putResourceFile("v", "in.ogv", file.data(), file.size());

   TheoraTexture::setDecoderFactory(library ? nullptr : &StandInVideo::create);
   {
      VideoClock clock;
      TheoraTexture texture;
      texture.setClock(&clock);
      if (texture.setFile("v/in.ogv", false, false) && !library)
         texture.runPlayback();
   }
   StandInVideo::reset();
   ResourceManager->purge();
   return 0;
}
