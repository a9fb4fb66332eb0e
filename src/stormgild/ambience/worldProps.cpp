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
   // The script variable is bound to the static itself, so a change by script counts from the next
   // tree drawn.
   Con::addVariable("$pref::Tree::RenderInReflectPass", &gTreeRenderInReflectPass);
}

// Without a client scene graph no pass can be a reflection, so the answer is true.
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

// The fields are set before registerObject because onAdd reads them. Of the rotation just z is
// used, so a building stands upright whatever x and y say.
StaticBuilding* StaticBuilding::create(const Point3F& position, const char* shapeName,
                                       const Point3F& scale, const Point3F& rotation, bool hidden)
{
   auto* building = new StaticBuilding;
   building->setScale(scale);
   MatrixF transform(EulerF(0.0f, 0.0f, rotation.z));
   transform.setPosition(position);
   building->setTransform(transform);
   // Written directly and not through setHidden: the object is not registered yet, and onAdd
   // applies the flag.
   building->mHidden = hidden;
   building->mShapeName = StringTable::insert(shapeName ? shapeName : "", false);
   if (!building->registerObject())
   {
      // A building that allowedByMatch turns down ends here as well, since onAdd's false fails the
      // registration. The object is still owned here and is deleted.
      Con::errorf("Error, could not register StaticBuilding with shape %s",
                  shapeName ? shapeName : "");
      delete building;
      return nullptr;
   }
   // The script call could delete the building; the safe pointer then makes the result null
   // instead of a dangling address.
   SimObjectPtr<StaticBuilding> alive(building);
   Con::evaluatef("MissionCleanup.add(%d);", building->getId());
   return alive;
}

// Answers true when there is no match to ask. Otherwise the race is checked first, if both a team
// and a race are set, and then the flag for the kind of game.
bool StaticBuilding::allowedByMatch() const
{
   auto* coupling = GameServer::ServerCoupling::findInstance();
   GameServer::Match* match = coupling ? coupling->getMatch() : nullptr;
   if (!match)
      return true;
   // Teams count from 0 and player ids from 1, so team 0 asks for player 1. The bound against
   // U16_MAX keeps the sum within 16 bits: team 65534 gives 65535. A race of 0 or below skips the
   // check.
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
      // A player that was not found, or has neither record nor patria, leaves race at -1. That
      // never equals mRace, which is above 0 here, so the building is refused.
      if (race != mRace)
         return false;
   }
   return match->isSinglePlayer() ? mUseInSinglePlayer != 0 : mUseInMultiPlayer != 0;
}

bool StaticBuilding::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The flag is set to in-scene before applyHidden compares it with mHidden; a building created
   // hidden is thus taken out again at once.
   mInScene = true;
   applyHidden();
   // The match is asked on the server's object alone; a ghost exists because the server's building
   // was let through.
   if (!isGhost() && !allowedByMatch())
      return false;
   if (!mShapeInstance)
      return false;
   TSShape* shape = getShape();
   // The idle sequence is optional: a shape without "Idle01" leaves mIdleSequence at -1 and gets
   // neither thread nor ticking, yet the building is added all the same.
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

// Brings the scene in line with mHidden. mInScene remembers which side the building is on, so a
// repeated call neither removes nor adds it twice.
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
   // Before registration just the flag is kept, and onAdd applies it. Afterwards the scene follows
   // at once, and on the server the mask bit carries the change to the clients.
   mHidden = hidden;
   if (isProperlyAdded())
      applyHidden();
   if (!isGhost())
      markDirty(HiddenMask);
}

U32 StaticBuilding::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // Without HiddenMask this costs one bit, with it two. unpackUpdate must read them in the same
   // order, after the parent's part, or everything later in the stream is misread.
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
         // An update that arrives before the ghost is added stores the flag and leaves the scene
         // alone; onAdd then applies it.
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

// A building without an idle sequence has no thread and nothing to advance. The time step comes in
// seconds, as the frame gives it.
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

fxTreeReplicator::fxTreeReplicator() : Parent(UpdateForm{ReplicationMask, true, true}) {}

SimSet* fxTreeReplicator::replicatorSet() const
{
   // Null when the set is absent or the object of that name is no SimSet.
   return dynamic_cast<SimSet*>(Sim::getStandardObject("fxTreeReplicatorSet"));
}

TSStatic* fxTreeReplicator::newCopy(bool client)
{
   return copyForSide<fxTreeReplicatedStatic>(client);
}

void fxTreeReplicator::onEditorEnter()
{
   Parent::onEditorEnter();
   // A ghost counts as started from here on, without waiting for StartClientTreeReplication; the
   // host's own object is left as it was.
   if (isGhost())
      mClientReplicationStarted = true;
}

std::vector<fxTreeReplicatedStatic*> fxTreeReplicator::getTrees() const
{
   std::vector<fxTreeReplicatedStatic*> trees;
   // Empty slots in the copy list are skipped, so an index here need not match the one in
   // getCopies. The static cast relies on newCopy making fxTreeReplicatedStatic objects; a change
   // of type there must be followed here.
   for (TSStatic* copy : getCopies())
      if (copy)
         trees.push_back(static_cast<fxTreeReplicatedStatic*>(copy));
   return trees;
}

ConsoleFunction(StartClientTreeReplication, void, 1, 1, "()")
{
   fxShapeReplicator::replicateClientsOf(
       dynamic_cast<SimSet*>(Sim::getStandardObject("fxTreeReplicatorSet")));
   Con::printf("Client Tree Replication Startup has Happened!");
}
