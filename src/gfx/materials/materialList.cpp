#include "gfx/materials/materialList.h"

#include "core/stream.h"
#include "gfx/gfxTextureProfile.h"

#include <cstdio>
#include <cstring>

namespace
{
char* copyName(const char* name)
{
   if (!name)
      return nullptr;
   const size_t length = std::strlen(name);
   char* copy = new char[length + 1];
   std::memcpy(copy, name, length + 1);
   return copy;
}

// The part after the last '/' or '\'.
const char* baseName(const char* path)
{
   const char* base = path;
   for (const char* p = path; *p; ++p)
      if (*p == '/' || *p == '\\')
         base = p + 1;
   return base;
}
} // namespace

MaterialList::MaterialList(const MaterialList& other)
    : ResourceInstance(), mClampToEdge(other.mClampToEdge), mTextureType(other.mTextureType)
{
   for (U32 i = 0; i < other.mMaterialNames.size(); ++i)
   {
      mMaterialNames.push_back(copyName(other.mMaterialNames[i]));
      mMaterials.push_back(other.mMaterials[i]);
   }
}

MaterialList::~MaterialList()
{
   // The derived list's free has run in its own destructor; this frees
   // whatever is left.
   MaterialList::free();
}

void MaterialList::free()
{
   for (char* name : mMaterialNames)
      delete[] name;
   mMaterialNames.clear();
   mMaterials.clear();
}

U32 MaterialList::addMaterial(const char* name)
{
   mMaterialNames.push_back(copyName(name));
   mMaterials.push_back(GFXTexHandle());
   return mMaterialNames.size() - 1;
}

bool MaterialList::read(Stream& stream)
{
   free();
   U8 version = 0;
   if (!stream.read(&version))
      return false;
   if (version != 1)
   {
      if (version == 0)
         return true;
      char line[1024];
      line[0] = char(version);
      stream.readLine(reinterpret_cast<U8*>(line + 1), sizeof(line) - 1);
      while (line[0])
      {
         addMaterial(baseName(line));
         stream.readLine(reinterpret_cast<U8*>(line), sizeof(line));
      }
      return stream.getStatus() == Stream::Ok || stream.getStatus() == Stream::EndOfStream;
   }
   U32 count = 0;
   if (!stream.read(&count))
      return false;
   for (U32 i = 0; i < count; ++i)
   {
      char name[256];
      stream.readString(name);
      if (!name[0] || stream.getStatus() != Stream::Ok)
         return false;
      addMaterial(baseName(name));
   }
   return stream.getStatus() == Stream::Ok;
}

void MaterialList::loadMaterial(U32 index, const char* path)
{
   if (index >= mMaterialNames.size() || mMaterials[index].get())
      return;
   const char* name = mMaterialNames[index];
   if (!name || !*name)
      return;
   char file[512];
   if (path && *path)
      std::snprintf(file, sizeof(file), "%s/%s", path, name);
   else
      std::snprintf(file, sizeof(file), "%s", name);
   mMaterials[index].setFromFile(file, &GFXDefaultStaticDiffuseProfile);
}

bool MaterialList::load(const char* path)
{
   bool complete = true;
   for (U32 i = 0; i < mMaterialNames.size(); ++i)
   {
      loadMaterial(i, path);
      const char* name = mMaterialNames[i];
      if (name && *name && !mMaterials[i].get())
         complete = false;
   }
   return complete;
}
