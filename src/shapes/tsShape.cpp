// Reading a shape file: the header, the stream area, the sequences and the
// material list (read), then the two passes over the three streams
// (assemble). The order of the streams ([32], [16], [8]; G a guard point):
//
//   [32] numNodes numObjects numDecals numSubShapes numIflMaterials
//        v > 21: numNodeRotations numNodeTranslations numNodeUniformScales
//                numNodeAlignedScales numNodeArbitraryScales
//        else:   numNodeStates (rotations = translations = states - nodes)
//        v > 23: numGroundFrames
//        numObjectStates numDecalStates numTriggers numDetails numMeshes
//        v < 23: numSkins
//        numNames smallestVisibleSize (S32) smallestVisibleDL
//   G [32] radius tubeRadius center(3) bounds(6)
//   G nodes (5 words)  G objects (6)  G decals (5)  G IFL materials (5)
//   G subshape first node/object/decal  G subshape node/object/decal counts  G
//   [16] default rotations (4 S16) [32] default translations (3 F32)
//   [32] node translations [16] node rotations  G
//   v > 21: [32] uniform, aligned, arbitrary scale factors [16] arbitrary
//           scale rotations  G
//   v > 23: [32] ground translations [16] ground rotations  G
//   object states (3 words) G decal states G triggers (2 words) G details (7) G
//   meshes: per mesh [32] kind and the record (tsMesh.h)  G
//   [8] numNames zero-terminated names  G
//   v < 23: [32] first skin and skin count per detail  G  old skins  G
#include "shapes/tsShape.h"

#include "console/console.h"
#include "core/stream.h"
#include "shapes/tsLastDetail.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShapeAlloc.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "shape streams are used in place: a little-endian host is assumed");
static_assert(sizeof(TSShape::Node) == 20 && sizeof(TSShape::Object) == 24 &&
              sizeof(TSShape::Decal) == 20 && sizeof(TSShape::IflMaterial) == 20 &&
              sizeof(TSShape::ObjectState) == 12 && sizeof(TSShape::Detail) == 28 &&
              sizeof(TSShape::Trigger) == 8 && sizeof(Quat16) == 8);

namespace
{
const char* const kBadShapeFile = "Error: bad shape file.";

// count records of T (whole 32-bit words each) copied into the block;
// while measuring with keep, the records in the stream.
template <class T> T* copyRecords(TSShapeAlloc& a, S32 count, bool keep = false)
{
   constexpr S32 words = sizeof(T) / 4;
   if (!a.check(count >= 0 && count <= a.remaining32() / words))
      return nullptr;
   return reinterpret_cast<T*>(a.copyToShape32(count * words, keep));
}

template <class T>
void copyRecords(TSShapeAlloc& a, TSArray<T>& array, S32 count, bool keep = false)
{
   array.set(copyRecords<T>(a, count, keep), count);
}

// count values of T from the 32-bit stream into a growable array.
template <class T> void readBuffer32(TSShapeAlloc& a, Vector<T>& out, S32 count)
{
   constexpr S32 words = sizeof(T) / 4;
   out.clear();
   if (!a.check(count >= 0 && count <= a.remaining32() / words))
      return;
   out.setSize(count);
   a.copyToBuffer32(reinterpret_cast<S32*>(out.address()), count * words);
}

void readQuats(TSShapeAlloc& a, Vector<Quat16>& out, S32 count)
{
   out.clear();
   if (!a.check(count >= 0 && count <= a.remaining16() / 4))
      return;
   out.setSize(count);
   a.copyToBuffer16(reinterpret_cast<S16*>(out.address()), count * 4);
}
} // namespace

S32 TSShape::smSkipLoadDLs = 0;
S32 TSShape::smReadVersion = -1;
F32 TSShape::smAlphaInBillboard = 0.15f;
F32 TSShape::smAlphaOutBillboard = 0.1f;
F32 TSShape::smAlphaOutLastDetail = -1.0f;

void TSShape::initStatics()
{
   Con::addVariable("$pref::TS::skipLoadDLs", &smSkipLoadDLs);
}

TSShape::TSShape() = default;

TSShape::~TSShape()
{
   clearAll();
}

void TSShape::clearAll()
{
   delete materialList;
   materialList = nullptr;
   // Meshes live in the block: each is destroyed in place (its device
   // buffers and growable arrays go), the block goes below.
   for (TSMesh* mesh : meshes)
      if (mesh)
         mesh->~TSMesh();
   for (TSLastDetail* detail : billboardDetails)
      delete detail;
   billboardDetails.clear();
   deleteAccelerators();
   collisionAccelerators.clear();
   for (auto* array :
        {&subShapeFirstNode, &subShapeFirstObject, &subShapeFirstDecal, &subShapeNumNodes,
         &subShapeNumObjects, &subShapeNumDecals, &decalStates, &subShapeFirstTranslucentObject})
      array->set(nullptr, 0);
   nodes.set(nullptr, 0);
   objects.set(nullptr, 0);
   decals.set(nullptr, 0);
   iflMaterials.set(nullptr, 0);
   objectStates.set(nullptr, 0);
   details.set(nullptr, 0);
   defaultRotations.set(nullptr, 0);
   defaultTranslations.set(nullptr, 0);
   meshes.set(nullptr, 0);
   alphaIn.set(nullptr, 0);
   alphaOut.set(nullptr, 0);
   memoryBlock.reset();
}

// --- reading ----------------------------------------------------------------------------------

bool TSShape::read(Stream& stream)
{
   U32 versionWord = 0;
   if (!stream.read(&versionWord))
   {
      Con::errorf("%s", kBadShapeFile);
      return false;
   }
   exporterVersion = S32(versionWord) >> 16;
   const S32 version = S32(versionWord & 0xFF);
   if (version > smVersion)
   {
      Con::errorf("Error: attempt to load a version %i dts-shape, can currently only load "
                  "version %i and before.",
                  version, S32(smVersion));
      return false;
   }
   readVersion = version;
   smReadVersion = version;
   bool ok;
   if (version < smOldestVersion)
   {
      Con::printf("... Shape with old version.");
      ok = readOldStreams(stream);
   }
   else
      ok = readStreams(stream);
   if (!ok)
   {
      clearAll();
      Con::errorf("%s", kBadShapeFile);
      return false;
   }
   init();
   return true;
}

bool TSShape::readStreams(Stream& stream)
{
   S32 words = 0, start16 = 0, start8 = 0;
   stream.read(&words);
   stream.read(&start16);
   if (!stream.read(&start8) || stream.getStatus() != Stream::Ok)
      return false;
   const U64 left = stream.getStreamSize() - std::min(stream.getStreamSize(), stream.getPosition());
   if (start16 < 0 || start16 > start8 || start8 > words || U64(words) * 4 > left)
      return false;
   std::unique_ptr<S32[]> area(new S32[size_t(words) + 1]);
   if (!stream.readBytes(U32(words) * 4, area.get()))
      return false;
   if (!readSequences(stream))
      return false;
   delete materialList;
   materialList = new TSMaterialList;
   if (!materialList->read(stream))
      return false;

   S16* area16 = reinterpret_cast<S16*>(area.get() + start16);
   S8* area8 = reinterpret_cast<S8*>(area.get() + start8);
   return assembleStreams(area.get(), start16, area16, (start8 - start16) * 2, area8,
                          (words - start8) * 4);
}

bool TSShape::assembleStreams(S32* s32, S32 n32, S16* s16, S32 n16, S8* s8, S32 n8)
{
   TSShapeAlloc& alloc = TSShapeAlloc::get();
   alloc.setRead(s32, n32, s16, n16, s8, n8, true);
   if (!assemble(alloc))
      return false;
   memoryBlock.reset(alloc.doAlloc());
   alloc.setRead(s32, n32, s16, n16, s8, n8, false);
   return assemble(alloc) && checkMeshes();
}

bool TSShape::readSequences(Stream& stream)
{
   S32 count = 0;
   if (!stream.read(&count) || count < 0)
      return false;
   sequences.clear();
   // Grown one record at a time: a count the file cannot hold ends with the
   // stream, not with a huge allocation.
   for (S32 i = 0; i < count; ++i)
   {
      sequences.emplace_back();
      if (!sequences.last().read(stream, true))
         return false;
   }
   return true;
}

bool TSShape::Sequence::read(Stream& stream, bool readNameIndex)
{
   const S32 v = smReadVersion;
   bool ok = !readNameIndex || stream.read(&nameIndex);
   flags = 0;
   if (v >= 22)
      ok = ok && stream.read(&flags);
   if (v > 16)
      ok = ok && stream.read(&numKeyframes);
   else
   {
      // The first and the end keyframe of the old keyframe table.
      S32 first = 0, end = 0;
      ok = ok && stream.read(&first) && stream.read(&end);
      numKeyframes = S32(U32(end) - U32(first));
      smOldFirstKeyframes.push_back(first);
   }
   ok = ok && stream.read(&duration);
   if (v < 22)
   {
      const U32 bits[3] = {Blend, Cyclic, MakePath};
      for (U32 bit : bits)
      {
         U8 on = 0;
         ok = ok && stream.read(&on);
         if (on)
            flags |= bit;
      }
   }
   ok = ok && stream.read(&priority) && stream.read(&firstGroundFrame) &&
        stream.read(&numGroundFrames);
   if (v > 21)
      ok = ok && stream.read(&baseRotation) && stream.read(&baseTranslation) &&
           stream.read(&baseScale) && stream.read(&baseObjectState) && stream.read(&baseDecalState);
   else if (v > 16)
   {
      ok = ok && stream.read(&baseRotation) && stream.read(&baseObjectState) &&
           stream.read(&baseDecalState);
      baseTranslation = baseRotation;
   }
   if (v >= 9)
      ok = ok && stream.read(&firstTrigger) && stream.read(&numTriggers);
   if (v >= 8)
      ok = ok && stream.read(&toolBegin);
   ok = ok && rotationMatters.read(stream);
   if (v > 21)
      ok = ok && translationMatters.read(stream) && scaleMatters.read(stream);
   else
      translationMatters = rotationMatters;
   TSIntegerSet dropped;
   if (v < 17)
      ok = ok && dropped.read(stream);
   if (v > 10)
      ok = ok && decalMatters.read(stream);
   if (v > 5)
      ok = ok && iflMatters.read(stream);
   ok = ok && visMatters.read(stream) && frameMatters.read(stream) && matFrameMatters.read(stream);
   if (v < 17)
      ok = ok && dropped.read(stream);
   dirtyFlags = 0;
   if (!rotationMatters.isEmpty() || !translationMatters.isEmpty() || !scaleMatters.isEmpty())
      dirtyFlags |= TransformDirty;
   const std::pair<const TSIntegerSet*, U32> others[] = {{&visMatters, VisDirty},
                                                         {&frameMatters, FrameDirty},
                                                         {&matFrameMatters, MatFrameDirty},
                                                         {&decalMatters, DecalDirty},
                                                         {&iflMatters, IflDirty}};
   for (const auto& [set, bit] : others)
      if (!set->isEmpty())
         dirtyFlags |= bit;
   return ok && stream.getStatus() == Stream::Ok;
}

// --- assembling -------------------------------------------------------------------------------

bool TSShape::assemble(TSShapeAlloc& a)
{
   const S32 v = smReadVersion;
   const S32 numNodes = a.get32(), numObjects = a.get32(), numDecals = a.get32();
   const S32 numSubShapes = a.get32(), numIflMaterials = a.get32();
   S32 numRotations, numTranslations, numUniformScales = 0, numAlignedScales = 0,
                                      numArbitraryScales = 0;
   if (v > 21)
   {
      numRotations = a.get32();
      numTranslations = a.get32();
      numUniformScales = a.get32();
      numAlignedScales = a.get32();
      numArbitraryScales = a.get32();
   }
   else
   {
      // States less nodes; a difference outside S32 is no count (-1).
      const S64 keys = S64(a.get32()) - numNodes;
      numRotations = numTranslations = keys >= 0 && keys <= S32_MAX ? S32(keys) : -1;
   }
   const S32 numGroundFrames = v > 23 ? a.get32() : 0;
   const S32 numObjectStates = a.get32(), numDecalStates = a.get32(), numTriggers = a.get32();
   const S32 numDetails = a.get32();
   mNumMeshes = a.get32();
   mNumSkins = v < 23 ? a.get32() : 0;
   mNumNames = a.get32();
   smallestVisibleSize = F32(a.get32());
   smallestVisibleDL = a.get32();
   // Each old-style skin takes more than 16 words of the stream (the room
   // reserved for it below then stays far inside 32 bits).
   if (!a.check(mNumSkins >= 0 && mNumSkins <= a.remaining32() / 16))
      return false;

   a.checkGuard();
   radius = a.getFloat();
   tubeRadius = a.getFloat();
   center = a.getPoint3F();
   bounds.minExtents = a.getPoint3F();
   bounds.maxExtents = a.getPoint3F();

   a.checkGuard();
   copyRecords(a, nodes, numNodes, true);
   a.checkGuard();
   copyRecords(a, objects, numObjects, true);
   a.allocShape32(mNumSkins * S32(sizeof(Object) / 4)); // room for the skins' objects
   a.checkGuard();
   copyRecords(a, decals, numDecals, true);
   a.checkGuard();
   copyRecords(a, iflMaterials, numIflMaterials);
   a.checkGuard();
   for (TSArray<S32>* array : {&subShapeFirstNode, &subShapeFirstObject, &subShapeFirstDecal})
      copyRecords(a, *array, numSubShapes, true);
   a.checkGuard();
   for (TSArray<S32>* array : {&subShapeNumNodes, &subShapeNumObjects, &subShapeNumDecals})
      copyRecords(a, *array, numSubShapes, true);
   a.checkGuard();
   mOldMeshIndices = nullptr;
   mNumOldMeshIndices = 0;
   if (v < 16)
   {
      mNumOldMeshIndices = a.get32();
      mOldMeshIndices = a.getPointer32(mNumOldMeshIndices);
      mNumMeshes = mNumOldMeshIndices; // a slot per entry
   }
   subShapeFirstTranslucentObject.set(a.allocShape32(numSubShapes), numSubShapes);

   if (a.check(numNodes >= 0 && numNodes <= a.remaining16() / 4))
      defaultRotations.set(reinterpret_cast<Quat16*>(a.copyToShape16(numNodes * 4)), numNodes);
   a.align32();
   copyRecords(a, defaultTranslations, numNodes);

   readBuffer32(a, nodeTranslations, numTranslations);
   readQuats(a, nodeRotations, numRotations);
   a.checkGuard();
   if (v > 21)
   {
      readBuffer32(a, nodeUniformScales, numUniformScales);
      readBuffer32(a, nodeAlignedScales, numAlignedScales);
      readBuffer32(a, nodeArbitraryScaleFactors, numArbitraryScales);
      readQuats(a, nodeArbitraryScaleRots, numArbitraryScales);
      a.checkGuard();
   }
   groundTranslations.clear();
   groundRotations.clear();
   if (v > 23)
   {
      readBuffer32(a, groundTranslations, numGroundFrames);
      readQuats(a, groundRotations, numGroundFrames);
      a.checkGuard();
   }
   copyRecords(a, objectStates, numObjectStates);
   a.allocShape32(mNumSkins * S32(sizeof(ObjectState) / 4));
   a.checkGuard();
   copyRecords(a, decalStates, numDecalStates);
   a.checkGuard();
   readBuffer32(a, triggers, numTriggers);
   a.checkGuard();
   copyRecords(a, details, numDetails, true);
   a.checkGuard();
   if (a.failed())
      return false;
   if (!a.isMeasuring() && v < 22 && !a.check(moveGroundFrames()))
      return false;
   // Everything the meshes and the skip table rely on is known now.
   if (!a.check(checkRecords(a.isMeasuring())))
      return false;

   if (!assembleMeshes(a))
      return false;
   assembleNames(a);
   a.checkGuard();
   if (v < 23 && !assembleOldSkins(a, numDetails))
      return false;
   alphaIn.set(reinterpret_cast<F32*>(a.allocShape32(numDetails)), numDetails);
   alphaOut.set(reinterpret_cast<F32*>(a.allocShape32(numDetails)), numDetails);
   return !a.failed();
}

namespace
{
bool rangeIn(S32 first, S32 count, S32 total);
}

// Files below version 22 keep each sequence's ground frames inside the node
// key arrays, behind the default pose's numNodes entries.
bool TSShape::moveGroundFrames()
{
   const S32 numNodes = nodes.size();
   for (Sequence& seq : sequences)
   {
      const S64 wide = S64(seq.firstGroundFrame) - numNodes;
      const S32 first = wide >= 0 && wide <= S32_MAX ? S32(wide) : -1;
      if (!rangeIn(first, seq.numGroundFrames, nodeTranslations.size()) ||
          !rangeIn(first, seq.numGroundFrames, nodeRotations.size()))
         return false;
      const S32 start = groundTranslations.size();
      for (S32 k = 0; k < seq.numGroundFrames; ++k)
      {
         groundTranslations.push_back(nodeTranslations[first + k]);
         groundRotations.push_back(nodeRotations[first + k]);
      }
      // Key indices are checked where keys are used; wrap like the file's words.
      seq.baseRotation = S32(U32(seq.baseRotation) - U32(numNodes));
      seq.baseTranslation = S32(U32(seq.baseTranslation) - U32(numNodes));
      seq.firstGroundFrame = start;
      seq.baseScale = 0;
   }
   return true;
}

namespace
{
// The mesh readers' shared arrays, one entry per mesh number, all cleared.
Vector<TSMeshShared>& clearedSharedTable(S32 count)
{
   static Vector<TSMeshShared> shared;
   shared.clear();
   shared.setSize(U32(count));
   for (TSMeshShared& entry : shared)
      entry = TSMeshShared();
   return shared;
}
} // namespace

bool TSShape::assembleMeshes(TSShapeAlloc& a)
{
   // Every mesh has at least its kind word (below version 16, its entry).
   if (!a.check(mNumMeshes >= 0 && mNumMeshes <= a.remaining32() + mNumOldMeshIndices))
      return false;
   // Room for the old-style skins too, in place until they become objects.
   const S64 room = S64(mNumMeshes) + S64(mNumSkins) * std::max(details.size(), 1);
   if (!a.check(room <= S32_MAX))
      return false;
   meshes.set(a.allocObjects<TSMesh*>(S32(room)), mNumMeshes);
   Vector<TSMeshShared>& shared = clearedSharedTable(mNumMeshes);
   const S32 skipDetail = std::min(smallestVisibleDL, smSkipLoadDLs);
   S32 curObject = 0, curDecal = 0;
   for (S32 n = 0; n < mNumMeshes; ++n)
   {
      const bool skip = checkSkip(n, curObject, curDecal, skipDetail);
      if (mOldMeshIndices && mOldMeshIndices[n] < 0)
      {
         if (!meshes.empty())
            meshes[n] = nullptr; // an empty slot: no record
         continue;
      }
      const U32 kind = U32(a.get32());
      TSMeshReadContext context{&a, smReadVersion, n, skip, &shared};
      TSMesh* mesh = TSMesh::assembleMesh(kind, context);
      if (a.failed())
         return false;
      if (!meshes.empty())
         meshes[n] = skip ? nullptr : mesh;
   }
   a.checkGuard();
   return !a.failed();
}

bool TSShape::assembleOldSkins(TSShapeAlloc& a, S32 numDetails)
{
   const S32* firstSkin = a.getPointer32(numDetails);
   const S32* skinsOf = a.getPointer32(numDetails);
   a.checkGuard();
   if (a.failed())
      return false;
   // Skins before the first skin of the skip level's detail are not loaded.
   const S32 skipDetail = std::min(smallestVisibleDL, smSkipLoadDLs);
   const S32 skipBefore = skipDetail > 0 && skipDetail < numDetails ? firstSkin[skipDetail] : 0;
   Vector<TSMeshShared>& shared = clearedSharedTable(mNumSkins);
   TSMesh** slots = meshes.address();
   for (S32 v = 0; v < mNumSkins; ++v)
   {
      const bool skip = v < skipBefore;
      TSMeshReadContext context{&a, smReadVersion, v, skip, &shared};
      TSMesh* skin = TSMesh::assembleMesh(TSMesh::SkinMeshType, context);
      if (a.failed())
         return false;
      if (slots)
      {
         // Counted in the table at once, so that a failure later frees it.
         slots[mNumMeshes + v] = skip ? nullptr : skin;
         meshes.set(slots, mNumMeshes + v + 1);
      }
   }
   a.checkGuard();
   if (a.failed())
      return false;
   if (!a.isMeasuring())
      fixupOldSkins(mNumMeshes, mNumSkins, numDetails, firstSkin, skinsOf);
   return true;
}

// The names are interned once the block is filled; the measuring pass only
// checks that every name ends inside the 8-bit stream.
void TSShape::assembleNames(TSShapeAlloc& a)
{
   if (!a.check(mNumNames >= 0 && mNumNames <= a.remaining8()))
      return;
   names.clear();
   const S8* text = a.getPointer8(0);
   const S32 available = a.remaining8();
   S32 used = 0;
   for (S32 i = 0; i < mNumNames; ++i)
   {
      const S8* start = text + used;
      const void* zero = std::memchr(start, 0, size_t(available - used));
      if (!a.check(zero != nullptr))
         return;
      const S32 length = S32(static_cast<const S8*>(zero) - start);
      if (!a.isMeasuring())
         names.push_back(StringTable::insert(reinterpret_cast<const char*>(start)));
      used += length + 1;
   }
   a.getPointer8(used);
}

// --- checks -----------------------------------------------------------------------------------

namespace
{
bool inRange(S32 value, S32 count)
{
   return value >= 0 && value < count;
}

// first .. first + count - 1 lie in [0, total); an empty range names nothing.
bool rangeIn(S32 first, S32 count, S32 total)
{
   return count == 0 || (first >= 0 && count > 0 && first <= total && count <= total - first);
}

// A sequence's keys for its members lie in the table: members x keyframes
// entries from base (members must name existing records of that kind).
bool keysFit(const TSIntegerSet& members, S32 limit, S32 base, S32 keyframes, S32 tableSize)
{
   if (members.isEmpty())
      return true;
   const S64 count = S64(members.count()) * keyframes;
   return keyframes > 0 && S64(members.end()) <= limit && base >= 0 &&
          count <= tableSize - S64(base);
}

// Parents name nodes, and following them always reaches a root.
bool nodesFormTrees(const TSArray<TSShape::Node>& nodes)
{
   const S32 count = nodes.size();
   Vector<U8> state; // 0 not seen, 1 on the current walk, 2 reaches a root
   state.setSize(count);
   for (S32 i = 0; i < count; ++i)
      state[i] = 0;
   for (S32 i = 0; i < count; ++i)
   {
      S32 n = i;
      while (n >= 0 && state[n] == 0)
      {
         state[n] = 1;
         n = nodes[n].parentIndex;
         if (n < -1 || n >= count)
            return false;
      }
      if (n >= 0 && state[n] == 1)
         return false; // a cycle
      for (n = i; n >= 0 && state[n] == 1; n = nodes[n].parentIndex)
         state[n] = 2;
   }
   return true;
}
} // namespace

bool TSShape::checkRecords(bool measuring) const
{
   const S32 numNames = mNumNames, numNodes = nodes.size(), numObjects = objects.size();
   const auto nameOk = [numNames](S32 index) { return index >= -1 && index < numNames; };
   if (!nodesFormTrees(nodes))
      return false;
   for (const Node& node : nodes)
      if (!nameOk(node.nameIndex))
         return false;
   for (const Object& object : objects)
      if (!nameOk(object.nameIndex) || object.nodeIndex < -1 || object.nodeIndex >= numNodes ||
          !rangeIn(object.startMeshIndex, object.numMeshes, mNumMeshes))
         return false;
   for (const Decal& decal : decals)
      if (!nameOk(decal.nameIndex) || !inRange(decal.objectIndex, numObjects) ||
          !rangeIn(decal.startMeshIndex, decal.numMeshes, mNumMeshes))
         return false;
   // Object i and decal i take their default state from state i (the state
   // arrays are in the block only once it is filled).
   if (!measuring && (objectStates.size() < numObjects || decalStates.size() < decals.size()))
      return false;
   const S32 materials = materialList ? S32(materialList->getMaterialCount()) : 0;
   for (const IflMaterial& ifl : iflMaterials)
      if (!inRange(ifl.nameIndex, numNames) || !inRange(ifl.materialSlot, materials))
         return false;
   for (S32 s = 0; s < subShapeFirstNode.size(); ++s)
      if (!rangeIn(subShapeFirstNode[s], subShapeNumNodes[s], numNodes) ||
          !rangeIn(subShapeFirstObject[s], subShapeNumObjects[s], numObjects) ||
          !rangeIn(subShapeFirstDecal[s], subShapeNumDecals[s], decals.size()))
         return false;
   for (const Detail& detail : details)
      if (!nameOk(detail.nameIndex) || detail.subShapeNum >= subShapeFirstNode.size() ||
          (detail.subShapeNum >= 0 && detail.objectDetailNum < 0))
         return false;
   for (const Sequence& seq : sequences)
      if (!nameOk(seq.nameIndex) || !rangeIn(seq.firstTrigger, seq.numTriggers, triggers.size()) ||
          (!measuring &&
           (!rangeIn(seq.firstGroundFrame, seq.numGroundFrames, groundTranslations.size()) ||
            !rangeIn(seq.firstGroundFrame, seq.numGroundFrames, groundRotations.size()) ||
            !sequenceKeysFit(seq))))
         return false;
   return true;
}

bool TSShape::sequenceKeysFit(const Sequence& seq) const
{
   const S32 n = seq.numKeyframes, numNodes = nodes.size(), numObjects = objects.size();
   TSIntegerSet states = seq.visMatters;
   states.overlap(seq.frameMatters);
   states.overlap(seq.matFrameMatters);
   bool scalesFit = true;
   if (seq.flags & Sequence::AlignedScale)
      scalesFit = keysFit(seq.scaleMatters, numNodes, seq.baseScale, n, nodeAlignedScales.size());
   else if (seq.flags & Sequence::ArbitraryScale)
      scalesFit =
          keysFit(seq.scaleMatters, numNodes, seq.baseScale, n, nodeArbitraryScaleFactors.size()) &&
          keysFit(seq.scaleMatters, numNodes, seq.baseScale, n, nodeArbitraryScaleRots.size());
   else
      scalesFit = keysFit(seq.scaleMatters, numNodes, seq.baseScale, n, nodeUniformScales.size());
   return scalesFit &&
          keysFit(seq.rotationMatters, numNodes, seq.baseRotation, n, nodeRotations.size()) &&
          keysFit(seq.translationMatters, numNodes, seq.baseTranslation, n,
                  nodeTranslations.size()) &&
          keysFit(states, numObjects, seq.baseObjectState, n, objectStates.size()) &&
          keysFit(seq.decalMatters, decals.size(), seq.baseDecalState, n, decalStates.size()) &&
          S64(seq.iflMatters.end()) <= iflMaterials.size();
}

bool TSShape::checkMeshes() const
{
   for (const TSMesh* mesh : meshes)
   {
      if (!mesh || mesh->mKind != TSMesh::SkinMeshType)
         continue;
      const TSSkinMesh& skin = static_cast<const TSSkinMesh&>(*mesh);
      for (S32 i = 0; i < skin.numNodeIndices; ++i)
         if (!inRange(skin.nodeIndex[i], nodes.size()))
            return false;
   }
   return true;
}

// --- finding ----------------------------------------------------------------------------------

namespace
{
template <class T> S32 findByName(const T& records, S32 nameIndex)
{
   S32 i = 0;
   for (const auto& record : records)
   {
      if (record.nameIndex == nameIndex)
         return i;
      ++i;
   }
   return -1;
}
} // namespace

S32 TSShape::findNode(S32 nameIndex) const
{
   return findByName(nodes, nameIndex);
}

MatrixF TSShape::getNodeDefaultTransform(S32 node) const
{
   MatrixF pose;
   // The step count guards against a parent loop in a malformed file.
   for (S32 steps = 0; node >= 0 && node < S32(nodes.size()) && steps < S32(nodes.size());
        node = nodes[node].parentIndex, ++steps)
   {
      MatrixF local;
      defaultRotations[node].decode().toMatrix(local);
      local.setPosition(defaultTranslations[node]);
      pose.mul(local, MatrixF(pose));
   }
   return pose;
}

S32 TSShape::findObject(S32 nameIndex) const
{
   return findByName(objects, nameIndex);
}

S32 TSShape::findDetail(S32 nameIndex) const
{
   return findByName(details, nameIndex);
}

S32 TSShape::findSequence(S32 nameIndex) const
{
   return findByName(sequences, nameIndex);
}

S32 TSShape::findName(const char* name) const
{
   // Names are interned without regard to case: equal texts share an entry.
   const StringTableEntry entry = StringTable::lookup(name);
   if (!entry)
      return -1;
   for (S32 i = 0; i < S32(names.size()); ++i)
      if (names[i] == entry)
         return i;
   return -1;
}

namespace
{
// Whether the name, in lower case, holds the (lower-case) word.
bool nameHolds(const char* name, const char* word)
{
   std::string lower(name ? name : "");
   for (char& c : lower)
      c = char(std::tolower(static_cast<unsigned char>(c)));
   return lower.find(word) != std::string::npos;
}
} // namespace

void TSShape::findCollisionDetails(Vector<S32>& collision, Vector<S32>& lineOfSight) const
{
   collision.clear();
   lineOfSight.clear();
   const auto detailName = [this](S32 i)
   { return details[i].nameIndex >= 0 ? getName(details[i].nameIndex) : ""; };
   for (S32 i = 0; i < details.size(); ++i)
   {
      if (!nameHolds(detailName(i), "collision-"))
         continue;
      collision.push_back(i);
      char partner[32];
      std::snprintf(partner, sizeof(partner), "LOS-%d", i + 9);
      const S32 nameIndex = findName(partner);
      const S32 los = nameIndex >= 0 ? findDetail(nameIndex) : -1;
      lineOfSight.push_back(los >= 0 ? los : i);
   }
   for (S32 i = 0; i < details.size(); ++i)
      if (nameHolds(detailName(i), "los-") &&
          std::find(lineOfSight.begin(), lineOfSight.end(), i) == lineOfSight.end())
         lineOfSight.push_back(i);
}

// --- the loader -------------------------------------------------------------------------------

ResourceInstance* constructTSShape(Stream& stream)
{
   std::unique_ptr<TSShape> shape(new TSShape);
   return shape->read(stream) ? shape.release() : nullptr;
}
