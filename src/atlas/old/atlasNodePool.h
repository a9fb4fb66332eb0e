// AtlasNodePool: the small-record pools of the first-generation chunk
// terrain (requester records, load requests). Records are cut from blocks of
// 16,376 bytes and recycled through a free list, so that requests made every
// frame allocate nothing once the pool is warm; when the last record comes
// back every block is freed. Not locked: main thread only.
#pragma once

#include "platform/types.h"

#include <new>
#include <vector>

template <typename T> class AtlasNodePool
{
public:
   static constexpr U32 BlockBytes = 16376;
   static constexpr U32 PerBlock = BlockBytes / sizeof(T);
   static_assert(sizeof(T) >= sizeof(void*) && PerBlock > 0);

   AtlasNodePool() = default;
   ~AtlasNodePool() { freeBlocks(); }
   AtlasNodePool(const AtlasNodePool&) = delete;
   AtlasNodePool& operator=(const AtlasNodePool&) = delete;

   // A record filled with value.
   T* allocate(const T& value)
   {
      ++mInUse;
      void* place;
      if (mFree)
      {
         place = mFree;
         mFree = mFree->next;
      }
      else
      {
         if (mUsedInLastBlock == PerBlock)
         {
            mBlocks.push_back(static_cast<T*>(::operator new(BlockBytes)));
            mUsedInLastBlock = 0;
         }
         place = mBlocks.back() + mUsedInLastBlock++;
      }
      return new (place) T(value);
   }

   void release(T* node)
   {
      node->~T();
      FreeNode* free = reinterpret_cast<FreeNode*>(node);
      free->next = mFree;
      mFree = free;
      if (--mInUse == 0)
         freeBlocks();
   }

   U32 getInUse() const { return mInUse; }
   U32 getBlockCount() const { return U32(mBlocks.size()); }

private:
   struct FreeNode
   {
      FreeNode* next;
   };

   void freeBlocks()
   {
      for (T* block : mBlocks)
         ::operator delete(block);
      mBlocks.clear();
      mFree = nullptr;
      mUsedInLastBlock = PerBlock;
   }

   std::vector<T*> mBlocks;
   FreeNode* mFree = nullptr;
   U32 mUsedInLastBlock = PerBlock;
   U32 mInUse = 0;
};
