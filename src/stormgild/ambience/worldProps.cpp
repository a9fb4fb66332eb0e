// Trees, waterfalls, static buildings and the tree replicator.
#include "stormgild/ambience/worldProps.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mQuat.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/match.h"

#include <algorithm>
#include <cmath>

namespace
{
S32 gTreeRenderInReflectPass = 0;
constexpr F32 Pi = 3.14159265f;
} // namespace

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(Tree);
IMPLEMENT_CO_NETOBJECT_V1(Waterfall);
IMPLEMENT_CO_NETOBJECT_V1(StaticBuilding);

// --- Tree
// -------------------------------------------------------------------------------------------

void Tree::registerFields()
{
   Parent::registerFields();
   Con::addVariable("$pref::Tree::RenderInReflectPass", &gTreeRenderInReflectPass);
}

bool Tree::drawsInCurrentPass()
{
   return !(gClientSceneGraph && gClientSceneGraph->isReflectPass() &&
            gTreeRenderInReflectPass <= 0);
}

void Tree::renderObject(SceneState* state)
{
   if (drawsInCurrentPass())
      Parent::renderObject(state);
}

// --- StaticBuilding
// ---------------------------------------------------------------------------------

void StaticBuilding::registerFields()
{
   Parent::registerFields();
   addField("useInSinglePlayer", TypeS32, Offset(mUseInSinglePlayer, StaticBuilding));
   addField("useInMultiPlayer", TypeS32, Offset(mUseInMultiPlayer, StaticBuilding));
   addField("team", TypeS32, Offset(mTeam, StaticBuilding));
   addField("race", TypeS32, Offset(mRace, StaticBuilding));
}

StaticBuilding* StaticBuilding::create(const Point3F& position, const char* shapeName,
                                       const Point3F& scale, const Point3F& rotation, bool hidden)
{
   auto* building = new StaticBuilding;
   building->setScale(scale);
   MatrixF transform(EulerF(0.0f, 0.0f, rotation.z));
   transform.setPosition(position);
   building->setTransform(transform);
   building->mHidden = hidden;
   building->mShapeName = StringTable::insert(shapeName ? shapeName : "", false);
   if (!building->registerObject())
   {
      Con::errorf("Error, could not register StaticBuilding with shape %s",
                  shapeName ? shapeName : "");
      delete building;
      return nullptr;
   }
   SimObjectPtr<StaticBuilding> alive(building);
   Con::evaluatef("MissionCleanup.add(%d);", building->getId());
   return alive;
}

bool StaticBuilding::allowedByMatch() const
{
   auto* coupling = GameServer::ServerCoupling::findInstance();
   GameServer::Match* match = coupling ? coupling->getMatch() : nullptr;
   if (!match)
      return true;
   if (mTeam >= 0 && mRace > 0)
   {
      const GameServer::MatchPlayer* player =
          mTeam < S32(U16_MAX) ? match->findPlayer(U16(mTeam + 1)) : nullptr;
      // The player's race is its user record's; a player known only by its
      // patria counts with the patria's.
      S32 race = -1;
      if (player && player->mInfo)
         race = S32(player->mInfo->raceCode);
      else if (player && player->mPatria)
         race = S32(player->mPatria->mRace);
      if (race != mRace)
         return false;
   }
   return match->isSinglePlayer() ? mUseInSinglePlayer != 0 : mUseInMultiPlayer != 0;
}

bool StaticBuilding::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mInScene = true;
   applyHidden();
   if (!isGhost() && !allowedByMatch())
      return false;
   if (!mShapeInstance)
      return false;
   TSShape* shape = getShape();
   const S32 name = shape->findName("Idle01");
   mIdleSequence = name >= 0 ? shape->findSequence(name) : -1;
   if (mIdleSequence >= 0)
   {
      mIdleThread = mShapeInstance->addThread();
      mShapeInstance->setSequence(mIdleThread, U32(mIdleSequence), 0.0f);
      setTicking(true);
   }
   return true;
}

void StaticBuilding::applyHidden()
{
   if (mHidden && mInScene)
   {
      removeFromScene();
      mInScene = false;
   }
   else if (!mHidden && !mInScene)
   {
      addToScene();
      mInScene = true;
   }
   SimObject::setHidden(mHidden);
}

void StaticBuilding::setHidden(bool hidden)
{
   if (hidden == mHidden)
      return;
   mHidden = hidden;
   if (isProperlyAdded())
      applyHidden();
   if (!isGhost())
      markDirty(HiddenMask);
}

U32 StaticBuilding::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & HiddenMask))
      stream->writeFlag(mHidden);
   return remaining;
}

void StaticBuilding::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      const bool hidden = stream->readFlag();
      if (hidden != mHidden)
      {
         mHidden = hidden;
         if (isProperlyAdded())
            applyHidden();
      }
   }
}

bool StaticBuilding::prepareRender(SceneState* state, U32 stateKey, U32 startZone,
                                   bool modifyBaseState)
{
   return !mHidden && Parent::prepareRender(state, stateKey, startZone, modifyBaseState);
}

void StaticBuilding::advanceFrame(F32 seconds)
{
   if (mIdleThread && mShapeInstance)
      mShapeInstance->advanceTime(seconds, mIdleThread);
}
} // namespace Thaumarchs

// --- fxTreeReplicatedStatic
// ----------------------------------------------------------------------------

IMPLEMENT_CO_NETOBJECT_V1(fxTreeReplicatedStatic);

void fxTreeReplicatedStatic::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   setRenderTransform(transform);
}

// --- fxTreeReplicator
// ----------------------------------------------------------------------------------

IMPLEMENT_CO_NETOBJECT_V1(fxTreeReplicator);

namespace
{
constexpr U32 PlacementRayMask = 0x1d;
constexpr U32 GroundUnderWaterMask = 0xd;

SimSet* replicatorSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("fxTreeReplicatorSet"));
}

// a + (b - a) x draw, per axis z first, then y, then x.
Point3F drawBetween(MRandomLCG& random, const Point3F& low, const Point3F& high)
{
   Point3F value;
   value.z = low.z + (high.z - low.z) * random.nextUnit();
   value.y = low.y + (high.y - low.y) * random.nextUnit();
   value.x = low.x + (high.x - low.x) * random.nextUnit();
   return value;
}
} // namespace

#define REPLICATOR_FIELD(name, type, member)                                                       \
   addField(name, type, Offset(mFields.member, fxTreeReplicator))

void fxTreeReplicator::registerFields()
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

fxTreeReplicator::fxTreeReplicator()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mObjBox.minExtents.set(-0.5f, -0.5f, -0.5f);
   mObjBox.maxExtents.set(0.5f, 0.5f, 0.5f);
}

fxTreeReplicator::~fxTreeReplicator() = default;

bool fxTreeReplicator::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimSet* set = replicatorSet();
   if (!set)
      return false;
   set->addObject(this);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   if (!isGhost() && mFields.interactions)
      replicate();
   return true;
}

void fxTreeReplicator::onRemove()
{
   if (SimSet* set = replicatorSet())
      set->removeObject(this);
   if (mInScene)
   {
      removeFromScene();
      mInScene = false;
   }
   removeTrees();
   Parent::onRemove();
}

void fxTreeReplicator::afterFieldEdit()
{
   Parent::afterFieldEdit();
   if (isGhost() || mFields.interactions)
      replicate();
   markDirty(ReplicationMask);
}

void fxTreeReplicator::onEditorEnter()
{
   Parent::onEditorEnter();
   if (!mInScene)
   {
      addToScene();
      mInScene = true;
   }
   if (isGhost())
      mClientPlacementStarted = true;
}

void fxTreeReplicator::onEditorLeave()
{
   Parent::onEditorLeave();
   if (mInScene)
   {
      removeFromScene();
      mInScene = false;
   }
}

void fxTreeReplicator::removeTrees()
{
   std::vector<fxTreeReplicatedStatic*> trees;
   trees.swap(mTrees);
   for (fxTreeReplicatedStatic* tree : trees)
   {
      tree->setLocked(false);
      tree->unregisterObject();
      delete tree;
   }
}

void fxTreeReplicator::startClientReplication()
{
   mClientPlacementStarted = true;
   replicate();
}

bool fxTreeReplicator::placeTree(fxTreeReplicatedStatic* tree)
{
   const Point3F origin = getPosition();
   const bool client = isGhost();
   Container& container = client ? gClientContainer : gServerContainer;
   const F32 slope = std::sin(F32(90 - mFields.allowedTerrainSlope) * Pi / 180.0f);
   // At least one try: a count of 0 or below would never end.
   for (S32 tries = std::max(mFields.shapeRetries, 1); tries > 0; --tries)
   {
      const F32 innerX = F32(U32(mFields.innerRadiusX)), innerY = F32(U32(mFields.innerRadiusY));
      const F32 rx = innerX + mRandom.nextUnit() * (F32(U32(mFields.outerRadiusX)) - innerX);
      const F32 ry = innerY + mRandom.nextUnit() * (F32(U32(mFields.outerRadiusY)) - innerY);
      const F32 angle = mRandom.nextUnit() * 2.0f * Pi;
      const F32 x = origin.x + std::cos(angle) * rx, y = origin.y + std::sin(angle) * ry;
      const Point3F top(x, y, 2000.0f), bottom(x, y, -2000.0f);
      RayInfo hit;
      if (!container.castRay(top, bottom, PlacementRayMask, &hit))
         continue;
      const U32 type = hit.object ? hit.object->getType() : 0;
      if (((type & TerrainObjectType) && !mFields.allowOnTerrain) ||
          ((type & InteriorObjectType) && !mFields.allowOnInteriors) ||
          ((type & StaticTSObjectType) && !mFields.allowOnStatics) ||
          ((type & WaterObjectType) && !mFields.allowOnWater))
         continue;
      if ((type & WaterObjectType) && !mFields.allowWaterSurface &&
          !container.castRay(top, bottom, GroundUnderWaterMask, &hit))
         continue;
      if (slope > hit.normal.z)
         continue;

      Point3F position = top + (bottom - top) * hit.t;
      position.z += F32(mFields.offsetZ) * 0.01f;
      EulerF rotation;
      if (mFields.alignToTerrain)
         rotation.set(hit.normal.x * mFields.terrainAlignment.x,
                      hit.normal.y * mFields.terrainAlignment.y,
                      hit.normal.z * mFields.terrainAlignment.z);
      else
      {
         const Point3F degrees =
             drawBetween(mRandom, mFields.shapeRotateMin, mFields.shapeRotateMax);
         rotation.set(degrees.x * Pi / 180.0f, degrees.y * Pi / 180.0f, degrees.z * Pi / 180.0f);
      }
      MatrixF transform;
      QuatF(rotation).toMatrix(transform);
      transform.setPosition(position);
      tree->setTransform(transform);
      tree->setScale(drawBetween(mRandom, mFields.shapeScaleMin, mFields.shapeScaleMax));
      return true;
   }
   return false;
}

void fxTreeReplicator::replicate()
{
   removeTrees();
   const char* file = mFields.shapeFile ? mFields.shapeFile : "";
   if (mFields.hideReplications || !*file)
      return;
   if (!mFields.allowOnTerrain && !mFields.allowOnInteriors && !mFields.allowOnStatics &&
       !mFields.allowOnWater)
   {
      Con::warnf("[%s] - Could not place object, All alloweds are off!",
                 getName() ? getName() : "");
      return;
   }
   if (mFields.shapeCount > MaxShapeCount)
   {
      Con::warnf("[%s] - Refused to place %d trees: at most %d are placed.",
                 getName() ? getName() : "", mFields.shapeCount, MaxShapeCount);
      return;
   }
   mRandom.setSeed(mFields.seed);
   SimObjectPtr<fxTreeReplicator> self(this);
   for (S32 index = 0; index < mFields.shapeCount; ++index)
   {
      auto* tree = new fxTreeReplicatedStatic;
      tree->mShapeName = StringTable::insert(file, false);
      if (isGhost())
         tree->makeClientSide();
      else
         tree->makeServerSide();
      if (!tree->registerObject())
      {
         Con::warnf("[%s] - Could not load shape file '%s'!", getName() ? getName() : "", file);
         delete tree;
         if (self)
            removeTrees();
         return;
      }
      if (!self)
      {
         tree->deleteObject();
         return;
      }
      if (!placeTree(tree))
      {
         Con::warnf("[%s] - Could not find satisfactory position for shape '%s' on %s!",
                    getName() ? getName() : "", file, isGhost() ? "Client" : "Server");
         tree->unregisterObject();
         delete tree;
         continue;
      }
      tree->setLocked(true);
      mTrees.push_back(tree);
   }
}

U32 fxTreeReplicator::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (!stream->writeFlag(mask & ReplicationMask))
      return remaining;
   const Fields& f = mFields;
   stream->writeMatrixF(mObjToWorld);
   for (S32 value : {f.seed, f.shapeCount, f.shapeRetries})
      stream->write(value);
   stream->writeString(f.shapeFile ? f.shapeFile : "");
   for (S32 value : {f.innerRadiusX, f.innerRadiusY, f.outerRadiusX, f.outerRadiusY})
      stream->write(value);
   for (const Point3F* point :
        {&f.shapeScaleMin, &f.shapeScaleMax, &f.shapeRotateMin, &f.shapeRotateMax})
      for (U32 i = 0; i < 3; ++i)
         stream->write((*point)[i]);
   stream->write(f.offsetZ);
   for (bool flag : {f.allowOnTerrain, f.allowOnInteriors, f.allowOnStatics, f.allowOnWater,
                     f.allowWaterSurface})
      stream->writeFlag(flag);
   stream->write(f.allowedTerrainSlope);
   stream->writeFlag(f.alignToTerrain);
   for (U32 i = 0; i < 3; ++i)
      stream->write(f.terrainAlignment[i]);
   for (bool flag : {f.hideReplications, f.interactions, f.showPlacementArea})
      stream->writeFlag(flag);
   stream->write(f.placementAreaHeight);
   stream->writeColorF(f.placementColour);
   return remaining;
}

void fxTreeReplicator::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Fields f = mFields;
   MatrixF transform;
   stream->readMatrixF(&transform);
   for (S32* value : {&f.seed, &f.shapeCount, &f.shapeRetries})
      stream->read(value);
   char file[256];
   stream->readString(file);
   for (S32* value : {&f.innerRadiusX, &f.innerRadiusY, &f.outerRadiusX, &f.outerRadiusY})
      stream->read(value);
   for (Point3F* point : {&f.shapeScaleMin, &f.shapeScaleMax, &f.shapeRotateMin, &f.shapeRotateMax})
      for (U32 i = 0; i < 3; ++i)
         stream->read(&(*point)[i]);
   stream->read(&f.offsetZ);
   for (bool* flag : {&f.allowOnTerrain, &f.allowOnInteriors, &f.allowOnStatics, &f.allowOnWater,
                      &f.allowWaterSurface})
      *flag = stream->readFlag();
   stream->read(&f.allowedTerrainSlope);
   f.alignToTerrain = stream->readFlag();
   for (U32 i = 0; i < 3; ++i)
      stream->read(&f.terrainAlignment[i]);
   for (bool* flag : {&f.hideReplications, &f.interactions, &f.showPlacementArea})
      *flag = stream->readFlag();
   stream->read(&f.placementAreaHeight);
   stream->readColorF(&f.placementColour);
   if (stream->hasError())
      return;
   f.shapeFile = StringTable::insert(file, false);
   mFields = f;
   setTransform(transform);
   setRenderTransform(transform);
   if (mClientPlacementStarted)
      replicate();
}

ConsoleFunction(StartClientTreeReplication, void, 1, 1, "()")
{
   std::vector<SimObjectPtr<fxTreeReplicator>> replicators;
   if (SimSet* set = replicatorSet())
      for (SimObject* member : *set)
         if (auto* replicator = dynamic_cast<fxTreeReplicator*>(member);
             replicator && replicator->isGhost())
            replicators.emplace_back(replicator);
   for (SimObjectPtr<fxTreeReplicator>& replicator : replicators)
      if (replicator)
         replicator->startClientReplication();
   Con::printf("Client Tree Replication Startup has Happened!");
}
