// GFXGLCubemap: a cube texture of the OpenGL device, in Direct3D's face
// order (+x, -x, +y, -y, +z, -z) and with the first row of each face on top.
// A static one is copied from six face textures; a dynamic one is a render
// target whose faces (2D views of the cube) and depth-stencil it owns, which
// a device reset releases and remakes (to be drawn again).
#pragma once

#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/texture/gfxCubemap.h"

#include <memory>

class GFXGLDevice;

class GFXGLCubemap : public GFXCubemap
{
public:
   explicit GFXGLCubemap(GFXGLDevice* device);
   ~GFXGLCubemap() override;

   void setToTexUnit(U32 stage) override;
   void initStatic(GFXTexHandle* faces) override;
   void initDynamic(U32 size) override;
   void updateDynamic(const Point3F& position) override;
   void zombify() override;
   void resurrect() override;
   const char* describeSelf() const override { return "GL cube map"; }

   GLuint getGLName() const { return mCube; }
   U32 getSize() const { return mSize; }
   // Face i of a dynamic cube map as a render target (null otherwise).
   GFXGLTextureObject* getFace(U32 face) const { return face < 6 ? mFaces[face].get() : nullptr; }
   // Whether updateDynamic has drawn the faces since the last initDynamic.
   bool isUpdated() const { return mUpdated; }

private:
   GFXGLDevice* glDevice() const;
   void makeDynamic();
   void releaseDynamic();
   void releaseCube();

   GLuint mCube = 0;
   U32 mSize = 0;
   bool mDynamic = false;
   bool mUpdated = false;
   std::unique_ptr<GFXGLTextureObject> mFaces[6];
   std::unique_ptr<GFXGLTextureObject> mDepth;
};
