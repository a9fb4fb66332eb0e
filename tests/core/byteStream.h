// A read-only Stream over a byte string, for tests that need a stream before
// the engine's memory stream exists. getStreamSize can be made to claim more
// bytes than there are, so that a short read can be provoked.
#pragma once

#include "core/stream.h"

#include <cstring>
#include <string>

class ByteStream : public Stream
{
public:
   explicit ByteStream(std::string bytes) : mBytes(std::move(bytes)), mClaimedSize(U32(mBytes.size()))
   {
      setStatus(Ok);
   }
   void claimSize(U32 size) { mClaimedSize = size; }

   bool readBytes(U32 size, void* buffer) override
   {
      U32 available = U32(mBytes.size()) - mPosition;
      U32 n = size < available ? size : available;
      std::memcpy(buffer, mBytes.data() + mPosition, n);
      mPosition += n;
      setStatus(n == size ? Ok : EndOfStream);
      return n == size;
   }
   bool writeBytes(U32, const void*) override
   {
      setStatus(IllegalCall);
      return false;
   }
   bool hasCapability(U32 capability) const override
   {
      return (capability & ~U32(CanRead | CanPosition)) == 0;
   }
   U32 getPosition() const override { return mPosition; }
   bool setPosition(U32 position) override
   {
      if (position > mBytes.size())
         return false;
      mPosition = position;
      return true;
   }
   U32 getStreamSize() override { return mClaimedSize; }

private:
   std::string mBytes;
   U32 mClaimedSize;
   U32 mPosition = 0;
};
