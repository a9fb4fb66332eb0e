// VolumeLight: fields, the geometry of the foot and the shafts, the
// network form and the drawing of the shafts.
#include "game/fx/volumeLight.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/fxFlare.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns a handful of shape numbers into a mesh of light shafts, carries those numbers from the
// server object to its ghosts and draws the mesh there. The geometry functions are plain code
// without device access; buildGeometry clamps the subdivisions, runs them and copies the result
// into device buffers on a ghost. On the server a field edit only marks volumeMask, and the
// ghost's unpackUpdate stores the new shape and then rebuilds box, mesh and texture from it.
// Drawing needs the texture and both buffers, so these must be built before renderObject shows any
// shafts.
IMPLEMENT_CO_NETOBJECT_V1(VolumeLight);

// --- geometry ----------------------------------------------------------------------------------------

namespace VolumeLightGeometry
{
bool clampSubdivisions(S32& u, S32& v)
{
   const S32 wantU = u, wantV = v;
   // U stops one short of the maximum so that V's upper bound is never below 1, which std::clamp
   // requires. For example 8000 and 500 become 8000 and 189.
   u = std::clamp(u, 1, MaxSubdivisions - 1);
   v = std::clamp(v, 1, MaxSubdivisions - u);
   return u != wantU || v != wantV;
}

namespace
{
// Appends vertices through a bare pointer that put moves on without a bounds check, so the target
// must already have its full size and must not be resized while a Writer is in use.
struct Writer
{
   const VolumeLightShape& shape;
   GFXVertexPCT* out;
   Point3F lightPoint;
   GFXVertexColor foot, tail;

   Point3F tailOf(const Point3F& f) const
   {
      // Pushes a foot point shootDistance further along its ray from the light point. With the
      // light point at (0, 0, -8), shootDistance 15 and f = (6, 0, 0), the ray is (6, 0, 8) of
      // length 10, so the tail is f + 1.5 x ray = (15, 0, 12).
      Point3F ray = f - lightPoint;
      const F32 length = ray.len();
      // A foot point lying on the light point has no direction; it stays where it is instead of
      // dividing by zero.
      if (length <= 0.0f)
         return f;
      return f + ray * (shape.shootDistance / length);
   }
   void put(const Point3F& p, F32 u, F32 v, bool isFoot)
   {
      out->point = p;
      out->color = isFoot ? foot : tail;
      out->texCoord.set(u, v);
      ++out;
   }
   // Two quads of one row from its middle: to the first edge and to the
   // second. The texture runs across the row from coordinate a to b.
   void row(const Point3F& f1, const Point3F& f2, const Point3F& m, const Point3F& n,
            const Point2F& c1, const Point2F& cm, const Point2F& c2)
   {
      // The middle tail n comes from the caller and is not tailOf(m): the middle's ray is shorter,
      // so its own tail would rise above those of the edges, whereas n keeps the far edge of the
      // row straight.
      const Point3F t1 = tailOf(f1), t2 = tailOf(f2);
      // Each group of four goes round the outline of its quad, as the two triangles from
      // buildIndices share the diagonal from the first to the third vertex.
      put(m, cm.x, cm.y, true);
      put(n, cm.x, cm.y, false);
      put(t1, c1.x, c1.y, false);
      put(f1, c1.x, c1.y, true);
      put(m, cm.x, cm.y, true);
      put(f2, c2.x, c2.y, true);
      put(t2, c2.x, c2.y, false);
      put(n, cm.x, cm.y, false);
   }
};

GFXVertexColor packColour(const ColorF& c)
{
   // Clamping comes first because a value outside U8 must not reach the cast; adding 0.5 rounds to
   // nearest, so 0.5 gives 128.
   const auto channel = [](F32 value) { return U8(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
   GFXVertexColor colour;
   colour.set(channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha));
   return colour;
}
} // namespace

void buildVertices(const VolumeLightShape& shape, std::vector<GFXVertexPCT>& out)
{
   const S32 u = shape.subdivideU, v = shape.subdivideV;
   // Four foot vertices plus eight for each of the (u + 1) + (v + 1) rows: 32 and 32 give 66 x 8 +
   // 4 = 532. The loops below must write exactly this many.
   out.assign(size_t(u + v) * 8 + 20, GFXVertexPCT{});
   Writer w{shape, out.data(), Point3F(0, 0, -shape.lpDistance), packColour(shape.footColor),
            packColour(shape.tailColor)};
   const F32 a = shape.xExtent * 0.5f, b = shape.yExtent * 0.5f;
   w.put(Point3F(-a, -b, 0), 0, 0, true);
   w.put(Point3F(a, -b, 0), 1, 0, true);
   w.put(Point3F(a, b, 0), 1, 1, true);
   w.put(Point3F(-a, b, 0), 0, 1, true);
   // The bound is inclusive so that both edges of the foot get a row. A u of 0 would divide by
   // zero, hence the need for clamped subdivisions.
   for (S32 i = 0; i <= u; ++i)
   {
      const F32 t = F32(i) / F32(u), x = t * shape.xExtent - a;
      const Point3F f1(x, -b, 0), t1 = w.tailOf(f1);
      w.row(f1, Point3F(x, b, 0), Point3F(x, 0, 0), Point3F(t1.x, 0, t1.z), Point2F(t, 0),
            Point2F(t, 0.5f), Point2F(t, 1));
   }
   // The same rows with the axes exchanged, crossing the first set; here the middle tail takes its
   // y and z from the edge tail.
   for (S32 i = 0; i <= v; ++i)
   {
      const F32 t = F32(i) / F32(v), y = t * shape.yExtent - b;
      const Point3F g1(-a, y, 0), s1 = w.tailOf(g1);
      w.row(g1, Point3F(a, y, 0), Point3F(0, y, 0), Point3F(0, s1.y, s1.z), Point2F(0, t),
            Point2F(0.5f, t), Point2F(1, t));
   }
}

void buildIndices(U32 vertexCount, std::vector<U16>& out)
{
   out.clear();
   out.reserve(vertexCount / 4 * 6);
   for (U32 k = 0; k < vertexCount / 4; ++k)
   {
      // The cast holds because clamped subdivisions give at most 8189 x 8 + 20 = 65532 vertices,
      // so the highest index is 65531.
      const U16 q = U16(4 * k);
      for (U16 index : {q, U16(q + 1), U16(q + 2), q, U16(q + 2), U16(q + 3)})
         out.push_back(index);
   }
}
} // namespace VolumeLightGeometry

// --- object ------------------------------------------------------------------------------------------

VolumeLight::VolumeLight()
{
   // The member has no initialiser of its own, so it must be set here before anything reads it.
   mTextureName = StringTable::insert("");
}

void VolumeLight::registerFields()
{
   Parent::registerFields();
   addGroup("Media", "Media for the volume light.");
   addField("texture", TypeFilename, Offset(mTextureName, VolumeLight));
   endGroup("Media");
   addGroup("Dimensions", "Information about the size and quality of the volume light.");
   addField("lpDistance", TypeF32, Offset(mShape.lpDistance, VolumeLight));
   addField("shootDistance", TypeF32, Offset(mShape.shootDistance, VolumeLight));
   addField("xExtent", TypeF32, Offset(mShape.xExtent, VolumeLight));
   addField("yExtent", TypeF32, Offset(mShape.yExtent, VolumeLight));
   addField("subdivideU", TypeS32, Offset(mShape.subdivideU, VolumeLight));
   addField("subdivideV", TypeS32, Offset(mShape.subdivideV, VolumeLight));
   endGroup("Dimensions");
   addGroup("Colors", "Colors for the volume light.");
   addField("footColor", TypeColorF, Offset(mShape.footColor, VolumeLight));
   addField("tailColor", TypeColorF, Offset(mShape.tailColor, VolumeLight));
   endGroup("Colors");
}

bool VolumeLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateLightBox();
   buildGeometry();
   loadTexture();
   setRenderTransform(getTransform());
   return true;
}

void VolumeLight::onRemove()
{
   mTexture = nullptr;
   Parent::onRemove();
}

void VolumeLight::afterFieldEdit()
{
   resetWorldBox();
   setRenderTransform(getTransform());
   Parent::afterFieldEdit();
   updateLightBox();
   // The mesh is not rebuilt here: the mask sends the edited shape to the ghosts, which rebuild
   // theirs in unpackUpdate.
   markDirty(volumeMask);
}

void VolumeLight::updateLightBox()
{
   const VolumeLightShape& s = mShape;
   mObjBox = Box3F(-s.xExtent, -s.yExtent, -s.shootDistance, s.xExtent, s.yExtent, s.shootDistance);
   // The world box is derived from mObjBox, so it has to be refreshed whenever the extents change.
   resetWorldBox();
}

void VolumeLight::buildGeometry()
{
   // The clamped numbers are written back into mShape, so a later packUpdate sends what was really
   // built.
   if (VolumeLightGeometry::clampSubdivisions(mShape.subdivideU, mShape.subdivideV))
      Con::warnf("VolumeLight: subdivisions clamped to %d x %d.", mShape.subdivideU,
                 mShape.subdivideV);
   VolumeLightGeometry::buildVertices(mShape, mVertices);
   std::vector<U16> indices;
   VolumeLightGeometry::buildIndices(U32(mVertices.size()), indices);
   mTriangleCount = U32(indices.size() / 3);
   // The old buffers are dropped before the early return, so an object without a device, or one on
   // the server, keeps none and renderObject skips its shafts.
   mVertexBuffer = nullptr;
   mIndexBuffer = nullptr;
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !isGhost())
      return;
   const U32 count = U32(mVertices.size());
   mVertexBuffer.set(device, count, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
                     GFXBufferTypeStatic);
   if (void* target = mVertexBuffer.lock())
   {
      std::memcpy(target, mVertices.data(), sizeof(GFXVertexPCT) * count);
      mVertexBuffer.unlock();
   }
   mIndexBuffer.set(device, U32(indices.size()), mTriangleCount, GFXBufferTypeStatic);
   if (U16* target = mIndexBuffer.lock())
   {
      std::memcpy(target, indices.data(), sizeof(U16) * indices.size());
      mIndexBuffer.unlock();
   }
}

void VolumeLight::loadTexture()
{
   mTexture = nullptr;
   // A missing name leaves mTexture null, which makes prepareRender hand the object to the parent.
   if (isGhost() && mTextureName && *mTextureName)
      mTexture.setFromFile(mTextureName, &GFXDefaultStaticDiffuseProfile);
}

// --- network form ------------------------------------------------------------------------------------

U32 VolumeLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & volumeMask))
   {
      stream->writeTransform(getTransform());
      // The limit of 255 characters leaves room for the terminator in the reader's 256-byte
      // buffer.
      stream->writeString(mTextureName, 255);
      for (F32 value : {mShape.lpDistance, mShape.shootDistance, mShape.xExtent, mShape.yExtent})
         stream->write(value);
      stream->write(mShape.subdivideU);
      stream->write(mShape.subdivideV);
      stream->writeColorF(mShape.footColor);
      stream->writeColorF(mShape.tailColor);
   }
   return remaining;
}

void VolumeLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   stream->readTransform(&transform);
   char texture[256];
   stream->readString(texture);
   // The values go into a local shape first, so a refused packet leaves the current shape, texture
   // and mesh as they were. The reads must mirror the writes of packUpdate in order and type.
   VolumeLightShape shape;
   for (F32* value : {&shape.lpDistance, &shape.shootDistance, &shape.xExtent, &shape.yExtent})
      stream->read(value);
   stream->read(&shape.subdivideU);
   stream->read(&shape.subdivideV);
   stream->readColorF(&shape.footColor);
   stream->readColorF(&shape.tailColor);
   const Point3F place = transform.getPosition();
   // One NaN or infinity would spread into the box and the vertices. The subdivisions need no such
   // test, since buildGeometry clamps them.
   bool finite = std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.z);
   for (F32 value : {shape.lpDistance, shape.shootDistance, shape.xExtent, shape.yExtent})
      finite = finite && std::isfinite(value);
   if (stream->hasError() || !finite)
   {
      NetConnection::setPacketError("Invalid packet: VolumeLight update.");
      return;
   }
   mTextureName = StringTable::insert(texture);
   // The shape must be stored before the box and mesh are rebuilt, and the name before
   // loadTexture, as these read the members.
   mShape = shape;
   setTransform(transform);
   setRenderTransform(transform);
   updateLightBox();
   buildGeometry();
   loadTexture();
}

// --- drawing ------------------------------------------------------------------------------------------

// One translucent instance draws both the light's flare and the shafts;
// without the shafts (off, no texture) the light draws as any other.
bool VolumeLight::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase)
{
   if (!state || !isEnabled() || !mTexture)
      return Parent::prepareRender(state, stateKey, startZone, modifyBase);
   queueTranslucent(state, stateKey);
   return false;
}

// The shafts: texture x vertex colour, added onto what is there by their
// alpha, pixels of alpha 0 dropped, both sides, depth tested but not
// written.
void VolumeLight::renderObject(SceneState* state, RenderInst* inst)
{
   // The parent draws before the checks, so its part appears even when the shafts cannot be drawn.
   Parent::renderObject(state, inst);
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mTexture || !getLightData() || !mVertexBuffer || !mIndexBuffer)
      return;
   // Nothing may return between here and the pops at the end, or the matrix and render states
   // would leak into later draws.
   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   fxFlare::pushQuadStates(device, true, GFXTOPModulate, GFXTOPModulate);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   // Each pixel adds colour x alpha to the target: a channel of 200 at alpha 0.2 adds 40. Addition
   // gives the same sum in any order, so overlapping shafts need no sorting.
   device->setRenderState(GFXRSDestBlend, GFXBlendOne);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreater);
   device->setRenderState(GFXRSAlphaRef, 0);
   device->setTexture(0, mTexture);
   device->setCurrentVertexBuffer(mVertexBuffer);
   device->setPrimitiveBuffer(mIndexBuffer);
   device->drawIndexedPrimitive(GFXTriangleList, 0, getVertexCount(), 0, mTriangleCount);
   device->setPrimitiveBuffer(nullptr);
   device->setTexture(0, nullptr);
   device->popStateLog();
   device->popWorldMatrix();
}
