// Pieces of the table generation commands (atlasTableTools.cpp) that tests
// reach directly.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

class IStreamedImageReader;
class Stream;

// A raw heightfield: mWidth x mHeight little-endian u16 samples, row-major,
// each kept as sample / 16.
class HeightfieldReader
{
public:
   // False, with an error, when the stream holds fewer samples (nothing is
   // kept then).
   bool read(Stream& stream);
   F32 at(S32 row, S32 column) const
   {
      return mHeights[size_t(row) * size_t(mWidth) + size_t(column)];
   }

   S32 mWidth = 0;
   S32 mHeight = 0;
   std::vector<F32> mHeights;
};

// The tile name for (column, row) from a pattern of at most two integer
// conversions (%d, %i, %u, %x, %X with flags and width) and "%%"; false for
// any other conversion or a name of 512 characters or more.
bool formatTileName(const char* pattern, S32 first, S32 second, std::string& out);

// One RGBA pixel's weights cut so that they sum to at most 255, alpha
// first, then blue, green and red.
void normalizeOpacity(U8* pixel);

// The large-image command's work over any line reader: true when every leaf
// was stored and the tree built.
bool generateTextureTOCFromImage(IStreamedImageReader& reader, const char* imagePath, S32 treeDepth,
                                 const char* outFile);
