// UnitRing: a client-only scene object drawn on the ground under a battle
// unit (or, as a halo, above it): selection rings, attack ranges, ability
// indicators. Its look comes from a ring entry of the unit-resource registry
// (points, radius multiplier, texture, style "Fan", "Quad" or "Halo"); its
// rim follows the streamed terrain by ground rays. The owning unit files it
// under a name (RTSUnit::addRing), places it and switches it visible.
//
// Fan: a textured disc of at most 4.5 units radius, centre and rim 0.25
// above the ground. Halo: a strip between r and 1.1 r, 1.25 above the
// ground, turning at 0.125 rad/s. Quad: an n x n grid of side r, 1.25 above
// the ground. With "$pref::Selection::UseSimpleRings" non-zero, fans and
// halos are a plain outline of radius 1, 0.5 above the ring.
//
// An entry with fewer than 3 points draws nothing and is refused. Main
// thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "platform/iTickable.h"
#include "sim/sceneObject.h"

#include <memory>
#include <string>

class MatInstance;
struct UnitRingEntry;

namespace Thaumarchs
{

class UnitRing : public SceneObject, public virtual ITickable
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(UnitRing);

   enum Style : S32
   {
      Fan = 0,
      Quad = 1,
      Halo = 2,
   };
   static constexpr S32 MinPoints = 3;
   static constexpr F32 MaxFanRadius = 4.5f;

   UnitRing();
   ~UnitRing() override;

   bool onAdd() override;
   void onRemove() override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32 seconds) override { mTime += seconds; }

   // Takes the entry's look; false (the look unchanged) for an entry with
   // fewer than MinPoints points. A style text other than exactly "Fan",
   // "Quad" or "Halo" keeps the style.
   bool applyEntry(const UnitRingEntry& entry);
   // The registry's entry of the name; false when there is none.
   bool applyEntryByName(const std::string& name);
   static bool isDrawable(const UnitRingEntry& entry);

   void setOwnerRadius(F32 radius) { mOwnerRadius = radius; }
   void setVisible(bool visible) { mVisible = visible; }
   bool isVisible() const { return mVisible; }
   S32 getStyle() const { return mStyle; }
   S32 getPoints() const { return mPoints; }
   F32 getRadius() const { return mRadiusMultiplier * mOwnerRadius; }
   F32 getTime() const { return mTime; }
   const std::string& getTextureName() const { return mTextureName; }
   MatInstance* getMaterialInstance() const { return mMaterial.get(); }

   // Draws the ring's primitives with whatever device state is set.
   void drawRing() const;

private:
   void drawFan(const Point3F& at, bool simple) const;
   void drawHalo(const Point3F& at, bool simple) const;
   void drawQuad(const Point3F& at) const;

   SceneState* mLastRenderState = nullptr;
   U32 mLastRenderKey = 0;
   std::unique_ptr<MatInstance> mMaterial;
   GFXTexHandle mTexture;
   std::string mTextureName;
   F32 mOwnerRadius = 1.0f;
   F32 mRadiusMultiplier = 1.0f;
   S8 mPoints = 0;
   bool mVisible = false;
   S32 mStyle = Fan;
   F32 mTime = 0.0f;
};

} // namespace Thaumarchs
