// MaterialList: the texture names a shape or an interior carries, with one
// texture per name. The owner reads the list with its file, loads the
// textures relative to its own directory and draws each surface with the
// texture of its index.
//
// File form (read only):
//   binary  U8 1, U32 count, count x (U8 length, that many characters);
//           an empty name is an error
//   text    any other first byte starts the first of one-name lines, ending
//           at the first empty line or the end; a first byte 0 is empty
// Only the part of a name after its last '/' or '\' is kept.
//
// This is the part of the list the shapes need: names and textures. The
// material instances that map names to materials are added beside them by
// the materials code.
#pragma once

#include "core/resManager.h"
#include "core/vector.h"
#include "gfx/gfxTextureHandle.h"

class Stream;

class MaterialList : public ResourceInstance
{
public:
   MaterialList() = default;
   // Copies the settings, the names and the texture handles.
   MaterialList(const MaterialList& other);
   MaterialList& operator=(const MaterialList&) = delete;
   ~MaterialList() override;

   // Empties the list, then reads it; false (names read so far kept) for an
   // empty binary name or a failed stream.
   bool read(Stream& stream);
   // Loads every texture (loadMaterial); false when a named material has
   // none afterwards.
   bool load(const char* path);
   // The texture of one material from "path/name" (or the name alone), once.
   virtual void loadMaterial(U32 index, const char* path);
   // Deletes the names and releases the textures.
   virtual void free();

   // Appends a copy of the name (null for none) with no texture; its index.
   U32 addMaterial(const char* name);

   U32 getMaterialCount() const { return mMaterialNames.size(); }
   // Null for a nameless material or an index past the list.
   const char* getMaterialName(U32 index) const
   {
      return index < mMaterialNames.size() ? mMaterialNames[index] : nullptr;
   }
   GFXTexHandle& getMaterial(U32 index) { return mMaterials[index]; }

   // Two settings of derived lists, copied with the list; the shape list
   // sets the texture kind before it loads each texture.
   U32 mClampToEdge = 0;
   U32 mTextureType = 0;

protected:
   Vector<char*> mMaterialNames; // owned copies; null: no name
   Vector<GFXTexHandle> mMaterials;
};
