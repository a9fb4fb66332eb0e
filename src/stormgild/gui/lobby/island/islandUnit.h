// The figures of the player-versus-player island: IslandUnit, a player's
// hero as a display unit driven by a small state machine, and
// IslandUnitBanner, the camera-facing name plate above it (the player's
// name drawn once into a 192 x 64 texture through a GuiRTTControl).
//
// States: 0 appearing (plays "Die01" until time has passed, then 1), 1 idle
// "Idle01", 2 attacking "Attack01", 3 dying (as 0, then 6), 4 attacking a
// home island "PatriaAttack01", 5 defending one "PatriaDefence01", 6 gone.
// The island's unit controller owns the units and writes mState.
// Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPoint.h"
#include "platform/iTickable.h"
#include "sim/sceneObject.h"
#include "stormgild/unit/soldier/unit.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Thaumarchs
{
class UnitCustomizeData;

class IslandUnitBanner : public SceneObject
{
public:
   typedef SceneObject Parent;

   // Farther than this (squared) from the lobby's camera a banner is not drawn.
   static constexpr F32 MaxDistanceSquared = 8500.0f;
   static constexpr F32 HalfWidth = 3.6f;
   static constexpr F32 HalfHeight = 1.2f;
   static constexpr F32 Lift = 8.0f;

   IslandUnitBanner();

   // Refused unless client-only; never culled (its box spans the world).
   bool onAdd() override;
   void onRemove() override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // Draws text (markup) once into the banner's texture.
   void makeNameTexture(const std::string& text);
   GFXTextureObject* getTexture() const { return mTexture.get(); }
   // Whether a camera at camera is near enough for the banner to be drawn.
   bool isWithinDrawDistance(const Point3F& camera) const;

private:
   GFXTexHandle mTexture;
};

class IslandUnit : public ITickable
{
public:
   enum State : S32
   {
      Appearing = 0,
      Idle = 1,
      Attacking = 2,
      Dying = 3,
      AttackingHome = 4,
      DefendingHome = 5,
      Gone = 6,
   };

   // Clears the registered unit types and makes the hero's display unit and
   // banner.
   IslandUnit(S32 userId, S32 territory, std::shared_ptr<UnitCustomizeData> hero);
   // Deletes the display unit and the banner.
   ~IslandUnit() override;

   void createDisplayUnit();
   // Places the unit with the rotation's yaw and its banner above it.
   void setPosition(const Point3F& position, const Point3F& rotation);

   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32 seconds) override;

   Unit* getDisplayUnit() const { return mUnit; }
   IslandUnitBanner* getBanner() const { return mBanner; }

   S32 mState = Appearing;
   S32 mUserId;
   S32 mTerritory;
   SimObjectPtr<Unit> mUnit;
   std::shared_ptr<UnitCustomizeData> mHero;
   std::string mAnimation;
   bool mActive = false;
   std::vector<std::pair<std::string, S32>> mRecords;
   F32 mAppearTime = 0.0f;
   F32 mAppearDuration = 3.0f;
   F32 mDyingTime = 0.0f;
   F32 mDyingDuration = 1.0f;
   Point3F mPosition{0.0f, 0.0f, 0.0f};
   SimObjectPtr<IslandUnitBanner> mBanner;
   // The unit type this figure registered (none when it used one already
   // registered); deleted with the figure.
   SimObjectPtr<UnitType> mType;

private:
   // The timer of a passing state: "Die01" until time has passed, then next.
   void pass(F32& timer, F32 seconds, S32 next);
   void play(const char* action);
};
} // namespace Thaumarchs
