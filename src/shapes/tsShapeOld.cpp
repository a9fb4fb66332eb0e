// Shape files of version 18 and below. They store their fields as one plain
// little-endian sequence (every field S32 unless said otherwise):
//
//   radius tubeRadius (F32) center (3 F32) bounds (6 F32)
//   numNodes, per node: nameIndex parentIndex (below 17: and a byte dropped)
//   numObjects, per object: nameIndex numMeshes startMeshIndex nodeIndex
//   numDecals, per decal: nameIndex numMeshes startMeshIndex objectIndex
//   numIflMaterials, per material: nameIndex materialSlot
//   numSubShapes; first nodes; a word dropped; first objects; a word
//     dropped; first decals
//   below 16: numMeshIndices and the mesh indices
//   below 17: keyframe count and keyframes (node, object, decal state)
//   numNodeStates, per state: rotation (4 S16) translation (3 F32); the
//     first numNodes states are the default pose
//   numObjectStates (vis F32, frame, material frame)
//   numDecalStates (one word each)
//   numTriggers (state, pos F32)
//   numDetails (nameIndex subShapeNum objectDetailNum size F32)
//   the sequences (count, then the records with name indices)
//   numMeshes, per mesh: kind and, unless the kind is 4, an old mesh record
//   numNames, per name: length and that many bytes
//   non-zero when a material list follows; the material list
//   numSkins old skin records (kind 1, no kind word); when there are
//     skins: a word dropped and the first skin of each detail
//
// Old mesh record: numFrames numMatFrames; numVerts + 3 F32 each; numTVerts
// + 2 F32 each; a normal count + 3 F32 each; numPrimitives and per
// primitive start, numElements (S16 each; 17 and below S32 cut to 16 bits)
// and the material word; numIndices + indices (S16; 17 and below S32 cut);
// vertsPerFrame, flags; then by kind: skin: initial vertices, their
// normals, initial transforms (16 F32), three counted weight arrays with
// the counted node indices between the second and the third; sorted:
// counted clusters (8 words) and four counted arrays, a byte (always write
// depth); decal: counted start primitives, from 17 two counted arrays
// dropped, materialIndex.
//
// The converter writes all of it into three buffers in the order and with
// the guards that assemble reads (tsShape.cpp), so that the normal assembly
// builds the shape. Every count is checked against what the file still
// holds before it is used, and every array whose count the buffers do not
// repeat must agree with the count they do hold: a file that breaks this
// fails with "Error: bad shape file." before anything is assembled.
#include "shapes/tsShape.h"

#include "console/console.h"
#include "core/stream.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"

#include <algorithm>
#include <cstring>

// The three conversion buffers and their guard counters.
struct TSOldShapeStreams
{
   Vector<S32> s32;
   Vector<S16> s16;
   Vector<S8> s8;
   S32 guard32 = 0, guard16 = 0, guard8 = 0;

   void clear()
   {
      s32.clear();
      s16.clear();
      s8.clear();
      guard32 = guard16 = guard8 = 0;
   }
   template <class T> static void put(Vector<T>& buffer, T value)
   {
      // Grown in steps of 25,000 values.
      const U32 needed = buffer.size() + 1;
      if (needed > buffer.capacity())
         buffer.reserve(needed / 25000 * 25000 + 25000);
      buffer.push_back(value);
   }
   void put32(S32 value) { put(s32, value); }
   void putFloat(F32 value)
   {
      S32 bits;
      std::memcpy(&bits, &value, sizeof(bits));
      put32(bits);
   }
   void put16(S16 value) { put(s16, value); }
   void put8(S8 value) { put(s8, value); }
   void guard()
   {
      put32(guard32);
      put16(S16(guard16));
      put8(S8(guard8));
      guard32 = (guard32 + 1) & 0x7FFFFFFF;
      guard16 = (guard16 + 1) & 0x7FFF;
      guard8 = (guard8 + 1) & 0x7F;
   }
};

Vector<S32> TSShape::smOldKeyframes;
Vector<S32> TSShape::smOldFirstKeyframes;

namespace
{
enum Header : S32
{
   HNodes,
   HObjects,
   HDecals,
   HSubShapes,
   HIflMaterials,
   HNodeStates,
   HObjectStates,
   HDecalStates,
   HTriggers,
   HDetails,
   HMeshes,
   HSkins,
   HNames,
   HSmallestSize,
   HSmallestDetail,
   HeaderWords,
};

// Reads the old file's fields, each checked against the stream, and copies
// them into the buffers. The first failure sticks: every later read answers
// 0 and writes nothing.
class OldReader
{
public:
   OldReader(Stream& stream, TSOldShapeStreams& out) : mStream(stream), mOut(out) {}

   bool ok() const { return mOk && mStream.getStatus() == Stream::Ok; }
   void fail() { mOk = false; }
   bool check(bool condition)
   {
      if (!condition)
         mOk = false;
      return mOk;
   }

   template <class T> T value()
   {
      T read = 0;
      if (mOk && !mStream.read(&read))
         mOk = false;
      return mOk ? read : 0;
   }
   S32 word() { return value<S32>(); }
   S16 half() { return value<S16>(); }
   U8 byte() { return value<U8>(); }
   // A count of records of bytesEach bytes that the stream still holds.
   S32 count(S32 bytesEach)
   {
      const S32 n = word();
      const U64 left = U64(mStream.getStreamSize()) -
                       std::min<U64>(mStream.getStreamSize(), mStream.getPosition());
      check(n >= 0 && U64(n) * U64(bytesEach) <= left);
      return mOk ? n : 0;
   }
   // A count that must equal what the buffers already hold for the array.
   S32 countOf(S32 expected, S32 bytesEach)
   {
      const S32 n = count(bytesEach);
      check(n == expected);
      return mOk ? n : 0;
   }
   // n words copied into the 32-bit buffer.
   void copy32(S32 n)
   {
      for (S32 i = 0; i < n && mOk; ++i)
      {
         const S32 value = word();
         if (mOk)
            mOut.put32(value);
      }
   }
   // n indices (S16, or S32 cut to 16 bits in version 17 and below) into
   // the 16-bit buffer.
   void copyIndices(S32 n, bool wide)
   {
      for (S32 i = 0; i < n && mOk; ++i)
      {
         const S16 value = wide ? S16(word()) : half();
         if (mOk)
            mOut.put16(value);
      }
   }
   // A counted array, count included, into the 32-bit buffer.
   S32 countedArray(S32 wordsEach)
   {
      const S32 n = count(4 * wordsEach);
      mOut.put32(n);
      copy32(n * wordsEach);
      return n;
   }
   // A counted list of records: each one's stored words copied, followed
   // by reserved zero words (filled when the shape is set up), and its
   // dropped bytes skipped. Answers the count.
   S32 records(S32 stored, S32 reserved, S32 droppedBytes = 0)
   {
      const S32 n = count(4 * stored + droppedBytes);
      for (S32 i = 0; i < n && mOk; ++i)
      {
         copy32(stored);
         skip(droppedBytes);
         for (S32 k = 0; k < reserved; ++k)
            mOut.put32(0);
      }
      return n;
   }
   void skip(S32 bytes)
   {
      for (S32 i = 0; i < bytes && mOk; ++i)
         byte();
   }

private:
   Stream& mStream;
   TSOldShapeStreams& mOut;
   bool mOk = true;
};

// An old mesh record of the kind into the buffers; nothing for kind 4.
void readOldMesh(OldReader& in, TSOldShapeStreams& out, S32 kind, S32 version)
{
   if (kind == 4)
      return;
   out.guard();
   out.put32(in.word()); // numFrames
   out.put32(in.word()); // numMatFrames
   out.put32(-1);        // no parent mesh
   for (S32 i = 0; i < 10; ++i)
      out.put32(0); // bounds, centre, radius: computed when the mesh is assembled
   const S32 numVerts = in.countedArray(3);
   const S32 numTVerts = in.countedArray(2);
   in.countOf(numVerts, 12);
   in.copy32(numVerts * 3); // the normals, one per vertex
   // Old decal meshes have no vertices: the reader skips a standard part of
   // fixed length before their primitives.
   if (kind == TSMesh::DecalMeshType)
      in.check(numVerts == 0 && numTVerts == 0);
   const bool wide = version <= 17;
   const S32 numPrimitives = in.count(wide ? 12 : 8);
   out.put32(numPrimitives);
   for (S32 p = 0; p < numPrimitives && in.ok(); ++p)
   {
      in.copyIndices(2, wide); // start, numElements
      in.copy32(1);            // material word
   }
   const S32 numIndices = in.count(wide ? 4 : 2);
   out.put32(numIndices);
   in.copyIndices(numIndices, wide);
   out.put32(0);  // no merge indices
   in.copy32(2);  // vertsPerFrame, flags
   out.guard();
   switch (kind)
   {
   case TSMesh::SkinMeshType:
   {
      const S32 numInitVerts = in.countedArray(3);
      in.countOf(numInitVerts, 12);
      in.copy32(numInitVerts * 3);
      in.countedArray(16);
      const S32 numWeights = in.countedArray(1);
      in.countOf(numWeights, 4);
      in.copy32(numWeights);
      // The third array goes before the node indices, which the file
      // stores before it.
      const U32 third = out.s32.size();
      for (S32 i = 0; i < numWeights && in.ok(); ++i)
         out.put32(0);
      in.countedArray(1);
      in.countOf(numWeights, 4);
      for (S32 i = 0; i < numWeights && in.ok(); ++i)
         out.s32[third + U32(i)] = in.word();
      break;
   }
   case TSMesh::SortedMeshType:
      in.countedArray(8);
      for (S32 i = 0; i < 4; ++i)
         in.countedArray(1);
      out.put32(in.byte() ? 1 : 0);
      break;
   case TSMesh::DecalMeshType:
      in.countedArray(1);
      if (version > 16)
         for (S32 i = 0; i < 2; ++i)
            in.skip(4 * in.count(4));
      in.copy32(1); // materialIndex
      break;
   default:
      return; // a standard mesh ends with its standard part
   }
   out.guard();
}

// Whether a detail size, cut to an integer, is 0 or more; the integer.
bool sizeAsInteger(F32 size, S32& value)
{
   if (!(size > -1.0f && size < 2147483648.0f))
      return false;
   value = S32(size);
   return true;
}

F32 floatOf(S32 bits)
{
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}
} // namespace

bool TSShape::readOldStreams(Stream& stream)
{
   static TSOldShapeStreams buffers;
   const bool ok = readOldShape(stream, buffers);
   // The 16- and 8-bit streams are handed over as whole words.
   while (ok && buffers.s16.size() % 2)
      buffers.s16.push_back(0);
   while (ok && buffers.s8.size() % 4)
      buffers.s8.push_back(0);
   const bool assembled =
       ok && assembleStreams(buffers.s32.address(), S32(buffers.s32.size()),
                             buffers.s16.address(), S32(buffers.s16.size()),
                             buffers.s8.address(), S32(buffers.s8.size()));
   buffers.clear();
   return assembled;
}

bool TSShape::readOldShape(Stream& stream, TSOldShapeStreams& out)
{
   const S32 v = readVersion;
   OldReader in(stream, out);
   out.clear();
   for (S32 i = 0; i < HeaderWords; ++i)
      out.put32(0);
   out.guard();
   in.copy32(11); // radius, tube radius, centre, bounds
   out.guard();

   const S32 numNodes = out.s32[HNodes] = in.records(2, 3, v < 17 ? 1 : 0);
   out.guard();
   const S32 numObjects = out.s32[HObjects] = in.records(4, 2);
   out.guard();
   const S32 numDecals = out.s32[HDecals] = in.records(4, 1);
   out.guard();
   out.s32[HIflMaterials] = in.records(2, 3);
   out.guard();

   // Subshapes: the first indices, and the counts they imply.
   const S32 numSubShapes = out.s32[HSubShapes] = in.count(12);
   Vector<S32> firsts[3];
   const S32 totals[3] = {numNodes, numObjects, numDecals};
   for (S32 kind = 0; kind < 3; ++kind)
   {
      if (kind > 0)
         in.word(); // dropped
      for (S32 i = 0; i < numSubShapes && in.ok(); ++i)
         firsts[kind].push_back(in.word());
   }
   if (!in.ok())
      return false;
   for (const Vector<S32>& first : firsts)
      for (S32 value : first)
         out.put32(value);
   out.guard();
   for (S32 kind = 0; kind < 3; ++kind)
      for (S32 i = 0; i < numSubShapes; ++i)
      {
         const S64 end = i + 1 < numSubShapes ? firsts[kind][i + 1] : totals[kind];
         const S64 n = end - firsts[kind][i];
         // A count outside S32 is no count: the range checks refuse -1.
         out.put32(n >= S32_MIN && n <= S32_MAX ? S32(n) : -1);
      }
   out.guard();

   S32 meshRecordsListed = -1;
   if (v < 16)
   {
      const S32 n = in.count(4);
      out.put32(n);
      meshRecordsListed = 0;
      for (S32 i = 0; i < n && in.ok(); ++i)
      {
         const S32 entry = in.word();
         out.put32(entry);
         meshRecordsListed += entry >= 0 ? 1 : 0;
      }
   }
   smOldKeyframes.clear();
   if (v < 17)
   {
      const S32 n = in.count(12);
      for (S32 i = 0; i < 3 * n && in.ok(); ++i)
         smOldKeyframes.push_back(in.word());
   }

   // Node states: rotations to the 16-bit buffer, translations to the
   // 32-bit one, each in state order (the default pose first).
   const S32 numNodeStates = out.s32[HNodeStates] = in.count(20);
   const U32 rotationsAt = out.s16.size(), translationsAt = out.s32.size();
   for (S32 i = 0; i < numNodeStates && in.ok(); ++i)
   {
      in.copyIndices(4, false);
      in.copy32(3);
   }
   out.guard();
   const S32 numObjectStates = out.s32[HObjectStates] = in.count(12);
   const U32 objectStatesAt = out.s32.size();
   in.copy32(numObjectStates * 3);
   out.guard();
   const S32 storedDecalStates = in.count(4);
   const U32 decalStatesAt = out.s32.size();
   if (v < 14)
      for (S32 i = 0; i < numDecals; ++i)
         out.put32(-1);
   in.copy32(storedDecalStates);
   const S32 numDecalStates = out.s32[HDecalStates] =
       storedDecalStates + (v < 14 ? numDecals : 0);
   out.guard();
   out.s32[HTriggers] = in.count(8);
   in.copy32(out.s32[HTriggers] * 2);
   out.guard();

   const S32 numDetails = in.count(16);
   out.s32[HDetails] = numDetails;
   for (S32 i = 0; i < numDetails && in.ok(); ++i)
   {
      in.copy32(4);
      S32 size = 0;
      if (in.ok() && sizeAsInteger(floatOf(out.s32.last()), size))
      {
         out.s32[HSmallestSize] = size;
         out.s32[HSmallestDetail] = i;
      }
      out.putFloat(-1.0f); // averageError
      out.putFloat(-1.0f); // maxError
      out.put32(0);        // polyCount
   }
   out.guard();
   if (!in.ok())
      return false;

   smOldFirstKeyframes.clear();
   if (!readSequences(stream))
      return false;

   const S32 numMeshes = in.count(4);
   out.s32[HMeshes] = numMeshes;
   in.check(meshRecordsListed < 0 || meshRecordsListed == numMeshes);
   for (S32 i = 0; i < numMeshes && in.ok(); ++i)
   {
      const S32 kind = in.word();
      in.check(kind >= 0 && kind <= 4); // other kinds have no known record
      out.put32(kind);
      readOldMesh(in, out, kind, v);
   }
   out.guard();

   const S32 numNames = in.count(4);
   out.s32[HNames] = numNames;
   for (S32 i = 0; i < numNames && in.ok(); ++i)
   {
      const S32 length = in.count(1);
      for (S32 k = 0; k < length && in.ok(); ++k)
         out.put8(S8(in.byte()));
      out.put8(0);
   }
   out.guard();

   delete materialList;
   materialList = nullptr;
   if (in.word() != 0 && in.ok())
   {
      materialList = new TSMaterialList;
      if (!materialList->read(stream))
         return false;
      // Early exporters left translucent materials without blending flags.
      for (U32 i = 0; exporterVersion < 116 && i < materialList->getMaterialCount(); ++i)
      {
         const U32 flags = materialList->getFlags(i);
         if ((flags & TSMaterialList::Translucent) && !(flags & 0x3))
            materialList->setFlags(i, flags | 0x100);
      }
   }

   const S32 numSkins = in.count(4);
   out.s32[HSkins] = numSkins;
   const U32 skinTablesAt = out.s32.size();
   for (S32 i = 0; i < 2 * numDetails && in.ok(); ++i)
      out.put32(0);
   out.guard();
   for (S32 i = 0; i < numSkins && in.ok(); ++i)
      readOldMesh(in, out, TSMesh::SkinMeshType, v);
   out.guard();
   if (numSkins > 0 && in.ok())
   {
      in.word(); // dropped
      for (S32 d = 0; d < numDetails; ++d)
         out.s32[skinTablesAt + U32(d)] = in.word();
      for (S32 d = 0; d < numDetails; ++d)
      {
         const S64 end = d + 1 < numDetails ? out.s32[skinTablesAt + U32(d) + 1] : numSkins;
         const S64 n = end - out.s32[skinTablesAt + U32(d)];
         out.s32[skinTablesAt + U32(numDetails + d)] = n >= 0 && n <= S32_MAX ? S32(n) : 0;
      }
   }
   if (!in.ok())
      return false;

   if (v < 17)
   {
      if (!in.check(smOldFirstKeyframes.size() == sequences.size()))
         return false;
      const OldKeyArray arrays[4] = {
          {reinterpret_cast<U8*>(out.s16.address() + rotationsAt), numNodeStates, 8},
          {reinterpret_cast<U8*>(out.s32.address() + translationsAt), numNodeStates, 12},
          {reinterpret_cast<U8*>(out.s32.address() + objectStatesAt), numObjectStates, 12},
          {reinterpret_cast<U8*>(out.s32.address() + decalStatesAt), numDecalStates, 4}};
      for (U32 i = 0; i < sequences.size(); ++i)
         if (!convertOldKeyframes(sequences[i], smOldFirstKeyframes[i], arrays))
            return false;
   }
   return true;
}

bool TSShape::convertOldKeyframes(Sequence& seq, S32 first, const OldKeyArray arrays[4])
{
   TSIntegerSet states = seq.frameMatters;
   states.overlap(seq.matFrameMatters);
   states.overlap(seq.visMatters);
   const S32 members[4] = {S32(seq.rotationMatters.count()), S32(seq.rotationMatters.count()),
                           S32(states.count()), S32(seq.decalMatters.count())};
   const S32 k = seq.numKeyframes;
   if (k == 0)
      return true;
   if (k < 0 || first < 0 || S64(first) * 3 + 2 >= S64(smOldKeyframes.size()))
      return false;
   const S32* keyframe = &smOldKeyframes[U32(first) * 3];
   const S32 bases[4] = {members[0] ? keyframe[0] : 0, members[1] ? keyframe[0] : 0,
                         members[2] ? keyframe[1] : 0, members[3] ? keyframe[2] : 0};
   // Every array holds its keys before anything moves.
   for (S32 a = 0; a < 4; ++a)
      if (members[a] && (bases[a] < 0 || S64(members[a]) * k > S64(arrays[a].count) - bases[a]))
         return false;
   Vector<U8> keys;
   for (S32 a = 0; a < 4; ++a)
   {
      const S32 n = members[a], size = arrays[a].size;
      if (n == 0)
         continue;
      U8* at = arrays[a].data + size_t(bases[a]) * size_t(size);
      keys.setSize(U32(n * k * size));
      std::memcpy(keys.address(), at, keys.size());
      // Key i of member j moves from i * n + j to j * k + i.
      for (S32 i = 0; i < k; ++i)
         for (S32 j = 0; j < n; ++j)
            std::memcpy(at + size_t(j * k + i) * size_t(size),
                        keys.address() + size_t(i * n + j) * size_t(size), size_t(size));
   }
   seq.baseRotation = bases[0];
   seq.baseTranslation = bases[1];
   seq.baseObjectState = bases[2];
   seq.baseDecalState = bases[3];
   return true;
}

void TSShape::fixupOldSkins(S32 numMeshes, S32 numSkins, S32 numDetails, const S32* firstSkin,
                            const S32* numSkinsOf)
{
   TSMesh** table = meshes.address();
   TSMesh** skins = table + numMeshes;
   const auto dropSkins = [&]()
   {
      for (S32 v = 0; v < numSkins; ++v)
         if (skins[v])
            skins[v]->~TSMesh();
   };
   if (objects.empty() || numMeshes == 0 || numSkins == 0)
   {
      dropSkins();
      meshes.set(table, numMeshes);
      return;
   }
   S32 left = 0;
   for (S32 v = 0; v < numSkins; ++v)
      left += skins[v] ? 1 : 0;
   Vector<TSMesh*> placed;
   const S32 oldObjects = objects.size();
   Object* objectAt = objects.address() + oldObjects; // room for one per skin
   S32 added = 0;
   // Each new object takes at most one skin per detail; an object that
   // finds none ends the walk (skins no detail names are dropped).
   while (left > 0 && added < numSkins)
   {
      Object& object = objectAt[added];
      object = {mNumNames > 0 ? 0 : -1, 0, numMeshes + S32(placed.size()), -1, -1, -1};
      for (S32 d = 0; d < numDetails; ++d)
      {
         TSMesh* found = nullptr;
         const S64 from = firstSkin[d];
         const S64 end = std::min<S64>(from + numSkinsOf[d], numSkins);
         for (S64 v = std::max<S64>(from, 0); v < end && !found; ++v)
            std::swap(found, skins[v]);
         placed.push_back(found);
         ++object.numMeshes;
         left -= found ? 1 : 0;
      }
      while (object.numMeshes > 0 && !placed.last())
      {
         placed.pop_back();
         --object.numMeshes;
      }
      if (object.numMeshes == 0)
         break;
      ++added;
   }
   dropSkins();
   std::copy(placed.begin(), placed.end(), skins);
   meshes.set(table, numMeshes + S32(placed.size()));
   objects.set(objects.address(), oldObjects + added);
   if (subShapeNumObjects.size() == 1)
      subShapeNumObjects[0] += added;
   // A visible state for each new object, after the old objects' own.
   const S32 numStates = objectStates.size();
   ObjectState* states = objectStates.address();
   std::memmove(states + oldObjects + added, states + oldObjects,
                sizeof(ObjectState) * size_t(numStates - oldObjects));
   for (S32 i = 0; i < added; ++i)
      states[oldObjects + i] = {1.0f, 0, 0};
   objectStates.set(states, numStates + added);
   for (Sequence& seq : sequences)
      seq.baseObjectState += added;
}
