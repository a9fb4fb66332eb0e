// The building's selection ring: a closed line strip around the building on
// the ground, drawn while the battle view's selection holds the building,
// in green for the player's own team, yellow for buildings of no team and
// red for the others. Its size follows "$pref::Selection::MarkerSizeMultiply"
// and "$pref::Selection::MarkerSizeAdd"; with "$pref::Selection::UseSimpleRings"
// it floats half a unit above the building's foot instead of following the
// terrain.
#include "stormgild/battle/building.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <cmath>

namespace Thaumarchs
{
namespace
{
constexpr F32 RayReach = 32.0f;
constexpr F32 GroundLift = 0.25f;
constexpr F32 SimpleLift = 0.5f;
} // namespace

bool Building::isRingShown() const
{
   if (!isGhost() || getDamageState() != Enabled || !SquadHooks::get().isBattleViewShown())
      return false;
   const Selection* selection = Selection::getActive();
   return selection && selection->isBuildingSelected(this);
}

ColorI Building::getRingColor() const
{
   ThaumarchsConnection* connection = ThaumarchsConnection::getConnectionToServer();
   const S32 localTeam = connection ? connection->getTeam() : -1;
   if (getTeam() == localTeam)
      return ColorI(0, 192, 0, 255);
   if (getTeam() == 3)
      return ColorI(192, 192, 0, 255);
   return ColorI(192, 0, 0, 255);
}

F32 Building::getRingRadius() const
{
   const F32 multiply = Con::getFloatVariable("$pref::Selection::MarkerSizeMultiply", 1.0f);
   const F32 add = Con::getFloatVariable("$pref::Selection::MarkerSizeAdd", 0.0f);
   return getScaledRadius() * 2.0f * multiply + 2.0f * add;
}

Point3F Building::getRingPoint(U32 index, F32 radius, bool simple) const
{
   const Point3F at = getPosition();
   const F32 angle = F32(index % (RingPoints - 1)) * M_2PI_F / F32(RingPoints - 1);
   Point3F point(at.x + std::cos(angle) * radius, at.y + std::sin(angle) * radius, at.z);
   if (simple)
   {
      point.z = at.z + SimpleLift;
      return point;
   }
   RayInfo hit;
   const Point3F top(point.x, point.y, at.z + RayReach), bottom(point.x, point.y, at.z - RayReach);
   point.z = (gClientContainer.castRay(top, bottom, GroundRayMask, &hit) ? hit.point.z : at.z) + GroundLift;
   return point;
}

bool Building::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   const bool result = Parent::prepareRender(state, stateKey, startZone, modifyBaseState);
   if (!isRingShown() || (mRingState == state && mRingKey == stateKey))
      return result;
   SceneGraph* scene = getSceneManager();
   if (scene && scene->isReflectPass())
      return result;
   mRingState = state;
   mRingKey = stateKey;
   // Blended over the ground: drawn once the opaque scene stands.
   submitObjectRender(this, state, nullptr, true);
   return result;
}

void Building::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !isRingShown())
      return;
   ObjectRenderScope scope(device, inst);
   setBlendedOverlayStates(device, OverlayVertexColour);
   device->setTexture(0, nullptr);
   const F32 radius = getRingRadius();
   const bool simple = Con::getIntVariable("$pref::Selection::UseSimpleRings", 0) != 0;
   GFX::primBegin(GFXLineStrip, RingPoints);
   GFX::primColorI(getRingColor());
   for (U32 i = 0; i < RingPoints; ++i)
      GFX::primVertex3fv(getRingPoint(i, radius, simple));
   GFX::primEnd();
}
} // namespace Thaumarchs
