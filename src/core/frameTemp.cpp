#include "core/frameTemp.h"

#include "platform/platformAssert.h"

#include <cstdlib>
#include <thread>

namespace
{
U8* gBuffer = nullptr;
U32 gTop = 0;
U32 gSize = 0;
// The thread that made the buffer: the only one that may use it (there is
// no lock, and another thread's mark would free the owner's memory).
std::thread::id gOwner;

bool onOwnerThread()
{
   return std::this_thread::get_id() == gOwner;
}
} // namespace

namespace FrameTemp
{
void init(U32 size)
{
   if (gBuffer)
      return;
   gBuffer = static_cast<U8*>(std::malloc(size));
   gSize = gBuffer ? size : 0;
   gTop = 0;
   gOwner = std::this_thread::get_id();
}

void shutdown()
{
   std::free(gBuffer);
   gBuffer = nullptr;
   gTop = 0;
   gSize = 0;
}

bool isInitialized()
{
   return gBuffer != nullptr;
}

U32 getTop()
{
   return gTop;
}

void setTop(U32 top)
{
   AssertFatal(!gBuffer || onOwnerThread(), "FrameTemp::setTop - not the buffer's thread");
   AssertFatal(top <= gSize, "FrameTemp::setTop - top beyond the buffer");
   gTop = top <= gSize ? top : gSize;
}

U32 getSize()
{
   return gSize;
}

void* alloc(U32 size)
{
   if (!gBuffer)
      init();
   AssertFatal(onOwnerThread(), "FrameTemp::alloc - not the buffer's thread");
   U32 rounded = (size + 3) & ~U32(3);
   if (rounded < size || rounded > gSize - gTop)
   {
      AssertFatal(false, "FrameTemp::alloc - the frame-temporary buffer is exhausted");
      return nullptr;
   }
   void* block = gBuffer + gTop;
   gTop += rounded;
   return block;
}
} // namespace FrameTemp
