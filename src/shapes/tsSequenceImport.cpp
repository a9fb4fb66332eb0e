// Importing a sequence file into a loaded shape.
//
// Sequence file (little-endian):
//   S32 version                  the whole word (no exporter bits)
//   S32 N, N name records        the nodes the file's sets and keys refer to
//   S32 (not used), S32 objects  objects of the shape the file was made from
//   16-: S32 K, K keyframes      node, object and decal state of each key;
//                                the keys are stored key by key and
//                                reordered member by member once imported
//   key arrays                   22+: rotations, translations, uniform scales,
//                                aligned scales (each after its count), one
//                                count for arbitrary-scale rotations then
//                                factors, one for ground translations then
//                                rotations; 21-: a count, then per key a
//                                rotation and a translation
//   S32 (not used), S32 M        M x (name record, sequence record)
//   S32 T, T triggers            (U32 state, F32 position)
// A name record is an S32 length and that many bytes of text (0: no name).
//
// The file comes from a datablock a host may name: every count is bounded by
// the bytes left, every imported sequence is checked against the key tables
// before it is kept, and a refused file leaves the shape as it was.
#include "console/console.h"
#include "core/stream.h"
#include "shapes/tsShape.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr S32 kLastKeyframeTableVersion = 16;
constexpr S32 kMaxNameLength = 255;

// The bytes the stream holds beyond its position.
U64 bytesLeft(Stream& stream)
{
   const U64 size = stream.getStreamSize(), at = stream.getPosition();
   return size > at ? size - at : 0;
}

// A count read from the stream that at least `minBytes` per item must follow.
bool readCount(Stream& stream, U32 minBytes, S32& count)
{
   return stream.read(&count) && count >= 0 && U64(count) * minBytes <= bytesLeft(stream);
}

bool readQuat(Stream& stream, Quat16& q)
{
   return stream.read(&q.x) && stream.read(&q.y) && stream.read(&q.z) && stream.read(&q.w);
}

bool readPoint(Stream& stream, Point3F& p)
{
   return stream.read(&p.x) && stream.read(&p.y) && stream.read(&p.z);
}

template <class T, class Read> bool readValues(Stream& stream, Vector<T>& out, S32 count, Read read)
{
   for (S32 i = 0; i < count; ++i)
   {
      T value;
      if (!read(stream, value))
         return false;
      out.push_back(value);
   }
   return true;
}

template <class T, class Read> bool readArray(Stream& stream, Vector<T>& out, U32 size, Read read)
{
   S32 count = 0;
   return readCount(stream, size, count) && readValues(stream, out, count, read);
}

// One count, then that many values of the first array and as many of the second.
template <class A, class B, class ReadA, class ReadB>
bool readPairedArrays(Stream& stream, Vector<A>& a, U32 sizeA, ReadA readA, Vector<B>& b,
                      U32 sizeB, ReadB readB)
{
   S32 count = 0;
   return readCount(stream, sizeA + sizeB, count) && readValues(stream, a, count, readA) &&
          readValues(stream, b, count, readB);
}

bool readFloat(Stream& stream, F32& f)
{
   return stream.read(&f);
}

bool rangeFits(S32 first, S32 count, U32 total)
{
   return count == 0 || (first >= 0 && count > 0 && S64(first) <= S64(total) && S64(count) <= S64(total) - first);
}

S32 wrapAdd(S32 a, S32 b)
{
   return S32(U32(a) + U32(b));
}

// base + offset as an index; -1 outside the S32 range.
S32 shifted(S32 base, S32 offset)
{
   const S64 sum = S64(base) + offset;
   return sum >= 0 && sum <= S32_MAX ? S32(sum) : -1;
}

// The set with each member j (below the node count) moved to the shape node j maps to.
TSIntegerSet remapNodes(const TSIntegerSet& set, const std::vector<S32>& nodeMap)
{
   TSIntegerSet out;
   for (U32 j = set.start(); j < TSIntegerSet::MaxBits; j = set.next(j))
      if (j < nodeMap.size())
         out.set(U32(nodeMap[j]));
   return out;
}

// The keyframe table of a file of version 16 and below (S32 K, then K x
// three S32) into the process-wide table, its node states moved by the
// rotation offset and its object states by the object offset.
bool readKeyframes(Stream& stream, S32 rotationOffset, S32 objectOffset)
{
   Vector<S32>& table = TSShape::smOldKeyframes;
   table.clear();
   S32 count = 0;
   if (!readCount(stream, 12, count))
      return false;
   for (S32 i = 0; i < count; ++i)
   {
      S32 entry[3];
      if (!stream.read(&entry[0]) || !stream.read(&entry[1]) || !stream.read(&entry[2]))
         return false;
      table.push_back(wrapAdd(entry[0], rotationOffset));
      table.push_back(wrapAdd(entry[1], objectOffset));
      table.push_back(entry[2]);
   }
   return true;
}
} // namespace

S32 TSShape::readName(Stream& stream, bool add, bool& ok)
{
   S32 length = 0;
   if (!stream.read(&length) || length < 0 || length > kMaxNameLength)
   {
      ok = false;
      return -1;
   }
   if (length == 0)
      return -1;
   char text[kMaxNameLength + 1];
   if (!stream.readBytes(U32(length), text))
   {
      ok = false;
      return -1;
   }
   text[length] = '\0';
   const S32 index = findName(text);
   if (index >= 0 || !add)
      return index;
   names.push_back(StringTable::insert(text, false));
   return S32(names.size()) - 1;
}

bool TSShape::importSequences(Stream& stream)
{
   S32 version = 0;
   if (!stream.read(&version))
      return false;
   if (version > smVersion)
   {
      Con::errorf("Sequence import failed:  shape exporter newer than running executable.");
      return false;
   }
   smReadVersion = version;

   // Everything appended below is taken back when the file is refused.
   const U32 before[] = {names.size(),
                         sequences.size(),
                         nodeRotations.size(),
                         nodeTranslations.size(),
                         nodeUniformScales.size(),
                         nodeAlignedScales.size(),
                         nodeArbitraryScaleRots.size(),
                         nodeArbitraryScaleFactors.size(),
                         groundRotations.size(),
                         groundTranslations.size(),
                         triggers.size()};
   // Files with keyframe tables reorder keys in place: the state arrays
   // (the shape's own) are kept to be put back.
   const bool keyframeTable = version <= kLastKeyframeTableVersion;
   std::vector<TSShape::ObjectState> objectStatesBefore;
   std::vector<S32> decalStatesBefore;
   if (keyframeTable)
   {
      objectStatesBefore.assign(objectStates.begin(), objectStates.end());
      decalStatesBefore.assign(decalStates.begin(), decalStates.end());
   }
   const Vector<Quat16> rotationsBefore = keyframeTable ? nodeRotations : Vector<Quat16>();
   const Vector<Point3F> translationsBefore = keyframeTable ? nodeTranslations : Vector<Point3F>();
   const auto refuse = [&]()
   {
      if (keyframeTable)
      {
         std::copy(objectStatesBefore.begin(), objectStatesBefore.end(), objectStates.begin());
         std::copy(decalStatesBefore.begin(), decalStatesBefore.end(), decalStates.begin());
         nodeRotations = rotationsBefore;
         nodeTranslations = translationsBefore;
      }
      names.setSize(before[0]);
      sequences.setSize(before[1]);
      nodeRotations.setSize(before[2]);
      nodeTranslations.setSize(before[3]);
      nodeUniformScales.setSize(before[4]);
      nodeAlignedScales.setSize(before[5]);
      nodeArbitraryScaleRots.setSize(before[6]);
      nodeArbitraryScaleFactors.setSize(before[7]);
      groundRotations.setSize(before[8]);
      groundTranslations.setSize(before[9]);
      triggers.setSize(before[10]);
      return false;
   };

   // The file's nodes onto the shape's: a name seen k times before maps to
   // the (k+1)-th shape node of that name.
   S32 numNodes = 0;
   if (!readCount(stream, 4, numNodes))
      return refuse();
   std::vector<S32> nodeMap(size_t(numNodes), -1);
   std::vector<S32> seen;
   for (S32 j = 0; j < numNodes; ++j)
   {
      const U32 namesBefore = names.size();
      bool ok = true;
      const S32 d = readName(stream, true, ok);
      if (!ok)
         return refuse();
      if (d >= 0 && size_t(d) >= seen.size())
         seen.resize(size_t(d) + 1, 0);
      const S32 k = d >= 0 ? seen[size_t(d)]++ : 0;
      if (k > 0)
      {
         S32 found = -1;
         for (S32 n = 0, matches = 0; n < nodes.size() && found < 0; ++n)
            if (nodes[n].nameIndex == d && matches++ == k)
               found = n;
         if (found < 0)
         {
            Con::errorf("Sequence import failed: sequence node \"%s\" duplicated more in sequence "
                        "than in shape.",
                        getName(d));
            return refuse();
         }
         nodeMap[size_t(j)] = found;
         continue;
      }
      nodeMap[size_t(j)] = findNode(d);
      if (nodeMap[size_t(j)] < 0)
      {
         Con::errorf("Sequence import failed:  sequence node \"%s\" not found in base shape.",
                     d >= 0 ? getName(d) : "");
         names.setSize(namesBefore);
         return refuse();
      }
   }

   S32 unused = 0, numObjects = 0;
   if (!stream.read(&unused) || !stream.read(&numObjects))
      return refuse();

   // Where the file's keys land in the shape's arrays.
   const bool old = version <= 21;
   const S32 rotationOffset = S32(nodeRotations.size()) - (old ? numNodes : 0);
   if (keyframeTable && !readKeyframes(stream, rotationOffset, objectStates.size() - numObjects))
      return refuse();
   const S32 translationOffset = S32(nodeTranslations.size()) - (old ? numNodes : 0);
   const S32 uniformOffset = S32(nodeUniformScales.size());
   const S32 alignedOffset = S32(nodeAlignedScales.size());
   const S32 arbitraryOffset = S32(nodeArbitraryScaleFactors.size());
   const S32 groundOffset = old ? 0 : S32(groundTranslations.size());
   const S32 triggerOffset = S32(triggers.size());

   bool keysRead;
   if (!old)
      keysRead =
          readArray(stream, nodeRotations, 8, readQuat) &&
          readArray(stream, nodeTranslations, 12, readPoint) &&
          readArray(stream, nodeUniformScales, 4, readFloat) &&
          readArray(stream, nodeAlignedScales, 12, readPoint) &&
          readPairedArrays(stream, nodeArbitraryScaleRots, 8, readQuat, nodeArbitraryScaleFactors,
                           12, readPoint) &&
          readPairedArrays(stream, groundTranslations, 12, readPoint, groundRotations, 8, readQuat);
   else
   {
      S32 count = 0;
      keysRead = readCount(stream, 20, count);
      for (S32 i = 0; keysRead && i < count; ++i)
      {
         Quat16 q;
         Point3F p;
         keysRead = readQuat(stream, q) && readPoint(stream, p);
         nodeRotations.push_back(q);
         nodeTranslations.push_back(p);
      }
   }
   if (!keysRead)
      return refuse();

   // The sequences, moved onto the shape's arrays and nodes.
   S32 numSequences = 0;
   if (!stream.read(&unused) || !readCount(stream, 8, numSequences))
      return refuse();
   smOldFirstKeyframes.clear();
   for (S32 i = 0; i < numSequences; ++i)
   {
      sequences.emplace_back();
      Sequence& seq = sequences.last();
      bool ok = true;
      seq.nameIndex = readName(stream, true, ok);
      if (!ok || !seq.read(stream, false))
         return refuse();
      // The file's words may be anything: the sums wrap, and the check
      // below refuses what then lies outside the tables.
      seq.baseRotation = wrapAdd(seq.baseRotation, rotationOffset);
      seq.baseTranslation = wrapAdd(seq.baseTranslation, translationOffset);
      if (!old)
      {
         if (seq.flags & Sequence::UniformScale)
            seq.baseScale = wrapAdd(seq.baseScale, uniformOffset);
         else if (seq.flags & Sequence::AlignedScale)
            seq.baseScale = wrapAdd(seq.baseScale, alignedOffset);
         else if (seq.flags & Sequence::ArbitraryScale)
            seq.baseScale = wrapAdd(seq.baseScale, arbitraryOffset);
      }
      seq.rotationMatters = remapNodes(seq.rotationMatters, nodeMap);
      seq.translationMatters = remapNodes(seq.translationMatters, nodeMap);
      seq.scaleMatters = remapNodes(seq.scaleMatters, nodeMap);
      seq.firstTrigger = wrapAdd(seq.firstTrigger, triggerOffset);
      seq.firstGroundFrame = wrapAdd(seq.firstGroundFrame, groundOffset);
   }

   // Keys stored key by key become member by member.
   if (keyframeTable)
   {
      if (smOldFirstKeyframes.size() != sequences.size() - before[1])
         return refuse();
      const OldKeyArray arrays[4] = {
          {reinterpret_cast<U8*>(nodeRotations.address()), S32(nodeRotations.size()), 8},
          {reinterpret_cast<U8*>(nodeTranslations.address()), S32(nodeTranslations.size()), 12},
          {reinterpret_cast<U8*>(objectStates.address()), objectStates.size(), 12},
          {reinterpret_cast<U8*>(decalStates.address()), decalStates.size(), 4}};
      for (U32 i = before[1]; i < sequences.size(); ++i)
         if (!convertOldKeyframes(sequences[i], smOldFirstKeyframes[i - before[1]], arrays))
            return refuse();
   }

   // Old files keep ground frames among the node keys: copy them out.
   if (old)
      for (U32 i = before[1]; i < sequences.size(); ++i)
      {
         Sequence& seq = sequences[i];
         const S32 first = shifted(seq.firstGroundFrame, translationOffset);
         const S32 rotFirst = shifted(seq.firstGroundFrame, rotationOffset);
         if (!rangeFits(first, seq.numGroundFrames, nodeTranslations.size()) ||
             !rangeFits(rotFirst, seq.numGroundFrames, nodeRotations.size()))
            return refuse();
         const S32 start = S32(groundTranslations.size());
         for (S32 k = 0; k < seq.numGroundFrames; ++k)
         {
            groundTranslations.push_back(nodeTranslations[first + k]);
            groundRotations.push_back(nodeRotations[rotFirst + k]);
         }
         seq.firstGroundFrame = start;
      }

   if (!readArray(stream, triggers, 8,
                  [](Stream& s, Trigger& t) { return s.read(&t.state) && s.read(&t.pos); }) ||
       stream.getStatus() != Stream::Ok)
      return refuse();

   // Each imported sequence must name keys, frames and triggers that exist.
   for (U32 i = before[1]; i < sequences.size(); ++i)
   {
      const Sequence& seq = sequences[i];
      if (!rangeFits(seq.firstTrigger, seq.numTriggers, triggers.size()) ||
          !rangeFits(seq.firstGroundFrame, seq.numGroundFrames, groundTranslations.size()) ||
          !rangeFits(seq.firstGroundFrame, seq.numGroundFrames, groundRotations.size()) ||
          !sequenceKeysFit(seq))
      {
         Con::errorf("Sequence import failed:  sequence \"%s\" names keys the file does not hold.",
                     seq.nameIndex >= 0 ? getName(seq.nameIndex) : "");
         return refuse();
      }
   }
   init();
   return true;
}
