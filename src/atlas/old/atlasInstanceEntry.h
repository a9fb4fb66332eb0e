// AtlasInstanceEntry: one terrain object's state for one chunk of its
// chunk file: whether the chunk is replaced by its four children this frame
// (split), how far its vertices are morphed towards the coarser level, and
// which references on the chunk's geometry and texture tile the object
// holds. Entry i belongs to resource entry i.
//
// lod: high byte the chunk's level, low byte the morph amount 0..255. A
// chunk splits when the wanted lod passes its level's range, all four
// children are resident, every ancestor and each neighbour's grandparent
// can split too, and its morph factor has fallen to 0.1 or below. Children
// are drawn front to back from the viewpoint; a chunk below the tile
// file's depth draws with its nearest textured ancestor's tile.
//
// Every function reads the current terrain object and resource of the
// context (atlasResource.h); main thread only.
#pragma once

#include "platform/types.h"

class AtlasResourceEntry;

class AtlasInstanceEntry
{
public:
   AtlasInstanceEntry() = default;

   // Links the resource entry and the entries at its neighbours', children's
   // and parent's positions in the array this entry lives in.
   void init(AtlasResourceEntry* resourceEntry, AtlasInstanceEntry* array,
             const AtlasResourceEntry* first);

   bool isSplit() const;
   bool canSplit();
   void doSplit();
   void clear();
   void update();
   void warmUp(F32 priority);
   void releaseGeometrySubtree();
   void updateTexture();
   void releaseTextureSubtree();
   void render(S32 planeMask);

   AtlasResourceEntry* mResourceEntry = nullptr;
   AtlasInstanceEntry* mNeighbors[4] = {nullptr, nullptr, nullptr, nullptr};
   AtlasInstanceEntry* mChildren[4] = {nullptr, nullptr, nullptr, nullptr};
   AtlasInstanceEntry* mParent = nullptr;
   F32 mMorph = 1.0f;
   U16 mLod = 0;
   bool mSplit = false;
   bool mGeometryHeld = false;
   bool mTextureHeld = false;

private:
   bool hasChildren() const { return mChildren[0] != nullptr; }
   // Chunk edge in object units: 2^(D - level - 1) leaf chunk sizes.
   F32 chunkSize() const;
   void bindTile();
   void drawChunk();
};
