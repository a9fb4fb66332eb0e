// What a shape derives from its records once they are read: the node,
// object and decal links, the scale kind, the detail fades and the skipped
// detail levels, polygon counts, merge-buffer starts, the first translucent
// object of each subshape; and what it reads or loads later: the IFL frame
// lists, the textures, the default-pose bounds.
#include "console/console.h"
#include "core/stream.h"
#include "gfx/materials/materialPropertyMap.h"
#include "math/mQuat.h"
#include "shapes/tsLastDetail.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Appends item to the end of the chain that starts at first and continues
// through next; last[owner] remembers each chain's end.
template <class GetNext>
void appendToChain(S32& first, Vector<S32>& last, S32 owner, S32 item, GetNext next)
{
   if (first < 0)
      first = item;
   else
      next(last[owner]) = item;
   last[owner] = item;
}

Vector<S32> chainEnds(S32 count)
{
   Vector<S32> ends;
   ends.setSize(count);
   for (S32& end : ends)
      end = -1;
   return ends;
}
} // namespace

void TSShape::init()
{
   // Links: children of each node, objects of each node, decals of each object.
   for (Node& node : nodes)
      node.firstObject = node.firstChild = node.nextSibling = -1;
   Vector<S32> lastChild = chainEnds(nodes.size());
   for (S32 i = 0; i < nodes.size(); ++i)
      if (const S32 parent = nodes[i].parentIndex; parent >= 0)
         appendToChain(nodes[parent].firstChild, lastChild, parent, i,
                       [this](S32 k) -> S32& { return nodes[k].nextSibling; });
   for (Object& object : objects)
      object.nextSibling = object.firstDecal = -1;
   Vector<S32> lastObject = chainEnds(nodes.size());
   for (S32 i = 0; i < objects.size(); ++i)
      if (const S32 node = objects[i].nodeIndex; node >= 0)
         appendToChain(nodes[node].firstObject, lastObject, node, i,
                       [this](S32 k) -> S32& { return objects[k].nextSibling; });
   for (Decal& decal : decals)
      decal.nextSibling = -1;
   Vector<S32> lastDecal = chainEnds(objects.size());
   for (S32 i = 0; i < decals.size(); ++i)
   {
      const S32 object = decals[i].objectIndex;
      appendToChain(objects[object].firstDecal, lastDecal, object, i,
                    [this](S32 k) -> S32& { return decals[k].nextSibling; });
   }

   // The largest kind of scale any sequence animates.
   flags = 0;
   for (const Sequence& seq : sequences)
      if (seq.flags & AnyScale)
         flags = (flags & ~AnyScale) | std::max(flags & AnyScale, seq.flags & AnyScale);

   // Fades between details: none into a billboard is a cross-fade, the last
   // drawn detail fades out, collision details (negative size) do neither.
   const S32 numDetails = details.size();
   for (S32 i = 0; i < numDetails && !alphaIn.empty(); ++i)
   {
      if (details[i].size < 0.0f)
         alphaIn[i] = alphaOut[i] = 0.0f;
      else if (i + 1 == numDetails || details[i + 1].size < 0.0f)
      {
         alphaIn[i] = 0.0f;
         alphaOut[i] = smAlphaOutLastDetail;
      }
      else if (details[i + 1].subShapeNum < 0)
      {
         alphaIn[i] = smAlphaInBillboard;
         alphaOut[i] = smAlphaOutBillboard;
      }
      else
         alphaIn[i] = alphaOut[i] = -1.0f;
   }

   // Unloaded levels draw the first loaded one (working downwards).
   // (A negative smallest visible detail, INT_MIN from a file included, redirects none.)
   for (S32 i = std::max(0, std::min(smallestVisibleDL, numDetails - 1)) - 1; i >= 0; --i)
      if (i < smSkipLoadDLs)
      {
         details[i].subShapeNum = details[i + 1].subShapeNum;
         details[i].objectDetailNum = details[i + 1].objectDetailNum;
      }

   for (Detail& detail : details)
   {
      if (detail.subShapeNum < 0)
         continue;
      detail.polyCount = 0;
      const S32 first = subShapeFirstObject[detail.subShapeNum];
      const S32 end = first + subShapeNumObjects[detail.subShapeNum];
      for (S32 o = first; o < end; ++o)
      {
         const Object& object = objects[o];
         const TSMesh* mesh = detail.objectDetailNum < object.numMeshes
                                  ? meshes[object.startMeshIndex + detail.objectDetailNum]
                                  : nullptr;
         if (mesh)
            detail.polyCount += mesh->getNumPolys();
      }
   }

   deleteAccelerators();
   collisionAccelerators.setSize(numDetails);
   for (ConvexHullAccelerator*& accelerator : collisionAccelerators)
      accelerator = nullptr;

   // Each object's meshes share one stretch of the merge buffer.
   mergeBufferSize = 0;
   for (const Object& object : objects)
   {
      S32 largest = 0;
      for (S32 d = 0; d < object.numMeshes; ++d)
         if (TSMesh* mesh = meshes[object.startMeshIndex + d])
         {
            mesh->mergeBufferStart = mergeBufferSize;
            largest = std::max(largest, mesh->getNumMergeIndices());
         }
      mergeBufferSize += largest;
   }

   setupTranslucency();
}

void TSShape::setupTranslucency()
{
   for (S32 s = 0; s < subShapeFirstObject.size(); ++s)
   {
      const S32 first = subShapeFirstObject[s];
      const S32 end = first + subShapeNumObjects[s];
      subShapeFirstTranslucentObject[s] = end;
      bool found = false;
      for (S32 o = first; o < end && !found; ++o)
         for (S32 d = 0; d < objects[o].numMeshes && !found; ++d)
         {
            const TSMesh* mesh = meshes[objects[o].startMeshIndex + d];
            for (S32 p = 0; mesh && p < mesh->numPrimitives && !found; ++p)
            {
               const U32 word = mesh->primitives[p].matIndex;
               if (word & TSDrawPrimitive::NoMaterial)
                  continue;
               const U32 materialFlags =
                   materialList ? materialList->getFlags(word & TSDrawPrimitive::MaterialMask) : 0;
               if (materialFlags & TSMaterialList::AuxiliaryMap)
                  continue;
               if (materialFlags & TSMaterialList::Translucent)
               {
                  subShapeFirstTranslucentObject[s] = o;
                  flags |= HasTranslucency;
                  found = true;
               }
            }
         }
   }
}

bool TSShape::checkSkip(S32 meshNum, S32& curObject, S32& curDecal, S32 skipDetail) const
{
   if (skipDetail <= 0 || skipDetail >= details.size())
      return false;
   const S32 ss = details[skipDetail].subShapeNum;
   const S32 od = details[skipDetail].objectDetailNum;
   if (ss < 0)
      return false; // a billboard level keeps every mesh
   const bool lastSubShape = ss + 1 >= subShapeFirstObject.size();
   // Which part of a range of meshes (objects' or decals') is skipped.
   const auto decide = [&](S32 index, S32 start, const TSArray<S32>& firstOf)
   {
      if (index < firstOf[ss])
         return true;
      if (!lastSubShape && index >= firstOf[ss + 1])
         return false;
      return meshNum - start < od;
   };
   for (; curObject < objects.size() && meshNum >= objects[curObject].startMeshIndex; ++curObject)
   {
      const Object& object = objects[curObject];
      if (meshNum < object.startMeshIndex + object.numMeshes)
         return decide(curObject, object.startMeshIndex, subShapeFirstObject);
   }
   for (; curDecal < decals.size() && meshNum >= decals[curDecal].startMeshIndex; ++curDecal)
   {
      const Decal& decal = decals[curDecal];
      if (meshNum < decal.startMeshIndex + decal.numMeshes)
         return decide(curDecal, decal.startMeshIndex, subShapeFirstDecal);
   }
   return false;
}

// --- IFL materials ----------------------------------------------------------------------------

namespace
{
// One line of a frame list: "name[.ext] [duration]" (tabs count as blanks);
// false for an empty line. The duration is 1 when absent or 0.
bool parseIflLine(char* line, const char*& name, S32& duration)
{
   for (char* p = line; *p; ++p)
      if (*p == '\t')
         *p = ' ';
   char* start = line;
   while (*start == ' ')
      ++start;
   if (!*start)
      return false;
   char* cut = start;
   while (*cut && *cut != ' ')
      ++cut;
   const char* rest = cut;
   if (*cut)
      *cut = 0, ++rest;
   while (*rest == ' ')
      ++rest;
   duration = std::atoi(rest);
   if (duration == 0)
      duration = 1;
   if (char* dot = std::strchr(start, '.'))
      *dot = 0;
   name = start;
   return true;
}
} // namespace

void TSShape::initIflMaterials(const char* shapeDirectory)
{
   if ((flags & IflInit) || !materialList)
      return;
   for (IflMaterial& ifl : iflMaterials)
   {
      ifl.firstFrame = S32(materialList->getMaterialCount());
      ifl.firstFrameOffTimeIndex = iflFrameOffTimes.size();
      ifl.numFrames = 0;
      char listName[256];
      std::snprintf(listName, sizeof(listName), "%s", names[ifl.nameIndex]);
      std::replace(listName, listName + std::strlen(listName), '\\', '/');
      char path[256];
      std::snprintf(path, sizeof(path), "%s/%s", shapeDirectory ? shapeDirectory : "", listName);
      Stream* stream = ResourceManager ? ResourceManager->openStreamByPath(path) : nullptr;
      if (!stream || stream->getStatus() != Stream::Ok)
      {
         ifl.firstFrame = ifl.materialSlot;
         if (stream)
            ResourceManager->closeStream(stream);
         continue;
      }
      if (!MaterialPropertyMap::exists())
         Con::errorf("Error, cannot find the global material map object");
      S32 total = 0;
      while (stream->getStatus() == Stream::Ok)
      {
         char line[513];
         stream->readLine(reinterpret_cast<U8*>(line), sizeof(line));
         const Stream::Status status = stream->getStatus();
         const char* frame;
         S32 duration;
         if ((status != Stream::Ok && status != Stream::EndOfStream) ||
             !parseIflLine(line, frame, duration))
            continue;
         materialList->push(frame, TSMaterialList::IflFrame, -1, -1, -1, 1.0f, 1.0f);
         total += duration;
         iflFrameOffTimes.push_back(F32(total) * (1.0f / 30.0f));
         ++ifl.numFrames;
      }
      ResourceManager->closeStream(stream);
   }
   setupTranslucency();
   flags |= IflInit;
}

bool TSShape::preloadMaterialList()
{
   if (!materialList)
      return true;
   const char* path = mSourceResource ? mSourceResource->mPath : nullptr;
   return materialList->load(path);
}

// --- default-pose bounds ----------------------------------------------------------------------

void TSShape::computeBounds(S32 detail, Box3F& out) const
{
   if (detail < 0 || detail >= details.size() || details[detail].subShapeNum < 0)
      return;
   const S32 ss = details[detail].subShapeNum, od = details[detail].objectDetailNum;
   // Default-pose transforms, each computed once and after its parent's
   // (the hierarchy was checked to be a forest at load). A node's ancestors
   // that are not done yet are gathered first and composed from the top
   // down, so that chains of any depth take no stack.
   static Vector<MatrixF> transforms;
   static Vector<U8> done;
   static Vector<S32> pending;
   transforms.setSize(nodes.size());
   done.setSize(nodes.size());
   pending.reserve(nodes.size()); // one growth, not one per 16 nodes
   for (U8& d : done)
      d = 0;
   const auto poseOf = [&](S32 node) -> const MatrixF&
   {
      pending.clear();
      for (S32 n = node; n >= 0 && !done[n]; n = nodes[n].parentIndex)
         pending.push_back(n);
      for (U32 i = pending.size(); i-- > 0;)
      {
         const S32 n = pending[i];
         const Quat16& q = defaultRotations[n];
         QuatF rotation(q.x / 32767.0f, q.y / 32767.0f, q.z / 32767.0f, q.w / 32767.0f);
         MatrixF local;
         rotation.toMatrix(local);
         local.setPosition(defaultTranslations[n]);
         const S32 parent = nodes[n].parentIndex;
         if (parent >= 0)
            transforms[n].mul(transforms[parent], local);
         else
            transforms[n] = local;
         done[n] = 1;
      }
      return transforms[node];
   };
   out.minExtents.set(1e31f, 1e31f, 1e31f);
   out.maxExtents.set(-1e31f, -1e31f, -1e31f);
   const S32 first = subShapeFirstObject[ss];
   for (S32 o = first; o < first + subShapeNumObjects[ss]; ++o)
   {
      const Object& object = objects[o];
      TSMesh* mesh = od < object.numMeshes ? meshes[object.startMeshIndex + od] : nullptr;
      if (!mesh)
         continue;
      const MatrixF identity;
      const MatrixF& transform = object.nodeIndex >= 0 ? poseOf(object.nodeIndex) : identity;
      // A mesh without vertices has a zero box, which bounds nothing.
      const S32 vertexCount = mesh->mKind == TSMesh::SkinMeshType
                                  ? static_cast<const TSSkinMesh*>(mesh)->numInitVerts
                                  : mesh->numVerts;
      if (vertexCount <= 0)
         continue;
      Box3F box;
      mesh->computeBounds(transform, box, -1, nullptr, nullptr);
      out.extend(box.minExtents);
      out.extend(box.maxExtents);
   }
}

// ---- Billboard details --------------------------------------------------------

void TSShape::setupBillboardDetails(TSShapeInstance* instance)
{
   if (!billboardDetails.empty())
      return;
   for (S32 i = 0; i < details.size(); ++i)
   {
      if (details[i].subShapeNum >= 0)
         continue;
      // Bits, lowest first: 0-6 equator steps, 7-12 polar steps, 13-18
      // polar angle (pi/128 a unit), 19-22 detail drawn, 23-30 size, 31 poles.
      const U32 packed = U32(details[i].objectDetailNum);
      const U32 equatorSteps = packed & 0x7F;
      const U32 polarSteps = (packed >> 7) & 0x3F;
      const F32 polarAngle = F32((packed >> 13) & 0x3F) * 0.024543693f;
      const S32 detail = S32((packed >> 19) & 0xF);
      const U32 size = (packed >> 23) & 0xFF;
      const bool poles = (packed >> 31) != 0;
      while (billboardDetails.size() <= U32(i))
         billboardDetails.push_back(nullptr);
      billboardDetails[U32(i)] =
          new TSLastDetail(instance, equatorSteps, polarSteps, polarAngle, poles, detail, size);
   }
}
