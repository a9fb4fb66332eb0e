// Shape instances: construction, material lists and skins, and the choice
// of detail level. Drawing lives in tsShapeInstanceRender.cpp, animation in
// tsAnimate.cpp, collision in tsCollision.cpp.
#include "shapes/tsShapeInstance.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/materials/sceneRenderData.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsThread.h"
#include "sim/net/netStringTable.h"

#include <cmath>
#include <string>

// Builds one object's private state over a shared shape, chooses its materials and decides which
// detail level it shows. Construction runs in a fixed order: materials, mesh objects, decals that
// point into those mesh objects, dirty flags, then a first forced pose. Materials start as the
// shape's shared list and become a private copy the first time a skin or alpha variant has to
// change them. Detail selection turns distance into either a pixel size or an error tolerance,
// depending on the shape's data, and stores a level with a 0 to 1 blend position inside it. Level
// 0 is the finest, higher indices are coarser, and -1 means nothing is shown.
F32 TSShapeInstance::smDetailAdjust = 1.0f;
S32 TSShapeInstance::smNumSkipRenderDetails = 0;
F32 TSShapeInstance::smScreenError = 5.0f;

void TSShapeInstance::init()
{
   TSShape::initStatics();
   // The console receives the addresses of these statics, so a changed setting affects the next
   // selection of every instance.
   Con::addVariable("$pref::TS::detailAdjust", &smDetailAdjust);
   Con::addVariable("$pref::TS::skipRenderDLs", &smNumSkipRenderDetails);
   Con::addVariable("$pref::TS::screenError", &smScreenError);
}

// ---- Life --------------------------------------------------------------------

TSShapeInstance::TSShapeInstance(const Resource<TSShape>& shape, bool loadMaterials)
    : mShapeResource(shape), mShape(shape.getObject())
{
   buildInstanceData(loadMaterials);
}

TSShapeInstance::TSShapeInstance(TSShape* shape, bool loadMaterials) : mShape(shape)
{
   buildInstanceData(loadMaterials);
}

TSShapeInstance::~TSShapeInstance()
{
   // These pointers refer to threads owned by mThreadList, so they are dropped before the threads
   // are deleted.
   mTransitionThreads.clear();
   for (TSThread* thread : mThreadList)
      delete thread;
   mThreadList.clear();
   // Frees the material list only if it is this instance's private copy; a shared list is merely
   // let go.
   setMaterialList(nullptr);
}

void TSShapeInstance::buildInstanceData(bool loadMaterials)
{
   // Without a shape the per-object vectors stay empty and no material list is set.
   if (!mShape)
      return;
   if (loadMaterials)
      setMaterialList(mShape->materialList);
   mNodeTransforms.setSize(U32(mShape->nodes.size()));
   initMeshObjects();
   initDecalObjects();
   if (loadMaterials)
      for (const TSShape::IflMaterial& ifl : mShape->iflMaterials)
         mIflMaterialInstances.push_back({&ifl, -1});
   mDirtyFlags.setSize(U32(mShape->subShapeFirstNode.size()));
   // The flag array has just been sized, so no bit may count as already raised everywhere;
   // otherwise a later raise could be skipped as redundant.
   forgetRaisedFlags(~0u);
   mCurrentDetailLevel = 0;
   updateAllSubshapes(true);
   // Comes last because it is handed this instance, which by now has its materials, objects and
   // first pose.
   if (loadMaterials)
      mShape->setupBillboardDetails(this);
}

void TSShapeInstance::initMeshObjects()
{
   mMeshObjects.setSize(U32(mShape->objects.size()));
   for (S32 i = 0; i < mShape->objects.size(); ++i)
   {
      const TSShape::Object& object = mShape->objects[i];
      MeshObjectInstance& instance = mMeshObjects[U32(i)];
      instance.nodeIndex = object.nodeIndex;
      instance.object = &object;
      // Points into the shape's mesh array rather than copying it. An object without meshes gets
      // null, and its startMeshIndex is not used.
      instance.meshList = object.numMeshes > 0 ? &mShape->meshes[object.startMeshIndex] : nullptr;
   }
}

void TSShapeInstance::initDecalObjects()
{
   mDecalObjects.setSize(U32(mShape->decals.size()));
   for (S32 i = 0; i < mShape->decals.size(); ++i)
   {
      const TSShape::Decal& decal = mShape->decals[i];
      DecalObjectInstance& instance = mDecalObjects[U32(i)];
      instance.decal = &decal;
      // Keeps the address of an element of mMeshObjects, so that vector must be filled first and
      // must not be resized while decals refer to it.
      instance.targetObject = &mMeshObjects[U32(decal.objectIndex)];
      instance.nodeIndex = instance.targetObject->nodeIndex;
      instance.frame = mShape->decalStates[i];
      // A decal mesh lies on the target's mesh of the same detail; without
      // one it has nothing to lie on.
      const S32 targetMeshes = instance.targetObject->object->numMeshes;
      // Null entries are kept so that list positions still match detail numbers. With three decal
      // meshes on a target that has two, entry 2 becomes null.
      for (S32 j = 0; j < decal.numMeshes; ++j)
      {
         TSMesh* target = j < targetMeshes ? instance.targetObject->meshList[j] : nullptr;
         instance.meshList.push_back(target ? mShape->meshes[decal.startMeshIndex + j] : nullptr);
      }
   }
}

// ---- Materials -------------------------------------------------------------

namespace
{
// The directory and file name of the shape's file ("" for a shape that was
// not loaded from one).
struct ShapePlace
{
   const char* directory = "";
   const char* file = "";
   // Separates a shape without a source file from one whose directory text is empty;
   // setMaterialList passes a null directory only for the former.
   bool known = false;
};

ShapePlace placeOf(const TSShape* shape)
{
   ShapePlace place;
   const ResourceObject* entry = shape ? shape->mSourceResource : nullptr;
   if (!entry)
      return place;
   // These pointers borrow the resource entry's text, so a ShapePlace is for immediate use and
   // must not outlive that entry.
   place.directory = entry->mPath ? entry->mPath : "";
   place.file = entry->mName ? entry->mName : "";
   place.known = true;
   return place;
}

void initMaterialInstances(TSMaterialList* list, const TSShape* shape)
{
   const ShapePlace place = placeOf(shape);
   // Meshes carry normals: their materials light each vertex by the light
   // the light manager chose for the object (the sun outside) and add its
   // ambient colour.
   SceneRenderData lit;
   lit.useLightDir = true;
   for (U32 i = 0; i < list->getMaterialCount(); ++i)
   {
      const char* name = list->getMaterialName(i);
      if (!name)
         continue; // IFL slots show their frames' materials
      // A missing material is logged and the loop goes on, so one bad name does not stop the
      // others from being set up.
      if (MatInstance* instance = list->getMaterialInst(i))
         instance->init(lit, TSMesh::VertexFormat);
      else
         Con::errorf("** MATERIAL %s on %s/%s DOES NOT EXIST", name, place.directory, place.file);
   }
}

// A skin replaces text spliced into texture paths: only plain names pass.
bool isPlainName(const char* name)
{
   if (!name || !*name)
      return false;
   // The cast matters: std::isalnum is undefined for negative values, which a plain char above 127
   // can produce. Dots and slashes are refused, so a skin name cannot lead into another directory.
   for (const char* c = name; *c; ++c)
      if (!std::isalnum(U8(*c)) && *c != '_' && *c != '-')
         return false;
   return true;
}
} // namespace

void TSShapeInstance::setMaterialList(TSMaterialList* list)
{
   // The old private copy is deleted before the new list is used, so that same copy must not be
   // passed in. The new list stays the caller's, as ownership is reset below.
   if (mOwnMaterialList)
      delete mMaterialList;
   mMaterialList = list;
   mOwnMaterialList = false;
   if (!list)
      return;
   const ShapePlace place = placeOf(mShape);
   // IFL setup works on the shape itself, so it runs only when the shape's own list is being
   // installed.
   if (list == mShape->materialList)
      mShape->initIflMaterials(place.directory);
   list->load(place.known ? place.directory : nullptr);
   list->mapMaterials();
   initMaterialInstances(list, mShape);
}

void TSShapeInstance::cloneMaterialList()
{
   if (mOwnMaterialList)
      return;
   // The copy is taken from the current list, which is not deleted because this instance did not
   // own it. From here on the destructor must free the copy, hence the flag.
   mMaterialList = new TSMaterialList(mMaterialList);
   mOwnMaterialList = true;
   mMaterialList->mapMaterials();
   initMaterialInstances(mMaterialList, mShape);
}

void TSShapeInstance::reSkin(U32 skinHandle)
{
   reSkinName(skinHandle == 0 ? "base" : NetStringTable::lookupString(skinHandle));
}

void TSShapeInstance::reSkinName(const char* skin)
{
   if (!skin || !*skin || !mShape)
      return;
   if (!isPlainName(skin))
   {
      Con::warnf("reSkin: \"%s\" is not a skin name; the skin is unchanged", skin);
      return;
   }
   // Skinning changes list entries, so it needs a private copy; otherwise other instances sharing
   // the list would change too. Refused names return earlier and cause no copy.
   if (!mOwnMaterialList)
      cloneMaterialList();
   const ShapePlace place = placeOf(mShape);
   const std::string prefix = place.known ? std::string(place.directory) + "/" : std::string();
   for (U32 i = 0; i < mMaterialList->getMaterialCount(); ++i)
   {
      const char* name = mMaterialList->getMaterialName(i);
      if (!name)
         continue;
      const std::string path = prefix + name;
      // The search starts after the directory so that a folder containing "base." is left alone.
      // With skin "red", "shapes/base.old/base.hand" becomes "shapes/base.old/red.hand".
      const size_t base = path.find("base.", prefix.size());
      if (base != std::string::npos)
      {
         std::string replaced = path;
         replaced.replace(base, 5, std::string(skin) + ".");
         // If the skinned file cannot be set, control falls through to the unskinned path below,
         // so the slot still gets its ordinary material.
         if (mMaterialList->setMaterial(i, replaced.c_str()))
            continue;
      }
      mMaterialList->setMaterial(i, path.c_str());
   }
}

S32 TSShapeInstance::setAlphaMaterials(bool alpha)
{
   if (!alpha)
      return 0;
   if (!mOwnMaterialList)
      cloneMaterialList();
   S32 result = 0;
   for (U32 i = 0; i < mMaterialList->getMaterialCount(); ++i)
   {
      MatInstance* instance = mMaterialList->getMaterialInst(i);
      Material* material = instance ? instance->getMaterial() : nullptr;
      if (!material || !material->getName())
      {
         result = 0;
         continue;
      }
      // The variant is found by name alone: "glass" is switched to "glass_alpha".
      const std::string alphaName = std::string(material->getName()) + "_alpha";
      result = instance->setMaterialByName(alphaName.c_str()) ? 1 : 0;
   }
   return result;
}

// ---- Detail levels ------------------------------------------------------------

void TSShapeInstance::clampToSkipCutoff()
{
   // The setting can never skip past the shape's smallest visible level. With a setting of 2,
   // level 0 becomes 2 if smallestVisibleDL is 4, but 1 if it is 1. A level of -1 is left as it
   // is.
   const S32 cutoff = std::min(mShape->smallestVisibleDL, smNumSkipRenderDetails);
   if (mCurrentDetailLevel >= 0 && mCurrentDetailLevel < cutoff)
   {
      mCurrentDetailLevel = cutoff;
      mCurrentIntraDetailLevel = 1.0f;
   }
}

void TSShapeInstance::setCurrentDetail(S32 detail, F32 intra)
{
   mCurrentDetailLevel = detail;
   mCurrentIntraDetailLevel = intra < 0.0f ? 0.0f : (intra > 1.0f ? 1.0f : intra);
   clampToSkipCutoff();
}

bool TSShapeInstance::usesErrorMetric() const
{
   // A non-negative maxError on the first detail marks a shape whose levels are chosen by
   // geometric error instead of by size.
   return mShape->smallestVisibleDL >= 0 && !mShape->details.empty() &&
          mShape->details[0].maxError >= 0.0f;
}

namespace
{
// The projected size of a sphere times the viewport width / 400; 0 without
// a device.
F32 projectedSize(F32 distance, F32 radius)
{
   const GFXDevice* device = GFXDevice::getActive();
   // Written as a negated comparison so that NaN is caught along with zero and negative distances.
   // With a device these count as infinitely large, which favours the finest detail.
   if (!device || !(distance > 0.0f))
      return device ? F32_MAX : 0.0f;
   return device->projectRadiusPixels(distance, radius) * F32(device->getViewport().extent.x) *
          0.0025f;
}
} // namespace

F32 TSShapeInstance::errorToleranceAt(F32 distance) const
{
   const F32 unit = projectedSize(distance, 1.0f);
   // Converts the allowed screen error into shape units: at 10 per unit, a setting of 5 allows
   // 0.5. Without a device the tolerance is unlimited.
   return unit > 0.0f ? smScreenError / unit : F32_MAX;
}

F32 TSShapeInstance::pixelSizeAt(F32 distance) const
{
   return projectedSize(distance, mShape->radius) * smDetailAdjust;
}

S32 TSShapeInstance::selectCurrentDetail(bool ignoreScale)
{
   const GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return selectCurrentDetail2(0.0f);
   const MatrixF& world = device->getWorldMatrix();
   Point3F p;
   world.mulPoint(mShape->center, p);
   F32 scale = 1.0f;
   if (!ignoreScale)
   {
      // Takes the largest squared row length, so dividing by it undoes the object's scale. An
      // object scaled by 2 and 20 units away gives sqrt(400 / 4) = 10 and is judged as if it were
      // at 10.
      scale = 0.0f;
      for (U32 row = 0; row < 3; ++row)
      {
         Point3F r;
         world.getRow(row, r);
         scale = std::max(scale, r.lenSquared());
      }
      if (scale <= 0.0f)
         scale = 1.0f;
   }
   const F32 distance = std::sqrt(p.lenSquared() / scale);
   if (usesErrorMetric())
      return selectCurrentDetailEx(errorToleranceAt(distance));
   return selectCurrentDetail2(pixelSizeAt(distance));
}

S32 TSShapeInstance::getDetailPolyCount(S32 detail) const
{
   // Also covers level -1, which counts as no polygons.
   if (!mShape || detail < 0 || detail >= S32(mShape->details.size()))
      return 0;
   return mShape->details[detail].polyCount;
}

S32 TSShapeInstance::selectCurrentDetail(F32 distance)
{
   if (usesErrorMetric())
      return selectCurrentDetailEx(errorToleranceAt(distance));
   F32 size = pixelSizeAt(distance);
   // Lifts the size just above the cull threshold so that selectCurrentDetail2 does not cull: with
   // a threshold of 10, a size of 4 becomes 10.01.
   if (size <= mShape->smallestVisibleSize)
      size = mShape->smallestVisibleSize + 0.01f;
   return selectCurrentDetail2(size);
}

S32 TSShapeInstance::selectCurrentDetail2(F32 pixelSize)
{
   const TSArray<TSShape::Detail>& details = mShape->details;
   if (pixelSize <= mShape->smallestVisibleSize || details.empty())
   {
      mCurrentDetailLevel = -1;
      mCurrentIntraDetailLevel = 0.0f;
      return -1;
   }
   S32 current = mCurrentDetailLevel;
   // Keeps the present level without a search while the size is still inside its band, which
   // excludes the lower limit and includes the upper one.
   const bool fits = current >= 0 && current < details.size() &&
                     pixelSize > details[current].size &&
                     (current == 0 || pixelSize <= details[current - 1].size);
   if (!fits)
   {
      current = 0;
      for (S32 i = 0; i < details.size(); ++i)
      {
         current = i;
         // Takes the first level whose size is below the wanted one, and stops ahead of a negative
         // size. With sizes 200, 80 and 20, a pixel size of 100 picks level 1.
         if (details[i].size < pixelSize || i + 1 == details.size() || details[i + 1].size < 0.0f)
            break;
      }
   }
   const F32 size = details[current].size;
   // Level 0 has no finer neighbour, so its band is taken to end at twice its size. For level 1 in
   // a 200, 80 list, size 100 gives (100 - 80) / (200 - 80), about 0.17. Bands of 0.01 or less
   // give 1 to avoid dividing by almost nothing.
   const F32 previous = current == 0 ? 2.0f * size : details[current - 1].size;
   F32 intra = previous - size > 0.01f ? (pixelSize - size) / (previous - size) : 1.0f;
   mCurrentDetailLevel = current;
   mCurrentIntraDetailLevel = intra < 0.0f ? 0.0f : (intra > 1.0f ? 1.0f : intra);
   clampToSkipCutoff();
   return mCurrentDetailLevel;
}

S32 TSShapeInstance::selectCurrentDetailEx(F32 tolerance)
{
   const S32 smallest = mShape->smallestVisibleDL;
   // When even 200 times the coarsest level's average error is within tolerance, that level is
   // used at blend 0. An index outside the detail list ends as a negative level.
   if (smallest < 0 || smallest >= mShape->details.size() ||
       200.0f * mShape->details[smallest].averageError < tolerance)
   {
      mCurrentDetailLevel = smallest < mShape->details.size() ? smallest : -1;
      mCurrentIntraDetailLevel = 0.0f;
      return mCurrentDetailLevel;
   }
   F32 previous = 200.0f * mShape->details[smallest].averageError;
   // Walks from coarse to fine and takes the first level whose tenfold average error is below the
   // tolerance. With averages 0.01, 0.05 and 0.2 and a tolerance of 1, level 2 fails (2) and level
   // 1 passes (0.5).
   for (S32 i = smallest; i >= 0; --i)
   {
      const F32 error = 10.0f * mShape->details[i].averageError;
      if (error < tolerance)
      {
         mCurrentDetailLevel = i;
         const F32 span = previous - error;
         // The tolerance lies above error and at most at previous, so the result stays within 0 to
         // 1. In the example above it is 1 - 0.5 / 1.5, about 0.67.
         mCurrentIntraDetailLevel = span > 0.0f ? 1.0f - (tolerance - error) / span : 1.0f;
         return i;
      }
      previous = error;
   }
   // No level met the tolerance, so the finest one is used in full.
   mCurrentDetailLevel = 0;
   mCurrentIntraDetailLevel = 1.0f;
   return 0;
}

// ---- Object records: the base does nothing ----------------------------------

void TSShapeInstance::ObjectInstance::render(S32, TSMaterialList*) {}

// False reports that no polygons were added; surfaceKey is left unchanged.
bool TSShapeInstance::ObjectInstance::buildPolyList(S32, AbstractPolyList*, U32&)
{
   return false;
}

void TSShapeInstance::ObjectInstance::getFeatures(S32, const MatrixF&, const Point3F&,
                                                  ConvexFeature*, TSMaterialList*)
{
}

void TSShapeInstance::ObjectInstance::support(S32, const Point3F&, F32*, Point3F*) {}

// A miss leaves the RayInfo untouched.
bool TSShapeInstance::ObjectInstance::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}
