// The terrain block's lighting proxy: the march, object shadows, static
// lights, the light map and the cache chunk.
#include "lighting/terrainProxy.h"

#include "collision/concretePolyList.h"
#include "console/console.h"
#include "game/objects/staticShape.h"
#include "game/objects/tsStatic.h"
#include "gfx/gfxDevice.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightMap.h"
#include "sceneGraph/shadowVolumeTree.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr U32 kMapSize = TerrainLighting::LightMapSize;
constexpr U32 kPlaneCount = 8;

bool isStaticShadowCaster(SceneObject* object)
{
   return dynamic_cast<TSStatic*>(object) || dynamic_cast<StaticShape*>(object);
}

// The box's faces in the order +x, -x, +y, -y, +z, -z: object-space
// normals and the corners (bits x, y, z of the corner index) of each face.
const Point3F kFaceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const U32 kFaceCorners[6][4] = {{7, 6, 4, 5}, {0, 2, 3, 1}, {7, 3, 2, 6},
                                {0, 1, 5, 4}, {7, 5, 1, 3}, {0, 4, 6, 2}};
// Bit k: edge k of face i is shared with face j.
const U32 kSharedEdges[6][6] = {{0, 0, 1, 4, 8, 2}, {0, 0, 2, 8, 4, 1}, {8, 2, 0, 0, 1, 4},
                                {4, 1, 0, 0, 2, 8}, {1, 4, 8, 2, 0, 0}, {2, 8, 4, 1, 0, 0}};

PlaneF negated(const PlaneF& plane)
{
   return PlaneF(-plane.x, -plane.y, -plane.z, -plane.d);
}
} // namespace

SceneLighting::TerrainProxy::TerrainProxy(TerrainBlock* block) : ObjectProxy(block) {}

SceneLighting::TerrainProxy::~TerrainProxy()
{
   mMarch.reset();
   delete mShadowTree;
}

TerrainBlock* SceneLighting::TerrainProxy::getBlock() const
{
   return dynamic_cast<TerrainBlock*>(static_cast<SceneObject*>(object));
}

U32 SceneLighting::TerrainProxy::getValidationCrc()
{
   TerrainBlock* block = getBlock();
   return block ? block->mCRC : 0;
}

void SceneLighting::TerrainProxy::prepareForLighting()
{
   lexelGrid.assign(size_t(kMapSize) * kMapSize, ColorF(0, 0, 0, 0));
   staticLightGrid.assign(size_t(kMapSize) * kMapSize, ColorF(0, 0, 0, 0));
   shadowMask.assign(SquareCount, false);
}

bool SceneLighting::TerrainProxy::prepareLight(SceneLight* light)
{
   if (!light || !getBlock())
      return false;
   if (light->type == SceneLight::SGStaticPoint || light->type == SceneLight::SGStaticSpot)
      staticLights.push_back(light);
   else if (light->type != SceneLight::Vector)
      return false;
   shadowMask.assign(SquareCount, false);
   return true;
}

void SceneLighting::TerrainProxy::applyLight(SceneLight* light)
{
   TerrainBlock* block = getBlock();
   if (!block || !light || lexelGrid.empty())
      return;
   // A march still running is finished first.
   while (mMarch)
      continueLighting();
   if (light->type == SceneLight::SGStaticPoint || light->type == SceneLight::SGStaticSpot)
   {
      if (!staticLights.empty() && staticLights.front() == light)
         lightStaticLights();
      return;
   }
   mShadowTree = new ShadowVolumeTree;
   if (light->type == SceneLight::Vector && LightManager::prefs().lightingProfileAllowShadows)
      gatherOccluders(*light);
   TerrainLighting::MarchField field = makeField();
   bool anyFlagged = false;
   for (bool bit : shadowMask)
      anyFlagged = anyFlagged || bit;
   if (anyFlagged)
   {
      field.mayBeShadowed = [this](U32 x, U32 y) {
         return shadowMask[size_t(y / 4) * 256 + x / 4];
      };
      field.litFraction = [this](U32 x, U32 y, F32 h, F32 a, F32 b) {
         return litFraction(x, y, h, a, b);
      };
   }
   mMarch = std::make_unique<TerrainLighting::Marcher>(
       std::move(field), *light, TerrainLighting::currentGenerateLevel(),
       Con::getBoolVariable("$pref::sceneLighting::terrainAllowLexelSplits", false));
   continueLighting();
}

void SceneLighting::TerrainProxy::continueLighting()
{
   if (mMarch && !mMarch->run(lexelGrid, MarchBudget))
      return;
   mMarch.reset();
   delete mShadowTree;
   mShadowTree = nullptr;
}

void SceneLighting::TerrainProxy::lightStaticLights()
{
   TerrainBlock* block = getBlock();
   const F32 size = block->getBlockWorldSize();
   lxTerrainLightMap map(kMapSize, kMapSize, block);
   map.origin.set(-size / 2, -size / 2, 0);
   map.stepX.set(size / F32(kMapSize), 0, 0);
   map.stepY.set(0, size / F32(kMapSize), 0);
   for (SceneLight* light : staticLights)
      map.lightLexels(light);
   map.mergeLighting(staticLightGrid.data());
}

TerrainLighting::MarchField SceneLighting::TerrainProxy::makeField() const
{
   TerrainBlock* block = getBlock();
   TerrainFile* file = block->getFile();
   TerrainLighting::MarchField field;
   field.squareSize = F32(block->getSquareSize());
   field.heights.resize(SquareCount);
   field.normals.resize(SquareCount);
   Point3F normal(0, 0, 1);
   for (S32 y = 0; y < 256; ++y)
      for (S32 x = 0; x < 256; ++x)
      {
         const U32 i = U32(y) * 256 + U32(x);
         field.heights[i] = file ? F32(file->getHeight(x, y)) / 32.0f : 0.0f;
         // A hole keeps the previous normal.
         Point3F found;
         if (block->getSurfaceNormal(Point2F(F32(x) * field.squareSize, F32(y) * field.squareSize),
                                     &found))
            normal = found;
         field.normals[i] = normal;
      }
   return field;
}

F32 SceneLighting::TerrainProxy::litFraction(U32 x, U32 y, F32 h, F32 a, F32 b)
{
   TerrainBlock* block = getBlock();
   if (!mShadowTree || !mShadowTree->mRoot || !block)
      return 1.0f;
   const Point3F at = block->getPosition();
   const F32 e = F32(block->getSquareSize()) / 4.0f;
   const F32 x0 = F32(x) * e + at.x, y0 = F32(y) * e + at.y, z = h + at.z;
   ShadowPoly* quad = mShadowTree->allocPoly();
   quad->mWinding.push_back(Point3F(x0, y0, z));
   quad->mWinding.push_back(Point3F(x0 + e, y0, z + a));
   quad->mWinding.push_back(Point3F(x0 + e, y0 + e, z + a + b));
   quad->mWinding.push_back(Point3F(x0, y0 + e, z + b));
   Point3F normal =
       mCross(quad->mWinding[2] - quad->mWinding[0], quad->mWinding[3] - quad->mWinding[1]);
   const F32 area = normal.len() * 0.5f;
   if (area <= 0.0f)
   {
      mShadowTree->freePolyList(quad);
      return 1.0f;
   }
   normal.normalize();
   quad->mPlane = PlaneF(quad->mWinding[0], normal);
   return mShadowTree->getLitArea(mShadowTree->mRoot, quad) / area;
}

// --- occluders ---------------------------------------------------------------------------------

void SceneLighting::TerrainProxy::gatherOccluders(const SceneLight& light)
{
   // The interiors the pass lights: they hold no test planes of their own,
   // so every square may lie in their shadow.
   if (mPass)
      for (ObjectProxy* proxy : mPass->litObjects)
         if (auto* interior = dynamic_cast<InteriorInstance*>(static_cast<SceneObject*>(proxy->object)))
         {
            std::vector<U32> squares;
            if (collectShadowSquares(Vector<PlaneF>(), squares))
            {
               for (U32 square : squares)
                  shadowMask[square] = true;
               addInteriorOccluders(interior, light);
            }
         }
   Vector<SceneObject*> found;
   const F32 far = 1e9f;
   gClientContainer.findObjects(Box3F(-far, -far, -far, far, far, far), ShadowCasterObjectMask,
                                found);
   for (SceneObject* shape : found)
      if (isStaticShadowCaster(shape) && collectShapeShadowSquares(shape, light))
         addShapeOccluders(shape, light);
}

bool SceneLighting::TerrainProxy::collectShapeShadowSquares(SceneObject* shape,
                                                            const SceneLight& light)
{
   if (light.type != SceneLight::Vector || !shape)
      return false;
   const MatrixF& transform = shape->getTransform();
   const Point3F& scale = shape->getScale();
   const Box3F& box = shape->getObjBox();
   Point3F direction = light.direction;
   direction.normalize();

   Point3F corners[8];
   for (U32 i = 0; i < 8; ++i)
   {
      Point3F p((i & 4) ? box.maxExtents.x : box.minExtents.x,
                (i & 2) ? box.maxExtents.y : box.minExtents.y,
                (i & 1) ? box.maxExtents.z : box.minExtents.z);
      p.set(p.x * scale.x, p.y * scale.y, p.z * scale.z);
      transform.mulPoint(p, corners[i]);
   }

   U32 facing[3];
   PlaneF facePlanes[3];
   U32 facingCount = 0;
   for (U32 face = 0; face < 6 && facingCount < 3; ++face)
   {
      const Point3F& n = kFaceNormals[face];
      Point3F worldNormal(n.x / (scale.x != 0 ? scale.x : 1), n.y / (scale.y != 0 ? scale.y : 1),
                          n.z / (scale.z != 0 ? scale.z : 1));
      transform.mulVectorInPlace(worldNormal);
      worldNormal.normalize();
      if (mDot(worldNormal, direction) >= 0.01f)
         continue;
      facing[facingCount] = face;
      facePlanes[facingCount] = PlaneF(corners[kFaceCorners[face][0]], worldNormal);
      ++facingCount;
   }
   if (facingCount == 0)
      return false;

   ShadowVolumeTree tree;
   Vector<PlaneF> planes;
   Vector<PlaneF> facePolyPlanes;
   for (U32 i = 0; i < facingCount; ++i)
   {
      ShadowPoly* poly = tree.allocPoly();
      for (U32 k = 0; k < 4; ++k)
         poly->mWinding.push_back(corners[kFaceCorners[facing[i]][k]]);
      poly->mPlane = negated(facePlanes[i]);
      tree.buildShadowVolume(poly, &light);
      const U32 volume = poly->mShadowVolume;
      facePolyPlanes.push_back(poly->mPlane);
      tree.insertShadowPoly(&tree.mRoot, tree.copyPoly(poly));

      U32 shared = 0;
      for (U32 j = 0; j < facingCount; ++j)
         shared |= kSharedEdges[facing[i]][facing[j]];
      U32 edge = 0;
      for (ShadowNode* node = tree.getShadowVolume(volume); node && node->mFront && edge < 4;
           node = node->mFront, ++edge)
         if (!(shared & (1u << edge)))
            planes.push_back(tree.getPlane(node->mPlaneIndex));
   }

   if (facingCount == 2)
   {
      Vector<PlaneF> unique;
      for (U32 i = 0; i < planes.size(); ++i)
      {
         bool duplicate = false;
         for (U32 j = i + 1; j < planes.size() && !duplicate; ++j)
            duplicate = mDot(Point3F(planes[i].x, planes[i].y, planes[i].z),
                             Point3F(planes[j].x, planes[j].y, planes[j].z)) > 0.999f &&
                        std::fabs(planes[i].d - planes[j].d) < 0.001f;
         if (!duplicate)
            unique.push_back(planes[i]);
      }
      planes = unique;
   }
   for (const PlaneF& plane : facePolyPlanes)
      planes.push_back(plane);

   std::vector<U32> squares;
   if (!collectShadowSquares(planes, squares))
      return false;
   if (shadowMask.size() < SquareCount)
      shadowMask.assign(SquareCount, false);
   for (U32 square : squares)
      shadowMask[square] = true;
   return true;
}

void SceneLighting::TerrainProxy::addShapeOccluders(SceneObject* shape, const SceneLight& light)
{
   if (!mShadowTree)
      return;
   Point3F direction = light.direction;
   direction.normalize();
   ConcretePolyList list;
   if (!shape->buildPolyList(&list, shape->getWorldBox(), shape->getWorldSphere()))
      return;
   for (const PolyListPoly& poly : list.mPolyList)
   {
      if (poly.vertexCount < 3)
         continue;
      if (mDot(Point3F(poly.plane.x, poly.plane.y, poly.plane.z), direction) >= 0.01f)
         continue;
      ShadowPoly* shadow = mShadowTree->allocPoly();
      for (U32 k = 0; k < 3; ++k)
         shadow->mWinding.push_back(list.mVertexList[list.mIndexList[poly.vertexStart + k]]);
      shadow->mPlane = negated(poly.plane);
      mShadowTree->buildShadowVolume(shadow, &light);
      mShadowTree->insertShadowPoly(&mShadowTree->mRoot, shadow);
   }
}

void SceneLighting::TerrainProxy::addInteriorOccluders(InteriorInstance* interior,
                                                       const SceneLight& light)
{
   if (!mShadowTree || interior->getNumDetailLevels() == 0)
      return;
   const Interior* detail = interior->getDetailLevel(interior->getNumDetailLevels() - 1);
   if (!detail)
      return;
   bool outside = false;
   for (const ZoneRef* ref = interior->getZoneRefHead(); ref; ref = ref->nextInObj)
      outside = outside || ref->zone == 0;
   if (!outside)
      return;
   Point3F direction = light.direction;
   direction.normalize();
   GFXDevice* device = GFXDevice::getActive();
   const bool shaders = device && device->getPixelShaderVersion() > 0.0f;
   const MatrixF& transform = interior->getTransform();
   const Point3F& scale = interior->getScale();
   std::vector<bool> visited(detail->mSurfaces.size(), false);
   for (const Interior::Zone& zone : detail->mZones)
      for (U32 i = 0; i < zone.surfaceCount; ++i)
      {
         const U32 at = zone.surfaceStart + i;
         if (at >= detail->mZoneSurfaces.size())
            break;
         const U32 index = detail->mZoneSurfaces[at];
         if (index >= visited.size() || visited[index])
            continue;
         visited[index] = true;
         const Interior::Surface& surface = detail->mSurfaces[index];
         if (!(surface.surfaceFlags & Interior::SurfaceOutsideVisible) ||
             (surface.planeIndex & 0x7FFF) >= detail->mPlanes.size())
            continue;
         PlaneF plane;
         mTransformPlane(transform, scale, detail->getPlane(surface.planeIndex), plane);
         if (!(mDot(Point3F(plane.x, plane.y, plane.z), direction) <= -0.01f || shaders))
            continue;
         // The winding is a triangle strip: walk it round as 0, 1, 3, 5, ...
         // and back down the even positions to 2.
         const U32 n = surface.windingCount;
         if (n < 3 || surface.windingStart + n > detail->mWindings.size())
            continue;
         std::vector<U32> order{0};
         for (U32 k = 1; k < n; k += 2)
            order.push_back(k);
         for (S32 k = S32((n - 1) & ~1u); k >= 2; k -= 2)
            order.push_back(U32(k));
         ShadowPoly* poly = mShadowTree->allocPoly();
         for (U32 k = 0; k < order.size(); ++k)
         {
            if (k >= 32 || !(surface.fanMask & (1u << k)))
               continue;
            const U32 point = detail->mWindings[surface.windingStart + order[k]];
            if (point >= detail->mPoints.size())
               continue;
            Point3F p = detail->mPoints[point];
            p.set(p.x * scale.x, p.y * scale.y, p.z * scale.z);
            Point3F world;
            transform.mulPoint(p, world);
            poly->mWinding.push_back(world);
         }
         if (poly->mWinding.size() < 3)
         {
            mShadowTree->freePolyList(poly);
            continue;
         }
         poly->mPlane = plane;
         mShadowTree->buildShadowVolume(poly, &light);
         mShadowTree->insertShadowPoly(&mShadowTree->mRoot, poly);
      }
}

bool SceneLighting::TerrainProxy::collectShadowSquares(const Vector<PlaneF>& planes,
                                                       std::vector<U32>& out) const
{
   TerrainBlock* block = getBlock();
   TerrainFile* file = block ? block->getFile() : nullptr;
   if (!file)
      return false;
   const Point3F at = block->getPosition();
   const F32 squareSize = F32(block->getSquareSize());
   const U32 planeCount = std::min<U32>(planes.size(), kPlaneCount);
   struct Node
   {
      S32 level, x, y;
      U32 mask;
   };
   std::vector<Node> stack;
   stack.push_back({8, 0, 0, (1u << planeCount) - 1});
   const size_t before = out.size();
   while (!stack.empty())
   {
      const Node node = stack.back();
      stack.pop_back();
      const PyramidSquare& square = file->findSquare(U32(node.level), node.x, node.y);
      const F32 extent = squareSize * F32(1 << node.level);
      const Box3F box(Point3F(F32(node.x) * squareSize + at.x, F32(node.y) * squareSize + at.y,
                              F32(square.minHeight) / 32.0f + at.z),
                      Point3F(F32(node.x) * squareSize + at.x + extent,
                              F32(node.y) * squareSize + at.y + extent,
                              F32(square.maxHeight) / 32.0f + at.z));
      U32 mask = node.mask;
      bool dropped = false;
      for (U32 i = 0; i < planeCount && !dropped; ++i)
      {
         if (!(mask & (1u << i)))
            continue;
         const PlaneF& plane = planes[i];
         const Point3F far(plane.x >= 0 ? box.maxExtents.x : box.minExtents.x,
                           plane.y >= 0 ? box.maxExtents.y : box.minExtents.y,
                           plane.z >= 0 ? box.maxExtents.z : box.minExtents.z);
         const Point3F near(plane.x >= 0 ? box.minExtents.x : box.maxExtents.x,
                            plane.y >= 0 ? box.minExtents.y : box.maxExtents.y,
                            plane.z >= 0 ? box.minExtents.z : box.maxExtents.z);
         if (plane.distToPlane(far) < 0.0f)
            dropped = true;
         else if (plane.distToPlane(near) > 0.0f)
            mask &= ~(1u << i);
      }
      if (dropped)
         continue;
      if (node.level == 0)
      {
         out.push_back(U32(node.x) + 256 * U32(node.y));
         continue;
      }
      const S32 w = 1 << (node.level - 1), l = node.level - 1;
      stack.push_back({l, node.x + w, node.y + w, mask});
      stack.push_back({l, node.x, node.y + w, mask});
      stack.push_back({l, node.x + w, node.y, mask});
      stack.push_back({l, node.x, node.y, mask});
   }
   return out.size() > before;
}

// --- the light map -----------------------------------------------------------------------------

void SceneLighting::TerrainProxy::finishLighting(bool commit)
{
   while (mMarch)
      continueLighting();
   TerrainBlock* block = getBlock();
   if (commit && block && !lexelGrid.empty())
   {
      TerrainLighting::smoothInPlace(lexelGrid, kMapSize);
      if (auto map = TerrainLighting::buildLightMap(lexelGrid, staticLightGrid, kMapSize))
      {
         block->setLightMap(std::move(map));
         block->rebuildMaterials();
      }
   }
   // The grids are needed no more.
   std::vector<ColorF>().swap(lexelGrid);
   std::vector<ColorF>().swap(staticLightGrid);
}

bool SceneLighting::TerrainProxy::storeToChunk(PersistInfo::PersistChunk* chunk)
{
   TerrainBlock* block = getBlock();
   auto* terrain = dynamic_cast<PersistInfo::TerrainChunk*>(chunk);
   if (!block || !block->getLightMap() || !terrain)
      return false;
   ObjectProxy::storeToChunk(chunk);
   terrain->lightMap = std::make_unique<GBitmap>(*block->getLightMap());
   return true;
}

bool SceneLighting::TerrainProxy::restoreFromChunk(PersistInfo::PersistChunk* chunk)
{
   TerrainBlock* block = getBlock();
   auto* terrain = dynamic_cast<PersistInfo::TerrainChunk*>(chunk);
   if (!block || !block->getLightMap() || !terrain || !terrain->lightMap)
      return false;
   const GBitmap& stored = *terrain->lightMap;
   if (stored.getWidth() != kMapSize || stored.getHeight() != kMapSize ||
       stored.getBytesPerPixel() != 3)
      return false;
   ObjectProxy::restoreFromChunk(chunk);
   block->setLightMap(std::make_unique<GBitmap>(stored));
   block->rebuildMaterials();
   return true;
}
