// libFuzzer target: light-cache (".ml") bytes through PersistInfo::read. The
// first input byte picks the light maps' form (odd: the raw engine form, as
// a lighting profile quality other than 0 selects), the rest is the file.
// Whatever the counts and lengths, nothing may read outside the bytes or
// allocate beyond what they can hold; a list that reads and can be written
// again (a terrain's map may be in a form the PNG writer does not take) must
// read back and write the same bytes.
//
// Every interior chunk of a list that reads is then restored into a placed
// copy of the fuzz corpus's floor slab (a client-side interior with a 1 x 1
// light map and direction map, on the null device): nothing may be written
// outside its bitmaps, and whatever was restored, its own maps keep the
// base's sizes. The copy's own maps go back to the base's after each input.
#include "core/memStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorRes.h"
#include "lighting/interiorProxy.h"
#include "lighting/lightManager.h"
#include "lighting/persistInfo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
class SlabGhost : public InteriorInstance
{
public:
   explicit SlabGhost(U32 crc)
   {
      mNetFlags |= NetObject::IsGhost;
      mCrc = crc;
   }
};

const char* const kSlab = "common/interiors/slab.dif";

InteriorInstance* placeSlab(InteriorInstance* object)
{
   object->mInteriorFileName = StringTable::insert(kSlab);
   if (!object->registerObject())
   {
      delete object;
      return nullptr;
   }
   return object;
}

// The client's copy of the slab; null when the corpus file is missing.
InteriorInstance* slabGhost()
{
   enterScratchDirectory("lightCacheFuzz");
   ResManager::create();
   ResourceManager->registerExtension(".dif", createInteriorResource);
   GFXNullDevice* device = new GFXNullDevice;
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   device->init(GFXVideoMode());
   std::ifstream file(THAUM_FIXTURES "/../../tools/fuzz/corpus/interiorFileFuzz/slab",
                      std::ios::binary);
   const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
   if (bytes.empty())
      return nullptr;
   std::filesystem::create_directories("common/interiors");
   putResourceFile("common", "interiors/slab.dif", bytes.data(), bytes.size());
   static InteriorInstance* server = placeSlab(new InteriorInstance);
   static InteriorInstance* ghost =
       server ? placeSlab(new SlabGhost(server->getFileCrc())) : nullptr;
   // Both leave the containers before the process ends.
   atexit(
       []
       {
          if (ghost)
             ghost->deleteObject();
          if (server)
             server->deleteObject();
       });
   return ghost;
}

void restoreInteriorChunks(PersistInfo& info)
{
   static InteriorInstance* slab = slabGhost();
   if (!slab)
      return;
   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   const S32 handle = slab->getDetailLevel(0)->mLMHandle;
   const S32 entry = slab->getLightMapEntry();
   for (auto& chunk : info.chunks)
   {
      if (chunk->chunkType != PersistInfo::PersistChunk::InteriorChunkType)
         continue;
      SceneLighting::InteriorProxy proxy(slab, false);
      proxy.restoreFromChunk(chunk.get());
      const Vector<GFXTexHandle>* own = manager.getLightMapList(handle, entry);
      const Vector<GFXTexHandle>* base = manager.getLightMapList(handle, 0);
      for (U32 j = 0; own && base && j < own->size(); ++j)
         if ((*own)[j] && (*base)[j] &&
             ((*own)[j].getWidth() != (*base)[j].getWidth() ||
              (*own)[j].getHeight() != (*base)[j].getHeight()))
            abort();
   }
   manager.releaseInstanceTextures(handle, entry);
}

// The written bytes; empty when the list does not write.
std::vector<U8> writeList(PersistInfo& info)
{
   std::vector<U8> out(1u << 22);
   MemStream stream(U32(out.size()), out.data(), false, true);
   if (!info.write(stream))
      return {};
   out.resize(stream.getPosition());
   return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1 || size > (1u << 18))
      return 0;
   LightManager::prefs().lightingProfileQuality = data[0] & 1;
   std::vector<U8> bytes(data + 1, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   PersistInfo info;
   if (!info.read(stream))
      return 0;
   restoreInteriorChunks(info);
   const std::vector<U8> first = writeList(info);
   if (first.empty())
      return 0;
   MemStream again(U32(first.size()), const_cast<U8*>(first.data()), true, false);
   PersistInfo back;
   if (!back.read(again) || writeList(back) != first)
      abort();
   return 0;
}
