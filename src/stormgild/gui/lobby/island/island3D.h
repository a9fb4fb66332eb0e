// The lobby's island scene objects, all client-only static shapes:
//
//   Island3D      the island divided into territories: every material of
//                 its shape is one territory (the material index is the
//                 territory key). Each key has a node record whose flags
//                 (hovered, selected, unavailable, custom colour) choose the
//                 material's colour and weight overrides; rays report the
//                 hit material; each territory's position is a joint of a
//                 second shape ("patria.dts" -> "patriaNodes.dts").
//   IslandBottom  the underside: animated, a fixed tint on material 0,
//                 never hit by rays.
//   PatriaObject  a decorative animated object of a home-island zone.
//   SkySphere     the sky: a large sphere shape.
//
// A territory's number, naming its joint, is the integer after the first
// underscore of its material's name ("field_12" -> "joint12"); a name
// without one gives -1 ("joint-1", which no shape has).
//
// Owners set "shapeName", "position", "rotation" and "scale" before
// registering and delete the objects. Main thread only.
#pragma once

#include "core/color.h"
#include "game/objects/tsStatic.h"
#include "platform/iTickable.h"
#include "stormgild/gameserver/worldMap/territoryPathFinder.h"
#include "terrain/waterBlock.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MatInstance;
class ParticleEmitter;
class TSThread;

namespace Thaumarchs
{
namespace GameServer
{
class BattleMapZone;
class PatriaMapZone;
} // namespace GameServer

struct TerritoryNode
{
   enum Flags : U32
   {
      Hovered = 1u << 0,
      Selected = 1u << 1,
      Unavailable = 1u << 2,
      CustomColour = 1u << 3,
   };
   S32 key = 0;
   S32 material = 0;
   U32 flags = 0;
   ColorF colour{0.0f, 0.0f, 0.0f, 0.5f};
};

// The colour and weight a node's flags give its material.
struct TerritoryLook
{
   ColorF colour;
   F32 weight = 0.0f;
};
TerritoryLook territoryLook(U32 flags, const ColorF& custom);

// "joint" + the number after the first underscore of a material name.
std::string jointNameForMaterial(const char* materialName);
// The joint shape's name: "Nodes" before the ".dts" ending, else appended.
std::string jointShapeNameFor(const std::string& shapeName);

// Whether the object's dynamic field "hidden" is true.
bool isHiddenByField(SimObject* object);

class Island3D : public TSStatic, public virtual ITickable, public GameServer::TerritoryTransformSource
{
public:
   typedef TSStatic Parent;

   static const ColorF UnavailableGrey;

   Island3D();

   bool onAdd() override;
   void onRemove() override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   void getRenderDescriptor(RenderDescriptor* out) override;
   // Draws the shape as a static shape does and asks the object bin, which
   // draws after the meshes, for the territories' tints.
   void renderObject(SceneState* state) override;
   // The tints: each territory's triangles again in its override colour,
   // blended by the colour's alpha over what the meshes drew.
   void renderObject(SceneState* state, RenderInst* inst) override;

   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32 seconds) override;

   // --- territories ---------------------------------------------------------------------------
   void setHoverTerritory(S32 key);
   void clearHover();
   // The hover a pick under the mouse gives: a hit on a unit changes
   // nothing, another hit highlights the hit material's territory, no hit
   // removes the highlight.
   void hoverFromPick(bool hit, const RayInfo& pick);
   // Records the key even when no node has it (highlightTerritory).
   void setSelectedTerritory(S32 key) { highlightTerritory(key); }
   // Stores the key as the last highlighted territory, highlights (flag
   // Selected) that territory alone and refreshes; the island editor's
   // subclass toggles one territory's highlight instead.
   virtual void highlightTerritory(S32 key);
   bool isTerritorySelected(S32 key) const;
   S32 getSelectedTerritory() const { return mSelectedKey; }
   // Greys out every node the zone lacks or has disabled.
   void disableMissingTerritories(const GameServer::PatriaMapZone& zone);
   // Greys out every node the world-map zone lacks.
   void disableMissingBattleTerritories(const GameServer::BattleMapZone& zone);
   void setTerritoryColour(S32 key, const ColorF& colour);
   void clearTerritoryColour(S32 key);
   // Every node's material overrides from its flags.
   void refreshColours() { refreshTerritoryColours(); }
   virtual void refreshTerritoryColours();

   // The joint of the territory in the joint shape's default pose (the
   // identity, with an error, when it has none).
   MatrixF getNodeTransform(S32 key) const;
   Point3F getNodePosition(S32 key) const { return getNodeTransform(key).getPosition(); }
   MatrixF getTerritoryTransform(S32 key) const override { return getNodeTransform(key); }

   const std::map<S32, TerritoryNode>& getNodes() const { return mNodes; }
   S32 getNodeCount() const { return mNodeCount; }
   const F32* getAnimParams() const { return mAnimParams; }
   TSStatic* getJointShape() const { return mJointShape; }
   MatInstance* getMaterialInstance(S32 material) const;

   SimObjectPtr<SimObject> mAttachment;
   std::vector<U32> mSounds;

protected:
   std::map<S32, TerritoryNode>& nodes() { return mNodes; }
   void setLastHighlighted(S32 key) { mSelectedKey = key; }

private:
   // Greys out every node whose key the test calls missing.
   void disableNodesWhere(const std::function<bool(S32)>& missing);
   void setFlagOnly(S32 key, U32 flag);
   void clearFlagEverywhere(U32 flag);
   bool makeJointShape();
   std::string jointNameOfKey(S32 key) const;

   F32 mAnimParams[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   S32 mSelectedKey = 0;
   std::map<S32, TerritoryNode> mNodes;
   SimObjectPtr<TSStatic> mJointShape;
   S32 mNodeCount = 0;
};

// An animated static shape that plays sequence 0 looping.
class LoopingIslandShape : public TSStatic, public virtual ITickable
{
public:
   typedef TSStatic Parent;
   LoopingIslandShape();
   bool onAdd() override;
   void onRemove() override;
   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32 seconds) override;
   TSThread* getThread() const { return mThread; }

protected:
   TSThread* mThread = nullptr; // owned by the shape instance
};

class PatriaObject : public LoopingIslandShape
{
};

// The underside and shore, and the sea around the island: a client-only
// water block at the island's foot, lying and going with it. The water
// draws with the materials the lobby's sun script defines
// (WaterMaterialNames); without them it is not made. Picks pass it.
class IslandBottom : public LoopingIslandShape
{
public:
   static const ColorF Tint;
   static const char* const WaterMaterialNames[5];
   static constexpr F32 SeaSize = 4000.0f;
   bool onAdd() override;
   void onRemove() override;
   bool castRay(const Point3F&, const Point3F&, RayInfo*) override { return false; }
   WaterBlock* getWater() const { return mWater; }

private:
   void makeWater();
   SimObjectPtr<WaterBlock> mWater;
};

class SkySphere : public TSStatic
{
public:
   typedef TSStatic Parent;
   SkySphere();
};

// --- the island's particle effects ------------------------------------------------------------

struct IslandEmitterRecord
{
   std::shared_ptr<ParticleEmitter> emitter;
   Point3F position;
   Point3F velocity;
};

// A registered emitter of the named datablock, deleted when the last
// holder lets go; empty when no such datablock exists.
std::shared_ptr<ParticleEmitter> createIslandEmitter(const char* dataBlockName);
// One 32 ms step of emission along position .. position + 0.032 velocity.
void emitIslandParticles(const IslandEmitterRecord& record);
} // namespace Thaumarchs
