// Drawing a detail level: the preparation that turns its surfaces into
// static buffers and per-zone render nodes (once, on the client's first
// use), and the per-frame submission of the visible zones' nodes to the
// interior render bins, with the dynamic-light passes and the reflective
// surfaces.
//
// Surfaces are stored as triangle strips; the buffers hold triangle lists,
// one vertex per distinct point of a surface (never shared across
// surfaces, so each keeps its own normal and tangent frame). Indices are
// 16 bits: a level of more than 65,535 vertices is refused with a message.
#include "interior/interior.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialList.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cmath>
#include <string>

// prepForRendering works in a fixed order: materials are mapped, tangent frames computed, then
// buildRenderNodes and buildReflectNodes walk the zone lists and append geometry through
// emitSurface, fillBuffers copies it to the device, and the material instances are split and
// initialised. Nodes name their draws by index into mRenderPrims or mReflectPrims, which the
// primitive buffers repeat in the same order, so lists and buffers must be rebuilt together.
// render later hands the nodes of the visible zones to the render instance manager, and
// renderDynamicLights submits the same index ranges again for the light passes.
static_assert(sizeof(Interior::RenderVertex) == 76);

namespace
{
// Indices start at 0, so a full buffer of 65,535 vertices ends at index 65,534 and 0xFFFF itself
// is not used.
constexpr U32 MaxRenderVertices = 0xFFFF;

// The plane's normal carries the texture scale and need not be of unit length; d is the offset.
// Plane (0.5, 0, 0, 0.25) gives a point at x = 3 the coordinate 1.75.
F32 texGenValue(const PlaneF& plane, const Point3F& p)
{
   return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
}

// Appends one surface's triangles and vertices; the surface records its
// primitive. False when the vertices would not fit 16-bit indices.
bool emitSurface(Interior& level, U32 index, Interior::RenderGeometry& out)
{
   Interior::Surface& surface = level.mSurfaces[index];
   const U32 first = out.vertices.size();
   const U32 firstIndex = out.indices.size();
   U32 local[256];
   U32 localCount = 0;
   U16 strip[256];
   for (U32 k = 0; k < surface.windingCount; ++k)
   {
      const U32 point = level.mWindings[surface.windingStart + k];
      // Searches the points this surface has already emitted, so a strip that returns to a point
      // reuses its vertex. With first = 100, the winding 7, 9, 4, 9 stores three vertices and
      // gives the strip 100, 101, 102, 101.
      U32 v = 0;
      while (v < localCount && local[v] != point)
         ++v;
      if (v == localCount)
      {
         // On refusal the vertices appended so far stay in out and renderPrim is not updated, so
         // the caller must drop the whole geometry.
         if (first + localCount >= MaxRenderVertices)
         {
            Con::errorf("Interior::prepForRendering: more than %u vertices", MaxRenderVertices);
            return false;
         }
         local[localCount++] = point;
         const Point3F& p = level.mPoints[point];
         const Interior::TexGenPlanes& tex = level.mTexGenEQs[surface.texGenIndex];
         // Lightmap planes are stored per surface, while texture planes are shared through
         // texGenIndex; hence the two different indices.
         const Interior::TexGenPlanes& lm = level.mLMTexGenEQs[index];
         out.vertices.push_back({p, surface.normal,
                                 Point2F(texGenValue(tex.planeX, p), texGenValue(tex.planeY, p)),
                                 Point2F(texGenValue(lm.planeX, p), texGenValue(lm.planeY, p)),
                                 surface.T, surface.B, surface.N});
      }
      strip[k] = U16(first + v);
   }
   // The strip as a list: (k-2, k-1, k) for even k, (k-1, k-2, k) for odd.
   for (U32 k = 2; k < surface.windingCount; ++k)
   {
      // Swapping on odd k keeps all triangles facing the same way: the strip 0, 1, 2, 3 becomes 0,
      // 1, 2 and 2, 1, 3.
      const bool even = (k & 1) == 0;
      out.indices.push_back(strip[even ? k - 2 : k - 1]);
      out.indices.push_back(strip[even ? k - 1 : k - 2]);
      out.indices.push_back(strip[k]);
   }
   GFXPrimitive& prim = surface.renderPrim;
   prim.type = GFXTriangleList;
   // The surface's vertices lie without gaps from first on, so first is also its lowest index.
   // Four winding points give six indices and so two primitives.
   prim.minIndex = first;
   prim.startIndex = firstIndex;
   prim.numPrimitives = (out.indices.size() - firstIndex) / 3;
   prim.numVertices = localCount;
   return true;
}

MatInstance* fallbackMaterial()
{
   return gRenderInstManager.getWarningMaterial();
}
} // namespace

// Decides which of the two builders takes a surface, so the answer must not change between them;
// materials must be mapped before either runs. Without a material list or an instance the surface
// counts as not reflective.
bool Interior::isReflective(U32 surface) const
{
   MatInstance* inst = mMaterialList ? mMaterialList->getMaterialInst(mSurfaces[surface].textureIndex)
                                     : nullptr;
   return inst && inst->getMaterial() && inst->getMaterial()->mPlanarReflection;
}

// Gives each surface one frame, taken from its first three winding points and shared by all its
// vertices. It must run before the builders, because emitSurface copies the normal, T, B and N
// into the vertices.
void Interior::computeTangentFrames()
{
   for (Surface& surface : mSurfaces)
   {
      PlaneF plane = getPlane(surface.planeIndex);
      surface.normal.set(plane.x, plane.y, plane.z);
      surface.T.set(0, 0, 0);
      surface.B.set(0, 0, 0);
      surface.N.set(0, 0, 0);
      // Two edges need three points; a shorter winding keeps its plane normal and zero T, B and N.
      if (surface.windingCount < 3)
         continue;
      // The corner is the second winding point, and the edges run from it to the first and the
      // third.
      const Point3F& p0 = mPoints[mWindings[surface.windingStart + 1]];
      const Point3F& p1 = mPoints[mWindings[surface.windingStart + 0]];
      const Point3F& p2 = mPoints[mWindings[surface.windingStart + 2]];
      const TexGenPlanes& tex = mTexGenEQs[surface.texGenIndex];
      const F32 s0 = texGenValue(tex.planeX, p0), t0 = texGenValue(tex.planeY, p0);
      const F32 ds1 = texGenValue(tex.planeX, p1) - s0, dt1 = texGenValue(tex.planeY, p1) - t0;
      const F32 ds2 = texGenValue(tex.planeX, p2) - s0, dt2 = texGenValue(tex.planeY, p2) - t0;
      const Point3F e1 = p1 - p0, e2 = p2 - p0;
      // Solves e1 = ds1*T + dt1*B and e2 = ds2*T + dt2*B for T and B. With e1 = (2,0,0), ds1 = 1,
      // dt1 = 0 and e2 = (0,4,0), ds2 = 0, dt2 = 1, det is 1, T is (2,0,0) and B is (0,4,0) before
      // normalising. A det near zero means the texture coordinates do not span the surface, and
      // both stay zero.
      const F32 det = ds1 * dt2 - dt1 * ds2;
      if (std::fabs(det) > 1e-12f)
      {
         surface.T = (e1 * dt2 - e2 * dt1) / det;
         surface.B = (e2 * ds1 - e1 * ds2) / det;
      }
      if (surface.T.len() > 0.0001f)
         surface.T.normalize();
      if (surface.B.len() > 0.0001f)
         surface.B.normalize();
      surface.N = mCross(surface.T, surface.B);
      // A mirrored texture mapping turns the cross product to the back of the surface; the flip
      // brings N to the side of the plane normal.
      if (mDot(surface.N, surface.normal) < 0.0f)
         surface.N = -surface.N;
   }
}

// Merges neighbouring surfaces of a zone's list into one node while texture and lightmap stay the
// same. Pairs (5,0), (5,0), (5,1), (7,1) give three nodes. Only neighbours merge, so the order of
// mZoneSurfaces decides the number of draws; a skipped reflective surface does not end a run.
bool Interior::buildRenderNodes(RenderGeometry& out)
{
   mZoneRNList.setSize(mZones.size());
   mRenderPrims.clear();
   for (U32 z = 0; z < mZones.size(); ++z)
   {
      Vector<RenderNode>& nodes = mZoneRNList[z];
      nodes.clear();
      RenderNode node;
      bool started = false;
      U32 nodeIndex = out.indices.size(), nodeVertex = out.vertices.size();
      // Closes the current run: everything appended since nodeIndex and nodeVertex becomes one
      // primitive, then both marks move to the ends of the lists for the next run.
      auto finish = [&]() {
         if (!node.matInst)
         {
            const char* name = mMaterialList ? mMaterialList->getMaterialName(node.matIndex) : "";
            Con::errorf("material unmapped: %s", name ? name : "");
            node.matInst = fallbackMaterial();
         }
         const U32 count = out.indices.size() - nodeIndex;
         // Surfaces with fewer than three winding points add no indices, and a run made only of
         // those gets neither primitive nor node.
         if (count)
         {
            GFXPrimitive prim;
            prim.type = GFXTriangleList;
            prim.minIndex = *std::min_element(out.indices.begin() + nodeIndex, out.indices.end());
            prim.startIndex = nodeIndex;
            prim.numPrimitives = count / 3;
            prim.numVertices = out.vertices.size() - nodeVertex;
            mRenderPrims.push_back(prim);
            node.primIndex = S32(mRenderPrims.size() - 1);
            nodes.push_back(node);
         }
         nodeIndex = out.indices.size();
         nodeVertex = out.vertices.size();
      };
      const Zone& zone = mZones[z];
      for (U32 i = 0; i < zone.surfaceCount; ++i)
      {
         const U32 s = mZoneSurfaces[zone.surfaceStart + i];
         if (isReflective(s))
            continue;
         const Surface& surface = mSurfaces[s];
         const U8 lightMap = mNormalLMapIndices[s];
         MatInstance* inst = mMaterialList ? mMaterialList->getMaterialInst(surface.textureIndex)
                                           : nullptr;
         node.exterior = (surface.surfaceFlags & SurfaceOutsideVisible) != 0;
         if (!started)
         {
            started = true;
            node.matIndex = surface.textureIndex;
            node.lightMap = lightMap;
            node.matInst = inst;
         }
         else if (surface.textureIndex != node.matIndex || lightMap != node.lightMap)
         {
            // Must come before the new surface is emitted, since finish measures the run by the
            // current ends of the lists.
            finish();
            const bool newMaterial = surface.textureIndex != node.matIndex;
            // When only the lightmap changed, the instance is carried over. It may be the fallback
            // that finish just put in, and keeping it avoids a second "material unmapped" message
            // for the same texture.
            node = RenderNode{node.exterior, surface.textureIndex, lightMap, -1,
                              newMaterial ? inst : node.matInst};
         }
         if (!emitSurface(*this, s, out))
            return false;
      }
      if (started)
         finish();
   }
   return true;
}

// Unlike the ordinary nodes, reflective surfaces are not merged: each gets its own primitive and
// node, and only the plane entries are shared.
bool Interior::buildReflectNodes(RenderGeometry& out)
{
   mZoneReflectRNList.setSize(mZones.size());
   mReflectPlanes.clear();
   mReflectPrims.clear();
   for (U32 z = 0; z < mZones.size(); ++z)
   {
      mZoneReflectRNList[z].clear();
      const Zone& zone = mZones[z];
      for (U32 i = 0; i < zone.surfaceCount; ++i)
      {
         const U32 s = mZoneSurfaces[zone.surfaceStart + i];
         if (!isReflective(s))
            continue;
         const PlaneF plane = getPlane(mSurfaces[s].planeIndex);
         // Looks for a plane already listed; p reaching the end means none matched, and p is then
         // the index of the entry added. With equal normals, d values 2.0 and 2.0005 share an
         // entry, while 2.0 and 2.01 do not.
         U32 p = 0;
         while (p < mReflectPlanes.size() &&
                !(std::fabs(mDot(Point3F(plane.x, plane.y, plane.z),
                                 Point3F(mReflectPlanes[p].plane.x, mReflectPlanes[p].plane.y,
                                         mReflectPlanes[p].plane.z))) > 0.999f &&
                  std::fabs(plane.d - mReflectPlanes[p].plane.d) < 0.001f))
            ++p;
         if (p == mReflectPlanes.size())
            mReflectPlanes.push_back({plane, GFXTexHandle(), 512});
         if (!emitSurface(*this, s, out))
            return false;
         // Copied at once, because emitting the same surface for another zone would overwrite its
         // renderPrim.
         mReflectPrims.push_back(mSurfaces[s].renderPrim);
         const Surface& surface = mSurfaces[s];
         // mMaterialList needs no null test here, as isReflective is false without one.
         mZoneReflectRNList[z].push_back(
             {(surface.surfaceFlags & SurfaceOutsideVisible) != 0, S32(p),
              S32(mReflectPrims.size() - 1), mNormalLMapIndices[s],
              mMaterialList->getMaterialInst(surface.textureIndex)});
      }
   }
   return true;
}

namespace
{
// Fills a static buffer pair from the geometry and its primitive records.
void fillBuffers(const Interior::RenderGeometry& geometry, const Vector<GFXPrimitive>& prims,
                 GFXVertexBufferHandle& vb, GFXPrimitiveBufferHandle& pb)
{
   GFXDevice* device = GFXDevice::getActive();
   // The handles stay as they were, which is how render later sees that there is nothing to draw.
   if (!device || geometry.vertices.empty())
      return;
   // The stride is 19 floats: position 3, normal 3, two coordinate pairs 4, and T, B and N 9,
   // which makes the 76 bytes asserted above.
   vb.set(device, geometry.vertices.size(), Interior::VertexFormat, sizeof(Interior::RenderVertex),
          GFXBufferTypeStatic);
   if (void* to = vb.lock())
   {
      std::copy(geometry.vertices.begin(), geometry.vertices.end(),
                static_cast<Interior::RenderVertex*>(to));
      vb.unlock();
   }
   pb.set(device, geometry.indices.size(), prims.size(), GFXBufferTypeStatic);
   if (U16* to = pb.lock())
   {
      std::copy(geometry.indices.begin(), geometry.indices.end(), to);
      // Same order as the record list, so a node's primIndex is valid in both.
      for (U32 i = 0; i < prims.size(); ++i)
         pb->mPrimitiveArray[i] = prims[i];
      pb.unlock();
   }
}
} // namespace

bool Interior::prepForRendering(const char* path)
{
   // Makes repeated calls cheap. The flag is set only at the very end, so a refused level is tried
   // again on the next call.
   if (mPreppedForRender)
      return true;
   GFXDevice* device = GFXDevice::getActive();
   if (mMaterialList)
   {
      std::string dir = path ? path : "";
      const size_t slash = dir.find_last_of("/\\");
      // Keeps the folder part only: "data/rooms/hall.dif" gives "data/rooms", and a bare file name
      // gives an empty string, passed on as null.
      dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
      if (device)
         mMaterialList->load(dir.empty() ? nullptr : dir.c_str());
      // Must precede the builders, which take the instances and the reflective property from the
      // mapped list.
      mMaterialList->mapMaterials();
   }
   computeTangentFrames();
   RenderGeometry main, reflective;
   if (!buildRenderNodes(main) || !buildReflectNodes(reflective))
      return false;
   fillBuffers(main, mRenderPrims, mVertBuff, mPrimBuff);
   // Before setupMaterials, so that the copies made here are initialised too.
   shareMaterialInstances();
   setupMaterials();
   if (!mReflectPlanes.empty())
      fillBuffers(reflective, mReflectPrims, mReflectVertBuff, mReflectPrimBuff);
   InteriorLightMapManager::get().addInterior(mLMHandle, mLightmaps.size(), this);
   mPreppedForRender = true;
   return true;
}

// A material instance used inside and outside gets a second instance from
// its material for the nodes inside.
void Interior::shareMaterialInstances()
{
   Vector<MatInstance*> inside, outside;
   for (const Vector<RenderNode>& nodes : mZoneRNList)
      for (const RenderNode& node : nodes)
         if (node.matInst)
            (node.exterior ? outside : inside).push_back(node.matInst);
   for (MatInstance* shared : outside)
   {
      // outside may hold an instance many times. The erase below removes it from inside, so a
      // repeat fails this test and only one copy is made.
      if (std::find(inside.begin(), inside.end(), shared) == inside.end() || !shared->getMaterial())
         continue;
      MatInstance* copy = MatInstance::constructFromMaterial(shared->getMaterial());
      mOwnedMatInstances.push_back(copy);
      for (Vector<RenderNode>& nodes : mZoneRNList)
         for (RenderNode& node : nodes)
            if (node.matInst == shared && !node.exterior)
               node.matInst = copy;
      // Runs backwards so that an erase does not shift entries still to be looked at.
      for (U32 i = inside.size(); i-- > 0;)
         if (inside[i] == shared)
            inside.erase(i);
   }
}

void Interior::setupMaterials()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   if (!mBlankLightMap)
      mBlankLightMap = GFXTexHandle(4, 4, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   for (Vector<RenderNode>& nodes : mZoneRNList)
      for (RenderNode& node : nodes)
      {
         if (!node.matInst)
            continue;
         SceneRenderData data;
         if (node.lightMap != NoLightMap)
         {
            // A placeholder for init only; the lightmap actually drawn is set on each render
            // instance in render.
            data.lightmap = mBlankLightMap;
            if (node.lightMap < mLightDirMapsTex.size())
               data.normLightmap = mLightDirMapsTex[node.lightMap];
         }
         node.matInst->init(data, VertexFormat);
         const Material* material = node.matInst->getMaterial();
         // Only ever raised here: one such material among the nodes marks the whole level.
         if (material && material->mTranslucent && !material->mTranslucentZWrite)
            mHasTranslucentMaterials = true;
      }
}

// --- per-frame submission ----------------------------------------------------------------------

namespace
{
// The scene zone state that answers for interior zone z.
bool zoneVisible(SceneState* state, U32 zoneRangeStart, U32 baseZone, U32 z)
{
   // Interior zone 0 stands for the scene zone the object lies in; the others follow from
   // zoneRangeStart. With a start of 10, interior zone 3 is scene zone 12. A slot past the zone
   // count is treated as not visible.
   const U32 slot = z == 0 ? baseZone : zoneRangeStart + z - 1;
   return slot < state->getZoneCount() && state->getZoneState(slot).render;
}

bool inReflectPass()
{
   return gClientSceneGraph && gClientSceneGraph->isReflectPass();
}
} // namespace

// Draws nothing itself: it fills render instances that point into this level's buffers and
// primitive arrays, so those must stay alive until the bins have been drawn.
void Interior::render(InteriorInstance* instance, SceneState* state)
{
   GFXDevice* device = GFXDevice::getActive();
   // A level prepared without a device has no buffers to draw from.
   if (!device || !mPreppedForRender || !mPrimBuff || !gRenderInstManager.isInitialised())
      return;
   // Paired with the pop at the end; a return added between them would leave the matrix stack
   // unbalanced.
   device->pushWorldMatrix();
   MatrixF world = device->getWorldMatrix();
   world.mul(instance->getRenderTransform());
   MatrixF scaling;
   scaling.scale(instance->getScale());
   // Multiplied last, so points are scaled in object space before the transform places them.
   world.mul(scaling);
   device->setWorldMatrix(world);
   MatrixF shader = device->getProjectionMatrix();
   shader.mul(world);

   RenderInst base;
   base.type = RenderInst::Interior;
   base.vertBuff = &mVertBuff;
   base.primBuff = &mPrimBuff;
   // Despite its name, worldXform receives projection times world; the plain world matrix goes
   // into objXform.
   base.worldXform = gRenderInstManager.allocMatrix(shader);
   // The device's world matrix carries the camera: the bins light the
   // vertices in camera space (lightInCameraSpace).
   base.objXform = gRenderInstManager.allocMatrix(world);
   base.obj = instance;
   base.state = state;
   base.calcNearestBoxPoint(instance, gRenderInstManager.getCameraPosition());

   // The base zone: the object's first rendered zone when it lies in several.
   const ZoneRef* first = instance->getZoneRefHead();
   // Stays at the object's first zone when none of its zones is rendered.
   U32 baseZone = first ? first->zone : 0;
   if (instance->getZoneCount() > 1)
      for (const ZoneRef* ref = first; ref; ref = ref->nextInObj)
         if (ref->zone < state->getZoneCount() && state->getZoneState(ref->zone).render)
         {
            baseZone = ref->zone;
            break;
         }
   // A negative start is raised to 0 before the cast, which would turn -1 into 4,294,967,295.
   const U32 rangeStart = U32(std::max(instance->getZoneRangeStart(), 0));
   const bool reflecting = inReflectPass();
   Vector<bool> visible;
   visible.setSize(mZones.size());
   // The reflect pass takes all zones without asking the scene's zone states.
   for (U32 z = 0; z < mZones.size(); ++z)
      visible[z] = reflecting || zoneVisible(state, rangeStart, baseZone, z);

   InteriorLightMapManager& lightMaps = InteriorLightMapManager::get();
   const S32 entry = instance->getLightMapEntry();
   // Starts from a copy of the shared values and adds what differs per node. The instance is
   // returned so that the reflective loop can still set fields on it after it was added.
   auto submit = [&](const RenderInst& from, U8 lightMap, MatInstance* mat, GFXPrimitive* prim) {
      RenderInst* inst = gRenderInstManager.allocInst();
      *inst = from;
      inst->matInst = mat;
      inst->prim = prim;
      if (lightMap != NoLightMap)
      {
         inst->lightmap = lightMaps.getLightMapTexture(mLMHandle, entry, lightMap).get();
         inst->normLightmap = lightMaps.getLightDirTexture(mLMHandle, entry, lightMap).get();
      }
      gRenderInstManager.addInst(inst);
      return inst;
   };
   const bool shaders = device->getPixelShaderVersion() > 0.0f;
   for (U32 z = 0; z < mZones.size() && shaders; ++z)
      if (visible[z])
         for (const RenderNode& node : mZoneRNList[z])
            if (node.matInst)
               submit(base, node.lightMap, node.matInst, &mPrimBuff->mPrimitiveArray[node.primIndex]);

   // While a reflection is being made, dynamic lights and reflective surfaces are left out, so
   // mirrors do not appear inside mirror images.
   if (!reflecting)
   {
      renderDynamicLights(instance, base, visible, baseZone);
      RenderInst reflective = base;
      reflective.vertBuff = &mReflectVertBuff;
      reflective.primBuff = &mReflectPrimBuff;
      const Vector<ReflectPlane>& planes = instance->getReflectPlanes();
      for (U32 z = 0; z < mZones.size() && mReflectPrimBuff && shaders; ++z)
         if (visible[z])
            for (const ReflectRenderNode& node : mZoneReflectRNList[z])
            {
               if (!node.matInst)
                  continue;
               RenderInst* inst = submit(reflective, node.lightMap, node.matInst,
                                         &mReflectPrimBuff->mPrimitiveArray[node.primIndex]);
               // The textures belong to the instance, not to this shared level, and are matched by
               // index. The unsigned cast makes one test cover a negative index as well as one
               // past the list.
               if (U32(node.reflectPlaneIndex) < planes.size())
                  inst->miscTex = planes[node.reflectPlaneIndex].texture.get();
               inst->lightmapPerElement = true;
            }
   }
   device->popWorldMatrix();
}

// First narrows the scene's lights to those whose box touches the interior, then for each visible
// zone groups them into passes and submits every usable node again per pass.
void Interior::renderDynamicLights(InteriorInstance* instance, const RenderInst& base,
                                   const Vector<bool>& visible, U32 baseZone)
{
   LightManager* manager = LightManager::of(instance);
   if (!manager)
      return;
   struct Kept
   {
      SceneLight* light;
      GFXTextureObject* volume;
   };
   Vector<Kept> kept;
   LightManager::LightList all;
   manager->getAllLights(all);
   for (SceneLight* light : all)
   {
      if (light->type != SceneLight::Point && light->type != SceneLight::Spot)
         continue;
      GFXTextureObject* volume = LightManager::prepareDynamicLight(light);
      // rangeScale is a divisor just below, so zero or less must be dropped first.
      if (!volume || light->rangeScale <= 0.0f)
         continue;
      // Half the side of the light's box: a rangeScale of 0.05 gives 10 units.
      const F32 r = 0.5f / light->rangeScale;
      Point3F p;
      instance->getRenderWorldTransform().mulPoint(light->position, p);
      const Point3F& s = instance->getScale();
      // Undoes the placement in reverse: render scales first and then transforms, so here the
      // transform is undone before the scale.
      p.set(p.x / s.x, p.y / s.y, p.z / s.z);
      const Box3F box(p - Point3F(r, r, r), p + Point3F(r, r, r));
      if (box.isOverlapped(instance->getObjBox()))
         kept.push_back({light, volume});
   }
   if (kept.empty())
      return;
   const U32 rangeStart = U32(std::max(instance->getZoneRangeStart(), 0));
   for (U32 z = 0; z < mZones.size(); ++z)
   {
      if (!visible[z] || mZoneRNList[z].empty())
         continue;
      // The same mapping as in zoneVisible; the two must change together.
      const S32 sceneZone = S32(z == 0 ? baseZone : rangeStart + z - 1);
      LightManager::LightList here;
      for (const Kept& k : kept)
         if (k.light->affectsZone(sceneZone))
            here.push_back(k.light);
      LightManager::LightPassList passes;
      LightManager::buildLightPasses(here, passes);
      // Passes carry only light pointers, so the texture is looked up again by pointer among the
      // kept lights.
      auto volumeOf = [&](const SceneLight* light) {
         for (const Kept& k : kept)
            if (k.light == light)
               return k.volume;
         return static_cast<GFXTextureObject*>(nullptr);
      };
      for (const LightManager::LightPass& pass : passes)
         for (const RenderNode& node : mZoneRNList[z])
         {
            if (!node.matInst || !pass.first)
               continue;
            auto add = [&](MatInstance* mat, SceneLight* light, SceneLight* second) {
               RenderInst* inst = gRenderInstManager.allocInst();
               *inst = base;
               inst->type = RenderInst::InteriorDynamicLighting;
               inst->matInst = mat;
               inst->prim = &mPrimBuff->mPrimitiveArray[node.primIndex];
               inst->light = gRenderInstManager.lightInCameraSpace(*light);
               // Looked up with the original light, because the converted one set above is not in
               // kept.
               inst->dynamicLightTex = volumeOf(light);
               if (second)
               {
                  inst->lightSecondary = gRenderInstManager.lightInCameraSpace(*second);
                  inst->dynamicLightSecondaryTex = volumeOf(second);
               }
               gRenderInstManager.addInst(inst);
            };
            const bool pair = pass.second != nullptr;
            MatInstance* mat = LightManager::getDynamicLightingMaterial(node.matInst, pass.first, pair);
            if (!mat)
               continue;
            // A pair was asked for, but the material returned may handle one light only. Then the
            // first light is added alone with it, and the second gets a single-light material and
            // an instance of its own.
            if (pair && mat->getPassKind() == MatInstance::DynamicLightDual)
            {
               add(mat, pass.first, pass.second);
               continue;
            }
            add(mat, pass.first, nullptr);
            if (pair)
               if (MatInstance* single =
                       LightManager::getDynamicLightingMaterial(node.matInst, pass.second, false))
                  add(single, pass.second, nullptr);
         }
   }
}
