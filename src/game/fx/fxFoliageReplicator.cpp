// The foliage replicator: fields, update, placement, quad tree and buffers.
// Drawing is in fxFoliageReplicatorRender.cpp.
#include "game/fx/fxFoliageReplicator.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "game/fx/replicatorPlacement.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformTimer.h"
#include "sim/container.h"

#include <algorithm>
#include <cmath>
#include <string>

IMPLEMENT_CO_NETOBJECT_V1(fxFoliageReplicator);

namespace
{
// Slightly less than two pi: the phases and rates of sway and light.
constexpr F32 PhaseCycle = 6.2731853f;
// clampFields divides by both fade regions, so this floor keeps the two scales finite and at most
// 100.
constexpr F32 SmallestFadeRegion = 0.01f;

SimSet* foliageSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("fxFoliageSet"));
}
} // namespace

// --- fields and life ----------------------------------------------------------------------------

#define FOLIAGE_FIELD(name, type, member) addField(name, type, Offset(mFields.member, fxFoliageReplicator))

// The macro binds each script name to a member of the one Fields struct, which unpackUpdate
// replaces as a whole. Edits are stored unchecked; clampFields brings some of them into range in
// onAdd and after a received update.
void fxFoliageReplicator::registerFields()
{
   Parent::registerFields();
   addGroup("Debugging");
   FOLIAGE_FIELD("UseDebugInfo", TypeBool, useDebugInfo);
   FOLIAGE_FIELD("DebugBoxHeight", TypeF32, debugBoxHeight);
   FOLIAGE_FIELD("HideFoliage", TypeBool, hideFoliage);
   FOLIAGE_FIELD("ShowPlacementArea", TypeBool, showPlacementArea);
   FOLIAGE_FIELD("PlacementAreaHeight", TypeS32, placementAreaHeight);
   FOLIAGE_FIELD("PlacementColour", TypeColorF, placementColour);
   endGroup("Debugging");
   addGroup("Media");
   FOLIAGE_FIELD("Seed", TypeS32, seed);
   FOLIAGE_FIELD("FoliageFile", TypeFilename, foliageFile);
   FOLIAGE_FIELD("FoliageCount", TypeS32, foliageCount);
   FOLIAGE_FIELD("FoliageRetries", TypeS32, foliageRetries);
   endGroup("Media");
   addGroup("Area");
   FOLIAGE_FIELD("InnerRadiusX", TypeS32, innerRadiusX);
   FOLIAGE_FIELD("InnerRadiusY", TypeS32, innerRadiusY);
   FOLIAGE_FIELD("OuterRadiusX", TypeS32, outerRadiusX);
   FOLIAGE_FIELD("OuterRadiusY", TypeS32, outerRadiusY);
   endGroup("Area");
   addGroup("Dimensions");
   FOLIAGE_FIELD("MinWidth", TypeF32, minWidth);
   FOLIAGE_FIELD("MaxWidth", TypeF32, maxWidth);
   FOLIAGE_FIELD("MinHeight", TypeF32, minHeight);
   FOLIAGE_FIELD("MaxHeight", TypeF32, maxHeight);
   FOLIAGE_FIELD("FixAspectRatio", TypeBool, fixAspectRatio);
   FOLIAGE_FIELD("FixSizeToMax", TypeBool, fixSizeToMax);
   FOLIAGE_FIELD("OffsetZ", TypeF32, offsetZ);
   FOLIAGE_FIELD("RandomFlip", TypeBool, randomFlip);
   endGroup("Dimensions");
   addGroup("Culling");
   FOLIAGE_FIELD("UseCulling", TypeBool, useCulling);
   FOLIAGE_FIELD("CullResolution", TypeS32, cullResolution);
   FOLIAGE_FIELD("ViewDistance", TypeF32, viewDistance);
   FOLIAGE_FIELD("ViewClosest", TypeF32, viewClosest);
   FOLIAGE_FIELD("FadeInRegion", TypeF32, fadeInRegion);
   FOLIAGE_FIELD("FadeOutRegion", TypeF32, fadeOutRegion);
   FOLIAGE_FIELD("AlphaCutoff", TypeF32, alphaCutoff);
   FOLIAGE_FIELD("GroundAlpha", TypeF32, groundAlpha);
   endGroup("Culling");
   addGroup("Animation");
   FOLIAGE_FIELD("SwayOn", TypeBool, swayOn);
   FOLIAGE_FIELD("SwaySync", TypeBool, swaySync);
   FOLIAGE_FIELD("SwayMagSide", TypeF32, swayMagSide);
   FOLIAGE_FIELD("SwayMagFront", TypeF32, swayMagFront);
   FOLIAGE_FIELD("MinSwayTime", TypeF32, minSwayTime);
   FOLIAGE_FIELD("MaxSwayTime", TypeF32, maxSwayTime);
   endGroup("Animation");
   addGroup("Lighting");
   FOLIAGE_FIELD("LightOn", TypeBool, lightOn);
   FOLIAGE_FIELD("LightSync", TypeBool, lightSync);
   FOLIAGE_FIELD("MinLuminance", TypeF32, minLuminance);
   FOLIAGE_FIELD("MaxLuminance", TypeF32, maxLuminance);
   FOLIAGE_FIELD("LightTime", TypeF32, lightTime);
   endGroup("Lighting");
   addGroup("Restrictions");
   FOLIAGE_FIELD("AllowOnTerrain", TypeBool, allowOnTerrain);
   FOLIAGE_FIELD("AllowOnInteriors", TypeBool, allowOnInteriors);
   FOLIAGE_FIELD("AllowOnStatics", TypeBool, allowOnStatics);
   FOLIAGE_FIELD("AllowOnWater", TypeBool, allowOnWater);
   FOLIAGE_FIELD("AllowWaterSurface", TypeBool, allowWaterSurface);
   FOLIAGE_FIELD("AllowedTerrainSlope", TypeS32, allowedTerrainSlope);
   endGroup("Restrictions");
}
#undef FOLIAGE_FIELD

fxFoliageReplicator::fxFoliageReplicator()
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways ghosts the object to clients whatever its distance; the foliage itself is built
   // on the ghost.
   mNetFlags |= Ghostable | ScopeAlways;
}

fxFoliageReplicator::~fxFoliageReplicator()
{
   if (mShader)
      if (GFXDevice* device = GFXDevice::getActive())
         device->destroyShader(mShader);
}

// The order matters, because one limit builds on another: the fade regions first, then viewClosest
// against fadeOutRegion, then viewDistance against viewClosest. With fadeOutRegion 0, viewClosest
// 5 and viewDistance 3, the first two end at 0.01 and viewDistance stays 3. The reciprocals come
// last so that they match the repaired regions.
void fxFoliageReplicator::clampFields()
{
   Fields& f = mFields;
   const auto warn = [this](const char* field, F32 from, F32 to) {
      Con::warnf("fxFoliageReplicator - %s: %s %g is out of range, %g is used.",
                 getName() ? getName() : "", field, from, to);
   };
   if (f.foliageRetries < 1)
   {
      warn("FoliageRetries", F32(f.foliageRetries), 1.0f);
      f.foliageRetries = 1;
   }
   // The negated comparison is also true for NaN, so such a region is replaced too.
   for (F32* region : {&f.fadeInRegion, &f.fadeOutRegion})
      if (!(*region >= SmallestFadeRegion))
      {
         warn(region == &f.fadeInRegion ? "FadeInRegion" : "FadeOutRegion", *region, SmallestFadeRegion);
         *region = SmallestFadeRegion;
      }
   const F32 closest = std::clamp(f.viewClosest, 0.0f, f.fadeOutRegion);
   if (!(closest == f.viewClosest))
   {
      warn("ViewClosest", f.viewClosest, closest);
      f.viewClosest = closest;
   }
   if (!(f.viewDistance >= f.viewClosest))
   {
      warn("ViewDistance", f.viewDistance, f.viewClosest);
      f.viewDistance = f.viewClosest;
   }
   mFadeInScale = 1.0f / f.fadeInRegion;
   mFadeOutScale = 1.0f / f.fadeOutRegion;
}

bool fxFoliageReplicator::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Without the set the object refuses to register, since StartFoliageReplication finds
   // replicators only through it.
   SimSet* set = foliageSet();
   if (!set)
      return false;
   clampFields();
   set->addObject(this);
   // A unit box serves until placeItems measures the real extent.
   mObjBox.minExtents.set(-0.5f, -0.5f, -0.5f);
   mObjBox.maxExtents.set(0.5f, 0.5f, 0.5f);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   // onRemove reads this flag to undo addToScene only if it happened.
   mAdded = true;
   if (isGhost())
   {
      loadTexture();
      buildFadeTexture();
      // In the mission editor the request is set without waiting for StartFoliageReplication, so
      // the next configuration update builds the foliage.
      if (isEditingMission())
         mReplicationRequested = true;
      if (GFXDevice* device = GFXDevice::getActive())
      {
         // The shaders lie in the game's folder of the data root, as the
         // materials' do.
         const std::string game = Con::getVariable("$Game::Path");
         const std::string folder = game.empty() ? "shaders/" : game + "/shaders/";
         mShader = device->createShader((folder + "fxFoliageReplicatorV.hlsl").c_str(),
                                        (folder + "fxFoliageReplicatorP.hlsl").c_str(), 1.4f);
      }
   }
   return true;
}

void fxFoliageReplicator::onRemove()
{
   if (SimSet* set = foliageSet())
      set->removeObject(this);
   if (mAdded)
      removeFromScene();
   mAdded = false;
   if (isGhost())
   {
      destroyFoliage();
      mTexture = nullptr;
   }
   Parent::onRemove();
}

// The edit reaches the ghost as a whole new configuration, and unpackUpdate rebuilds the foliage
// there if replication was requested.
void fxFoliageReplicator::afterFieldEdit()
{
   Parent::afterFieldEdit();
   markDirty(configMask);
}

void fxFoliageReplicator::loadTexture()
{
   const char* file = mFields.foliageFile ? mFields.foliageFile : "";
   // Drops the old texture first, so a failed load leaves none instead of the previous one.
   mTexture = nullptr;
   if (!GFXDevice::getActive())
      return;
   mTexture.setFromFile(file, &GFXDefaultStaticDiffuseProfile);
   if (!mTexture)
      Con::errorf("fxFoliageReplicator:  %s is an invalid or missing foliage texture file.", file);
}

// Tabulates opacity over distance, from 0 towards viewDistance + fadeInRegion. With viewClosest 2,
// fadeOutRegion 4, viewDistance 50 and fadeInRegion 10 the table spans 0 to 60: at distance 0 the
// fade is 1 - 2/4 = 0.5, stored as 127; at 30 it is 255; at 55 it is 1 - 5/10, again 127.
// clampFields must have run before, since both regions are divisors.
std::vector<U8> fxFoliageReplicator::buildFadeBitmap() const
{
   const Fields& f = mFields;
   std::vector<U8> red(FadeWidth);
   for (U32 i = 0; i < FadeWidth; ++i)
   {
      const F32 d = F32(i) / F32(FadeWidth) * (f.viewDistance + f.fadeInRegion);
      F32 fade = 1.0f;
      if (d < f.viewClosest)
         fade = 1.0f - (f.viewClosest - d) / f.fadeOutRegion;
      else if (d > f.viewDistance)
         fade = 1.0f - (d - f.viewDistance) / f.fadeInRegion;
      red[i] = U8(U32(std::clamp(fade, 0.0f, 1.0f) * 255.0f) & 0xFF);
   }
   return red;
}

void fxFoliageReplicator::buildFadeTexture()
{
   if (!GFXDevice::getActive())
      return;
   auto* bitmap = new GBitmap(FadeWidth, 1, false, GFXFormatR8G8B8A8);
   const std::vector<U8> red = buildFadeBitmap();
   for (U32 i = 0; i < FadeWidth; ++i)
   {
      U8* pixel = bitmap->getAddress(i, 0);
      pixel[0] = red[i];
      pixel[1] = pixel[2] = 0;
      pixel[3] = 255;
   }
   mFadeTexture = GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
}

// --- placement ----------------------------------------------------------------------------------

void fxFoliageReplicator::replicateClient()
{
   // The request outlives this call, so later configuration updates rebuild the foliage too. An
   // object that is not a ghost only remembers it.
   mReplicationRequested = true;
   if (isGhost())
      createFoliage();
}

// Takes the spot, size and flip of the items from mRandom and leaves the results in mItems,
// mPlacedCount and mObjBox. The sequence of draws decides the layout for a seed: an added, dropped
// or reordered draw shifts what later items get.
void fxFoliageReplicator::placeItems()
{
   const Fields& f = mFields;
   const Replication::Area area = Replication::areaOf(f, getPosition());
   const Replication::Surfaces surfaces = Replication::surfacesOf(f);
   // Starting from a unit box keeps the result valid when no item is placed.
   Box3F objectBox(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f));
   for (S32 n = 0; n < f.foliageCount; ++n)
   {
      Replication::Spot spot;
      // A failed search skips this item, so mPlacedCount can end below foliageCount.
      if (!Replication::findSpot(mRandom, gClientContainer, area, surfaces, f.foliageRetries,
                                 Replication::FoliageRayMask, &spot))
      {
         Con::warnf("fxFoliageReplicator - Could not find satisfactory position for Foliage!");
         continue;
      }
      Point3F base = spot.point;
      // offsetZ counts hundredths: 50 lifts the base by 0.5.
      base.z += f.offsetZ * 0.01f;
      // This box is relative to area.origin, while item->box below uses the coordinates of base,
      // which the quad tree compares with the world box.
      objectBox.extend(base - area.origin);
      auto item = std::make_unique<fxFoliageItem>();
      item->transform.setPosition(base);
      if (f.fixSizeToMax)
      {
         item->height = f.maxHeight;
         item->width = f.fixAspectRatio ? f.maxHeight : f.maxWidth;
      }
      else
      {
         // Linear between the limits: 1 to 3 with a draw of 0.25 gives 1.5. With fixAspectRatio
         // the width copies the height and no second number is drawn.
         item->height = f.minHeight + mRandom.nextUnit() * (f.maxHeight - f.minHeight);
         item->width = f.fixAspectRatio ? item->height
                                        : f.minWidth + mRandom.nextUnit() * (f.maxWidth - f.minWidth);
      }
      item->flipped = f.randomFlip && mRandom.nextUnit() * 1000.0f >= 500.0f;
      // The sway widens the box to leave room for the swing. A width of 2 with a side sway of 0.3
      // spans base.x - 1.3 to base.x + 1.3.
      const F32 swayX = f.swayOn ? f.swayMagSide : 0.0f, swayY = f.swayOn ? f.swayMagFront : 0.0f;
      item->box.minExtents.set(base.x - item->width * 0.5f - swayX, base.y - 0.5f - swayY, base.z);
      item->box.maxExtents.set(base.x + item->width * 0.5f + swayX, base.y + 0.5f + swayY,
                               base.z + item->height);
      mItems.push_back(std::move(item));
      ++mPlacedCount;
   }
   mObjBox = objectBox;
}

// Rebuilds the foliage in a fixed order: placement, light and sway phases, world box, quad tree,
// buffers. The first two checks return before destroyFoliage and leave the present foliage alone;
// the later ones return after it, when the old items and nodes are already gone.
void fxFoliageReplicator::createFoliage()
{
   const Fields& f = mFields;
   if (!f.foliageFile || !*f.foliageFile)
      return;
   if (!f.allowOnTerrain && !f.allowOnInteriors && !f.allowOnStatics && !f.allowOnWater)
   {
      Con::warnf("fxFoliageReplicator - Could not place Foliage, All alloweds are off!");
      return;
   }
   destroyFoliage();
   if (!f.useCulling)
      Con::printf("fxFoliageReplicator - Culling has been disabled!");
   const U32 radius = std::max(U32(f.outerRadiusX), U32(f.outerRadiusY));
   if (f.cullResolution < 8 || U32(f.cullResolution) > radius)
   {
      Con::warnf("fxFoliageReplicator - Could create Foliage, invalid Culling Resolution!");
      Con::warnf("fxFoliageReplicator - Culling Resolution *must* be >=8 or <= %0.2f!", F64(radius));
      return;
   }
   if (f.foliageCount > MaxFoliageCount)
   {
      Con::warnf("fxFoliageReplicator - Refused to place %d billboards: at most %d are placed.",
                 f.foliageCount, MaxFoliageCount);
      return;
   }
   const U32 start = Platform::getRealMilliseconds();
   // Picks the depth at which a leaf is no wider than cullResolution, taking the area as twice the
   // radius wide. Radius 100 and resolution 8 give 200 / 8 = 25, whose log2 is 4.64, so 5 levels
   // and leaves of 200 / 32 = 6.25. As the resolution is at most the radius, the depth is at least
   // 1.
   mLevelCount = U32(std::ceil(std::log2(2.0 * F64(radius) / F64(f.cullResolution))));
   mPotentialNodes = 0;
   for (U32 level = 0, nodes = 1; level <= mLevelCount; ++level, nodes *= 4)
      mPotentialNodes += nodes;
   // Reseeding makes a seed repeat its numbers. Positions are drawn before light and sway, so
   // turning those on or off does not change the draws that place the billboards.
   mRandom.setSeed(f.seed);
   placeItems();
   if (f.lightOn)
   {
      mLightTime = 0.0f;
      mLightRate = PhaseCycle / f.lightTime;
      for (auto& item : mItems)
      {
         item->lightPhase = f.lightSync ? 0.0f : mRandom.nextUnit() * PhaseCycle;
         item->lightRate = f.lightSync ? 1.0f : PhaseCycle / f.lightTime;
      }
   }
   if (f.swayOn)
   {
      mSwayTime = 0.0f;
      // A cycle time is drawn between the two limits and turned into a rate: 6.5 seconds give
      // about 0.965 radians per second. buildBuffers takes this common rate as the base for the
      // items' own rates.
      mSwayRate = PhaseCycle / (f.minSwayTime + mRandom.nextUnit() * (f.maxSwayTime - f.minSwayTime));
      for (auto& item : mItems)
      {
         if (f.swaySync)
         {
            item->swayPhase = 0.0f;
            item->swayRate = mSwayRate;
            continue;
         }
         item->swayPhase = mRandom.nextUnit() * PhaseCycle;
         item->swayRate = PhaseCycle / (f.minSwayTime + mRandom.nextUnit() * (f.maxSwayTime - f.minSwayTime));
      }
   }
   // Setting the unchanged transform again refreshes the world box from the new mObjBox, and
   // buildQuadTree takes that box for its root.
   setTransform(getTransform());
   buildQuadTree();
   // A tree that hit a limit is incomplete, so items and nodes are dropped and no buffers are
   // built from it.
   if (mTreeTooLarge)
   {
      Con::warnf("fxFoliageReplicator - Refused the quad tree: more than %u nodes or %u billboards "
                 "in leaves.", MaxQuadNodes, MaxItemReferences);
      destroyFoliage();
      return;
   }
   // mItemReferences counts an item once for each leaf it touches, so this number can exceed the
   // placed count.
   Con::printf("fxFoliageReplicator - Lev: %d  PotNodes: %d  Used: %d  Objs: %d  Time: %0.4fs.",
               mLevelCount, mPotentialNodes, getUsedNodeCount(), mItemReferences,
               F64(Platform::getRealMilliseconds() - start) / 1000.0);
   Con::printf("fxFoliageReplicator - Approx. %0.2fMb allocated.",
               F64(getUsedNodeCount() * 64 + mPlacedCount * 120 + mPlacedCount * 4) / 1048576.0);
   buildBuffers();
   mLastRenderTime = Platform::getVirtualTime();
}

void fxFoliageReplicator::destroyFoliage()
{
   mPotentialNodes = 0;
   mItemReferences = 0;
   if (mPlacedCount == 0 && mNodes.empty())
      return;
   freeItems();
   mNodes.clear();
   mPlacedCount = 0;
   // The buffers stay until replaced; their copies here go.
   mVertices.clear();
   mIndices.clear();
}

void fxFoliageReplicator::freeItems()
{
   // Nodes hold raw pointers to items that mItems owns, so their lists are emptied before the
   // items are destroyed. buildBuffers calls this too, once the vertices are written.
   for (auto& node : mNodes)
      node->items.clear();
   mItems.clear();
}

// --- quad tree and buffers ----------------------------------------------------------------------

namespace
{
// Quadrant 0 low x / high y, 1 high x / high y, 2 low x / low y, 3 high x / low y.
Box3F quadrantBox(const Box3F& box, U32 quadrant)
{
   // Halves x and y and leaves z whole. For a box from 0 to 100 on both axes, quadrant 0 gets x 0
   // to 50 and y 50 to 100.
   const Point3F middle = (box.minExtents + box.maxExtents) * 0.5f;
   Box3F child = box;
   (quadrant % 2 == 0 ? child.maxExtents.x : child.minExtents.x) = middle.x;
   (quadrant < 2 ? child.minExtents.y : child.maxExtents.y) = middle.y;
   return child;
}
} // namespace

// Levels count down from mLevelCount at the root to 0 at the leaves. mNodes must be empty on
// entry, which destroyFoliage sees to, because its first element is taken as the root.
void fxFoliageReplicator::buildQuadTree()
{
   mTreeTooLarge = false;
   auto root = std::make_unique<fxFoliageQuadNode>();
   root->level = mLevelCount;
   root->box = getWorldBox();
   for (auto& item : mItems)
      root->items.push_back(item.get());
   mNodes.push_back(std::move(root));
   // This pointer survives the growth of mNodes, since the vector moves its unique_ptrs and not
   // the nodes.
   fxFoliageQuadNode* top = mNodes.front().get();
   for (U32 quadrant = 0; quadrant < 4; ++quadrant)
      buildQuadrant(top, quadrant);
   top->items.clear();
}

// Gives the parent's items that overlap this quadrant to a new node and recurses down to level 0.
// An item across a border goes into several quadrants; an empty quadrant gets no node.
void fxFoliageReplicator::buildQuadrant(fxFoliageQuadNode* parent, U32 quadrant)
{
   const Box3F box = quadrantBox(parent->box, quadrant);
   std::vector<fxFoliageItem*> items;
   for (fxFoliageItem* item : parent->items)
      if (item->box.isOverlapped(box))
         items.push_back(item);
   if (items.empty() || parent->level == 0 || mTreeTooLarge)
      return;
   // Both limits are tested before the node is made. A parent at level 1 means this child is a
   // leaf, and only leaves add to mItemReferences. Once the flag is set, the remaining calls
   // return at the test above.
   if (mNodes.size() >= MaxQuadNodes ||
       (parent->level == 1 && mItemReferences + items.size() > MaxItemReferences))
   {
      mTreeTooLarge = true;
      return;
   }
   auto node = std::make_unique<fxFoliageQuadNode>();
   node->level = parent->level - 1;
   node->box = box;
   node->items = std::move(items);
   fxFoliageQuadNode* child = node.get();
   parent->children[quadrant] = child;
   mNodes.push_back(std::move(node));
   if (child->level > 0)
   {
      for (U32 q = 0; q < 4; ++q)
         buildQuadrant(child, q);
      child->items.clear();
   }
   else
      mItemReferences += U32(child->items.size());
}

// Writes four vertices and six indices per item, leaf by leaf, so that a leaf owns one unbroken
// run of indices, given by startIndex and triangleCount.
void fxFoliageReplicator::buildBuffers()
{
   mVertices.clear();
   mIndices.clear();
   mVertices.reserve(mPlacedCount * 4u);
   mIndices.reserve(mPlacedCount * 6u);
   // Top left, bottom left, bottom right, top right: (x offset, height, u, v).
   static constexpr F32 Corners[4][4] = {{-0.5f, 1, 0, 0}, {-0.5f, 0, 0, 1}, {0.5f, 0, 1, 1}, {0.5f, 1, 1, 0}};
   for (auto& node : mNodes)
   {
      if (node->level != 0)
         continue;
      node->startIndex = U32(mIndices.size());
      node->triangleCount = 0;
      for (fxFoliageItem* item : node->items)
      {
         // An item listed in several leaves is written for the first one only; otherwise its quad
         // would be in the buffers more than once.
         if (item->written)
            continue;
         item->written = true;
         // Indices are 16 bits wide, so four times the number of placed items must not exceed
         // 65536.
         const U16 first = U16(mVertices.size());
         for (const auto& c : Corners)
         {
            fxFoliageVertex v;
            v.point = item->transform.getPosition();
            // The y of corner is no offset but carries the light phase; x and z hold the offsets
            // scaled by the item's size.
            v.corner.set(c[0] * item->width, item->lightPhase, c[1] * item->height);
            v.uv.set(item->flipped ? 1.0f - c[2] : c[2], c[3]);
            const bool top = c[1] > 0.0f;
            // Bottom corners get zeros; top corners get the item's rate relative to mSwayRate.
            // With a common cycle of 8 seconds and an item's cycle of 4 the ratio is 2. The test
            // against zero avoids a division when no sway rate has been set.
            v.sway.set(top && mSwayRate != 0.0f ? item->swayRate / mSwayRate : 0.0f, top ? 1.0f : 0.0f);
            mVertices.push_back(v);
         }
         // Two triangles share the diagonal from corner 0 to corner 2; the second item, starting
         // at vertex 4, gets 4, 5, 6, 6, 7, 4.
         for (U16 offset : {0, 1, 2, 2, 3, 0})
            mIndices.push_back(U16(first + offset));
         node->triangleCount += 2;
      }
   }
   freeItems();
   GFXDevice* device = GFXDevice::getActive();
   if (!device || mVertices.empty())
      return;
   mVertexBuffer.set(device, U32(mVertices.size()), fxFoliageVertex::FormatCode, sizeof(fxFoliageVertex),
                     GFXBufferTypeStatic);
   if (void* out = mVertexBuffer.lock(0, U32(mVertices.size())))
   {
      std::copy(mVertices.begin(), mVertices.end(), static_cast<fxFoliageVertex*>(out));
      mVertexBuffer.unlock();
   }
   mIndexBuffer.set(device, U32(mIndices.size()), 0, GFXBufferTypeStatic);
   if (U16* out = mIndexBuffer.lock())
   {
      std::copy(mIndices.begin(), mIndices.end(), out);
      mIndexBuffer.unlock();
   }
}

// --- update -------------------------------------------------------------------------------------

U32 fxFoliageReplicator::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Sends the configuration whole or not at all, behind one flag. The values go untagged, so
   // unpackUpdate must read them in the same order and through the matching helpers: bytes spends
   // a whole byte on a bool, flags a single bit.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (!stream->writeFlag(mask & configMask))
      return remaining;
   const Fields& f = mFields;
   const auto bytes = [stream](std::initializer_list<bool> values) {
      for (bool value : values)
         stream->write(U8(value));
   };
   const auto floats = [stream](std::initializer_list<F32> values) {
      for (F32 value : values)
         stream->write(value);
   };
   const auto ints = [stream](std::initializer_list<S32> values) {
      for (S32 value : values)
         stream->write(value);
   };
   const auto flags = [stream](std::initializer_list<bool> values) {
      for (bool value : values)
         stream->writeFlag(value);
   };
   stream->writeTransform(mObjToWorld);
   flags({f.useDebugInfo});
   floats({f.debugBoxHeight});
   ints({f.seed, f.foliageCount, f.foliageRetries});
   stream->writeString(f.foliageFile ? f.foliageFile : "");
   ints({f.innerRadiusX, f.innerRadiusY, f.outerRadiusX, f.outerRadiusY});
   floats({f.minWidth, f.maxWidth, f.minHeight, f.maxHeight});
   bytes({f.fixAspectRatio, f.fixSizeToMax});
   floats({f.offsetZ});
   bytes({f.randomFlip, f.useCulling});
   ints({f.cullResolution});
   floats({f.viewDistance, f.viewClosest, f.fadeInRegion, f.fadeOutRegion, f.alphaCutoff, f.groundAlpha});
   flags({f.swayOn, f.swaySync});
   floats({f.swayMagSide, f.swayMagFront, f.minSwayTime, f.maxSwayTime});
   flags({f.lightOn, f.lightSync});
   floats({f.minLuminance, f.maxLuminance, f.lightTime});
   flags({f.allowOnTerrain, f.allowOnInteriors, f.allowOnStatics, f.allowOnWater, f.allowWaterSurface});
   ints({f.allowedTerrainSlope});
   flags({f.hideFoliage, f.showPlacementArea});
   ints({f.placementAreaHeight});
   stream->writeColorF(f.placementColour);
   return remaining;
}

void fxFoliageReplicator::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   // Reads into a copy, so an update that ends in a stream error leaves mFields, the texture and
   // the foliage as they were.
   Fields f = mFields;
   const auto bytes = [stream](std::initializer_list<bool*> values) {
      for (bool* value : values)
      {
         U8 byte = 0;
         stream->read(&byte);
         *value = byte != 0;
      }
   };
   const auto floats = [stream](std::initializer_list<F32*> values) {
      for (F32* value : values)
         stream->read(value);
   };
   const auto ints = [stream](std::initializer_list<S32*> values) {
      for (S32* value : values)
         stream->read(value);
   };
   const auto flags = [stream](std::initializer_list<bool*> values) {
      for (bool* value : values)
         *value = stream->readFlag();
   };
   MatrixF transform;
   stream->readTransform(&transform);
   flags({&f.useDebugInfo});
   floats({&f.debugBoxHeight});
   ints({&f.seed, &f.foliageCount, &f.foliageRetries});
   char file[256];
   stream->readString(file);
   ints({&f.innerRadiusX, &f.innerRadiusY, &f.outerRadiusX, &f.outerRadiusY});
   floats({&f.minWidth, &f.maxWidth, &f.minHeight, &f.maxHeight});
   bytes({&f.fixAspectRatio, &f.fixSizeToMax});
   floats({&f.offsetZ});
   bytes({&f.randomFlip, &f.useCulling});
   ints({&f.cullResolution});
   floats({&f.viewDistance, &f.viewClosest, &f.fadeInRegion, &f.fadeOutRegion, &f.alphaCutoff,
           &f.groundAlpha});
   flags({&f.swayOn, &f.swaySync});
   floats({&f.swayMagSide, &f.swayMagFront, &f.minSwayTime, &f.maxSwayTime});
   flags({&f.lightOn, &f.lightSync});
   floats({&f.minLuminance, &f.maxLuminance, &f.lightTime});
   flags({&f.allowOnTerrain, &f.allowOnInteriors, &f.allowOnStatics, &f.allowOnWater,
          &f.allowWaterSurface});
   ints({&f.allowedTerrainSlope});
   flags({&f.hideFoliage, &f.showPlacementArea});
   ints({&f.placementAreaHeight});
   stream->readColorF(&f.placementColour);
   if (stream->hasError())
      return;
   f.foliageFile = StringTable::insert(file, false);
   mFields = f;
   // Repairs the received values before createFoliage uses them. The transform also has to be set
   // by then, since placeItems reads the position.
   clampFields();
   setTransform(transform);
   loadTexture();
   mCuller.mBoxHeightFactor = f.debugBoxHeight;
   // Until replication has been requested, an update stores the settings and loads the texture but
   // places nothing.
   if (mReplicationRequested)
      createFoliage();
}

ConsoleFunction(StartFoliageReplication, void, 1, 1, "")
{
   SimSet* set = foliageSet();
   if (!set)
   {
      Con::warnf("fxFoliageReplicator - Cannot locate the 'fxFoliageSet', this is bad!");
      return;
   }
   // The list holds SimObjectPtr entries, which turn null when their object is deleted, so one
   // that disappears during the loop is skipped and not counted.
   const std::vector<SimObjectPtr<fxFoliageReplicator>> replicators =
       Replication::clientMembers<fxFoliageReplicator>(set);
   S32 count = 0;
   for (const SimObjectPtr<fxFoliageReplicator>& replicator : replicators)
      if (replicator)
      {
         replicator->replicateClient();
         ++count;
      }
   Con::printf("fxFoliageReplicator - replicated client foliage for %d objects", count);
}
