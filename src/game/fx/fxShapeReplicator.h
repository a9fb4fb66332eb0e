// The shape replicator: copies of one shape (rocks, bushes, debris)
// scattered over the ground around the replicator, each a locked static
// shape of its own (fxShapeReplicatedStatic) placed by the seeded search of
// replicatorPlacement.h, so that every side that replicates gets the same
// layout. Clients make their copies once the scripts call
// "StartClientReplication" (and after every update from then on); the host
// makes copies only with Interactions, so that they collide. Host copies are
// never sent; client copies are purely local.
//
// Update (bits, lowest first): 1 configMask flag; when set the transform
// (BitStream::writeTransform); S32 Seed, ShapeCount, ShapeRetries; ShapeFile
// (string, at most 255 characters); S32 InnerRadiusX, InnerRadiusY,
// OuterRadiusX, OuterRadiusY; F32 x 3 each ShapeScaleMin, ShapeScaleMax,
// ShapeRotateMin, ShapeRotateMax; OffsetZ (sign flag + 31 bits of
// magnitude); 1 each AllowOnTerrain, AllowOnInteriors, AllowOnStatics,
// AllowOnWater, AllowWaterSurface; AllowedTerrainSlope (as OffsetZ); 1
// AlignToTerrain; F32 x 3 TerrainAlignment; 1 each HideReplications,
// Interactions, ShowPlacementArea; S32 PlacementAreaHeight; the colour (4
// bytes). A subclass may keep its own update form (the tree replicator's
// mask bit, plain S32s and whole matrix).
//
// Limits: every copy gets at least one attempt (ShapeRetries below 1 is
// raised to 1 with a warning when the replicator is added, and no copy
// gets more than Replication::MaxAttempts), and a count
// above MaxShapeCount, from a mission or a host, places nothing.
//
// Main thread only. A copy's registration or removal may run scripts: the
// replicator is held by a safe pointer across them, and its copies by safe
// pointers too.
#pragma once

#include "core/color.h"
#include "game/objects/tsStatic.h"
#include "math/mRandom.h"

#include <vector>

class SimSet;

// A placed copy; its transform sets its render transform too.
class fxShapeReplicatedStatic : public TSStatic
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(fxShapeReplicatedStatic);
   void setTransform(const MatrixF& transform) override;
   // A purely local copy / a host copy that is never sent.
   void makeClientSide() { mNetFlags |= IsGhost; }
   void makeServerSide() { mNetFlags &= ~Ghostable; }
};

class fxShapeReplicator : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(fxShapeReplicator);
   static void registerFields();

   static constexpr U32 configMask = 1u << 0;
   static constexpr S32 MaxShapeCount = 10000;

   fxShapeReplicator();
   ~fxShapeReplicator() override;
   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   void onEditorEnter() override;
   void onEditorLeave() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;

   // Marks client replication started, then replicates.
   void replicateClient();
   // Removes the copies, then makes them anew on a client or with Interactions.
   void replicate();
   void destroyShapes();
   // The copies made, held by safe pointers (null once a script deleted one).
   const std::vector<SimObjectPtr<TSStatic>>& getCopies() const { return mCopies; }
   bool isClientReplicationStarted() const { return mClientReplicationStarted; }

   // Runs replicateClient on every client replicator of set (members
   // deleted by an earlier one's scripts are skipped).
   static void replicateClientsOf(SimSet* set);

   struct Fields
   {
      bool hideReplications = false;
      bool showPlacementArea = true;
      S32 placementAreaHeight = 25;
      ColorF placementColour{0.4f, 0.0f, 0.8f, 1.0f};
      StringTableEntry shapeFile = nullptr;
      S32 seed = 1376312589;
      S32 shapeCount = 10;
      S32 shapeRetries = 100;
      S32 innerRadiusX = 0, innerRadiusY = 0;
      S32 outerRadiusX = 100, outerRadiusY = 100;
      bool allowOnTerrain = true, allowOnInteriors = true, allowOnStatics = true;
      bool allowOnWater = false, allowWaterSurface = false, alignToTerrain = false;
      bool interactions = true;
      S32 allowedTerrainSlope = 90;
      Point3F terrainAlignment{1.0f, 1.0f, 1.0f};
      Point3F shapeScaleMin{1.0f, 1.0f, 1.0f}, shapeScaleMax{1.0f, 1.0f, 1.0f};
      Point3F shapeRotateMin{0.0f, 0.0f, 0.0f}, shapeRotateMax{0.0f, 0.0f, 0.0f};
      S32 offsetZ = 0;
   };
   Fields mFields;

protected:
   // How a subclass's update differs: its mask bit, whether OffsetZ and
   // AllowedTerrainSlope go as plain S32s rather than sign and magnitude,
   // and whether the transform goes as a whole matrix (writeMatrixF).
   struct UpdateForm
   {
      U32 mask = configMask;
      bool plainInts = false;
      bool wholeMatrix = false;
   };
   explicit fxShapeReplicator(const UpdateForm& form);

   // A new unregistered copy for this side.
   virtual TSStatic* newCopy(bool client);
   template <class Copy> static TSStatic* copyForSide(bool client)
   {
      auto* copy = new Copy;
      if (client)
         copy->makeClientSide();
      else
         copy->makeServerSide();
      return copy;
   }
   // The set the replicator joins, or null.
   virtual SimSet* replicatorSet() const;
   void createShapes();

   bool mInScene = false;
   bool mClientReplicationStarted = false;

private:
   // Places one registered copy; false when every attempt failed.
   bool placeCopy(TSStatic* copy);
   void leaveScene();

   UpdateForm mForm;
   MRandomLCG mRandom{1376312589};
   std::vector<SimObjectPtr<TSStatic>> mCopies;
};
