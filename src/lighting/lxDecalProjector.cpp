// lxDecalProjector: the drop ray, the network form, the client's owned
// decal, the editor's axis line; and the script functions that place decals
// without a projector.
#include "lighting/lxDecalProjector.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstdio>

// The server finds a drop point by casting a ray and writes it into each update, and the ghost on
// a client turns it into a decal. A move or an edit on an added object runs the cast at once,
// otherwise the first packUpdate does. The drop fields are the shared state: drop clears and fills
// them on the server, while unpackUpdate fills them on a ghost and then calls refreshDecal. The
// script functions at the end go straight to the decal manager and need no projector.
IMPLEMENT_CO_NETOBJECT_V1(lxDecalProjector);

namespace
{
const char* const kNoDropObject = "Error in _lxDropDecal: no drop object found.";

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

lxDecalProjector::lxDecalProjector()
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways keeps the ghost alive at any distance; a ghost that went out of scope would take
   // its decal with it in onRemove.
   mNetFlags |= Ghostable | ScopeAlways;
}

bool lxDecalProjector::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A cube one unit wide around the origin. It has to be set before resetWorldBox, which derives
   // the world box from it.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   return true;
}

void lxDecalProjector::onRemove()
{
   // Only ghosts own decals. They are looked up by this pointer, so they must go while the object
   // still exists.
   if (isGhost() && gDecalManager)
      gDecalManager->removeDecalsOf(this);
   removeFromScene();
   Parent::onRemove();
}

bool lxDecalProjector::assignDataBlock(GameBaseData* dataBlock)
{
   if (!Parent::assignDataBlock(dataBlock))
      return false;
   // Null for a datablock of another type; refreshDecal then removes the old decal and adds none.
   mDecalData = dynamic_cast<DecalData*>(dataBlock);
   return true;
}

// An edit or a move drops again; before the object is added the first
// update does.
void lxDecalProjector::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   if (!isProperlyAdded())
      return;
   drop();
   // drop marks the object only on a hit. After a miss this call still sends the new transform and
   // the cleared flag.
   markDirty(~0u);
}

void lxDecalProjector::afterFieldEdit()
{
   Parent::afterFieldEdit();
   drop();
   markDirty(~0u);
}

void lxDecalProjector::drop()
{
   mDropped = false;
   mDropPoint.set(0, 0, 0);
   mDropNormal.set(0, 0, 0);
   if (isGhost())
      return;
   const Point3F start = getPosition();
   // Only the rotation applies to this direction. A projector at (10, 20, 50) turned half over
   // about x casts to (10, 20, -50), and ground at height 0 gives the point (10, 20, 0).
   Point3F reach(0, 0, 100);
   getTransform().mulVectorInPlace(reach);
   RayInfo hit;
   if (!gServerContainer.castRay(start, start + reach, TerrainObjectType | InteriorObjectType, &hit))
   {
      Con::errorf("%s", kNoDropObject);
      return;
   }
   mDropPoint = hit.point;
   mDropNormal = hit.normal;
   mDropped = true;
   markDirty(~0u);
}

// --- network form ------------------------------------------------------------------------------------

U32 lxDecalProjector::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Must run before the flag below is written, since drop decides it. The request is cleared even
   // on a miss, so the next cast waits for a move or an edit.
   if (mNeedsDrop && !isGhost())
   {
      mNeedsDrop = false;
      drop();
   }
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   stream->writeTransform(getTransform());
   if (stream->writeFlag(mDropped))
      for (F32 value : {mDropPoint.x, mDropPoint.y, mDropPoint.z, mDropNormal.x, mDropNormal.y,
                        mDropNormal.z})
         stream->write(value);
   return remaining;
}

void lxDecalProjector::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   stream->readTransform(&transform);
   const bool dropped = stream->readFlag();
   Point3F point(0, 0, 0), normal(0, 0, 0);
   if (dropped)
      for (F32* value : {&point.x, &point.y, &point.z, &normal.x, &normal.y, &normal.z})
         stream->read(value);
   // Checked before any drop field or the transform is touched, so a bad packet leaves the
   // previous decal standing. Without a drop the zero vectors pass the test.
   if (stream->hasError() || !isFinite(transform.getPosition()) || !isFinite(point) || !isFinite(normal))
   {
      NetConnection::setPacketError("Invalid packet: lxDecalProjector update.");
      return;
   }
   // On an added ghost this runs drop, which clears the drop fields and returns. The received
   // values must therefore be stored afterwards.
   setTransform(transform);
   mDropped = dropped;
   mDropPoint = point;
   mDropNormal = normal;
   refreshDecal();
}

void lxDecalProjector::refreshDecal()
{
   if (!gDecalManager)
      return;
   // Removal comes before the checks, so an update without a drop point or datablock leaves no
   // decal behind.
   gDecalManager->removeDecalsOf(this);
   if (!mDropped || !mDecalData)
      return;
   // The transform's x axis serves as the tangent, so turning the projector about its own z turns
   // the decal. Passing this as owner lets removeDecalsOf find it later.
   gDecalManager->addDecal(mDropPoint, getTransform().getColumn(0), mDropNormal, getScale(), mDecalData, this);
}

// --- editor drawing -------------------------------------------------------------------------------

bool lxDecalProjector::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || !isEditingMission())
      return false;
   // The same state and key mean this pass has already handled the object; a second instance would
   // draw the line twice.
   if (getLastState() == state && getLastStateKey() == stateKey)
      return false;
   setLastState(state, stateKey);
   if (!state->isObjectVisible(this))
      return false;
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->state = state;
   inst->obj = this;
   inst->type = RenderInst::Object;
   gRenderInstManager.addInst(inst);
   return false;
}

// The projector's axis: a green line 10 units along its own +z.
void lxDecalProjector::renderObject(SceneState*, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->pushStateLog();
   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   device->disableShaders();
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   // One and Zero make the result the source colour alone, so the line is opaque although blending
   // is on.
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   device->setRenderState(GFXRSZEnable, 1);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setTexture(0, nullptr);
   GFX::primBegin(GFXLineList, 2);
   GFX::primColor3f(0, 1, 0);
   GFX::primVertex3f(0, 0, 0);
   GFX::primVertex3f(0, 0, 10);
   GFX::primEnd();
   device->popWorldMatrix();
   device->popStateLog();
}

// --- script functions --------------------------------------------------------------------------------

namespace
{
// "x y z", or the fallback when fewer than three numbers are given.
Point3F vectorArg(const char* text, const Point3F& fallback)
{
   Point3F v;
   // Values that are not finite also give the fallback, and a partial parse is dropped whole: "5
   // 6" yields the fallback, not a mix.
   return std::sscanf(text, "%f %f %f", &v.x, &v.y, &v.z) == 3 && isFinite(v) ? v : fallback;
}

struct DecalArgs
{
   Point3F position, tangent, normal, scale;
   DecalData* data = nullptr;
};

DecalArgs decalArgs(const char** argv)
{
   DecalArgs args;
   // argv[0] is the function's name, which is why both functions register six arguments for five
   // parameters.
   args.position = vectorArg(argv[1], Point3F(0, 0, 0));
   args.tangent = vectorArg(argv[2], Point3F(1, 0, 0));
   args.normal = vectorArg(argv[3], Point3F(0, 0, 1));
   args.scale = vectorArg(argv[4], Point3F(1, 1, 1));
   args.data = dynamic_cast<DecalData*>(Sim::findObject(argv[5]));
   return args;
}
} // namespace

ConsoleFunction(_lxCreateDecal, void, 6, 6, "(position, tangent, normal, scale, decalData)")
{
   const DecalArgs a = decalArgs(argv);
   if (a.data && gDecalManager)
      gDecalManager->addDecal(a.position, a.tangent, a.normal, a.scale, a.data);
}

ConsoleFunction(_lxDropDecal, void, 6, 6, "(position, tangent, normal, scale, decalData)")
{
   const DecalArgs a = decalArgs(argv);
   if (!a.data)
      return;
   RayInfo hit;
   // Casts straight down the world's z in the client's container. From z 120, ground at 30 is hit,
   // but ground at 10 is missed because the ray ends at 20.
   if (!gClientContainer.castRay(a.position, a.position - Point3F(0, 0, 100),
                                 TerrainObjectType | InteriorObjectType | AtlasObjectType, &hit))
   {
      Con::errorf("%s", kNoDropObject);
      return;
   }
   if (gDecalManager)
      gDecalManager->addDecal(hit.point, a.tangent, hit.normal, a.scale, a.data);
}
