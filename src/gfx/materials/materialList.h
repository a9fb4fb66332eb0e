// MaterialList: the texture names a shape or an interior carries, with one
// texture and one material instance per name. The owner reads the list with
// its file, loads the textures from its own directory, maps the names to
// materials through the material property map once the scripts that
// declare materials have run, and draws each surface with the instance of
// its index. A loaded name that no material claims draws through a plain
// default material made around its texture.
//
// The file form read here (the list never writes it):
//   binary: U8 1, U32 count (little-endian), count Stream strings (a length
//           byte and that many characters); an empty name is an error;
//   text:   any other first byte starts a list of lines, one name each,
//           ending at the first empty line or the end; a 0 byte is empty.
// Of each name only the part after its last '/' or '\' is kept.
#pragma once

#include "core/resManager.h"
#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"

class MatInstance;
class Stream;

class MaterialList : public ResourceInstance
{
public:
   MaterialList();
   // Copies the settings, the names and the texture references; makes a new
   // (not inited) instance on the same material for each instance there.
   MaterialList(const MaterialList& other);
   MaterialList& operator=(const MaterialList&) = delete;
   ~MaterialList() override;

   // Loads the texture of one index from path/name (or the name alone);
   // nothing when it is loaded already or the name is empty.
   virtual void loadMaterial(U32 index, const char* path = nullptr);
   // Empties the list; each instance is deleted once.
   virtual void free();

   bool read(Stream& stream);
   // Loads every texture; false when a named material got none.
   bool load(const char* path = nullptr);
   void mapMaterials();
   U32 addMaterial(const char* name);

   U32 getMaterialCount() const { return mMaterialNames.size(); }
   // The name at index (null for none or out of range).
   const char* getMaterialName(U32 index) const
   {
      return index < mMaterialNames.size() ? mMaterialNames[index] : nullptr;
   }
   GFXTexHandle& getMaterial(U32 index) { return mMaterials[index]; }
   MatInstance* getMaterialInst(U32 index) const
   {
      return index < mMatInstList.size() ? mMatInstList[index] : nullptr;
   }
   void setMaterialInst(MatInstance* inst, U32 index);
   void freeMatInstances();

   // Settings of derived lists (the base list does not read them).
   U32 mTextureType = 0;
   U32 mClampToEdge = 0;

   // The counter the names "Default Material %d" take (process-wide).
   static U32 getDefaultMaterialCount();

protected:
   // Appends a name (the part after its last separator), an empty texture
   // and, when the instances are as many, a null instance.
   void appendName(const char* name);

   Vector<MatInstance*> mMatInstList;
   Vector<char*> mMaterialNames;
   Vector<GFXTexHandle> mMaterials;
};
