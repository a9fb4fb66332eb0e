// WaterBlock: fields, life cycle, ghosting, the grid and the radial fog
// mesh, ray casts and the under-water test. Drawing and the reflection are
// in waterBlockRender.cpp.
#include "terrain/waterBlock.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mathTypes.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>

// Keeps the state of a water surface on both the server and its ghosts, and builds the geometry
// the surface uses. The settings travel from packUpdate to unpackUpdate, which must agree field by
// field; the receiving side then rebuilds the grid and the water plane from them. planGrid only
// does arithmetic, splitting the surface into pieces that 16-bit indices can address, and
// setupGrid turns its plan into device buffers. A ghost being added looks up its materials and
// prepares either a reflection target or the radial mesh. The ray cast works in object space
// against z = 0, while the under-water test uses the world-space plane that updatePlane derives
// from the transform.
IMPLEMENT_CO_NETOBJECT_V1(WaterBlock);

namespace
{
S8 gReflectionFreq = 32;
} // namespace

S32 WaterBlock::reflectionFreq()
{
   return gReflectionFreq;
}

void WaterBlock::registerFields()
{
   Parent::registerFields();
   // The variable is bound to the address of gReflectionFreq, so a change from script shows in the
   // next reflectionFreq() call.
   Con::addVariable("pref::video::water::reflectionFreq", TypeS8, &gReflectionFreq);
   addGroup("WaveData");
   addField("waveDir", TypePoint2F, Offset(mWaveDir, WaterBlock), NumWaves);
   addField("waveSpeed", TypeF32, Offset(mWaveSpeed, WaterBlock), NumWaves);
   addField("waveTexScale", TypePoint2F, Offset(mWaveTexScale, WaterBlock), NumWaves);
   endGroup("WaveData");
   addGroup("Misc");
   addField("reflectTexSize", TypeS32, Offset(mReflectTexSize, WaterBlock));
   addField("baseColor", TypeColorI, Offset(mBaseColor, WaterBlock));
   addField("underwaterColor", TypeColorI, Offset(mUnderwaterColor, WaterBlock));
   addField("gridSize", TypeF32, Offset(mGridSize, WaterBlock));
   endGroup("Misc");
   addField("surfMaterial", TypeString, Offset(mSurfMaterialName, WaterBlock), NumMaterials);
   addField("fullReflect", TypeBool, Offset(mFullReflect, WaterBlock));
   addField("clarity", TypeF32, Offset(mClarity, WaterBlock));
   addField("fresnelBias", TypeF32, Offset(mFresnelBias, WaterBlock));
   addField("fresnelPower", TypeF32, Offset(mFresnelPower, WaterBlock));
   addField("renderFogMesh", TypeBool, Offset(mRenderFogMesh, WaterBlock));
}

WaterBlock::WaterBlock()
{
   mTypeMask |= WaterObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   // The box is one unit wide in each direction, so the scale is the block's size. setupGrid
   // relies on this when it lays vertices from -scale / 2 upwards.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   mObjScale = Point3F(100.0f, 100.0f, 10.0f);
   const StringTableEntry empty = StringTable::insert("");
   for (StringTableEntry& name : mSurfMaterialName)
      name = empty;
}

WaterBlock::~WaterBlock() = default;

// --- life cycle ------------------------------------------------------------------------------

U32 WaterBlock::clampedReflectSize() const
{
   // 2048 is the upper bound when there is no device or profiler to ask. Taking the maximum with
   // MinReflectTexSize keeps the clamp's bounds in order even for a tiny reported width, and the
   // S64 comparison makes a negative mReflectTexSize end up at the minimum instead of wrapping to
   // a huge unsigned value.
   U32 largest = 2048;
   if (GFXDevice* device = GFXDevice::getActive())
      if (GFXCardProfiler* profiler = device->getCardProfiler())
         largest = std::max(MinReflectTexSize, profiler->getCapability("maxTextureWidth", largest));
   return U32(std::clamp<S64>(mReflectTexSize, MinReflectTexSize, largest));
}

bool WaterBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Materials, reflection and mesh are set up for ghosts only; the server object just needs its
   // plane, world box and place in the scene.
   if (isGhost())
   {
      for (U32 slot = 0; slot < NumMaterials; ++slot)
      {
         const char* name = mSurfMaterialName[slot] ? mSurfMaterialName[slot] : "";
         // The cast gives null when the name belongs to an object of another class, so that case
         // gets the same warning as a name that is not found. An empty name skips the lookup and
         // warns too.
         mMaterial[slot] = name[0] ? dynamic_cast<CustomMaterial*>(Sim::findObject(name)) : nullptr;
         if (mMaterial[slot])
            mMaterial[slot]->loadStageTextures();
         else
            Con::warnf("Invalid Material name: %s: for WaterBlock ps2.0+ surface", name);
      }
      GFXDevice* device = GFXDevice::getActive();
      const F32 pixelShaders = device ? device->getPixelShaderVersion() : 0.0f;
      // A fully reflective surface needs pixel shaders 1.4 or later. Otherwise a present device
      // gets the radial mesh and a blank bump texture, and with no device the version counts as 0
      // and neither branch runs.
      if (pixelShaders >= 1.4f && mFullReflect)
      {
         mReflective = true;
         if (auto* reflective = dynamic_cast<SimSet*>(Sim::getStandardObject("reflectiveSet")))
            reflective->addObject(this);
         mReflectPlane.setupTexture(clampedReflectSize());
      }
      else if (device)
      {
         setupRadialMesh();
         mBumpTex.setBlank(BumpTextureSize, BumpTextureSize, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      }
   }
   updatePlane();
   resetWorldBox();
   addToScene();
   return true;
}

void WaterBlock::onRemove()
{
   mGridPieces.clear();
   removeFromScene();
   Parent::onRemove();
}

void WaterBlock::inspectPostApply()
{
   resetWorldBox();
   // UpdateMask sends the settings again but not the material names, which packUpdate writes only
   // under InitialUpdateMask.
   markDirty(UpdateMask);
}

void WaterBlock::updatePlane()
{
   // Column 2 is the object's z axis in world space, and the plane passes through the object's
   // position. Distances are therefore positive above the water: a level block at z = 10 gives (0,
   // 0, 1, -10), and a point at z = 9 lies at -1.
   Point3F normal = getTransform().getColumn(2);
   normal.normalize();
   mWaterPlane = PlaneF(normal.x, normal.y, normal.z, -mDot(normal, getPosition()));
}

// --- ghosting ------------------------------------------------------------------------------
//
//   f32 gridSize
//   flag (0x2 or 0x4): scale, transform, flags fullReflect and renderFogMesh,
//     u32 reflectTexSize, baseColor and underwaterColor (4 bytes each),
//     clarity, fresnelBias, fresnelPower, per wave: speed, direction x y,
//     texture scale x y
//   flag set when 0x2 is clear; when clear the five material names follow

U32 WaterBlock::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   stream->write(mGridSize);
   // Either mask bit sends the whole settings block, so an initial update carries both the
   // settings and the names.
   if (stream->writeFlag(mask & (InitialUpdateMask | UpdateMask)))
   {
      stream->write(mObjScale.x);
      stream->write(mObjScale.y);
      stream->write(mObjScale.z);
      stream->writeTransform(getTransform());
      stream->writeFlag(mFullReflect);
      stream->writeFlag(mRenderFogMesh);
      stream->write(U32(mReflectTexSize));
      for (const ColorI* color : {&mBaseColor, &mUnderwaterColor})
      {
         stream->write(color->red);
         stream->write(color->green);
         stream->write(color->blue);
         stream->write(color->alpha);
      }
      stream->write(mClarity);
      stream->write(mFresnelBias);
      stream->write(mFresnelPower);
      for (U32 i = 0; i < NumWaves; ++i)
      {
         stream->write(mWaveSpeed[i]);
         stream->write(mWaveDir[i].x);
         stream->write(mWaveDir[i].y);
         stream->write(mWaveTexScale[i].x);
         stream->write(mWaveTexScale[i].y);
      }
   }
   // The flag is inverted: set means that no names follow. unpackUpdate tests it the same way
   // round.
   if (!stream->writeFlag(!(mask & InitialUpdateMask)))
      for (StringTableEntry name : mSurfMaterialName)
         stream->writeString(name ? name : "");
   return 0;
}

void WaterBlock::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   F32 gridSize = 0.0f;
   stream->read(&gridSize);
   if (stream->hasError())
      return;
   // The negated test also rejects a value that is not a number. planGrid later divides by this
   // size.
   if (!(gridSize > 0.0f))
   {
      NetConnection::setPacketError("Invalid packet WaterBlock::unpackUpdate(): gridSize %g", gridSize);
      return;
   }
   mGridSize = gridSize;
   if (stream->readFlag())
   {
      // Everything in this block is read into locals first and copied to the members only after
      // the error check, so a truncated packet cannot leave the settings half changed. The reads
      // must keep packUpdate's order and types.
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      MatrixF transform;
      stream->readTransform(&transform);
      const bool fullReflect = stream->readFlag();
      const bool fogMesh = stream->readFlag();
      U32 reflectSize = 0;
      stream->read(&reflectSize);
      ColorI colors[2];
      for (ColorI& color : colors)
      {
         stream->read(&color.red);
         stream->read(&color.green);
         stream->read(&color.blue);
         stream->read(&color.alpha);
      }
      F32 clarity = 0, bias = 0, power = 0;
      stream->read(&clarity);
      stream->read(&bias);
      stream->read(&power);
      F32 speed[NumWaves];
      Point2F dir[NumWaves], texScale[NumWaves];
      for (U32 i = 0; i < NumWaves; ++i)
      {
         stream->read(&speed[i]);
         stream->read(&dir[i].x);
         stream->read(&dir[i].y);
         stream->read(&texScale[i].x);
         stream->read(&texScale[i].y);
      }
      if (stream->hasError())
         return;
      mObjScale = scale;
      mObjToWorld = transform;
      // affineInverse works in place, hence the copy of the transform first.
      mWorldToObj = transform;
      mWorldToObj.affineInverse();
      mFullReflect = fullReflect;
      mRenderFogMesh = fogMesh;
      // The reflection target's size is kept in range where it is made.
      mReflectTexSize = S32(std::min<U32>(reflectSize, 0x7FFFFFFF));
      mBaseColor = colors[0];
      mUnderwaterColor = colors[1];
      mClarity = clarity;
      mFresnelBias = bias;
      mFresnelPower = power;
      for (U32 i = 0; i < NumWaves; ++i)
      {
         mWaveSpeed[i] = speed[i];
         mWaveDir[i] = dir[i];
         mWaveTexScale[i] = texScale[i];
      }
      // Must follow the assignments above: the grid is computed from mObjScale and mGridSize, and
      // the plane from the new transform.
      setupGrid();
      updatePlane();
      // Before the object is added the matrices set above are enough, since onAdd computes the
      // world box and enters the scene itself.
      if (isProperlyAdded())
         setTransform(transform);
   }
   if (!stream->readFlag())
      for (StringTableEntry& name : mSurfMaterialName)
      {
         char text[256];
         stream->readString(text);
         // The text buffer lasts for one turn of the loop, so the member gets the string table's
         // entry instead of a pointer to it.
         name = StringTable::insert(text);
      }
}

// --- the grid and the radial mesh -----------------------------------------------------------

bool WaterBlock::planGrid(F32 scaleX, F32 scaleY, F32 gridSize, GridPlan& plan)
{
   // Starts from an empty plan, so a failure leaves no pieces behind. Sizes count vertices, one
   // more than the cells: a scale of 100 with a gridSize of 30 gives floor(3.33) + 1 = 4.
   plan = GridPlan();
   if (!(gridSize > 0.0f))
   {
      Con::errorf("WaterBlock: gridSize %g is not a positive size.", gridSize);
      return false;
   }
   // Written so that a scale that is not a number fails too.
   if (!(gridSize <= scaleX && gridSize <= scaleY))
   {
      Con::errorf("WaterBlock: Scale must be larger than gridElementSize");
      return false;
   }
   const F64 width = std::floor(F64(scaleX) / gridSize) + 1.0;
   const F64 height = std::floor(F64(scaleY) / gridSize) + 1.0;
   // Checked while still in F64, because converting an out-of-range value to U32 is undefined.
   // Infinity fails here as well.
   if (!(width <= MaxGridWidth && width * height <= MaxGridVertices))
   {
      Con::errorf("WaterBlock: a grid of %.0f x %.0f vertices is larger than %u vertices or %u across.",
                  width, height, MaxGridVertices, MaxGridWidth);
      return false;
   }
   plan.width = U32(width);
   plan.height = U32(height);
   if (plan.height < 2)
      return true;
   // Indices are 16 bits wide, so a piece may hold at most 65536 vertices. MaxGridWidth has to
   // keep this limit at 2 or more: with a single row, start would not advance and the loop would
   // not end.
   const U32 limit = 65536 / plan.width;
   for (U32 start = 0;;)
   {
      U32 rows = plan.height - start;
      if (rows == 1)
         rows = 2;
      rows = std::min(rows, limit);
      plan.pieces.emplace_back(start, rows);
      if (start + rows >= plan.height)
         break;
      // Neighbouring pieces share one row, otherwise the strip of cells between them would be
      // missing. If the limits above admit a grid 257 wide and 600 high, the row limit is 255 and
      // the pieces are (0, 255), (254, 255) and (508, 92).
      start += rows - 1;
   }
   return true;
}

void WaterBlock::setupGrid()
{
   // Cleared before planning, so a rejected size or an absent device leaves no old geometry. The
   // plan itself is filled in even without a device.
   mGridPieces.clear();
   if (!planGrid(mObjScale.x, mObjScale.y, mGridSize, mGridPlan))
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const U32 width = mGridPlan.width;
   for (const auto& [start, rows] : mGridPlan.pieces)
   {
      GridPiece piece;
      piece.startRow = start;
      piece.rows = rows;
      const U32 vertexCount = width * rows;
      piece.vertices.set(device, vertexCount, PositionOnlyFormat, sizeof(Point3F), GFXBufferTypeStatic);
      if (auto* points = static_cast<Point3F*>(piece.vertices.lock()))
      {
         // Positions are in object space with the scale already applied. Using start + r places
         // each piece within the whole grid, so shared rows coincide exactly. With scale 100 and
         // gridSize 30, the columns lie at -50, -20, 10 and 40.
         for (U32 r = 0; r < rows; ++r)
            for (U32 c = 0; c < width; ++c)
               points[r * width + c] = Point3F(F32(c) * mGridSize - mObjScale.x * 0.5f,
                                               F32(start + r) * mGridSize - mObjScale.y * 0.5f, 0.0f);
         piece.vertices.unlock();
      }
      const U32 triangles = (rows - 1) * (width - 1) * 2;
      piece.indices.set(device, triangles * 3, 1, GFXBufferTypeStatic);
      if (U16* index = piece.indices.lock())
      {
         for (U32 i = 0; i + 1 < rows; ++i)
            for (U32 j = 0; j + 1 < width; ++j)
            {
               // Indices count from the piece's own first vertex, not the grid's, which keeps them
               // within 16 bits. b is the vertex one row after a; the two triangles share the
               // diagonal from b to a + 1 and have the same winding.
               const U16 a = U16(i * width + j), b = U16((i + 1) * width + j);
               *index++ = a;
               *index++ = b;
               *index++ = U16(a + 1);
               *index++ = b;
               *index++ = U16(b + 1);
               *index++ = U16(a + 1);
            }
         piece.indices.unlock();
      }
      GFXPrimitive& primitive = piece.indices->mPrimitiveArray[0];
      primitive.type = GFXTriangleList;
      primitive.minIndex = 0;
      primitive.startIndex = 0;
      primitive.numPrimitives = triangles;
      primitive.numVertices = vertexCount;
      mGridPieces.push_back(std::move(piece));
   }
}

void WaterBlock::setupRadialMesh()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // One centre vertex, then RadialRings rings of RadialSegments vertices each.
   const U32 vertexCount = 1 + RadialRings * RadialSegments;
   mRadialVerts.set(device, vertexCount, PositionOnlyFormat, sizeof(Point3F), GFXBufferTypeStatic);
   if (auto* points = static_cast<Point3F*>(mRadialVerts.lock()))
   {
      points[0] = Point3F(0.0f, 0.0f, 0.0f);
      for (U32 k = 0; k < RadialRings; ++k)
      {
         // Each ring is 1.3 times as wide as the one before (1, 1.3, 1.69 and so on), so detail is
         // densest around the centre.
         const F32 radius = std::pow(1.3f, F32(k));
         for (U32 i = 0; i < RadialSegments; ++i)
         {
            const F32 angle = F32(i) * 2.0f * F32(M_PI) / F32(RadialSegments);
            points[1 + k * RadialSegments + i] = Point3F(radius * std::sin(angle), radius * std::cos(angle), 0.0f);
         }
      }
      mRadialVerts.unlock();
   }
   // A fan of one triangle per segment fills the innermost ring, and two triangles per segment
   // join each ring to the next.
   const U32 triangles = RadialSegments + (RadialRings - 1) * RadialSegments * 2;
   mRadialIndices.set(device, triangles * 3, 1, GFXBufferTypeStatic);
   if (U16* index = mRadialIndices.lock())
   {
      for (U32 n = 0; n < RadialSegments; ++n)
      {
         *index++ = 0;
         *index++ = U16(n + 1);
         *index++ = U16((n + 1) % RadialSegments + 1);
      }
      for (U32 k = 0; k + 1 < RadialRings; ++k)
         for (U32 i = 0; i < RadialSegments; ++i)
         {
            // The literal offsets 15 and 16 below step one ring outwards, which holds for 15
            // segments per ring; a change to RadialSegments must change them too. g wraps the last
            // segment back to the first: for k = 0 and i = 14 it is 1, and the quad uses vertices
            // 15, 30, 1 and 16.
            const U32 f = RadialSegments * k, g = (i + 1) % RadialSegments + 1;
            *index++ = U16(f + i + 1);
            *index++ = U16(f + i + 16);
            *index++ = U16(f + g);
            *index++ = U16(f + i + 16);
            *index++ = U16(f + g + 15);
            *index++ = U16(f + g);
         }
      mRadialIndices.unlock();
   }
   GFXPrimitive& primitive = mRadialIndices->mPrimitiveArray[0];
   primitive.type = GFXTriangleList;
   primitive.numPrimitives = triangles;
   primitive.numVertices = vertexCount;
}

// --- queries ----------------------------------------------------------------------------------

bool WaterBlock::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   // The ray is in object space, where the surface is z = 0; x and y are not bounded here. A level
   // ray never hits, which also avoids dividing by zero. From z = 5 to z = -15 the drop is 20 and
   // t = 0.25. A ray from below hits as well and gets the same upward normal.
   const F32 drop = start.z - end.z;
   if (drop == 0.0f)
      return false;
   const F32 t = start.z / drop;
   if (!(t >= 0.0f && t <= 1.0f))
      return false;
   info->t = t;
   info->object = this;
   info->point = start + (end - start) * t;
   info->normal = Point3F(0.0f, 0.0f, 1.0f);
   return true;
}

// The server recomputes the plane on each call because its transform can change without
// updatePlane running, while a ghost's plane is refreshed in unpackUpdate. The 0.005 margin keeps
// points on the surface dry: 0.004 below is not under water, 0.01 below is. The point must also
// lie inside the world box, so water ends at the block's sides and bottom.
bool WaterBlock::isUnderwater(const Point3F& point)
{
   if (!isGhost())
      updatePlane();
   return mWaterPlane.distToPlane(point) < -0.005f && getWorldBox().isContained(point);
}
