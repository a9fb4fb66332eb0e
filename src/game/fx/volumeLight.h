// Volume lights: a placed light that also draws visible light shafts. A
// textured, coloured quad (the foot) lies in the object's x-y plane and rows
// of textured strips fan out from it along the rays from a virtual light
// point lpDistance below it, fading from footColor to tailColor over
// shootDistance. The shafts are drawn additively among the translucent
// objects, texture x vertex colour, alpha above 0 only, no lighting, no
// culling and no depth writes. Everything else (the light, its flare and
// icon) is the light object's, whose lxLightObjectData it takes.
//
// Object update, after lxLightObject's part: a flag for volumeMask, then the
// object-to-world transform (BitStream::writeTransform), texture (string
// of at most 255 characters), lpDistance, shootDistance, xExtent, yExtent
// (floats), subdivideU, subdivideV (32-bit integers), footColor, tailColor
// (four bytes r g b a each, channel x 255). Main thread only.
#pragma once

#include "lighting/lxLightObject.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"

#include <vector>

// The shape of the shafts, as the geometry build reads it.
struct VolumeLightShape
{
   F32 lpDistance = 8.0f;
   F32 shootDistance = 15.0f;
   F32 xExtent = 6.0f;
   F32 yExtent = 6.0f;
   S32 subdivideU = 32;
   S32 subdivideV = 32;
   ColorF footColor{1, 1, 1, 0.2f};
   ColorF tailColor{0, 0, 0, 0};
};

namespace VolumeLightGeometry
{
// The largest subdivideU + subdivideV whose vertices 16-bit indices still
// address: (U + V) x 8 + 20 <= 65536.
constexpr S32 MaxSubdivisions = 8189;

// The subdivisions the build uses: each at least 1 and their sum at most
// MaxSubdivisions (V gives way first). True when they had to be changed.
bool clampSubdivisions(S32& u, S32& v);
// The vertices of the foot quad, then two quads per row along x and two per
// row along y, four vertices each; the subdivisions must be clamped.
void buildVertices(const VolumeLightShape& shape, std::vector<GFXVertexPCT>& out);
// Two triangles per four vertices: 4k, 4k+1, 4k+2 and 4k, 4k+2, 4k+3.
void buildIndices(U32 vertexCount, std::vector<U16>& out);
} // namespace VolumeLightGeometry

class VolumeLight : public lxLightObject
{
public:
   typedef lxLightObject Parent;
   DECLARE_CONOBJECT(VolumeLight);
   static void registerFields();

   enum VolumeLightMasks : U32
   {
      volumeMask = fxLight::configMask << 1,
   };

   VolumeLight();

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   // The box spans twice the foot and shootDistance on both sides of it.
   void updateLightBox() override;

   // Clamps the subdivisions (with a warning) and builds the vertices and
   // indices, into the device's buffers when there is a device.
   void buildGeometry();
   void loadTexture();

   const VolumeLightShape& getShape() const { return mShape; }
   StringTableEntry getTextureName() const { return mTextureName; }
   GFXTextureObject* getTexture() const { return mTexture; }
   U32 getVertexCount() const { return U32(mVertices.size()); }
   U32 getTriangleCount() const { return mTriangleCount; }
   const std::vector<GFXVertexPCT>& getVertices() const { return mVertices; }

private:
   StringTableEntry mTextureName;
   VolumeLightShape mShape;
   GFXTexHandle mTexture;
   std::vector<GFXVertexPCT> mVertices;
   U32 mTriangleCount = 0;
   GFXVertexBufferHandle mVertexBuffer;
   GFXPrimitiveBufferHandle mIndexBuffer;
};
