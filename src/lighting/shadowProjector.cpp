// The shadow projector: texture set-up by mode and detail size, the light
// space and receivers (calculateShadow), the decision to redraw the shadow
// texture, and the two passes (the shape into the texture, the receivers
// with the texture projected on them). See shadowProjector.h.
//
// The shape is drawn into the texture from its polygons at the current
// detail (its images' too), carried on the CPU into the texture's space:
// x and z of the shadow space divided by d give the texture's clip x and y,
// and (y + d) / (2d + projection distance) its depth. Redraws are rare (the
// shape moved, animated or changed LOD), so this costs little and keeps
// skinned meshes in their current pose.
#include "lighting/shadowProjector.h"

#include "core/crc.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"
#include "lighting/lxLightingModel.h"
#include "platform/platformTimer.h"
#include "shapes/tsShapeInstance.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr U32 kReceiverTypes = TerrainObjectType | InteriorObjectType | AtlasObjectType;
constexpr U32 kDirectionInterval = 20;
// Limits on what a server's datablock can ask of a shadow: the texture's
// side, and the shadow box's reach (which bounds the receivers gathered).
constexpr S32 kMaxShadowTextureSize = 2048;
constexpr F32 kMaxShadowReach = 1000.0f;

F32 boundedReach(F32 value)
{
   // The lower limit also keeps d above 0, which computeLightSpace needs for 1 / d.
   return value > 0.001f ? std::min(value, kMaxShadowReach) : 0.001f; // NaN too
}

GFXTexHandle gSharedDepth;

ShaderData* findShader(const char* name)
{
   // Null when no object has the name or the object is not a ShaderData; prepare checks the
   // builder and shadow shaders before anything is drawn with them.
   return dynamic_cast<ShaderData*>(Sim::findObject(name));
}

S32 lightWeight(const SceneLight* light)
{
   // Scales the score so that different kinds of light compete: a Vector light scoring 600 and a
   // static point light scoring 400 both weigh 100. The result is truncated, so a Vector light
   // scoring 5 weighs 0 and blendedLightDirection ignores it.
   F32 factor = 1.0f;
   if (light->type == SceneLight::Vector || light->type == SceneLight::Ambient)
      factor = 1.0f / 6.0f;
   else if (light->type == SceneLight::SGStaticPoint || light->type == SceneLight::SGStaticSpot)
      factor = 0.25f;
   return S32(F32(light->score) * factor);
}

// A rotation whose columns are the axes, placed at origin.
MatrixF axesAt(const Point3F& x, const Point3F& y, const Point3F& z, const Point3F& origin)
{
   MatrixF m;
   m.setColumn(0, x);
   m.setColumn(1, y);
   m.setColumn(2, z);
   m.setColumn(3, origin);
   return m;
}
} // namespace

lxShadowProjector::lxShadowProjector(ShapeBase* shape, SceneLight* light,
                                     TSShapeInstance* instance)
   : lxObjectBasedProjector(shape), mLight(light)
{
   (void)instance; // read from the shape at each use
   mFastPartitionShader = findShader("ShadowShaderFastPartition");
}

lxShadowProjector::~lxShadowProjector()
{
   // Without this the region's cell would stay marked used and its atlas page could never be
   // freed.
   lxShadowTextureCache::releaseShadowTexture(mTextureSlot);
}

void lxShadowProjector::releaseSharedDepthTarget()
{
   gSharedDepth = GFXTexHandle();
}

GFXTextureObject* lxShadowProjector::getSharedDepthTarget()
{
   return gSharedDepth;
}

Point2I lxShadowProjector::getSharedDepthSize()
{
   return Point2I(S32(gSharedDepth.getWidth()), S32(gSharedDepth.getHeight()));
}

// --- set-up ----------------------------------------------------------------------------------

void lxShadowProjector::copyDatablockFields()
{
   const ShapeBaseData* data = mParentObject->getShapeData();
   // Without a datablock the values copied last stay in force.
   if (!data)
      return;
   mShadowEnable = data->shadowEnable;
   mShadowCanMove = data->shadowCanMove;
   mShadowCanAnimate = data->shadowCanAnimate;
   mShadowAnimationFrameSkip = data->shadowAnimationFrameSkip;
   mShadowMaxVisibleDistance = data->shadowMaxVisibleDistance;
   mShadowBias = data->shadowBias;
   mShadowIntensity = data->shadowIntensity;
   mShadowDTSShadow = data->shadowDTSShadow;
   // A new size or self-shadowing needs new textures; a new box, new receivers.
   if (mShadowSelfShadow != data->shadowSelfShadow || mShadowSize != data->shadowSize ||
       mShadowProjectionDistance != boundedReach(data->shadowProjectionDistance) ||
       mShadowSphereAdjust != data->shadowSphereAdjust)
      mDirty = true;
   // These are stored only after the comparison above, which needs the old values. Both sides of
   // it use the bounded distance: a datablock asking for 5000 is stored as 1000, and comparing the
   // raw 5000 would force a new set-up each frame.
   mShadowSelfShadow = data->shadowSelfShadow;
   mShadowSize = data->shadowSize;
   mShadowProjectionDistance = boundedReach(data->shadowProjectionDistance);
   mShadowSphereAdjust = data->shadowSphereAdjust;
}

void lxShadowProjector::clearResources()
{
   // The region goes back to the cache, not to the device, so a set-up of the same size and format
   // can pick it up again.
   lxShadowTextureCache::releaseShadowTexture(mTextureSlot);
   mTextureLod = -1;
   mLodSizes.clear();
   mReceiverPolys.clear();
   mReceiverVertices.clear();
   mPrepared = false;
   // mDirty makes the next setupTextures refill mLodSizes, which updateTexture indexes; the other
   // two force new receivers and a new drawing.
   mDirty = mRecalculate = mRedraw = true;
}

namespace
{
S32 shadowMode(bool selfShadow)
{
   GFXDevice* device = GFXDevice::getActive();
   const S32 quality = LightManager::prefs().dynamicShadowQuality;
   // With self-shadowing, quality 0 gives mode 2, quality 1 gives mode 1 and other values give
   // mode 0. Without it the mode is 0 whatever the quality. A missing device or pixel shaders
   // below 2.0 count as the lowest quality, hence mode 0.
   S32 q = quality == 0 ? 0 : quality == 1 ? 1 : 2;
   if (!device || device->getPixelShaderVersion() < 2.0f)
      q = 2;
   if (selfShadow && q == 0)
      return 2;
   return selfShadow && q == 1 ? 1 : 0;
}

void growSharedDepth(U32 size)
{
   if (gSharedDepth.getWidth() >= size && gSharedDepth.getHeight() >= size)
      return;
   // The old target is let go before the larger one is made, so this handle does not keep both in
   // memory at once.
   gSharedDepth = GFXTexHandle();
   if (GFXDevice::getActive())
      gSharedDepth.setBlank(size, size, lxDRLSystem::getFormats().shadowDepth,
                            &ShadowZTargetTextureProfile);
}
} // namespace

void lxShadowProjector::setupTextures()
{
   const S32 mode = shadowMode(mShadowSelfShadow);
   const S32 detail = LightManager::prefs().dynamicShadowDetailSize;
   if (!mDirty && mode == mMode && detail == mDetailSizeAtSetup)
      return;
   // This must come before the new values are stored and before mDirty is cleared at the end,
   // because it sets mDirty itself.
   clearResources();
   mMode = mode;
   mDetailSizeAtSetup = detail;
   // Shifting a 32-bit value by a negative count or by 32 and more is undefined, hence the clamp
   // on the preference.
   const S32 shift = std::clamp(detail, 0, 31);
   // The size comes from the server's datablock: kept to what a texture
   // can be.
   const S32 size = std::clamp(mShadowSize >> shift, 64, kMaxShadowTextureSize);
   mLodSizes.push_back(Point2I(size, size));
   while (mLodSizes.size() < LodCount)
   {
      // Each level halves the one before: 128 gives 128, 64, 32, 16, 8, and the smallest size, 64,
      // ends at 4.
      const S32 half = mLodSizes.last().x / 2;
      const S32 next = half > 4 ? half : 4;
      mLodSizes.push_back(Point2I(next, next));
   }
   const lxDRLSystem::Formats& formats = lxDRLSystem::getFormats();
   mTextureFormat = mode == 0 ? formats.shadowColor : formats.shadowTarget;
   mBuilderShader = findShader(mode == 0 ? "ShadowBuilderShader_1_1" : "ShadowBuilderShader_2_0");
   mShadowShader = findShader(mode == 0   ? "ShadowShader_1_1"
                              : mode == 1 ? "ShadowShader_2_0"
                                          : "ShadowShaderHigh_2_0");
   // The texture is drawn through the viewport of its region of an atlas
   // page: the depth target covers a whole page of the largest region.
   growSharedDepth(lxShadowTextureCache::pageSideFor(U32(size), U32(size)));
   mDirty = false;
}

// --- light direction and light space ---------------------------------------------------------

namespace
{
Point3F directionFrom(const SceneLight* light, ShapeBase* shape)
{
   if (light->isDirectionalOrAmbient())
   {
      const ZoneRef* first = shape->getZoneRefHead();
      // A directional light keeps its own direction only for a shape in zone 0 or in no zone; in
      // other zones the shadow falls straight down.
      const bool outdoors = !first || first->zone == 0;
      return outdoors ? light->direction : Point3F(0, 0, -1);
   }
   Point3F d = shape->getPosition() - light->position;
   d.normalize();
   return d;
}
} // namespace

Point3F lxShadowProjector::blendedLightDirection()
{
   const U32 now = Platform::getTickCount();
   // The first test catches a tick count that wrapped: without it the cached direction could not
   // be told from a fresh one by the unsigned difference alone.
   if (now >= mCachedLightDirectionTime && now - mCachedLightDirectionTime < kDirectionInterval)
      return mCachedLightDirection;
   const SceneLight* best[2] = {nullptr, nullptr};
   S32 weights[2] = {0, 0};
   if (LightManager* manager = LightManager::of(mParentObject))
      for (const SceneLight* light : manager->getBestLights())
      {
         const S32 w = lightWeight(light);
         if (w <= weights[1])
            continue;
         // Keeps the two heaviest lights in one pass. Weights 5, 9, 7 arrive so: 5 takes slot 0, 9
         // pushes it to slot 1, and 7 then replaces the 5. Weights of 0 or less are never taken,
         // so the division below has a positive sum.
         const U32 slot = w > weights[0] ? 0 : 1;
         if (slot == 0)
         {
            best[1] = best[0];
            weights[1] = weights[0];
         }
         best[slot] = light;
         weights[slot] = w;
      }
   Point3F target(0, 0, -1);
   if (best[0] && best[1])
   {
      // Weights of 300 and 100 give t = 0.75, so the stronger light supplies three quarters of the
      // direction.
      const F32 t = F32(weights[0]) / F32(weights[0] + weights[1]);
      target = directionFrom(best[0], mParentObject) * t +
               directionFrom(best[1], mParentObject) * (1.0f - t);
   }
   else if (best[0])
      target = directionFrom(best[0], mParentObject);
   // Each recomputation closes a fifth of the gap, whatever time has passed, so about a third is
   // left after five (0.8^5 = 0.33). The blend is shorter than a unit vector and must be
   // normalised again.
   mCachedLightDirection += (target - mCachedLightDirection) * 0.2f;
   mCachedLightDirection.normalize();
   mCachedLightDirectionTime = now;
   return mCachedLightDirection;
}

Point3F lxShadowProjector::shadowDirection()
{
   // With a single shadow per shape the blend stands for the lights together; otherwise each
   // projector follows its own mLight.
   if (!LightManager::prefs().multipleDynamicShadows)
      return blendedLightDirection();
   if (mLight->type == SceneLight::Vector)
      return mLight->direction;
   Point3F d = mParentObject->getRenderPosition() - mLight->position;
   d.normalize();
   return d;
}

void lxShadowProjector::computeLightSpace(const Point3F& direction, F32 d)
{
   // The second axis is chosen so that it cannot be parallel to the direction, which would give a
   // zero cross product that cannot be normalised. For (0, 0, -1), |z| is not below |x|, so the x
   // axis is used and b lies along the world's y axis.
   Point3F b = std::fabs(direction.z) < std::fabs(direction.x)
                  ? mCross(direction, Point3F(0, 0, 1))
                  : mCross(direction, Point3F(1, 0, 0));
   b.normalize();
   Point3F a = mCross(direction, b);
   a.normalize();
   const Point3F origin = mParentObject->getRenderPosition();
   mShadowToWorld = axesAt(a, direction, b, origin);
   mWorldToShadow = mShadowToWorld;
   mWorldToShadow.inverse();
   MatrixF startToWorld = axesAt(a, direction, b, mPosition);
   mWorldToLightSpace = startToWorld;
   mWorldToLightSpace.inverse();
   // Both frames share their axes and differ only in origin, so this is a shift along y: the start
   // point lies d / 4 before the render position, and with d = 4 a start-space y of 3 becomes 2.
   mStartToRender.mul(mWorldToShadow, startToWorld);

   // The box starts inside out so that the first corner sets both extents.
   mShadowWorldBox = Box3F(Point3F(1e30f, 1e30f, 1e30f), Point3F(-1e30f, -1e30f, -1e30f));
   for (U32 i = 0; i < 8; ++i)
   {
      // Each bit of i picks one axis's end: i = 5 (binary 101) is x = d, y = -d, z = d.
      const Point3F corner((i & 1) ? d : -d, (i & 2) ? d + mShadowProjectionDistance : -d,
                           (i & 4) ? d : -d);
      mShadowToWorld.mulPoint(corner, mBoxCorners[i]);
      mShadowWorldBox.minExtents.setMin(mBoxCorners[i]);
      mShadowWorldBox.maxExtents.setMax(mBoxCorners[i]);
   }
   mShadowCenter = mShadowWorldBox.getCenter();
   // Half the box's diagonal: the sphere around mShadowCenter encloses the whole world box.
   mShadowRadius = (mShadowWorldBox.maxExtents - mShadowWorldBox.minExtents).len() * 0.5f;
   mRadius = d;
   mInvRadius = 1.0f / d;
}

void lxShadowProjector::calculateShadow()
{
   const Point3F direction = shadowDirection();
   // A sphere radius of 2 with an adjustment of 1 gives d = 2.4 and a start point 0.6 before the
   // shape.
   const F32 d = boundedReach(mParentObject->getWorldSphere().radius * mShadowSphereAdjust * 1.2f);
   const Point3F start = mParentObject->getRenderPosition() - direction * (d * 0.25f);
   // The comparison is exact, so the smallest change of light or position counts. When the shadow
   // may not move, the first result stays until clearResources sets mRecalculate.
   const bool moved = mShadowCanMove && (direction != mDirection || start != mPosition);
   if (!mRecalculate && !moved)
      return;
   // Both must be stored first: computeLightSpace reads mPosition, and gatherReceivers in turn
   // needs the matrices and world box it fills.
   mDirection = direction;
   mPosition = start;
   mRecalculate = false;
   mRedraw = true;
   computeLightSpace(direction, d);
   gatherReceivers(d);
}

// --- receivers -------------------------------------------------------------------------------

void lxShadowProjector::gatherReceivers(F32 d)
{
   mReceiverPolys.clear();
   mReceiverVertices.clear();
   mReceiverList.set(mWorldToLightSpace, Point3F(2 * d, mShadowProjectionDistance, 2 * d));
   Vector<SceneObject*> found;
   gClientContainer.findObjects(mShadowWorldBox, kReceiverTypes, found);
   const SphereF sphere(mShadowCenter, mShadowRadius);
   for (SceneObject* object : found)
   {
      // The global flag is set for each object and put back to true after it, so one object's
      // value does not carry over to later polygon building.
      gPolyFromInterior = (object->getType() & InteriorObjectType) != 0;
      object->buildPolyList(&mReceiverList, mShadowWorldBox, sphere);
      gPolyFromInterior = true;
   }
   // The shadow's square footprint, 2d on a side, in the start point's space at y = 0; the
   // receivers are partitioned against it.
   const Point3F outline[4] = {{-d, 0, -d}, {-d, 0, d}, {d, 0, d}, {d, 0, -d}};
   Vector<PolyListPoly> pieces;
   Vector<Point3F> points;
   mReceiverList.depthPartition(outline, 4, pieces, points);
   // From here only the local pieces and points are read, so the list can be emptied.
   mReceiverList.clear();
   buildReceiverVertices(pieces, points);
}

void lxShadowProjector::buildReceiverVertices(const Vector<PolyListPoly>& pieces,
                                              const Vector<Point3F>& points)
{
   for (const PolyListPoly& piece : pieces)
   {
      ReceiverPoly poly;
      poly.vertexStart = mReceiverVertices.size();
      if (piece.vertexCount >= 3)
      {
         const Point3F& p0 = points[piece.vertexStart];
         const Point3F& p1 = points[piece.vertexStart + 1];
         const Point3F& p2 = points[piece.vertexStart + 2];
         // Coinciding points define no plane. Only the first three are compared, and a piece
         // failing here still gets an entry, with vertexCount 0, so getReceiverPolyCount counts it
         // too.
         if (p0 != p1 && p1 != p2 && p0 != p2)
         {
            poly.plane.setFromPoints(p0, p1, p2);
            poly.vertexCount = piece.vertexCount;
            for (U32 k = 0; k < piece.vertexCount; ++k)
            {
               ReceiverVertex vertex;
               mStartToRender.mulPoint(points[piece.vertexStart + k], vertex.position);
               // The plane was made from start-space points, but the normal needs no transform
               // because mStartToRender only shifts.
               vertex.normal = Point3F(poly.plane.x, poly.plane.y, poly.plane.z);
               mReceiverVertices.push_back(vertex);
            }
         }
      }
      mReceiverPolys.push_back(poly);
   }
}

// --- render ----------------------------------------------------------------------------------

bool lxShadowProjector::lightStrength(F32 distance, F32& strength) const
{
   strength = 2.0f;
   if (mLight->type != SceneLight::Vector)
   {
      // The model is looked up by name, loaded with this light just long enough to read its range,
      // and then reset.
      lxLightingModel& model = lxLightingModel::find(mLight->lightingModelName);
      model.setupLight(mLight);
      const F32 range = model.getMaxRadius(false, false);
      model.reset();
      if (range <= 0.0f)
         return false;
      const F32 away = (mLight->position - mParentObject->getRenderPosition()).len();
      // Linear falloff: a range of 20 and a distance of 15 give 2 * (1 - 0.75) = 0.5. At or beyond
      // the range the light casts no shadow.
      strength = 2.0f * (1.0f - away / range);
      if (strength <= 0.0039215f)
         return false;
   }
   if (mShadowMaxVisibleDistance != 0.0f)
      strength *= std::clamp(3.0f * (1.0f - distance / mShadowMaxVisibleDistance), 0.0f, 1.0f);
   return true;
}

S32 lxShadowProjector::lodFor(F32 distance) const
{
   // One level for each 4 units of distance, capped by the quarter of the visible distance the
   // shape is in; the finer of the two wins. At 10 of 50 units the levels are 2 and 0, so 0 is
   // used.
   S32 lod = std::clamp(S32(distance * 0.25f), 0, S32(LodCount) - 1);
   if (mShadowMaxVisibleDistance != 0.0f)
      lod = std::min(lod, std::clamp(S32(distance / mShadowMaxVisibleDistance * 4.0f), 0,
                                     S32(LodCount) - 1));
   return lod;
}

bool lxShadowProjector::updateTexture(F32 distance)
{
   const S32 lod = lodFor(distance);
   mLastRenderTime = Platform::getTickCount();
   const MatrixF& transform = mParentObject->getRenderTransform();
   const U32 crc = calculateCRC(transform.m, sizeof(transform.m), InitialCRCValue);
   // The shape's current instance: a new datablock may have replaced it.
   TSShapeInstance* instance = mParentObject->getShapeInstance();
   const bool animated = instance && instance->poseChanged();
   // The frame skip holds back only mode 0 and the coarsest level; modes 1 and 2 redraw at once up
   // to level 3. With a skip of 5, a moving shape is redrawn on the sixth call after the last
   // drawing.
   const bool wanted = (mFramesSinceUpdate >= mShadowAnimationFrameSkip || (mMode != 0 && lod <= 3)) &&
                       (animated || crc != mTransformCrc);
   ++mFramesSinceUpdate;
   // mRedraw overrides the rest. A change of level also redraws without waiting for the skip, but
   // only when the shadow may animate.
   if (!mRedraw && !(mShadowCanAnimate && (wanted || lod != mTextureLod)))
      return mTextureSlot.texture;
   // Stored only when the texture is redrawn, so a move during skipped frames still shows as a
   // difference once the skip has run out.
   mTransformCrc = crc;
   mRedraw = false;
   mFramesSinceUpdate = 0;
   // A shadow that may not animate is not redrawn as the distance changes, so it takes the full
   // size from the start.
   const S32 wantedLod = mShadowCanAnimate ? lod : 0;
   if (wantedLod != mTextureLod || !mTextureSlot.texture)
   {
      // Releasing first keeps the projector to one region at a time.
      lxShadowTextureCache::releaseShadowTexture(mTextureSlot);
      const Point2I& size = mLodSizes[U32(wantedLod)];
      lxShadowTextureCache::acquireShadowTexture(mTextureSlot, U32(size.x), U32(size.y),
                                                 mTextureFormat);
      mTextureLod = wantedLod;
   }
   if (mTextureSlot.texture)
      drawShadowTexture();
   return mTextureSlot.texture;
}

void lxShadowProjector::render(F32 distance)
{
   prepare(distance);
   draw(distance);
}

void lxShadowProjector::prepare(F32 distance)
{
   // Cleared first so that each early return below leaves draw with nothing to do.
   mPrepared = false;
   copyDatablockFields();
   // Out of range the texture and receivers are kept for the shape's return, unlike the
   // switched-off case below, which gives them up.
   if (distance > mShadowMaxVisibleDistance)
      return;
   if (!mShadowEnable || !LightManager::prefs().useDynamicShadows)
   {
      clearResources();
      return;
   }
   // Set-up goes first because it may clear the receivers and set mRecalculate, which
   // calculateShadow then acts on; updateTexture relies on the results of both.
   setupTextures();
   calculateShadow();
   if (!mBuilderShader || !mShadowShader)
      return;
   if (!lightStrength(distance, mPreparedStrength))
      return;
   mPrepared = updateTexture(distance);
}

void lxShadowProjector::draw(F32 distance)
{
   if (!mPrepared || !mTextureSlot.texture)
      return;
   // Spent here, so a second draw without a new prepare does nothing.
   mPrepared = false;
   drawReceivers(distance, mPreparedStrength);
}
