// UnitRing: the ring object, its drawing, and the ring map of RTSUnit.
#include "stormgild/unit/body/unitRing.h"

#include "game/gameFunctions.h"

#include "console/console.h"
#include "core/color.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "stormgild/unit/body/rtsUnit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/body/unitResources.h"

#include <cmath>

namespace Thaumarchs
{

IMPLEMENT_CONOBJECT(UnitRing);

namespace
{
constexpr F32 kBoxHalf = 100000.0f;
// Heights added to the ground so that the surface does not swallow the ring. The quad uses the
// halo's lift too.
constexpr F32 kFanLift = 0.25f;
constexpr F32 kHaloLift = 1.25f;
constexpr F32 kSimpleLift = 0.5f;
constexpr F32 kRayReach = 32.0f;
// At this rate a full turn takes about 50 seconds (2 pi / 0.125).
constexpr F32 kHaloTurn = 0.125f; // radians a second
constexpr F32 kHaloOuter = 1.1f;
// The texture as a stage argument.
constexpr U32 kArgTexture = 2;
constexpr const char* kSimpleRings = "$pref::Selection::UseSimpleRings";

// Read at each draw, so a changed preference shows without remaking the rings. Quads do not ask
// for it.
bool simpleRings()
{
   return Con::getIntVariable(kSimpleRings) != 0;
}

// The streamed terrain under (x, y) between z + 32 and z - 32, or z.
F32 rimHeight(F32 x, F32 y, F32 z)
{
   // For a ring at z = 10 the ray runs from 42 down to -22. Where the ground lies outside that
   // span, the rim point stays at the ring's own height.
   RayInfo hit;
   if (gClientContainer.castRay(Point3F(x, y, z + kRayReach), Point3F(x, y, z - kRayReach), GroundRayMask, &hit))
      return hit.point.z;
   return z;
}
} // namespace

UnitRing::UnitRing()
{
   mNetFlags |= ScopeAlways | Ghostable;
   // Drawn, never collided with: the scene's traversal finds it by this bit.
   mTypeMask |= EnvironmentObjectType;
}

UnitRing::~UnitRing() = default;

bool UnitRing::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Rings exist on clients alone; returning false makes the registration of any other ring fail.
   if (!isGhost())
      return false;
   // The ring's vertices are computed in world space and follow the terrain, so the box is made
   // huge rather than fitted; a tight one could get a visible ring culled.
   mObjBox = Box3F(Point3F(-kBoxHalf, -kBoxHalf, -kBoxHalf), Point3F(kBoxHalf, kBoxHalf, kBoxHalf));
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   // These defaults, and the Fan style below, overwrite whatever was set earlier, so the owner
   // radius and the entry must be applied after registration.
   mOwnerRadius = 1.0f;
   mRadiusMultiplier = 1.0f;
   if (auto* material = dynamic_cast<Material*>(Sim::findObject("SelectionRingMaterial")))
   {
      // Changes the shared material itself, not a copy, before the instance is made from it.
      material->mTranslucent = true;
      mMaterial = std::make_unique<MatInstance>(material);
   }
   mStyle = Fan;
   return true;
}

void UnitRing::onRemove()
{
   Parent::onRemove();
   if (isGhost())
      removeFromScene();
}

// Static, so that addRing can ask before it creates an object. A lower limit is needed because the
// drawing divides by points - 1 for fan and halo and by points for the quad.
bool UnitRing::isDrawable(const UnitRingEntry& entry)
{
   return entry.points >= MinPoints;
}

// A refused entry changes nothing and the ring keeps its present look. An unknown style name is no
// refusal: the current style stays and the other values are taken.
bool UnitRing::applyEntry(const UnitRingEntry& entry)
{
   if (!isDrawable(entry))
   {
      Con::warnf("UnitRing: a ring of %d points cannot be drawn; the entry is refused", S32(entry.points));
      return false;
   }
   if (entry.style == "Fan")
      mStyle = Fan;
   else if (entry.style == "Quad")
      mStyle = Quad;
   else if (entry.style == "Halo")
      mStyle = Halo;
   mRadiusMultiplier = entry.radiusMultiplier;
   // The texture is fetched again only when its name changes; an empty name or a missing device
   // leaves an empty handle.
   if (entry.textureFile != mTextureName)
   {
      mTextureName = entry.textureFile;
      mTexture = mTextureName.empty() || !GFXDevice::getActive()
                    ? GFXTexHandle()
                    : GFXTexHandle(mTextureName.c_str(), &GFXDefaultStaticDiffuseProfile);
   }
   mPoints = entry.points;
   return true;
}

// False covers both an unknown name and an entry that cannot be drawn.
bool UnitRing::applyEntryByName(const std::string& name)
{
   const UnitRingEntry* entry = UnitResources::getInstance().findEntry(name);
   return entry && applyEntry(*entry);
}

// --- drawing ----------------------------------------------------------------------------------------

bool UnitRing::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The state and key pair lets the ring be submitted once per pass. False is returned on every
   // path, even after submitObjectRender has queued the ring.
   if (!mVisible || (mLastRenderState == state && mLastRenderKey == stateKey))
      return false;
   SceneGraph* scene = getSceneManager();
   if (!state->isObjectVisible(this) || (scene && scene->isReflectPass()))
      return false;
   // Recorded after the visibility tests, so a call turned down above does not block a later one
   // with the same state and key.
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   submitObjectRender(this, state, mMaterial.get());
   return false;
}

void UnitRing::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!mVisible || !device)
      return;
   ObjectRenderScope scope(device, inst);
   setBlendedOverlayStates(device, kArgTexture);
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterLinear);
   // Fan coordinates reach exactly 0 and 1 at the rim; with wrapping, linear filtering would blend
   // in the opposite edge of the texture.
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);
   device->setTexture(0, mTexture);
   drawRing();
   device->setTexture(0, nullptr);
}

void UnitRing::drawRing() const
{
   // Covers a ring that has not taken an entry yet.
   if (mPoints < MinPoints)
      return;
   const Point3F at = getPosition();
   switch (mStyle)
   {
   case Quad:
      drawQuad(at);
      break;
   case Halo:
      drawHalo(at, simpleRings());
      break;
   default:
      drawFan(at, simpleRings());
      break;
   }
}

void UnitRing::drawFan(const Point3F& at, bool simple) const
{
   const S32 n = mPoints;
   // Dividing by n - 1 makes the last rim point repeat the first and close the circle: 5 points
   // stand at 0, 90, 180, 270 and 360 degrees.
   const F32 segment = M_2PI_F / F32(n - 1);
   GFX::primBegin(GFXTriangleFan, U32(n + 2));
   GFX::primColorF(ColorF(0.0f, 0.0f, 0.0f, 1.0f));
   GFX::primTexCoord2f(0.5f, 0.5f);
   GFX::primVertex3f(at.x, at.y, getGroundHeightAt(at.x, at.y, at.z, false) + kFanLift);
   // The cap applies to the fan; halo and quad use getRadius() as it is.
   const F32 r = std::min(getRadius(), MaxFanRadius);
   for (S32 i = 0; i < n; ++i)
   {
      const F32 angle = F32(i) * segment;
      const F32 c = std::cos(angle), s = std::sin(angle);
      // The simple form lies flat and saves a ray cast for each rim point.
      if (simple)
         GFX::primVertex3f(at.x + c, at.y + s, at.z + kSimpleLift);
      else
      {
         const F32 x = at.x + c * r, y = at.y + s * r;
         const F32 z = rimHeight(x, y, at.z) + kFanLift;
         // Maps the circle into the texture square: angle 0 gives (1, 0.5), and the centre vertex
         // above has (0.5, 0.5).
         GFX::primTexCoord2f((c + 1.0f) * 0.5f, (s + 1.0f) * 0.5f);
         GFX::primVertex3f(x, y, z);
      }
   }
   GFX::primEnd();
}

void UnitRing::drawHalo(const Point3F& at, bool simple) const
{
   const S32 n = mPoints;
   const F32 segment = M_2PI_F / F32(n - 1);
   // A radius of 10 gives a band from 10 to 11.
   const F32 r = getRadius(), outer = r * kHaloOuter;
   GFX::primBegin(GFXTriangleStrip, U32(2 * n + 2));
   GFX::primColorF(ColorF(0.0f, 0.0f, 0.0f, 1.0f));
   for (S32 i = 0; i < n; ++i)
   {
      const F32 angle = F32(i) * segment + mTime * kHaloTurn;
      const F32 c = std::cos(angle), s = std::sin(angle);
      if (simple)
      {
         GFX::primVertex3f(at.x + c, at.y + s, at.z + kSimpleLift);
         continue;
      }
      // Alternates 0 and 1 from point to point, so each segment spans the full texture width and
      // neighbours mirror each other.
      const F32 u = F32(i % 2);
      const F32 ix = at.x + c * r, iy = at.y + s * r;
      const F32 ox = at.x + c * outer, oy = at.y + s * outer;
      GFX::primTexCoord2f(u, 0.0f);
      GFX::primVertex3f(ix, iy, getGroundHeightAt(ix, iy, at.z + kRayReach, false) + kHaloLift);
      GFX::primTexCoord2f(u, 1.0f);
      GFX::primVertex3f(ox, oy, getGroundHeightAt(ox, oy, at.z + kRayReach, false) + kHaloLift);
   }
   GFX::primEnd();
}

void UnitRing::drawQuad(const Point3F& at) const
{
   const S32 n = mPoints;
   // The radius serves as the full side length here: with 8 and n = 4 the cells are 2 wide and the
   // quad runs from at.x - 4 to at.x + 4.
   const F32 size = getRadius(), cell = size / F32(n);
   const auto point = [&](S32 h, S32 j)
   {
      const F32 x = at.x - size * 0.5f + F32(h) * cell, y = at.y - size * 0.5f + F32(j) * cell;
      GFX::primTexCoord2f(F32(h) / F32(n), F32(j) / F32(n));
      GFX::primVertex3f(x, y, getGroundHeightAt(x, y, at.z, false) + kHaloLift);
   };
   // One strip per column, each with n + 1 pairs of vertices, hence 2n + 2. Neighbouring strips
   // compute their shared edge from the same h, so no gap opens between them.
   for (S32 h = 0; h < n; ++h)
   {
      GFX::primBegin(GFXTriangleStrip, U32(2 * n + 2));
      GFX::primColorF(ColorF(0.0f, 0.0f, 0.0f, 1.0f));
      for (S32 j = 0; j <= n; ++j)
      {
         point(h, j);
         point(h + 1, j);
      }
      GFX::primEnd();
   }
}

} // namespace Thaumarchs

// --- the unit's ring map -------------------------------------------------------------------------------

using Thaumarchs::UnitRing;

void RTSUnit::addRing(const UnitRingEntry* entry, const std::string& name)
{
   if (!isGhost() || !entry || mRings.count(name))
      return;
   // Checked before anything is created, so the applyEntry call below cannot refuse and its result
   // needs no test.
   if (!UnitRing::isDrawable(*entry))
   {
      Con::warnf("RTSUnit: the ring \"%s\" has %d points and is not made", name.c_str(), S32(entry->points));
      return;
   }
   auto* ring = new UnitRing;
   // Must come before registration, since onAdd turns away a ring that is not a ghost.
   ring->makeClientOnly();
   ring->setTransform(getTransform());
   if (!registerOrDelete(ring))
      return;
   ring->setOwnerRadius(getScaledRadius());
   ring->applyEntry(*entry);
   mRings[name] = ring;
}

void RTSUnit::removeRing(const std::string& name)
{
   if (!isGhost())
      return;
   const auto found = mRings.find(name);
   if (found == mRings.end())
      return;
   // The reference is empty if the ring was deleted elsewhere; the name is still erased, which
   // frees it for addRing.
   if (UnitRing* ring = found->second)
      ring->deleteObject();
   mRings.erase(found);
}

void RTSUnit::deleteRings()
{
   if (!isGhost())
      return;
   // Taken out first: a deletion must not meet the map half emptied.
   std::map<std::string, SimObjectPtr<UnitRing>> rings;
   rings.swap(mRings);
   for (auto& [name, ring] : rings)
      if (ring)
         ring->deleteObject();
}

// Null stands for an unknown name as well as for a ring that has since been deleted.
UnitRing* RTSUnit::getRing(const std::string& name) const
{
   const auto found = mRings.find(name);
   return found == mRings.end() ? nullptr : found->second.getObject();
}
