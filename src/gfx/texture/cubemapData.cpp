/*
 * Builds the device's cube map from script fields: onAdd calls createMap, which asks for a dynamic
 * map or loads the named face files into mCubeFace and passes that array on. A missing device or a
 * face that fails to load is reported, yet onAdd still succeeds. Once a map exists, further calls
 * leave it alone.
 */
#include "gfx/texture/cubemapData.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/texture/gfxTextureProfile.h"

IMPLEMENT_CONOBJECT(CubemapData);

CubemapData::CubemapData() = default;
CubemapData::~CubemapData() = default;

void CubemapData::registerFields()
{
   Parent::registerFields();
   addField("cubeFace", TypeFilename, Offset(mCubeFaceFile, CubemapData), 6);
   addField("dynamic", TypeBool, Offset(mDynamic, CubemapData));
}

bool CubemapData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   createMap();
   return true;
}

void CubemapData::createMap()
{
   if (mCubemap)
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
   {
      Con::errorf("CubemapData::createMap - there is no graphics device.");
      return;
   }
   if (mDynamic)
   {
      mCubemap.reset(device->createCubemap());
      mCubemap->initDynamic(DynamicSize);
      return;
   }
   bool loaded = true;
   for (U32 i = 0; i < 6; ++i)
   {
      if (!mCubeFaceFile[i] || !*mCubeFaceFile[i])
         continue;
      if (!mCubeFace[i].setFromFile(mCubeFaceFile[i], &GFXDefaultStaticDiffuseProfile))
      {
         Con::errorf("CubemapData::createMap - Failed to load texture '%s'", mCubeFaceFile[i]);
         loaded = false;
      }
   }
   // Tested after the loop so that one pass reports each bad face. mCubemap stays null, so a later
   // call tries again.
   if (!loaded)
      return;
   mCubemap.reset(device->createCubemap());
   mCubemap->initStatic(mCubeFace);
}
