// libFuzzer target: a terrain block's ghost updates. The input is a list of
// updates (a length byte, then that many bytes of bit stream) read by one
// client-side block that has a file attached, as ghosting reads them. After
// each update the block is used: its holes applied, heights and normals
// asked and rays cast where the update left it. Nothing may crash, read
// outside its buffers or grow the run list past its limit.
#include "core/bitStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "sim/net/netConnection.h"
#include "terrain/terrData.h"

#include <vector>

namespace
{
volatile F32 gSink;

class FuzzTerrainBlock : public TerrainBlock
{
public:
   FuzzTerrainBlock() { mNetFlags |= IsGhost; }
};

Resource<TerrainFile> makeFile()
{
   ResManager::create();
   auto* file = new TerrainFile;
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         file->mHeightMap[TerrainGrid::index(x, y)] = U16((x * 37 + y * 91) * 13);
   file->buildSquarePyramid();
   ResourceManager->add("fuzz/terrain.ter", file, true);
   return Resource<TerrainFile>(ResourceManager->load("fuzz/terrain.ter"));
}

void useBlock(FuzzTerrainBlock& block)
{
   if (block.getEmptyRuns().size() > S32(TerrainBlock::MaxEmptyRunPairs))
      abort(); // a peer never grows the run list past its limit
   F32 height = 0.0f;
   Point3F normal;
   const F32 size = F32(block.getSquareSize());
   F32 sum = 0.0f;
   for (F32 p : {0.5f, 300.0f * size, -77.25f * size, 1e9f})
      if (block.getHeightAndNormal(Point2F(p, p * 0.5f), &normal, &height))
         sum += height + normal.z;
   RayInfo info;
   if (block.castRay(Point3F(-10 * size, 3 * size, 3000), Point3F(600 * size, 40 * size, -10),
                     &info))
      sum += info.t;
   gSink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   static Resource<TerrainFile> file = makeFile();
   (void)started;
   FuzzTerrainBlock block;
   block.attachFile(file);
   size_t at = 0;
   while (at < size)
   {
      const size_t length = std::min<size_t>(data[at], size - at - 1);
      std::vector<U8> bytes(data + at + 1, data + at + 1 + length);
      at += 1 + length;
      BitStream stream(bytes.data(), S32(bytes.size()));
      NetConnection::clearPacketError();
      block.unpackUpdate(nullptr, &stream);
      useBlock(block);
   }
   NetConnection::clearPacketError();
   return 0;
}
