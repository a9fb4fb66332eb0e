// TSMaterialList: a shape's material list: the names and textures of the
// engine's material list plus, per material, the shape format's flags, the
// indices of its auxiliary maps and two scale factors. Read from the end of
// the shape file; owned by the shape (instances that re-skin work on a copy).
//
// Stored after the base list, by the shape file version v being read:
//   v > 1    U32 flags per material                 (else 3 each)
//   v > 4    S32 reflectance maps, then bump maps, then detail maps
//            (else own index, -1, -1)
//   v >= 12  F32 detail scale per material          (else 1.0)
//   v > 20   F32 reflection amount per material     (else 1.0)
// Files below 16 add 0x40 to every translucent (0x04) material; IFL slots
// (bit 27) and, below 6, names ending in ".ifl" lose their names.
#pragma once

#include "gfx/materials/materialList.h"

class TSMaterialList : public MaterialList
{
public:
   enum Flags : U32
   {
      SWrap = 0x01,
      TWrap = 0x02,
      Translucent = 0x04,
      Additive = 0x08,
      Subtractive = 0x10,
      SelfIlluminating = 0x20,
      NeverEnvMap = 0x40,
      NoMipMap = 0x80,
      MipMapZeroBorder = 0x100,
      IflMaterial = 0x08000000,
      IflFrame = 0x10000000,
      DetailMapOnly = 0x20000000,
      BumpMapOnly = 0x40000000,
      ReflectanceMapOnly = 0x80000000,
      AuxiliaryMap = DetailMapOnly | BumpMapOnly | ReflectanceMapOnly,
   };

   TSMaterialList() = default;
   // A copy of other's list (an empty list for null).
   explicit TSMaterialList(const TSMaterialList* other);
   ~TSMaterialList() override;

   // The base list, then the per-material arrays of the version being read.
   bool read(Stream& stream);
   // The texture of one material, of the kind its flags select.
   void loadMaterial(U32 index, const char* path) override;
   // Lets go of the shared IFL names, then of everything.
   void free() override;

   void allocate(U32 count);
   // Appends a material with no texture; a reflectance map of -1 is the new
   // material itself.
   void push(const char* name, U32 flags, S32 reflectanceMap = -1, S32 bumpMap = -1,
             S32 detailMap = -1, F32 detailScale = 1.0f, F32 reflectionAmount = 1.0f);
   // 0 past the list.
   U32 getFlags(U32 index) const { return index < mFlags.size() ? mFlags[index] : 0; }
   void setFlags(U32 index, U32 flags)
   {
      if (index < mFlags.size())
         mFlags[index] = flags;
   }
   S32 getReflectanceMap(U32 index) const { return mReflectanceMaps[index]; }
   S32 getBumpMap(U32 index) const { return mBumpMaps[index]; }
   S32 getDetailMap(U32 index) const { return mDetailMaps[index]; }
   // How often a material's detail map repeats across its base texture
   // (1 past the list).
   F32 getDetailScale(U32 index) const
   {
      return index < mDetailScales.size() ? mDetailScales[index] : 1.0f;
   }
   F32 getReflectionAmount(U32 index) const { return mReflectionAmounts[index]; }

   // Replaces a material's texture with the file at path (re-skinning);
   // false, nothing changed, when the index, the path or the file is bad.
   bool setMaterial(U32 index, const char* path);
   // Slot to shows slot from's texture and name (an IFL slot showing a frame).
   void shareSlot(U32 to, U32 from);

private:
   // IFL slots show their frames' names; shareSlot makes other slots share
   // one name: such names belong to another slot.
   bool nameShared(U32 index) const;
   // Deletes the slot's name unless shared; the slot holds none afterwards.
   void releaseName(U32 index);

   Vector<U32> mFlags;
   Vector<S32> mReflectanceMaps;
   Vector<S32> mBumpMaps;
   Vector<S32> mDetailMaps;
   Vector<F32> mDetailScales;
   Vector<F32> mReflectionAmounts;
};
