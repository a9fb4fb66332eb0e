/*
 * Keeps three parallel lists, so that one index stands for a texture name, its texture and its
 * material instance. Names arrive through read or addMaterial, load fetches the textures, and
 * mapMaterials then fills the instances that are still null. Load before mapping: a name without a
 * mapped material gets an instance only if its texture is already there. The list owns its name
 * copies and its instances, and free releases both.
 */
#include "gfx/materials/materialList.h"

#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stream.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstring>

namespace
{
U32 gDefaultMaterialCount = 0;

// The part of a name after its last '/' or '\'.
const char* baseName(const char* name)
{
   // Whichever separator comes last wins: "a/b\rock" gives "rock", and a name that ends in a
   // separator gives an empty one.
   const char* slash = std::strrchr(name, '/');
   const char* backslash = std::strrchr(name, '\\');
   const char* last = slash > backslash ? slash : backslash;
   return last ? last + 1 : name;
}

char* copyText(const char* text)
{
   return text ? strDuplicate(text, __FILE__, __LINE__) : nullptr;
}
} // namespace

MaterialList::MaterialList() = default;

MaterialList::MaterialList(const MaterialList& other)
    : ResourceInstance(), mTextureType(other.mTextureType), mClampToEdge(other.mClampToEdge)
{
   mMaterialNames.reserve(other.mMaterialNames.size());
   for (const char* name : other.mMaterialNames)
      mMaterialNames.push_back(copyText(name));
   mMaterials = other.mMaterials;
   // An instance shared by several indices becomes a separate one for each index here. Null
   // entries are copied as null, so the indices still line up with the names.
   mMatInstList.reserve(other.mMatInstList.size());
   for (MatInstance* inst : other.mMatInstList)
      mMatInstList.push_back(inst && inst->getMaterial()
                                 ? MatInstance::constructFromMaterial(inst->getMaterial())
                                 : nullptr);
}

MaterialList::~MaterialList()
{
   // Inside a destructor this virtual call runs this class's free, not a derived override, so a
   // derived list must release its own extras itself.
   free();
}

U32 MaterialList::getDefaultMaterialCount()
{
   return gDefaultMaterialCount;
}

void MaterialList::appendName(const char* name)
{
   // Compared before the name is added, while the two lists are still level. A shorter instance
   // list is left for mapMaterials to pad.
   if (mMatInstList.size() == mMaterialNames.size())
      mMatInstList.push_back(nullptr);
   mMaterials.push_back(GFXTexHandle());
   mMaterialNames.push_back(copyText(baseName(name)));
}

U32 MaterialList::addMaterial(const char* name)
{
   // A null name is stored as an empty one, so the returned index is still valid; loadMaterial and
   // load pass over it.
   appendName(name ? name : "");
   return mMaterialNames.size() - 1;
}

bool MaterialList::read(Stream& stream)
{
   free();
   U8 first = 0;
   if (stream.read(&first) && first != 1)
   {
      if (first != 0)
      {
         char line[1024];
         // The byte already read is the first character of the first name, so it goes in front of
         // the rest of its line: 'r' and then "ock" give "rock".
         line[0] = char(first);
         stream.readLine(reinterpret_cast<U8*>(line + 1), 1023);
         while (line[0])
         {
            appendName(line);
            stream.readLine(reinterpret_cast<U8*>(line), 1024);
         }
      }
      // Text may stop without an empty line, so the end of the stream counts as success here,
      // unlike in the binary form.
      return stream.getStatus() == Stream::Ok || stream.getStatus() == Stream::EndOfStream;
   }
   U32 count = 0;
   if (first != 1 || !stream.read(&count))
      return false;
   // The count comes from the file: the list grows as the names arrive, and
   // a count the remaining bytes cannot hold fails the read.
   const U32 remaining = stream.hasCapability(Stream::CanPosition)
                             ? stream.getStreamSize() - stream.getPosition()
                             : U32(~0u);
   // Each name takes at least its length byte, so 500 names in 40 remaining bytes fail before
   // anything is appended. A stream that cannot tell its position skips this limit.
   if (count > remaining)
      return false;
   for (U32 i = 0; i < count; ++i)
   {
      char name[256];
      stream.readString(name);
      if (!name[0])
         return false;
      appendName(name);
   }
   return stream.getStatus() == Stream::Ok;
}

void MaterialList::loadMaterial(U32 index, const char* path)
{
   // The range check must come first because the other tests use the index. Loaded textures are
   // kept, so calling load again tries only the empty ones.
   if (index >= mMaterialNames.size() || mMaterials[index] || !mMaterialNames[index] ||
       !mMaterialNames[index][0])
      return;
   char file[512];
   if (path)
      std::snprintf(file, sizeof(file), "%s/%s", path, mMaterialNames[index]);
   else
      std::snprintf(file, sizeof(file), "%s", mMaterialNames[index]);
   mMaterials[index].setFromFile(file, &GFXDefaultStaticDiffuseProfile);
}

bool MaterialList::load(const char* path)
{
   for (U32 i = 0; i < mMaterialNames.size(); ++i)
      loadMaterial(i, path);
   for (U32 i = 0; i < mMaterialNames.size(); ++i)
      if (mMaterialNames[i] && mMaterialNames[i][0] && !mMaterials[i])
         return false;
   return true;
}

void MaterialList::free()
{
   for (char*& name : mMaterialNames)
   {
      memFree(name);
      name = nullptr;
   }
   // The instances must be deleted while the list still holds their pointers, so this comes before
   // the clear.
   freeMatInstances();
   mMatInstList.clear();
   mMaterialNames.clear();
   mMaterials.clear();
}

// The list deletes inst later, so the caller must not; one instance may sit at several indices.
// With an index out of range nothing is stored.
void MaterialList::setMaterialInst(MatInstance* inst, U32 index)
{
   if (index < mMatInstList.size())
      mMatInstList[index] = inst;
}

void MaterialList::freeMatInstances()
{
   for (U32 i = 0; i < mMatInstList.size(); ++i)
   {
      MatInstance* inst = mMatInstList[i];
      if (!inst)
         continue;
      // Clears every copy of the pointer before the delete, so none is deleted twice: with A, B, A
      // the first round clears indices 0 and 2, and the next handles B. The list keeps its length,
      // so mapMaterials can refill it.
      for (U32 j = i; j < mMatInstList.size(); ++j)
         if (mMatInstList[j] == inst)
            mMatInstList[j] = nullptr;
      delete inst;
   }
}

void MaterialList::mapMaterials()
{
   MaterialPropertyMap* map = MaterialPropertyMap::getGlobal();
   if (!map)
      return;
   while (mMatInstList.size() < mMaterialNames.size())
      mMatInstList.push_back(nullptr);
   for (U32 i = 0; i < mMaterialNames.size(); ++i)
   {
      const char* name = mMaterialNames[i];
      if (mMatInstList[i] || !name)
         continue;
      const MaterialPropertyMap::MapEntry* entry = map->getMapProperty(name);
      if (entry && entry->materialName)
      {
         Material* material = dynamic_cast<Material*>(Sim::findObject(entry->materialName));
         if (material)
         {
            material->loadStageTextures();
            mMatInstList[i] = MatInstance::constructFromMaterial(material);
         }
         // A mapped name whose Material is not found stays null instead of getting a default, so a
         // later call can still pick the material up.
         continue;
      }
      if (!mMaterials[i])
         continue;
      // A loaded texture no material claims draws through a plain material
      // around it, kept in the root group but not registered (so it is
      // neither in "MaterialSet" nor in the property map).
      Material* material = new Material;
      // Large enough for the 17 characters of text, ten digits of a U32 and the closing zero.
      char materialName[32];
      std::snprintf(materialName, sizeof(materialName), "Default Material %u",
                    gDefaultMaterialCount++);
      material->assignName(materialName);
      material->mMapTo = StringTable::insert(name);
      material->mStages[0].textures[FeatBaseTex] = mMaterials[i];
      Sim::getRootGroup()->addObject(material);
      mMatInstList[i] = MatInstance::constructFromMaterial(material);
   }
}
