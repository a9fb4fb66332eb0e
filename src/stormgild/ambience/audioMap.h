// AudioMap: a greyscale picture laid over the battle's terrain that scales an
// ambient sound's volume by where the camera stands. Each byte is a factor
// of 0..255 (read as 0..1).
//
// Layout in memory: width x height bytes, row 0 first; row r is the picture's
// row height - 1 - r, so the picture's bottom row lies at the lowest y.
//
// Every map shares one terrain extent (origin x, origin y and size, in world
// units): the mission scripts' "getAtlasSizeInfo()" answers "originX originY",
// and the size is twice the absolute origin x. The last map loaded sets it.
// Main thread only.
#pragma once

#include "platform/types.h"

#include <vector>

namespace Thaumarchs
{
class AudioMap
{
public:
   // Where on the terrain every map lies.
   struct Extent
   {
      S32 originX = 0;
      S32 originY = 0;
      S32 size = 0;
   };
   static const Extent& getExtent() { return sExtent; }

   // Folder the maps' pictures are looked up in.
   static constexpr const char* Folder = "vexa/data/missions/";

   // Reads the terrain extent from the mission scripts and the picture
   // Folder + name (with the bitmap loader's extensions). False (with a
   // console error) when no extent is given, the extent has no size, or the
   // picture is missing or not 8-bit single-channel; the map is empty then.
   // It runs a script, which may delete anything: a holder of the map reads
   // the extent itself and then loads the picture alone.
   bool load(const char* name) { return readExtent() && loadPicture(name); }
   // Sets the shared extent from "getAtlasSizeInfo();"; false when the load
   // cannot go on (no answer, or an extent of size 0).
   static bool readExtent();
   // The picture alone, against the extent already read.
   bool loadPicture(const char* name);
   void clear();
   bool isLoaded() const { return !mBytes.empty(); }

   // The factor (0..1) under world (x, y): the nearest cell, held inside the map.
   F32 sample(F32 x, F32 y) const;

   U16 getWidth() const { return mWidth; }
   U16 getHeight() const { return mHeight; }
   // Row r, column c (row 0 lowest in y).
   U8 at(U32 column, U32 row) const { return mBytes[row * mWidth + column]; }

private:
   static Extent sExtent;
   U16 mWidth = 0;
   U16 mHeight = 0;
   std::vector<U8> mBytes;
};
} // namespace Thaumarchs
