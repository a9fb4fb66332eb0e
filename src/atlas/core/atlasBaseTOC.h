// AtlasBaseTOC<StubType>: a TOC that owns an array of stubs of one type.
#pragma once

#include "atlas/core/atlasTOC.h"

#include <memory>

// The base of every stub; no data.
class AtlasBaseStub
{
public:
   virtual ~AtlasBaseStub() = default;
};

template <typename StubType>
class AtlasBaseTOC : public AtlasTOC
{
public:
   using AtlasTOC::AtlasTOC;

   StubType* getStub(U32 index) { return index < mStubCount ? &mStubs[index] : nullptr; }
   StubType* getStub(S32 level, S32 x, S32 y) { return getStub(nodeIndex(level, x, y)); }
   U32 getStubCount() const { return mStubCount; }
   // The stub's index (its position in the array).
   U32 getStubIndex(const StubType* stub) const { return U32(stub - mStubs.get()); }

   // Replaces the stubs by `count` default ones.
   void allocateStubs(U32 count)
   {
      mStubs.reset(count ? new StubType[count] : nullptr);
      mStubCount = count;
   }

protected:
   std::unique_ptr<StubType[]> mStubs;
   U32 mStubCount = 0;
};
