/*
 * Extends the base list of names and textures with parallel arrays indexed by the same material
 * number. Reading takes the base list first, sizes the arrays to its count, then fills each from
 * the stream or with a default, depending on TSShape::smReadVersion, which must be set beforehand.
 * Several slots may point to one name string, so replacing or freeing a name goes through a
 * sharing test first.
 */
#include "shapes/tsMaterialList.h"

#include "core/stream.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
bool endsInIfl(const char* name)
{
   // Only the last extension counts, in either case: "FIRE.IFL" matches, "fire.ifl.png" does not.
   const char* dot = std::strrchr(name, '.');
   return dot && strcasecmp(dot, ".ifl") == 0;
}

template <class T> bool readEach(Stream& stream, Vector<T>& values)
{
   for (T& value : values)
      if (!stream.read(&value))
         return false;
   return true;
}

template <class T> void fill(Vector<T>& values, T value)
{
   for (T& v : values)
      v = value;
}
} // namespace

TSMaterialList::TSMaterialList(const TSMaterialList* other)
    : MaterialList(other ? *other : TSMaterialList())
{
   if (!other)
      return;
   mFlags = other->mFlags;
   mReflectanceMaps = other->mReflectanceMaps;
   mBumpMaps = other->mBumpMaps;
   mDetailMaps = other->mDetailMaps;
   mDetailScales = other->mDetailScales;
   mReflectionAmounts = other->mReflectionAmounts;
}

TSMaterialList::~TSMaterialList()
{
   // Has to happen in this destructor: by the time the base destructor runs, the flags are gone
   // and a virtual call no longer reaches this override.
   TSMaterialList::free();
}

void TSMaterialList::free()
{
   // IFL slots show the names of their frame materials: not theirs to delete.
   // Any other name held twice (shareSlot) is let go of once.
   for (U32 i = 0; i < mMaterialNames.size(); ++i)
      if (nameShared(i))
         mMaterialNames[i] = nullptr;
   // The flags go only after the loop, since nameShared reads them. If plain slots 1 and 3 held
   // one name, slot 1 was nulled first, so slot 3 found no twin and kept the pointer.
   mFlags.clear();
   mReflectanceMaps.clear();
   mBumpMaps.clear();
   mDetailMaps.clear();
   mDetailScales.clear();
   mReflectionAmounts.clear();
   MaterialList::free();
}

bool TSMaterialList::nameShared(U32 index) const
{
   if (getFlags(index) & IflMaterial)
      return true;
   const char* name = mMaterialNames[index];
   // Compares pointers, not text: equal names in separate allocations are not shared.
   for (U32 k = 0; name && k < mMaterialNames.size(); ++k)
      if (k != index && mMaterialNames[k] == name)
         return true;
   return false;
}

void TSMaterialList::releaseName(U32 index)
{
   if (!nameShared(index))
      memFree(mMaterialNames[index]);
   mMaterialNames[index] = nullptr;
}

void TSMaterialList::allocate(U32 count)
{
   // Names and textures are not resized here, so count must match the base list or the indices
   // drift apart.
   mFlags.setSize(count);
   mReflectanceMaps.setSize(count);
   mBumpMaps.setSize(count);
   mDetailMaps.setSize(count);
   mDetailScales.setSize(count);
   mReflectionAmounts.setSize(count);
}

bool TSMaterialList::read(Stream& stream)
{
   if (!MaterialList::read(stream))
      return false;
   const S32 v = TSShape::smReadVersion;
   const U32 count = getMaterialCount();
   allocate(count);
   // After a failed read, ok skips the remaining stream reads, but version defaults and the name
   // pass still run; the result is then false with the list partly filled.
   bool ok = true;
   if (v > 1)
      ok = ok && readEach(stream, mFlags);
   else
      fill(mFlags, U32(SWrap | TWrap));
   if (v > 4)
      ok = ok && readEach(stream, mReflectanceMaps) && readEach(stream, mBumpMaps) &&
           readEach(stream, mDetailMaps);
   else
   {
      for (U32 i = 0; i < count; ++i)
         mReflectanceMaps[i] = S32(i);
      fill(mBumpMaps, -1);
      fill(mDetailMaps, -1);
   }
   if (v >= 12)
      ok = ok && readEach(stream, mDetailScales);
   else
      fill(mDetailScales, 1.0f);
   if (v > 20)
      ok = ok && readEach(stream, mReflectionAmounts);
   else
      fill(mReflectionAmounts, 1.0f);
   for (U32 i = 0; i < count; ++i)
   {
      if (v < 16 && (mFlags[i] & Translucent))
         mFlags[i] |= NeverEnvMap;
      char*& name = mMaterialNames[i];
      if (name && ((mFlags[i] & IflMaterial) || (v < 6 && endsInIfl(name))))
      {
         // Freed directly because releaseName treats an IFL slot's name as shared and would drop
         // the pointer without freeing it.
         memFree(name);
         name = nullptr;
      }
   }
   return ok && stream.getStatus() == Stream::Ok;
}

void TSMaterialList::loadMaterial(U32 index, const char* path)
{
   const U32 flags = getFlags(index);
   // NoMipMap is tested first, so it wins when both flags are set.
   mTextureType = (flags & NoMipMap) ? 0 : (flags & MipMapZeroBorder) ? 11 : 4;
   MaterialList::loadMaterial(index, path);
}

void TSMaterialList::push(const char* name, U32 flags, S32 reflectanceMap, S32 bumpMap,
                          S32 detailMap, F32 detailScale, F32 reflectionAmount)
{
   const U32 index = addMaterial(name);
   mFlags.push_back(flags);
   // The appends land on index only if the arrays were as long as the base list before the call.
   mReflectanceMaps.push_back(reflectanceMap == -1 ? S32(index) : reflectanceMap);
   mBumpMaps.push_back(bumpMap);
   mDetailMaps.push_back(detailMap);
   mDetailScales.push_back(detailScale);
   mReflectionAmounts.push_back(reflectionAmount);
}

bool TSMaterialList::setMaterial(U32 index, const char* path)
{
   if (index >= getMaterialCount() || !path || !*path)
      return false;
   const char* slash = std::strrchr(path, '/');
   const char* fileName = slash ? slash + 1 : path;
   if (!*fileName)
      return false;
   const char* current = mMaterialNames[index];
   if (mMaterials[index].get() && current && std::strcmp(current, fileName) == 0)
      return true;
   // A local handle takes the load, so a failure leaves the slot's texture and name alone.
   GFXTexHandle texture;
   if (!texture.setFromFile(path, &GFXDefaultStaticDiffuseProfile))
      return false;
   mMaterials[index] = texture;
   releaseName(index);
   mMaterialNames[index] = strDuplicate(fileName, __FILE__, __LINE__);
   return true;
}

void TSMaterialList::shareSlot(U32 to, U32 from)
{
   if (to >= getMaterialCount() || from >= getMaterialCount() || to == from)
      return;
   mMaterials[to] = mMaterials[from];
   // Without the to == from test above, this could free the very name about to be copied. Slots
   // already sharing a name are fine: it is not freed, and the same pointer is stored again.
   releaseName(to);
   mMaterialNames[to] = mMaterialNames[from];
}
