// The battle's static scenery, all static shapes (TSStatic):
//   Thaumarchs::Tree       left out of reflection passes unless
//                          "$pref::Tree::RenderInReflectPass" is above 0;
//   Thaumarchs::Waterfall  a static shape under its own class name;
//   Thaumarchs::StaticBuilding  a building the match places at action
//                          points: it can be hidden over the network, plays
//                          its "Idle01" sequence and refuses to appear for a
//                          team whose player is of another race or in a game
//                          kind it is not used in;
//   fxTreeReplicator       scatters fxTreeReplicatedStatic trees at seeded
//                          places around itself: host and clients compute the
//                          same places from the same seed (clients once the
//                          scripts call "StartClientTreeReplication").
//
// StaticBuilding update after TSStatic's: 1 HiddenMask, then 1 hidden.
// fxTreeReplicator update (bits, lowest first): 1 ReplicationMask; then the
// transform (BitStream::writeMatrixF), S32 Seed,
// ShapeCount, ShapeRetries; ShapeFile (string); S32 inner X, inner Y, outer X,
// outer Y radii; F32 x 3 scale min, scale max, rotate min, rotate max; S32
// OffsetZ; 1 each AllowOnTerrain, AllowOnInteriors, AllowOnStatics,
// AllowOnWater, AllowWaterSurface; S32 AllowedTerrainSlope; 1 AlignToTerrain;
// F32 x 3 TerrainAlignment; 1 each HideReplications, Interactions,
// ShowPlacementArea; S32 PlacementAreaHeight; the colour (4 bytes).
//
// The tree replicator is the shape replicator (game/fx/fxShapeReplicator.h)
// with trees for copies: the same placement and limits.
//
// Main thread only.
#pragma once

#include "core/color.h"
#include "game/fx/fxShapeReplicator.h"
#include "game/objects/tsStatic.h"
#include "math/mRandom.h"
#include "platform/iTickable.h"

#include <vector>

class TSThread;

namespace Thaumarchs
{
class Tree : public TSStatic
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(Tree);
   static void registerFields();
   using TSStatic::renderObject;
   void renderObject(SceneState* state) override;
   // Whether a tree draws in the pass now being drawn.
   static bool drawsInCurrentPass();
};

class Waterfall : public TSStatic
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(Waterfall);
};

class StaticBuilding : public TSStatic, public ITickable
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(StaticBuilding);
   static void registerFields();

   static constexpr U32 HiddenMask = 1u << 4;

   // A registered building in "MissionCleanup", or null (logged) when it
   // cannot be registered.
   static StaticBuilding* create(const Point3F& position, const char* shapeName,
                                 const Point3F& scale, const Point3F& rotation, bool hidden);

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone,
                      bool modifyBaseState) override;

   void setHidden(bool hidden);
   bool isBuildingHidden() const { return mHidden; }
   bool isPlayingIdle() const { return mIdleThread != nullptr; }

   // ITickable: the idle thread advances each frame.
   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32 seconds) override;

   S32 mUseInSinglePlayer = 1;
   S32 mUseInMultiPlayer = 1;
   S32 mTeam = 0;
   S32 mRace = 0;

private:
   // Whether the current match lets this building exist (server side).
   bool allowedByMatch() const;
   // Enters or leaves the scene for the hidden flag.
   void applyHidden();

   bool mHidden = false;
   bool mInScene = true;
   S32 mIdleSequence = -1;
   TSThread* mIdleThread = nullptr;
};
} // namespace Thaumarchs

// A placed tree; its transform sets its render transform too.
class fxTreeReplicatedStatic : public Thaumarchs::Tree
{
public:
   typedef Thaumarchs::Tree Parent;
   DECLARE_CONOBJECT(fxTreeReplicatedStatic);
   void setTransform(const MatrixF& transform) override;
   void makeClientSide() { mNetFlags |= IsGhost; }
   void makeServerSide() { mNetFlags &= ~Ghostable; }
};

// The shape replicator placing trees, in "fxTreeReplicatorSet", with its
// own update form (see the header of this file).
class fxTreeReplicator : public fxShapeReplicator
{
public:
   typedef fxShapeReplicator Parent;
   DECLARE_CONOBJECT(fxTreeReplicator);

   static constexpr U32 ReplicationMask = 1u << 1;

   fxTreeReplicator();
   // A client editing the mission places its trees after every update.
   void onEditorEnter() override;
   bool prepareRender(SceneState*, U32, U32, bool) override { return false; }

   void startClientReplication() { replicateClient(); }
   std::vector<fxTreeReplicatedStatic*> getTrees() const;

protected:
   TSStatic* newCopy(bool client) override;
   SimSet* replicatorSet() const override;
};
