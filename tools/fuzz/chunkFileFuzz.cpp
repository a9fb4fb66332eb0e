// libFuzzer target: ".chunk" bytes through ChunkFile::load. A tree that loads
// is saved, loaded again and saved again: both saves must be the same bytes.
#include "core/chunkFile.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::vector<char> readAll(const char* path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads a tree from bytes; the root, or null.
SimChunk* loadBytes(std::vector<U8> bytes)
{
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   ChunkFile file;
   return file.load(stream) ? file.root.getObject() : nullptr;
}

std::vector<char> saveTree(SimChunk* root, const char* path)
{
   ChunkFile file;
   file.root = root;
   if (!file.save(path))
      abort();
   return readAll(path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (enterScratchDirectory("chunkFuzz"), startQuietSimulation(),
                          ResManager::create(), initChunkMappings(), true);
   (void)started;
   SimChunk* root = loadBytes(std::vector<U8>(data, data + size));
   if (!root)
      return 0;
   std::vector<char> first = saveTree(root, "out/first.chunk");
   root->deleteObject();
   SimChunk* again = loadBytes(std::vector<U8>(first.begin(), first.end()));
   if (!again)
      abort();
   std::vector<char> second = saveTree(again, "out/second.chunk");
   again->deleteObject();
   if (first != second)
      abort();
   return 0;
}
