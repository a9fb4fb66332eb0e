// GFXCubemap: a cube texture made by the device (createCubemap), either
// static from six face textures or dynamic (rendered from a position). Its
// single owner deletes it. Back ends register their cube maps with the device
// (GFXResource), which then forgets a cube map that is deleted while bound.
#pragma once

#include "gfx/gfxResource.h"

class GFXTexHandle;
class Point3F;

class GFXCubemap : public GFXResource
{
public:
   ~GFXCubemap() override;

   // Binds it to a texture stage (called by updateStates).
   virtual void setToTexUnit(U32 stage) = 0;
   // From six face textures in the order +x, -x, +y, -y, +z, -z.
   virtual void initStatic(GFXTexHandle* faces) = 0;
   // An empty render-target cube of size x size, filled by updateDynamic.
   virtual void initDynamic(U32 size) = 0;
   // Renders the scene into the six faces from the position.
   virtual void updateDynamic(const Point3F& position) = 0;
};
