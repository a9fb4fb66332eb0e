// Bit-stream strings: a fixed Huffman code over byte values, and the
// shared-prefix scheme that sends only what a text adds to the previous one.
//
// Coded text: flag (1 coded, 0 raw), length L in 8 bits, then L codes or L raw
// bytes. A text is coded only when its codes take fewer than 8 x L bits.
// With a string buffer a text is preceded by a flag; when set, an 8-bit count
// j of leading bytes shared with the previous text follows and only the rest
// is coded.
#include "core/bitStream.h"

#include <algorithm>
#include <cstring>

namespace
{
// Byte frequencies of typical script and name text; a leaf's weight is its
// frequency + 1, so bytes not listed weigh 1.
struct Frequency
{
   U8 byte;
   U16 count;
};
constexpr Frequency kFrequencies[] = {
   {9, 329},    {10, 21},    {32, 2809},  {33, 68},   {35, 27},   {37, 58},   {38, 3},
   {39, 62},    {40, 4},     {41, 7},     {44, 15},   {45, 65},   {46, 554},  {47, 3},
   {48, 394},   {49, 404},   {50, 189},   {51, 117},  {52, 30},   {53, 51},   {54, 27},
   {55, 15},    {56, 34},    {57, 32},    {58, 80},   {59, 1},    {60, 142},  {61, 3},
   {62, 142},   {63, 39},    {65, 144},   {66, 125},  {67, 44},   {68, 122},  {69, 275},
   {70, 70},    {71, 135},   {72, 61},    {73, 127},  {74, 8},    {75, 12},   {76, 113},
   {77, 246},   {78, 122},   {79, 36},    {80, 185},  {81, 1},    {82, 149},  {83, 309},
   {84, 335},   {85, 12},    {86, 11},    {87, 14},   {88, 54},   {89, 151},  {92, 2},
   {95, 211},   {97, 2090},  {98, 344},   {99, 736},  {100, 993}, {101, 2872}, {102, 701},
   {103, 605},  {104, 646},  {105, 1552}, {106, 328}, {107, 305}, {108, 1240}, {109, 735},
   {110, 1533}, {111, 1713}, {112, 562},  {113, 3},   {114, 1775}, {115, 1149}, {116, 1469},
   {117, 979},  {118, 407},  {119, 553},  {120, 59},  {121, 279}, {122, 31},  {126, 68},
};

// The process-wide code: 256 leaves (one per byte value) and up to 256 nodes;
// node 0 is a copy of the root. A child v >= 0 is node v, v < 0 is leaf ~v.
class HuffmanTables
{
public:
   struct Leaf
   {
      U32 weight;
      U8 codeLength;
      U8 symbol;
      U32 code; // first bit in the lowest position
   };
   struct Node
   {
      U32 weight;
      S16 child0;
      S16 child1;
   };

   // Built on first use.
   static const HuffmanTables& get();

   Leaf leaves[256];
   Node nodes[256];

private:
   HuffmanTables();
   void buildTree();
   void assignCodes(S16 index, U32 code, U32 depth);
};

// A work-list item: a node index (>= 0) or a leaf (~byte), with its weight.
struct WorkItem
{
   S16 index;
   U32 weight;
};

// Picks the lightest and the second lightest item (the first of equal
// weights); an item lighter than the lightest pushes it to second place.
void findTwoLightest(const WorkItem* items, U32 count, U32* first, U32* second)
{
   U32 weight1 = U32_MAX, weight2 = U32_MAX;
   for (U32 i = 0; i < count; ++i)
   {
      if (items[i].weight < weight1)
      {
         weight2 = weight1, *second = *first;
         weight1 = items[i].weight, *first = i;
      }
      else if (items[i].weight < weight2)
         weight2 = items[i].weight, *second = i;
   }
}
HuffmanTables::HuffmanTables()
{
   for (U32 i = 0; i < 256; ++i)
      leaves[i] = {1, 0, U8(i), 0};
   for (const Frequency& f : kFrequencies)
      leaves[f.byte].weight = 1u + f.count;
   buildTree();
   assignCodes(0, 0, 0);
}

// Merges the two lightest items into a new node until one is left. The node
// takes the lower slot; the list's last item fills the higher one.
void HuffmanTables::buildTree()
{
   WorkItem items[256];
   for (U32 i = 0; i < 256; ++i)
      items[i] = {S16(~i), leaves[i].weight};
   U32 count = 256, nodeCount = 1; // node 0 is the root, filled at the end
   while (count > 1)
   {
      U32 first = 0, second = 0;
      findTwoLightest(items, count, &first, &second);
      Node& node = nodes[nodeCount];
      node = {items[first].weight + items[second].weight, items[first].index, items[second].index};
      U32 low = std::min(first, second), high = std::max(first, second);
      items[low] = {S16(nodeCount++), node.weight};
      if (high != count - 1)
         items[high] = items[count - 1];
      --count;
   }
   nodes[0] = nodes[nodeCount - 1];
}

// Walks the tree: child 0 appends a 0 bit, child 1 a 1 bit, the first
// decision in the lowest bit.
void HuffmanTables::assignCodes(S16 index, U32 code, U32 depth)
{
   if (index < 0)
   {
      Leaf& leaf = leaves[U8(~index)];
      leaf.code = code;
      leaf.codeLength = U8(depth);
      return;
   }
   assignCodes(nodes[index].child0, code, depth + 1);
   assignCodes(nodes[index].child1, depth < 32 ? code | (1u << depth) : code, depth + 1);
}

const HuffmanTables& HuffmanTables::get()
{
   static const HuffmanTables tables;
   return tables;
}

// Copies a 0-terminated text cut to maxLength bytes; the two may overlap.
void copyString(char* to, const char* from, size_t maxLength = BitStream::MaxStringLength)
{
   size_t length = strnlen(from, maxLength);
   std::memmove(to, from, length);
   to[length] = 0;
}
} // namespace

// --- coded text ---------------------------------------------------------------------------

void BitStream::writeHuffBuffer(const char* text, S32 maxLen)
{
   if (!text)
   {
      writeFlag(false);
      writeInt(0, 8);
      return;
   }
   const HuffmanTables& huff = HuffmanTables::get();
   U32 len = U32(strnlen(text, U32(std::clamp(maxLen, 0, MaxStringLength))));
   U32 codedBits = 0;
   for (U32 i = 0; i < len; ++i)
      codedBits += huff.leaves[U8(text[i])].codeLength;
   bool coded = codedBits < len * 8;
   writeFlag(coded);
   writeInt(S32(len), 8);
   if (!coded)
      return writeBits(S32(len * 8), text);
   for (U32 i = 0; i < len; ++i)
   {
      const HuffmanTables::Leaf& leaf = huff.leaves[U8(text[i])];
      writeInt(S32(leaf.code), leaf.codeLength);
   }
}

void BitStream::readHuffBuffer(char* buffer, U32 capacity)
{
   const HuffmanTables& huff = HuffmanTables::get();
   bool coded = readFlag();
   U32 len = U32(readInt(8));
   buffer[0] = 0;
   if (len + 1 > capacity)
      return setError();
   if (!coded)
      readBits(S32(len * 8), buffer);
   for (U32 i = 0; coded && i < len && !mError; ++i)
   {
      S16 index = 0;
      while (index >= 0 && !mError)
         index = readFlag() ? huff.nodes[index].child1 : huff.nodes[index].child0;
      buffer[i] = char(U8(~index));
   }
   buffer[mError ? 0 : len] = 0;
}

// --- strings with the shared prefix ---------------------------------------------------------

void BitStream::writeString(const char* text, S32 maxLen)
{
   if (!text)
      text = "";
   maxLen = std::clamp(maxLen, 0, MaxStringLength);
   if (mStringBuffer)
   {
      S32 shared = 0;
      while (shared < maxLen && text[shared] && mStringBuffer[shared] == text[shared])
         ++shared;
      copyString(mStringBuffer, text, size_t(maxLen));
      if (writeFlag(shared > 2))
      {
         writeInt(shared, 8);
         return writeHuffBuffer(text + shared, maxLen - shared);
      }
   }
   writeHuffBuffer(text, maxLen);
}

// A shared count beyond the previous text, or a text running past the
// 256-byte buffer, cannot come from a sound writer: the error flag is set and
// the text is empty.
void BitStream::readString(char buffer[256])
{
   buffer[0] = 0;
   if (mStringBuffer && readFlag())
   {
      U32 shared = U32(readInt(8));
      if (shared > strnlen(mStringBuffer, MaxStringLength))
         return setError();
      readHuffBuffer(mStringBuffer + shared, MaxStringLength + 1 - shared);
      if (mError)
         return;
      return copyString(buffer, mStringBuffer);
   }
   readHuffBuffer(buffer, MaxStringLength + 1);
   if (mStringBuffer)
      copyString(mStringBuffer, buffer);
}
