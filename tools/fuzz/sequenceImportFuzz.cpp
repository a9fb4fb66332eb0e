// libFuzzer target: sequence files imported into a fixture shape
// (tests/fixtures/shapes/seqbase24.dts, loaded afresh for every input). An
// accepted file is animated as a user would: every imported sequence is
// played at its start and end through a shape instance, and the collision
// accelerators are built; a refused file must leave the shape as it was.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "shapes/convexHullAccelerator.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
std::vector<U8> readBase()
{
   std::ifstream file(THAUM_FIXTURES "/shapes/seqbase24.dts", std::ios::binary);
   std::vector<U8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   if (bytes.empty())
      abort();
   return bytes;
}

std::unique_ptr<TSShape> loadBase()
{
   static std::vector<U8> bytes = readBase();
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   return std::unique_ptr<TSShape>(static_cast<TSShape*>(constructTSShape(stream)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), Con::init(), quietConsole(),
                          TSShape::initStatics(), true);
   (void)started;
   std::unique_ptr<TSShape> shape = loadBase();
   if (!shape)
      abort();
   const U32 sequencesBefore = shape->sequences.size();
   const U32 rotationsBefore = shape->nodeRotations.size();
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   if (!shape->importSequences(stream))
   {
      if (shape->sequences.size() != sequencesBefore ||
          shape->nodeRotations.size() != rotationsBefore)
         abort();
      return 0;
   }
   TSShapeInstance instance(shape.get(), false);
   TSThread* thread = instance.addThread();
   for (S32 s = 0; s < S32(shape->sequences.size()); ++s)
      for (const F32 pos : {0.0f, 0.999f})
      {
         instance.setSequence(thread, U32(s), pos);
         instance.animate();
      }
   for (S32 d = 0; d < S32(shape->details.size()); ++d)
      shape->getAccelerator(d);
   return 0;
}
