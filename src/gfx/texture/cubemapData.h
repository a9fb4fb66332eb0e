// CubemapData: the script object that names six face textures (or asks for
// a dynamic cube map) and makes the device's cube map from them when it is
// added, for materials and custom materials.
//
//   new CubemapData(Sky) { cubeFace[0] = "sky_px"; ... cubeFace[5] = "sky_nz"; };
//   new CubemapData(Mirror) { dynamic = true; };
#pragma once

#include "console/simObjects/simObject.h"
#include "gfx/texture/gfxTextureHandle.h"

#include <memory>

class GFXCubemap;

class CubemapData : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(CubemapData);

   static constexpr U32 DynamicSize = 512;

   CubemapData();
   ~CubemapData() override;
   static void registerFields();
   bool onAdd() override;

   // Makes the cube map once: dynamic of DynamicSize, or static from the six
   // faces (none when a face fails to load, each failure reported).
   void createMap();
   GFXCubemap* getCubemap() const { return mCubemap.get(); }

   StringTableEntry mCubeFaceFile[6] = {};
   bool mDynamic = false;
   GFXTexHandle mCubeFace[6];
   std::unique_ptr<GFXCubemap> mCubemap;
};
