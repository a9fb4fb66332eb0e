// The shape replicator and its copies.
#include "game/fx/fxShapeReplicator.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "game/fx/replicatorPlacement.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"

// Scatters copies of one shape around a replicator and rebuilds them whenever its settings change.
// Field edits, received updates and the console function all end in replicate, which deletes the
// old copies and, on a client or with interactions on, calls createShapes to reseed the generator,
// register each copy and let placeCopy find it a spot. The layout depends only on the fields, the
// position and the surroundings, so packUpdate sends those settings and no copies. Deleting and
// registering copies can run scripts, so the code holds safe pointers and checks them before
// touching members again.
IMPLEMENT_CO_NETOBJECT_V1(fxShapeReplicatedStatic);
IMPLEMENT_CO_NETOBJECT_V1(fxShapeReplicator);

void fxShapeReplicatedStatic::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   setRenderTransform(transform);
}

// --- fields and life ----------------------------------------------------------------------------

#define REPLICATOR_FIELD(name, type, member)                                                       \
   addField(name, type, Offset(mFields.member, fxShapeReplicator))

// Each field is bound to a member inside mFields, so an edit writes straight into the struct that
// createShapes and packUpdate read. The placed copies follow only when afterFieldEdit runs.
void fxShapeReplicator::registerFields()
{
   Parent::registerFields();
   addGroup("Debugging");
   REPLICATOR_FIELD("HideReplications", TypeBool, hideReplications);
   REPLICATOR_FIELD("ShowPlacementArea", TypeBool, showPlacementArea);
   REPLICATOR_FIELD("PlacementAreaHeight", TypeS32, placementAreaHeight);
   REPLICATOR_FIELD("PlacementColour", TypeColorF, placementColour);
   endGroup("Debugging");
   addGroup("Media");
   REPLICATOR_FIELD("ShapeFile", TypeFilename, shapeFile);
   endGroup("Media");
   addGroup("Replications");
   REPLICATOR_FIELD("Seed", TypeS32, seed);
   REPLICATOR_FIELD("ShapeCount", TypeS32, shapeCount);
   REPLICATOR_FIELD("ShapeRetries", TypeS32, shapeRetries);
   endGroup("Replications");
   addGroup("Placement Radius");
   REPLICATOR_FIELD("InnerRadiusX", TypeS32, innerRadiusX);
   REPLICATOR_FIELD("InnerRadiusY", TypeS32, innerRadiusY);
   REPLICATOR_FIELD("OuterRadiusX", TypeS32, outerRadiusX);
   REPLICATOR_FIELD("OuterRadiusY", TypeS32, outerRadiusY);
   endGroup("Placement Radius");
   addGroup("Restraints");
   REPLICATOR_FIELD("AllowOnTerrain", TypeBool, allowOnTerrain);
   REPLICATOR_FIELD("AllowOnInteriors", TypeBool, allowOnInteriors);
   REPLICATOR_FIELD("AllowOnStatics", TypeBool, allowOnStatics);
   REPLICATOR_FIELD("AllowOnWater", TypeBool, allowOnWater);
   REPLICATOR_FIELD("AllowWaterSurface", TypeBool, allowWaterSurface);
   REPLICATOR_FIELD("AlignToTerrain", TypeBool, alignToTerrain);
   REPLICATOR_FIELD("Interactions", TypeBool, interactions);
   REPLICATOR_FIELD("AllowedTerrainSlope", TypeS32, allowedTerrainSlope);
   REPLICATOR_FIELD("TerrainAlignment", TypePoint3F, terrainAlignment);
   endGroup("Restraints");
   addGroup("Object Transforms");
   REPLICATOR_FIELD("ShapeScaleMin", TypePoint3F, shapeScaleMin);
   REPLICATOR_FIELD("ShapeScaleMax", TypePoint3F, shapeScaleMax);
   REPLICATOR_FIELD("ShapeRotateMin", TypePoint3F, shapeRotateMin);
   REPLICATOR_FIELD("ShapeRotateMax", TypePoint3F, shapeRotateMax);
   REPLICATOR_FIELD("OffsetZ", TypeS32, offsetZ);
   endGroup("Object Transforms");
}
#undef REPLICATOR_FIELD

// A plain replicator takes the default form: the configMask bit, sign-and-magnitude integers and
// the compact transform.
fxShapeReplicator::fxShapeReplicator() : fxShapeReplicator(UpdateForm{}) {}

fxShapeReplicator::fxShapeReplicator(const UpdateForm& form) : mForm(form)
{
   // ScopeAlways keeps the object ghosted to clients wherever they are, which is needed because
   // its copies can lie far from its own small box.
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

fxShapeReplicator::~fxShapeReplicator() = default;

SimSet* fxShapeReplicator::replicatorSet() const
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("fxReplicatorSet"));
}

TSStatic* fxShapeReplicator::newCopy(bool client)
{
   return copyForSide<fxShapeReplicatedStatic>(client);
}

// A missing set fails the add before the object has joined the set or the scene, so there is
// nothing to undo here. The retry count is corrected before replicate can use it.
bool fxShapeReplicator::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimSet* set = replicatorSet();
   if (!set)
      return false;
   if (mFields.shapeRetries < 1)
   {
      Con::warnf("[%s] - ShapeRetries %d gives no attempt; each copy gets 1.",
                 getName() ? getName() : "", mFields.shapeRetries);
      mFields.shapeRetries = 1;
   }
   set->addObject(this);
   // The unit box covers only the replicator's own marker. The copies are scene objects with boxes
   // of their own.
   mObjBox.minExtents.set(-0.5f, -0.5f, -0.5f);
   mObjBox.maxExtents.set(0.5f, 0.5f, 0.5f);
   resetWorldBox();
   // Outside the editor the replicator stays out of the scene, since only its copies need to be
   // seen. A ghost added during editing counts as started, so its later updates build copies
   // without waiting for the console function.
   if (isEditingMission())
   {
      setRenderTransform(mObjToWorld);
      addToScene();
      mInScene = true;
      if (isGhost())
         mClientReplicationStarted = true;
   }
   // The host builds at once, though replicate stops after the clean-up when interactions are off.
   // A ghost waits for an update or replicateClient.
   if (!isGhost())
      replicate();
   return true;
}

// Both onEditorLeave and onRemove come here, so the flag keeps the object from being taken out of
// the scene twice.
void fxShapeReplicator::leaveScene()
{
   if (!mInScene)
      return;
   removeFromScene();
   mInScene = false;
}

// Leaving the set comes first, so a script run by the deletion of a copy no longer finds this
// replicator there. The copies go before the parent's own removal because they are registered
// separately and would outlive it.
void fxShapeReplicator::onRemove()
{
   if (SimSet* set = replicatorSet())
      set->removeObject(this);
   leaveScene();
   destroyShapes();
   Parent::onRemove();
}

// The side that was edited rebuilds at once, and the dirty bit makes the clients rebuild from the
// same values. The bit comes from mForm because a subclass may use another one than configMask.
void fxShapeReplicator::afterFieldEdit()
{
   Parent::afterFieldEdit();
   replicate();
   markDirty(mForm.mask);
}

void fxShapeReplicator::onEditorEnter()
{
   Parent::onEditorEnter();
   // onAdd has already added the object if it was created during editing, and adding it again must
   // be avoided.
   if (!mInScene)
   {
      addToScene();
      mInScene = true;
   }
}

void fxShapeReplicator::onEditorLeave()
{
   Parent::onEditorLeave();
   leaveScene();
}

// The same state and key are handled once, so the object is queued only once for them however
// often the traversal reaches it.
bool fxShapeReplicator::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this))
      gRenderInstManager.addObjectInst(this, state, RenderInst::Object);
   return false;
}

// --- replication --------------------------------------------------------------------------------

void fxShapeReplicator::destroyShapes()
{
   // The list is emptied before anything is deleted. A script that runs during a deletion and
   // calls back into replicate or destroyShapes then finds no half-deleted list, and a copy it
   // deletes itself turns null here and is skipped.
   std::vector<SimObjectPtr<TSStatic>> copies;
   copies.swap(mCopies);
   for (SimObjectPtr<TSStatic>& copy : copies)
      if (copy)
      {
         copy->setLocked(false);
         copy->deleteObject();
      }
}

void fxShapeReplicator::replicateClient()
{
   mClientReplicationStarted = true;
   replicate();
}

// Deleting the old copies may run a script that deletes this replicator. The safe pointer is
// tested first in the condition, so no member is read after that.
void fxShapeReplicator::replicate()
{
   SimObjectPtr<fxShapeReplicator> self(this);
   destroyShapes();
   if (self && (isGhost() || mFields.interactions))
      createShapes();
}

void fxShapeReplicator::replicateClientsOf(SimSet* set)
{
   // The list is taken before the first call, so scripts that add or remove set members cannot
   // disturb the loop. A replicator deleted on the way turns null and is passed over.
   const std::vector<SimObjectPtr<fxShapeReplicator>> replicators =
       Replication::clientMembers<fxShapeReplicator>(set);
   for (const SimObjectPtr<fxShapeReplicator>& replicator : replicators)
      if (replicator)
         replicator->replicateClient();
}

// The random draws are made in a fixed order: the spot, then the rotation, then the scale.
// Changing the order, or adding a draw, changes the layout that an existing seed gives, and must
// be the same on host and client.
bool fxShapeReplicator::placeCopy(TSStatic* copy)
{
   const Replication::Area area = Replication::areaOf(mFields, getPosition());
   const Replication::Surfaces surfaces = Replication::surfacesOf(mFields);
   Replication::Spot spot;
   // The search casts into the container of its own side, so a client tests its own ghosts and the
   // host its own objects.
   if (!Replication::findSpot(mRandom, isGhost() ? gClientContainer : gServerContainer, area,
                              surfaces, mFields.shapeRetries, Replication::ShapeRayMask, &spot))
      return false;
   copy->setTransform(Replication::copyTransform(mRandom, spot, mFields.offsetZ,
                                                 mFields.alignToTerrain, mFields.terrainAlignment,
                                                 mFields.shapeRotateMin, mFields.shapeRotateMax));
   copy->setScale(Replication::drawBetween(mRandom, mFields.shapeScaleMin, mFields.shapeScaleMax));
   return true;
}

// Hidden replications or an empty file name end quietly, while a setup that cannot place anything
// is reported. Any copies were already removed by replicate, so each early return leaves none
// standing.
void fxShapeReplicator::createShapes()
{
   const char* name = getName() ? getName() : "";
   const char* file = mFields.shapeFile ? mFields.shapeFile : "";
   if (mFields.hideReplications || !*file)
      return;
   // AllowWaterSurface does not count here: with it alone switched on, nothing is placed.
   if (!mFields.allowOnTerrain && !mFields.allowOnInteriors && !mFields.allowOnStatics &&
       !mFields.allowOnWater)
   {
      Con::warnf("[%s] - Could not place object, All alloweds are off!", name);
      return;
   }
   // Too large a count is refused outright rather than cut down: 10000 is tried in full, 10001
   // places none. A zero or negative count passes this test and simply runs no loop.
   if (mFields.shapeCount > MaxShapeCount)
   {
      Con::warnf("[%s] - Refused to place %d copies: at most %d are placed.", name,
                 mFields.shapeCount, MaxShapeCount);
      return;
   }
   // Seeding again on every run makes a rebuild start the sequence afresh; without it a second run
   // would scatter the copies differently.
   mRandom.setSeed(mFields.seed);
   SimObjectPtr<fxShapeReplicator> self(this);
   for (S32 index = 0; index < mFields.shapeCount; ++index)
   {
      TSStatic* copy = newCopy(isGhost());
      copy->mShapeName = StringTable::insert(file, false);
      // A copy that failed to register is still a plain object, so it is deleted directly. The
      // file is the same for all copies, so one failure removes those already placed and ends the
      // run.
      if (!copy->registerObject())
      {
         delete copy;
         if (!self)
            return;
         Con::warnf("[%s] - Could not load shape file '%s'!", name, file);
         destroyShapes();
         return;
      }
      // The copy did register but its owner is gone, so nobody would ever remove it. It is deleted
      // through the object system and no member is touched.
      if (!self)
      {
         copy->deleteObject();
         return;
      }
      // Only this copy is given up: with a count of 10 and two failures, eight remain. The random
      // sequence carries on from where the failed search left it.
      if (!placeCopy(copy))
      {
         Con::warnf("[%s] - Could not find satisfactory position for shape '%s' on %s!", name,
                    file, isGhost() ? "Client" : "Server");
         copy->unregisterObject();
         delete copy;
         continue;
      }
      // The copy stays locked until destroyShapes unlocks and deletes it.
      copy->setLocked(true);
      mCopies.emplace_back(copy);
   }
}

// --- update -------------------------------------------------------------------------------------

U32 fxShapeReplicator::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The order and width of every write must match the reads in unpackUpdate exactly, since the
   // stream carries no field names. The parent's remaining mask is passed back unchanged.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (!stream->writeFlag(mask & mForm.mask))
      return remaining;
   const Fields& f = mFields;
   // Only OffsetZ and AllowedTerrainSlope go through this helper. The other integers are written
   // plainly in either form.
   const auto writeInt = [&](S32 value) {
      if (mForm.plainInts)
         stream->write(value);
      else
         stream->writeSignedInt(value, 32);
   };
   if (mForm.wholeMatrix)
      stream->writeMatrixF(mObjToWorld);
   else
      stream->writeTransform(mObjToWorld);
   for (S32 value : {f.seed, f.shapeCount, f.shapeRetries})
      stream->write(value);
   stream->writeString(f.shapeFile ? f.shapeFile : "");
   for (S32 value : {f.innerRadiusX, f.innerRadiusY, f.outerRadiusX, f.outerRadiusY})
      stream->write(value);
   for (const Point3F* point :
        {&f.shapeScaleMin, &f.shapeScaleMax, &f.shapeRotateMin, &f.shapeRotateMax})
      for (U32 i = 0; i < 3; ++i)
         stream->write((*point)[i]);
   writeInt(f.offsetZ);
   for (bool flag : {f.allowOnTerrain, f.allowOnInteriors, f.allowOnStatics, f.allowOnWater,
                     f.allowWaterSurface})
      stream->writeFlag(flag);
   writeInt(f.allowedTerrainSlope);
   stream->writeFlag(f.alignToTerrain);
   for (U32 i = 0; i < 3; ++i)
      stream->write(f.terrainAlignment[i]);
   for (bool flag : {f.hideReplications, f.interactions, f.showPlacementArea})
      stream->writeFlag(flag);
   stream->write(f.placementAreaHeight);
   stream->writeColorF(f.placementColour);
   return remaining;
}

// Values are read into a copy of the fields, and mFields changes only once the whole update has
// been read without error. A broken stream therefore leaves the present settings and copies as
// they were.
void fxShapeReplicator::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Fields f = mFields;
   const auto readInt = [&](S32* value) {
      if (mForm.plainInts)
         stream->read(value);
      else
         *value = stream->readSignedInt(32);
   };
   MatrixF transform;
   if (mForm.wholeMatrix)
      stream->readMatrixF(&transform);
   else
      stream->readTransform(&transform);
   for (S32* value : {&f.seed, &f.shapeCount, &f.shapeRetries})
      stream->read(value);
   char file[256];
   stream->readString(file);
   for (S32* value : {&f.innerRadiusX, &f.innerRadiusY, &f.outerRadiusX, &f.outerRadiusY})
      stream->read(value);
   for (Point3F* point : {&f.shapeScaleMin, &f.shapeScaleMax, &f.shapeRotateMin, &f.shapeRotateMax})
      for (U32 i = 0; i < 3; ++i)
         stream->read(&(*point)[i]);
   readInt(&f.offsetZ);
   for (bool* flag : {&f.allowOnTerrain, &f.allowOnInteriors, &f.allowOnStatics, &f.allowOnWater,
                      &f.allowWaterSurface})
      *flag = stream->readFlag();
   readInt(&f.allowedTerrainSlope);
   f.alignToTerrain = stream->readFlag();
   for (U32 i = 0; i < 3; ++i)
      stream->read(&f.terrainAlignment[i]);
   for (bool* flag : {&f.hideReplications, &f.interactions, &f.showPlacementArea})
      *flag = stream->readFlag();
   stream->read(&f.placementAreaHeight);
   stream->readColorF(&f.placementColour);
   if (stream->hasError())
      return;
   // The file name is interned after the error check, so text from a broken update never enters
   // the string table.
   f.shapeFile = StringTable::insert(file, false);
   mFields = f;
   setTransform(transform);
   setRenderTransform(transform);
   // Before client replication has started the update is only stored, and the later
   // replicateClient builds from it. Afterwards every update rebuilds all copies, even if one
   // field changed.
   if (mClientReplicationStarted)
      replicate();
}

// Starts the members of the standard set only, so a subclass that returns another set from
// replicatorSet is not reached from here. Without the set it returns before printing the message.
ConsoleFunction(StartClientReplication, void, 1, 1, "")
{
   SimSet* set = dynamic_cast<SimSet*>(Sim::getStandardObject("fxReplicatorSet"));
   if (!set)
      return;
   fxShapeReplicator::replicateClientsOf(set);
   Con::printf("Client Replication Startup has Happened!");
}
