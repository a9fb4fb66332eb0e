// The lobby's island scene objects (see island3D.h).
#include "stormgild/gui/lobby/island/island3D.h"

#include "audio/audioSource.h"
#include "game/gameFunctions.h"
#include "console/console.h"
#include "game/fx/particleEmitter.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"
#include "terrain/waterBlock.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/unit/soldier/unit.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <utility>

namespace Thaumarchs
{
const ColorF Island3D::UnavailableGrey(0.5f, 0.5f, 0.5f, 0.7f);
const ColorF IslandBottom::Tint(1.0f, 0.0f, 0.5f, 0.21f);

namespace
{
// The angle every island's animation values follow.
F32 gIslandTime = 0.0f;
} // namespace

// --- names and looks ---------------------------------------------------------------------------

std::string jointNameForMaterial(const char* materialName)
{
   // The number is read after the first underscore: "ground_12" gives "joint12". Text that is no
   // number reads as 0, and a name without an underscore, or a null one, gives "joint-1".
   const char* underscore = materialName ? std::strchr(materialName, '_') : nullptr;
   const S32 number = underscore ? S32(std::strtol(underscore + 1, nullptr, 10)) : -1;
   return "joint" + std::to_string(number);
}

// Puts "Nodes" before the extension, whose case is ignored in the test and kept in the result:
// "patria.dts" becomes "patriaNodes.dts". A name without ".dts" just gets the suffix at its end.
std::string jointShapeNameFor(const std::string& shapeName)
{
   const size_t n = shapeName.size();
   if (n >= 4 && strcasecmp(shapeName.c_str() + n - 4, ".dts") == 0)
      return shapeName.substr(0, n - 4) + "Nodes" + shapeName.substr(n - 4);
   return shapeName + "Nodes";
}

bool isHiddenByField(SimObject* object)
{
   // Field values are text: "true" in any case and any number but zero hide the object, while
   // "false" and other words read as 0 and leave it visible.
   const char* value = object->getDataField(StringTable::insert("hidden"), nullptr);
   if (!value || !*value)
      return false;
   return strcasecmp(value, "true") == 0 || std::atof(value) != 0.0;
}

// Turns a territory's flags into the tint and weight for its material. The order of the tests is
// the priority: a custom colour comes before the unavailable look, and that before the ordinary
// hover and selection colours.
TerritoryLook territoryLook(U32 flags, const ColorF& custom)
{
   const bool h = flags & TerritoryNode::Hovered, s = flags & TerritoryNode::Selected;
   const bool u = flags & TerritoryNode::Unavailable;
   if (flags & TerritoryNode::CustomColour)
   {
      // An unavailable territory keeps its custom colour, alpha included, whatever the mouse does.
      // Otherwise selection wins over hover, and both replace the alpha by 0.35.
      if (u || (!h && !s))
         return {custom, 0.0f};
      if (s)
         return {ColorF(custom.red, custom.green, custom.blue, 0.35f), 0.0f};
      return {ColorF(custom.red + 0.1f, custom.green + 0.1f, custom.blue + 0.1f, 0.35f), 0.0f};
   }
   if (u)
   {
      // Hover alone does not change an unavailable territory; it only brightens the magenta of a
      // selected one.
      if (!s)
         return {Island3D::UnavailableGrey, 1.0f};
      return {h ? ColorF(1.0f, 0.5f, 1.0f, 0.5f) : ColorF(1.0f, 0.0f, 1.0f, 0.5f), 1.0f};
   }
   if (h && s)
      return {ColorF(1.0f, 0.5f, 0.0f, 0.4f), 0.0f};
   if (s)
      return {ColorF(1.0f, 0.5f, 0.0f, 0.3f), 0.0f};
   if (h)
      return {ColorF(1.0f, 1.0f, 0.0f, 0.1f), 0.0f};
   // Alpha 0 means no tint: the overlay pass leaves out triangles whose material has it.
   return {ColorF(0.0f, 0.0f, 0.0f, 0.0f), 0.0f};
}

// --- Island3D -------------------------------------------------------------------------------------

Island3D::Island3D()
{
   makeClientOnly();
   // Ticking is what brings the advanceFrame calls that move the animation values.
   setTicking(true);
}

MatInstance* Island3D::getMaterialInstance(S32 material) const
{
   TSShapeInstance* instance = getShapeInstance();
   TSMaterialList* list = instance ? instance->getMaterialList() : nullptr;
   return list && material >= 0 ? list->getMaterialInst(U32(material)) : nullptr;
}

bool Island3D::makeJointShape()
{
   auto* joints = new TSStatic;
   joints->makeClientOnly();
   // The joints live in a companion shape named after the island's own, so mShapeName must be set
   // before the island is added. The companion is a scene object of its own that this island has
   // to delete.
   joints->mShapeName = StringTable::insert(jointShapeNameFor(mShapeName ? mShapeName : "").c_str());
   if (!joints->registerObject())
   {
      // An object that failed to register is unknown to the simulation, so it is freed directly
      // and not through deleteObject.
      delete joints;
      return false;
   }
   // The companion only supplies node positions and must not get in the way of collision tests.
   joints->suspendCollision();
   mJointShape = joints;
   return true;
}

bool Island3D::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The result is ignored: without the joint shape the island is still added, each territory logs
   // its missing joint and getNodeTransform has no node to return.
   makeJointShape();
   // The overrides belong to this island, not to every user of the shape.
   if (TSShapeInstance* instance = getShapeInstance())
      instance->cloneMaterialList();
   TSMaterialList* list = getShapeInstance() ? getShapeInstance()->getMaterialList() : nullptr;
   const U32 count = list ? list->getMaterialCount() : 0;
   const TSShape* joints = mJointShape ? mJointShape->getShape() : nullptr;
   for (U32 i = 0; i < count; i++)
   {
      if (MatInstance* material = list->getMaterialInst(i))
      {
         material->setWeightOverride(true, 0.0f);
         material->setColourOverride(true, ColorF(0.0f, 0.0f, 0.0f, 1.0f));
      }
      TerritoryNode node;
      // A territory's key is its material's index in the shape. Picks, colours and joint names all
      // rely on this, so reordering the materials of a shape renumbers its territories.
      node.key = node.material = S32(i);
      mNodes[S32(i)] = node;
      mNodeCount++;
      const std::string joint = jointNameForMaterial(list->getMaterialName(i));
      if (!joints || joints->findNode(joints->findName(joint.c_str())) < 0)
         Con::errorf("Missing joint: %s", joint.c_str());
   }
   // These values hold until the first advanceFrame replaces them.
   const F32 start[4] = {0.0f, 0.0f, 4.0f, 8.0f};
   std::copy(start, start + 4, mAnimParams);
   // Only the remembered key is set here; no node carries the Selected flag until
   // highlightTerritory is called.
   mSelectedKey = 1;
   // A thin box: rays and culling through the container see the island as
   // flat until its transform changes.
   mWorldBox.minExtents.z = -1.0f;
   mWorldBox.maxExtents.z = 1.0f;
   // The container sorts objects by their world box, so it has to be told after the box was
   // changed by hand.
   if (getContainer())
      getContainer()->checkBins(this);
   return true;
}

void Island3D::onRemove()
{
   Parent::onRemove();
   // The joint shape, the attachment and the sounds are separate from the island in the simulation
   // and the audio system, and would go on without it if they were not ended here.
   if (mJointShape)
      mJointShape->deleteObject();
   if (mAttachment)
      mAttachment->deleteObject();
   for (U32 handle : mSounds)
      alxStop(handle);
   mSounds.clear();
}

bool Island3D::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   TSShapeInstance* instance = getShapeInstance();
   if (!instance || isHiddenByField(this))
      return false;
   // The ground as drawn: a territory's hills are no convex hull.
   RayInfo hit;
   if (!instance->castRayRendered(start, end, &hit, 0))
      return false;
   *info = hit;
   // The shape instance does not know which scene object it belongs to, so the owner is filled in
   // here. The caller's info is written only on a hit.
   info->object = this;
   return true;
}

void Island3D::getRenderDescriptor(RenderDescriptor* out)
{
   out->object = this;
   out->flags = RenderDescriptor::ColorOn;
   // The last four values carry the animation numbers that advanceFrame computes.
   const F32 values[8] = {1.0f, 0.0f, 0.0f, 1.0f, mAnimParams[0], mAnimParams[1], mAnimParams[2], mAnimParams[3]};
   std::copy(values, values + 8, out->values);
}

void Island3D::renderObject(SceneState* state)
{
   Parent::renderObject(state);
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !gRenderInstManager.isInitialised())
      return;
   // The base draws the shape; this queues a second draw of the same object, which the overload
   // taking a RenderInst does later. The world matrix is copied because the device's own may have
   // changed by then.
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->type = RenderInst::Object;
   inst->obj = this;
   inst->state = state;
   inst->worldXform = gRenderInstManager.allocMatrix(device->getWorldMatrix());
   gRenderInstManager.addInst(inst);
}

namespace
{
constexpr F32 TintDepthBias = -0.00002f;
constexpr F32 TintSlopeBias = -1.0f;

struct TintedTriangle
{
   ColorF colour;
   Point3F corners[3];
};
} // namespace

// Draws the territory tints as a blended layer over the island. Triangles are collected first,
// from the first mesh of each shape object, so that no device state is touched when nothing is
// tinted. Corners use the nodes' default transforms, so the layer does not follow a shape
// animation.
void Island3D::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   TSShape* shape = getShape();
   if (!device || !shape)
      return;
   std::vector<TintedTriangle> triangles;
   for (const TSShape::Object& object : shape->objects)
   {
      TSMesh* mesh = object.numMeshes > 0 ? shape->meshes[object.startMeshIndex] : nullptr;
      if (!mesh || !mesh->verts || mesh->vertsPerFrame <= 0)
         continue;
      const MatrixF node = shape->getNodeDefaultTransform(object.nodeIndex);
      mesh->forEachTriangle([&](U16 a, U16 b, U16 c, const TSDrawPrimitive& prim) {
         // Only the first frame's vertices are used; a triangle that points past them or has no
         // material is left out.
         if (a >= mesh->vertsPerFrame || b >= mesh->vertsPerFrame || c >= mesh->vertsPerFrame ||
             (prim.matIndex & TSDrawPrimitive::NoMaterial))
            return;
         // The primitive's index holds flag bits beside the material number, so it is masked
         // before the lookup.
         MatInstance* material = getMaterialInstance(S32(prim.matIndex & TSDrawPrimitive::MaterialMask));
         if (!material || !material->hasColourOverride() || material->getColourOverride().alpha <= 0.0f)
            return;
         TintedTriangle triangle{material->getColourOverride(), {}};
         const U16 corners[3] = {a, b, c};
         for (U32 i = 0; i < 3; i++)
            node.mulPoint(mesh->verts[corners[i]], triangle.corners[i]);
         triangles.push_back(triangle);
      });
   }
   if (triangles.empty())
      return;

   device->pushStateLog();
   device->pushWorldMatrix();
   if (inst && inst->worldXform)
      device->setWorldMatrix(*inst->worldXform);
   // The island's scale applies first, then its render transform, then the matrix saved when the
   // draw was queued.
   MatrixF world = getRenderTransform();
   world.scale(mObjScale);
   device->multWorldMatrix(world);
   setBlendedOverlayStates(device, OverlayVertexColour);
   device->setRenderState(GFXRSZFunc, GFXCmpLessEqual);
   // The tints lie on the island's own triangles: pulled towards the camera
   // so that they win the depth test against them.
   device->setRenderState(GFXRSDepthBias, std::bit_cast<U32>(TintDepthBias));
   // Render states are integers, so the float's bits are passed as they are; converting the number
   // instead would lose the bias.
   device->setRenderState(GFXRSSlopeScaleDepthBias, std::bit_cast<U32>(TintSlopeBias));
   device->setTexture(0, nullptr);
   GFX::primBegin(GFXTriangleList, U32(triangles.size() * 3));
   for (const TintedTriangle& triangle : triangles)
   {
      GFX::primColorF(triangle.colour);
      for (const Point3F& corner : triangle.corners)
         GFX::primVertex3fv(corner);
   }
   GFX::primEnd();
   device->setRenderState(GFXRSDepthBias, 0);
   device->setRenderState(GFXRSSlopeScaleDepthBias, 0);
   device->popWorldMatrix();
   device->popStateLog();
}

void Island3D::advanceFrame(F32 seconds)
{
   // The angle is shared by the islands and outlives each of them, so a newly made island goes on
   // from the current phase. The first two values circle with radius 8, the third swings between 2
   // and 6, the fourth between 8 and 12; an angle of 0 gives 8, 0, 4 and 10.
   gIslandTime += seconds;
   const F32 t = gIslandTime;
   mAnimParams[0] = 8.0f * std::cos(t);
   mAnimParams[1] = 8.0f * std::sin(t);
   mAnimParams[2] = 2.0f * std::sin(t) + 4.0f;
   mAnimParams[3] = 2.0f * std::cos(t) * std::sin(t * 0.5f) + 10.0f;
}

void Island3D::clearFlagEverywhere(U32 flag)
{
   for (auto& [key, node] : mNodes)
      node.flags &= ~flag;
}

// Makes the flag exclusive to one territory and leaves the other flags alone. A key without a node
// simply clears the flag everywhere, and the colours are refreshed in either case.
void Island3D::setFlagOnly(S32 key, U32 flag)
{
   clearFlagEverywhere(flag);
   auto found = mNodes.find(key);
   if (found != mNodes.end())
      found->second.flags |= flag;
   refreshColours();
}

void Island3D::setHoverTerritory(S32 key)
{
   setFlagOnly(key, TerritoryNode::Hovered);
}

void Island3D::clearHover()
{
   clearFlagEverywhere(TerritoryNode::Hovered);
   refreshColours();
}

void Island3D::hoverFromPick(bool hit, const RayInfo& pick)
{
   if (!hit)
      clearHover();
   else if (!dynamic_cast<Unit*>(pick.object))
      setHoverTerritory(pick.face);
}

void Island3D::highlightTerritory(S32 key)
{
   mSelectedKey = key;
   setFlagOnly(key, TerritoryNode::Selected);
}

bool Island3D::isTerritorySelected(S32 key) const
{
   auto found = mNodes.find(key);
   return found != mNodes.end() && (found->second.flags & TerritoryNode::Selected);
}

// A territory counts as missing when the zone lacks it or has it switched off; the battle version
// below tests only whether it is there.
void Island3D::disableMissingTerritories(const GameServer::PatriaMapZone& zone)
{
   disableNodesWhere([&zone](S32 key) {
      const std::shared_ptr<GameServer::PatriaMapTerritory> territory = zone.findTerritory(key);
      return !territory || !territory->isEnabled;
   });
}

void Island3D::disableMissingBattleTerritories(const GameServer::BattleMapZone& zone)
{
   disableNodesWhere([&zone](S32 key) { return !zone.findTerritory(key); });
}

void Island3D::disableNodesWhere(const std::function<bool(S32)>& missing)
{
   for (auto& [key, node] : mNodes)
   {
      // The flag is only added, never taken back here, so calling again with a fuller zone does
      // not make a territory available.
      if (!missing(key))
         continue;
      node.flags |= TerritoryNode::Unavailable;
      // The grey shows at once, but the weight that belongs to this look comes with
      // refreshTerritoryColours.
      if (MatInstance* material = getMaterialInstance(node.material))
         material->setColourOverride(true, UnavailableGrey);
   }
}

void Island3D::setTerritoryColour(S32 key, const ColorF& colour)
{
   auto found = mNodes.find(key);
   if (found == mNodes.end())
      return;
   // This only records the colour, so several territories can be changed before one
   // refreshTerritoryColours brings them to the materials.
   found->second.flags |= TerritoryNode::CustomColour;
   found->second.colour = colour;
}

void Island3D::clearTerritoryColour(S32 key)
{
   auto found = mNodes.find(key);
   if (found != mNodes.end())
      found->second.flags &= ~U32(TerritoryNode::CustomColour);
}

void Island3D::refreshTerritoryColours()
{
   for (const auto& [key, node] : mNodes)
   {
      MatInstance* material = getMaterialInstance(node.material);
      if (!material)
         continue;
      const TerritoryLook look = territoryLook(node.flags, node.colour);
      // Both overrides are written for each node, so a look that ended is fully replaced and no
      // old weight stays behind.
      material->setColourOverride(true, look.colour);
      material->setWeightOverride(true, look.weight);
   }
}

std::string Island3D::jointNameOfKey(S32 key) const
{
   TSShapeInstance* instance = getShapeInstance();
   TSMaterialList* list = instance ? instance->getMaterialList() : nullptr;
   const char* name = list && key >= 0 ? list->getMaterialName(U32(key)) : nullptr;
   // A material without an underscore belongs to no joint; an empty name tells the caller so,
   // where jointNameForMaterial would give "joint-1".
   return name && std::strchr(name, '_') ? jointNameForMaterial(name) : std::string();
}

// Goes from key to material name to joint name to the node in the companion shape. The result is
// relative to the island, so a caller placing something in the world must still apply the island's
// transform. Each failure returns a default matrix.
MatrixF Island3D::getNodeTransform(S32 key) const
{
   const std::string joint = jointNameOfKey(key);
   if (joint.empty())
   {
      Con::errorf("Missing node: %d", key);
      return MatrixF();
   }
   const TSShape* shape = mJointShape ? mJointShape->getShape() : nullptr;
   if (!shape)
      return MatrixF();
   const S32 node = shape->findNode(shape->findName(joint.c_str()));
   if (node < 0)
   {
      Con::errorf("Missing node for %s", joint.c_str());
      return MatrixF();
   }
   return shape->getNodeDefaultTransform(node);
}

// --- the animated shapes ---------------------------------------------------------------------

LoopingIslandShape::LoopingIslandShape()
{
   makeClientOnly();
   setTicking(true);
}

bool LoopingIslandShape::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (TSShapeInstance* instance = getShapeInstance())
   {
      // Plays the shape's first sequence from its start. The thread belongs to the shape instance;
      // without one the shape stands still and is still added.
      mThread = instance->addThread();
      if (mThread)
         instance->setSequence(mThread, 0, 0.0f);
   }
   return true;
}

void LoopingIslandShape::onRemove()
{
   // Ticking stops before the base lets go of the shape instance, so no advanceFrame can meet a
   // thread that is gone.
   setTicking(false);
   mThread = nullptr; // goes with the shape instance
   Parent::onRemove();
}

void LoopingIslandShape::advanceFrame(F32 seconds)
{
   if (mThread && getShapeInstance())
      getShapeInstance()->advanceTime(seconds, mThread);
}

// The position in this list is the surfMaterial slot that makeWater fills, so the order matters.
const char* const IslandBottom::WaterMaterialNames[5] = {"WaterReflectMaterial", "WaterUnderMaterial",
                                                         "WaterFogMaterial", "WaterBumpMaterial",
                                                         "WaterPlainMaterial"};

bool IslandBottom::onAdd()
{
   if (!LoopingIslandShape::onAdd())
      return false;
   if (TSShapeInstance* instance = getShapeInstance())
   {
      // The list is cloned before tinting so that other users of the same shape keep their colour.
      // Only material 0 is tinted.
      instance->cloneMaterialList();
      TSMaterialList* list = instance->getMaterialList();
      if (MatInstance* material = list ? list->getMaterialInst(0) : nullptr)
         material->setColourOverride(true, Tint);
   }
   makeWater();
   return true;
}

void IslandBottom::onRemove()
{
   if (WaterBlock* water = mWater)
      water->deleteObject();
   mWater = nullptr;
   LoopingIslandShape::onRemove();
}

// The sea: a plain (unreflecting) water surface without the fog mesh, so
// that it needs no game view's camera; wide enough to reach the horizon
// of the lobby's view.
void IslandBottom::makeWater()
{
   // All five materials must exist, otherwise there is no sea at all; the underside is added
   // either way.
   for (const char* name : WaterMaterialNames)
      if (!dynamic_cast<CustomMaterial*>(Sim::findObject(name)))
         return;
   auto* water = new WaterBlock;
   water->makeClientOnly();
   char slot[4];
   for (U32 i = 0; i < 5; i++)
   {
      // Slots run from 0 to 4, so one digit and the terminator fit the buffer.
      std::snprintf(slot, sizeof(slot), "%u", i);
      water->setDataField(StringTable::insert("surfMaterial"), slot, WaterMaterialNames[i]);
   }
   const std::pair<const char*, const char*> fields[] = {
       {"fullReflect", "0"}, {"renderFogMesh", "0"}, {"gridSize", "100"},
       {"baseColor", "34 92 128 255"}, {"underwaterColor", "25 60 90 153"}, {"clarity", "0.4"}};
   for (const auto& [field, value] : fields)
      water->setDataField(StringTable::insert(field), nullptr, value);
   // The transform is copied once: the sea does not follow if the underside is moved later.
   water->setTransform(getTransform());
   water->setScale(Point3F(SeaSize, SeaSize, 10.0f));
   if (!water->registerObject())
   {
      delete water;
      return;
   }
   // A ghost builds its grid from its host's update; this block has none.
   water->setupGrid();
   mWater = water;
}

SkySphere::SkySphere()
{
   makeClientOnly();
}

// --- particle effects --------------------------------------------------------------------------

std::shared_ptr<ParticleEmitter> createIslandEmitter(const char* dataBlockName)
{
   auto* data = dynamic_cast<ParticleEmitterData*>(Sim::findObject(dataBlockName));
   if (!data)
      return nullptr;
   auto* emitter = new ParticleEmitter;
   emitter->setDataBlock(data);
   if (!emitter->registerObject())
   {
      delete emitter;
      return nullptr;
   }
   // The simulation may delete the emitter before the last reference goes. The deleter therefore
   // asks a safe pointer and uses deleteObject, as a registered object must not be freed directly.
   SimObjectPtr<ParticleEmitter> held(emitter);
   return std::shared_ptr<ParticleEmitter>(emitter, [held](ParticleEmitter*) {
      if (held)
         held->deleteObject();
   });
}

void emitIslandParticles(const IslandEmitterRecord& record)
{
   if (!record.emitter)
      return;
   const Point3F& v = record.velocity;
   Point3F axis(0.0f, 0.0f, 1.0f);
   // Below a speed of about 0.01 on each axis the source counts as resting and the particles' axis
   // points up; this also keeps a zero vector from being normalized. Otherwise the axis points
   // back along the motion.
   if (v.x * v.x > 0.0001f || v.y * v.y > 0.0001f || v.z * v.z > 0.0001f)
   {
      axis = -v;
      axis.normalize();
   }
   // Particles are spread over the way covered in 32 ms: a velocity of (10, 0, 0) gives a stretch
   // of 0.32 along x and the axis (-1, 0, 0).
   record.emitter->emitParticles(record.position, record.position + v * 0.032f, axis,
                                 Point3F(0.0f, 0.0f, 0.0f), 32);
}
} // namespace Thaumarchs
