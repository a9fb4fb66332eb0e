// VGNode: a node of the visibility graph as a scene object: its links, its
// ghost update and its debug lines.
#include "stormgild/unit/path/visGraph.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/color.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/net/netConnection.h"
#include "stormgild/battleview/groundHeight.h"

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(VGNode);

namespace
{
// The lines: green 10 up from the node, white 5 x the normal out of it.
constexpr F32 kUpLine = 10.0f;
constexpr F32 kNormalLine = 5.0f;
constexpr const char* kDrawSwitch = "$drawVgNodes";

// The ground under (x, y) on this client: the streamed terrain's, or on a
// mission of the older terrain blocks, the block's height there; false
// while neither is there.
bool clientGroundHeight(F32 x, F32 y, F32* height)
{
   return BattleGround::terrainHeightAt(BattleGround::sideTerrain(true), x, y, height) ||
          BattleGround::rayHeightAt(true, x, y, 1000.0f, -1000.0f, BattleGround::TerrainRayMask, height);
}
} // namespace

VGNode::VGNode()
{
   mNetFlags |= ScopeAlways | Ghostable;
   mTypeMask |= MarkerObjectType;
}

bool VGNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box holds both lines.
   mObjBox = Box3F(Point3F(-kNormalLine, -kNormalLine, -kNormalLine), Point3F(kNormalLine, kNormalLine, kUpLine));
   resetWorldBox();
   addToScene();
   placeAt(getPosition());
   return true;
}

void VGNode::onRemove()
{
   removeFromScene();
   graphChanged();
   Parent::onRemove();
}

void VGNode::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   graphChanged();
}

void VGNode::setNormal(const Point3F& normal)
{
   mNormal = normal;
   graphChanged();
}

void VGNode::addNeighbour(VGNode* node)
{
   mNeighbours.emplace_back(node);
   graphChanged();
}

void VGNode::setGraph(VisGraph* graph)
{
   mGraph = graph;
}

void VGNode::graphChanged()
{
   if (mGraph)
      mGraph->invalidate();
}

// --- network -----------------------------------------------------------------------------------

U32 VGNode::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 rest = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writePackedPoint(getPosition(), PackScale);
      stream->writePackedPoint(mNormal, PackScale);
   }
   return rest;
}

void VGNode::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Point3F position, normal;
   stream->readPackedPoint(&position, PackScale);
   stream->readPackedPoint(&normal, PackScale);
   if (!position.isFinite() || !normal.isFinite())
   {
      NetConnection::setPacketError("Invalid packet VGNode::unpackUpdate()");
      return;
   }
   mNormal = normal;
   placeAt(position);
}

// On a client the node stands on the ground; a node that arrives before
// the ground does is put on it when it is next drawn.
void VGNode::placeAt(const Point3F& position)
{
   Point3F at = position;
   if (isGhost())
      mOnGround = clientGroundHeight(at.x, at.y, &at.z);
   MatrixF transform;
   transform.setColumn(3, at);
   setTransform(transform);
   setRenderTransform(transform);
}

// --- drawing -------------------------------------------------------------------------------------

bool VGNode::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (isGhost() && !mOnGround)
      placeAt(getPosition());
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   if (!state->isObjectVisible(this))
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   submitObjectRender(this, state);
   return false;
}

void VGNode::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !Con::getBoolVariable(kDrawSwitch))
      return;
   ObjectRenderScope scope(device, inst);
   setBlendedOverlayStates(device, OverlayVertexColour);
   // Opaque lines that keep their depth: the ground of the same bin may be
   // drawn after them.
   device->setRenderState(GFXRSZWriteEnable, 1);
   const Point3F at = getRenderPosition();
   const Point3F up = at + Point3F(0.0f, 0.0f, kUpLine);
   const Point3F out = at + mNormal * kNormalLine;
   GFX::primBegin(GFXLineList, 4);
   GFX::primColorF(ColorF(0.0f, 1.0f, 0.0f, 1.0f));
   GFX::primVertex3f(at.x, at.y, at.z);
   GFX::primVertex3f(up.x, up.y, up.z);
   GFX::primColorF(ColorF(1.0f, 1.0f, 1.0f, 1.0f));
   GFX::primVertex3f(at.x, at.y, at.z);
   GFX::primVertex3f(out.x, out.y, out.z);
   GFX::primEnd();
}
} // namespace Thaumarchs
