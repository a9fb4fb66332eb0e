/*
 * Runs the player's view of the battle, turning the mouse into selections, orders and script
 * callbacks. Mouse moves and right presses cast a ray through pickObject, and what it finds is
 * kept in mSelection as hover object and ground point, from which the script callbacks, the cursor
 * and the area ring are fed. The control also serves as the scene of its own selection, answering
 * its questions about projection, units, camera and match. Waking makes that selection the active
 * one, and sleep or destruction withdraws it. Script callbacks may delete the control, so handlers
 * with work left afterwards hold a safe pointer and test it. The script methods at the end mostly
 * pass straight through to the selection or the control.
 */
#include "stormgild/battleview/guiRTSTSCtrl.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"
#include "sim/container.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/battle/lootPickup.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/rtsCamera.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/body/unitRing.h"
#include "stormgild/unit/path/visGraph.h"
#include "stormgild/unit/squad/squad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiRTSTSCtrl);

namespace
{
// Scene type-mask bits of the battle objects.
constexpr U32 UnitMask = 0x20000000;
constexpr U32 SquadMask = 0x80000000;
constexpr U32 BuildingMask = 0x10000;

// Exact comparison is enough, because pickObject assigns literal zeros when it has no point to
// give.
bool isZero(const Point3F& point)
{
   return point.x == 0.0f && point.y == 0.0f && point.z == 0.0f;
}

// A unit of a squad of the match's local player.
bool isOwnUnit(SceneObject* object, const GameServer::Match& match)
{
   // A null object fails the cast and counts as not owned, so callers need no test of their own.
   auto* unit = dynamic_cast<Unit*>(object);
   Squad* squad = unit ? unit->getSquad() : nullptr;
   return squad && squad->getPlayerId() == S32(match.mLocalPlayerId);
}

// The aimed ability passes through the player's own units when it affects
// hostile squads only.
bool passesThrough(SceneObject* object, const GameServer::Match& match)
{
   // An unset variable reads as 0, and -1 means no ability. Any other id that does not lead to an
   // ability also lets nothing pass.
   const S32 abilityId = Con::getIntVariable("$activeAbility", 0);
   if (abilityId == -1)
      return false;
   auto* ability = dynamic_cast<GameServer::Ability*>(Sim::findObject(abilityId));
   // Both flags matter: an ability that is Hostile and Friendly at once stops at the player's own
   // units, since they are valid targets for it.
   return ability && ability->hasFlag(GameServer::Ability::Hostile) &&
          !ability->hasFlag(GameServer::Ability::Friendly) &&
          isOwnUnit(object, match);
}

// The box spans the whole float range, so only the mask and the cast to T filter. The result is a
// fresh list of raw pointers, meant for use at once and not for keeping across frames.
template <class T> std::vector<T*> containerObjects(U32 mask)
{
   Vector<SceneObject*> found;
   gClientContainer.findObjects(Box3F(Point3F(-F32_MAX, -F32_MAX, -F32_MAX), Point3F(F32_MAX, F32_MAX, F32_MAX)),
                                mask, found);
   std::vector<T*> out;
   for (SceneObject* object : found)
      if (auto* typed = dynamic_cast<T*>(object))
         out.push_back(typed);
   return out;
}
} // namespace

// The combat text holds pointers to this control's saved matrices and viewport, so it reads their
// current values without being told of changes. The members must stay at these addresses as long
// as mCombatText is in use.
GuiRTSTSCtrl::GuiRTSTSCtrl() : mSelection(this)
{
   mCombatText.mModelview = &mSaveModelview;
   mCombatText.mProjection = &mSaveProjection;
   mCombatText.mViewport = &mSaveViewport;
}

GuiRTSTSCtrl::~GuiRTSTSCtrl()
{
   // Another control may have made its own selection active since, and that one must stay;
   // clearing ours leaves no pointer to a destroyed member.
   if (Selection::getActive() == &mSelection)
      Selection::setActive(nullptr);
}

void GuiRTSTSCtrl::onRemove()
{
   // The ring is a registered object of its own and would outlive the control if it were not
   // deleted here.
   setAOEEffectInactive();
   Parent::onRemove();
}

bool GuiRTSTSCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Locked only once the parent has woken, so a failed wake leaves the mouse free; onSleep undoes
   // the lock.
   Platform::lockMouse(true);
   Selection::setActive(&mSelection);
   mSelection.loadFont();
   mCombatText.loadFont();
   return true;
}

void GuiRTSTSCtrl::onSleep()
{
   Parent::onSleep();
   Platform::lockMouse(false);
   if (Selection::getActive() == &mSelection)
      Selection::setActive(nullptr);
}

// --- picking -----------------------------------------------------------------------------------

bool GuiRTSTSCtrl::pickObject(const Point3F& direction, const Point3F& origin, SceneObject** object,
                              Point3F* point)
{
   *object = nullptr;
   *point = Point3F(0.0f, 0.0f, 0.0f);
   // The results are already null and zero at this point, so callers such as pick can use them
   // without looking at the return value.
   GameServer::Match* match = Battle::currentMatch();
   if (!match || match->mState != GameServer::Match::Running)
      return false;
   Vector<RayInfo> hits;
   const bool hit = gClientContainer.castRayAll(origin, origin + direction * PickReach, PickMask, hits);
   // Each hit overwrites both results, and the walk ends at the first hit that is neither ground
   // nor passed through. With ground, own unit and enemy squad hit in that order under a
   // hostile-only ability, the ground is noted, the unit is skipped and the squad with its point
   // is returned. With ground alone, the ground object itself is returned.
   for (const RayInfo& info : hits)
   {
      *object = info.object;
      *point = info.point;
      // The ground (streamed or classic terrain) is found before what
      // stands on it: its point is kept and the walk goes on.
      if (info.object && (info.object->getType() & GroundMask))
         continue;
      if (passesThrough(info.object, *match))
      {
         *object = nullptr;
         continue;
      }
      break;
   }
   // A pickup already taken reads as nothing hit, yet the return value stays true, so
   // on3DMouseMove clears the hover object.
   if (auto* loot = dynamic_cast<LootPickup*>(*object); loot && loot->isTaken())
   {
      *object = nullptr;
      *point = Point3F(0.0f, 0.0f, 0.0f);
   }
   return hit;
}

// --- mouse -------------------------------------------------------------------------------------

void GuiRTSTSCtrl::reportHover()
{
   // A hovered unit replaces the terrain report, so the scripts get one of the two callbacks per
   // call. Buildings count as terrain here.
   if (Unit* unit = mSelection.getHoverUnit())
   {
      char id[16];
      std::snprintf(id, sizeof(id), "%d", S32(unit->getId()));
      Con::executefObject(this, 2, "onMouseOverUnit", id);
      return;
   }
   const Point3F& ground = mSelection.getGroundPoint();
   char x[32], y[32], z[32];
   std::snprintf(x, sizeof(x), "%g", ground.x);
   std::snprintf(y, sizeof(y), "%g", ground.y);
   std::snprintf(z, sizeof(z), "%g", ground.z);
   Con::executefObject(this, 4, "onMouseOverTerrain", x, y, z);
}

void GuiRTSTSCtrl::reportMouse(const char* callback, U8 modifiers)
{
   // The object and point are those stored by the latest mouse event; no new ray is cast. The
   // script gets the id or -1, the three coordinates, and "1" when either of the two lowest
   // modifier bits is set: modifiers 2 gives "1", 4 gives "0".
   SceneObject* hover = mSelection.getHoverObject();
   const Point3F& ground = mSelection.getGroundPoint();
   char object[16], x[32], y[32], z[32];
   std::snprintf(object, sizeof(object), "%d", hover ? S32(hover->getId()) : -1);
   std::snprintf(x, sizeof(x), "%g", ground.x);
   std::snprintf(y, sizeof(y), "%g", ground.y);
   std::snprintf(z, sizeof(z), "%g", ground.z);
   Con::executefObject(this, 6, callback, object, x, y, z, (modifiers & 0x3) ? "1" : "0");
}

void GuiRTSTSCtrl::placeAOERing()
{
   if (!mAOERing)
      return;
   const Point3F& ground = mSelection.getGroundPoint();
   // Without ground under the cursor the ring is hidden; otherwise it would jump to the world
   // origin.
   if (isZero(ground))
   {
      mAOERing->setVisible(false);
      return;
   }
   mAOERing->setVisible(true);
   MatrixF at;
   at.setPosition(ground);
   mAOERing->setTransform(at);
}

void GuiRTSTSCtrl::on3DMouseMove(const Gui3DMouseEvent& event)
{
   SceneObject* object = nullptr;
   Point3F ground;
   // The hover object changes only when the pick reports a hit, while the ground point is stored
   // either way. The ring and the report come last because they read what was just stored.
   if (pickObject(event.vec, event.pos, &object, &ground))
      mSelection.setHoverObject(object);
   mSelection.setGroundPoint(ground);
   placeAOERing();
   reportHover();
}

void GuiRTSTSCtrl::onPreRender()
{
   Parent::onPreRender();
   // Repeats the stored hover before each render, so the scripts keep hearing it while the mouse
   // rests.
   reportHover();
}

void GuiRTSTSCtrl::on3DMouseDown(const Gui3DMouseEvent& event)
{
   captureMouse();
   // The selection is told before the script, which may delete the control and mSelection with it.
   mSelection.onMouseDown(event.mousePoint);
   reportMouse("onMouseDown", event.modifier);
}

void GuiRTSTSCtrl::on3DMouseDragged(const Gui3DMouseEvent& event)
{
   mSelection.updateDrag(event.mousePoint);
}

void GuiRTSTSCtrl::on3DMouseUp(const Gui3DMouseEvent& event)
{
   releaseMouse();
   // Taken before the selection acts, since the control may be gone when onMouseUp returns;
   // reportMouse would then read destroyed members.
   SimObjectPtr<GuiRTSTSCtrl> self(this);
   mSelection.onMouseUp(event.mousePoint, event.modifier, event.mouseClickCount);
   if (!self)
      return;
   reportMouse("onMouseUp", event.modifier);
}

void GuiRTSTSCtrl::on3DRightMouseDown(const Gui3DMouseEvent& event)
{
   SceneObject* object = nullptr;
   Point3F ground;
   // The return value can be ignored, as a miss leaves the point at zero. The picked object is not
   // stored, so the callback below names the hover object of the last move.
   pickObject(event.vec, event.pos, &object, &ground);
   mSelection.setGroundPoint(ground);
   SimObjectPtr<GuiRTSTSCtrl> self(this);
   reportMouse("onRightMouseDown", event.modifier);
   if (!self)
      return;
   // Uses the local copy of the point, so whatever the script did to the selection's ground point
   // has no effect on the rally point.
   sendRallyPoint(ground);
}

void GuiRTSTSCtrl::onMouseEnter(const GuiEventInfo& event)
{
   // The flag means the cursor is over something other than the battle view, so entering the view
   // clears it and leaving sets it.
   mMouseOverGui = false;
   Parent::onMouseEnter(event);
}

void GuiRTSTSCtrl::onMouseLeave(const GuiEventInfo& event)
{
   mMouseOverGui = true;
   Parent::onMouseLeave(event);
}

// --- render ------------------------------------------------------------------------------------

void GuiRTSTSCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiRTSTSCtrl> self(this);
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   Unit* unit = mSelection.getHoverUnit();
   Building* building = mSelection.getHoverBuilding();
   S32 buildingId = building ? S32(building->getId()) : -1;
   // Casting a null building gives null, so both ids stay -1 without one. Over building 412 the
   // cursor call gets (-1, 412, -1), over a strategic location with that id (-1, 412, 412), and
   // over a protection location that cannot be attacked (-1, -1, -1).
   S32 strategicId = dynamic_cast<StrategicLocation*>(building) ? buildingId : -1;
   if (auto* protection = dynamic_cast<ProtectionLocation*>(building); protection && !protection->isAttackable())
      buildingId = strategicId = -1;
   Con::evaluatef("PlayGui.setCurrentCursor( %d, %d, %d );", unit ? S32(unit->getId()) : -1, buildingId,
                  strategicId);
}

void GuiRTSTSCtrl::drawOverlay(const Point2I& offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   // Measured before the selection renders, because projectRadiusPixels scales this value for the
   // current frame: it is the pixel size of radius 1 at distance 1.
   mPixelsPerRadius = device->projectRadiusPixels(1.0f, 1.0f);
   device->setClipRect(updateRect);
   mSelection.render(offset);
   mCombatText.render();
}

// --- field of view -----------------------------------------------------------------------------

F32 GuiRTSTSCtrl::aspectFov(F32 fov, S32 width, S32 height)
{
   if (height <= 0)
      return fov;
   // The factor 0.75 makes 4:3 the reference shape, which returns the angle unchanged. For 90
   // degrees at 1920 x 1080, tan(45) * 1.778 * 0.75 = 1.333, whose arctangent of 53.13 degrees
   // doubles to about 106.3. The 360 / pi does both the doubling and the change to degrees.
   const F64 halfAngle = F64(fov) * 0.5 * M_PI / 180.0;
   return F32(std::atan(std::tan(halfAngle) * (F64(width) / F64(height)) * 0.75) * (360.0 / M_PI));
}

void GuiRTSTSCtrl::setFov(F32 fov)
{
   // Without a device the size stays 0 x 0, and aspectFov then hands the angle back as given.
   S32 width = 0, height = 0;
   if (GFXDevice* device = GFXDevice::getActive())
   {
      width = device->getCurrentVideoMode().width;
      height = device->getCurrentVideoMode().height;
   }
   Con::evaluatef("PlayGui.forceFov = %f;", aspectFov(fov, width, height));
}

void GuiRTSTSCtrl::correctFov()
{
   // Does nothing without a match or its settings. The configured angle goes to the script as it
   // stands; aspectFov is not applied here.
   GameServer::Match* match = Battle::currentMatch();
   GameServer::MatchSettings* settings = match ? match->getSettings() : nullptr;
   if (settings)
      Con::evaluatef("PlayGui.setFov(%f);", settings->mCameraFieldOfView);
}

// --- rally point -------------------------------------------------------------------------------

void GuiRTSTSCtrl::sendRallyPoint(const Point3F& point)
{
   // Points outside the map are dropped; with no current graph there is no boundary to test and
   // the point goes on.
   if (VisGraph* graph = VisGraph::getCurrent(); graph && !graph->isInsideMap(point))
      return;
   SimSet* buildings = mSelection.getBuildingSet();
   if (!buildings || buildings->empty())
      return;
   // Only the first building of the set is considered, and it must be a protection location of the
   // local player.
   auto* location = dynamic_cast<ProtectionLocation*>(buildings->first());
   if (!location || !location->isLocalPlayer())
      return;
   const Point3F at = location->getPosition();
   // The server gets the offset from the building, not the world point: a building at (100, 50)
   // and a point at (130, 40) send (30, -10).
   if (ThaumarchsConnection* connection = ThaumarchsConnection::getConnectionToServer())
      connection->queueEvent(new APUpgradeableRallypoint(location->getActionPointId(), point.x - at.x, point.y - at.y));
   // The local copy takes the world point at once, with z 0, without waiting for the server and
   // even when there is no connection.
   location->setRallyPoint(Point3F(point.x, point.y, 0.0f));
}

// --- area ring ---------------------------------------------------------------------------------

void GuiRTSTSCtrl::setAOEEffectActive(S32 abilityId)
{
   GameServer::Match* match = Battle::currentMatch();
   GameServer::Ability* ability = match ? match->findAbility(abilityId) : nullptr;
   // An unknown ability returns before the old ring is touched, so a ring already showing stays.
   if (!ability)
      return;
   // The old ring goes first, so the control never owns more than one.
   setAOEEffectInactive();
   auto* ring = new UnitRing;
   ring->makeClientOnly();
   // On failure the ring is already disposed of and mAOERing stays null, which placeAOERing
   // accepts.
   if (!registerOrDelete(ring))
      return;
   ring->applyEntryByName("AOEEffectRing");
   ring->setOwnerRadius(ability->getRadius() * 2.0f);
   mAOERing = ring;
   // Places the ring at the last stored ground point, so it is right before the mouse moves again.
   placeAOERing();
}

void GuiRTSTSCtrl::setAOEEffectInactive()
{
   if (UnitRing* ring = mAOERing)
   {
      ring->setVisible(false);
      // The member is cleared before the deletion so that nothing reached from deleteObject finds
      // the dying ring through it. With no ring the method does nothing, so repeated calls are
      // fine.
      mAOERing = nullptr;
      ring->deleteObject();
   }
}

// --- the selection's scene ---------------------------------------------------------------------

S32 GuiRTSTSCtrl::getLocalTeam()
{
   ThaumarchsConnection* connection = ThaumarchsConnection::getConnectionToServer();
   return connection ? connection->getTeam() : -1;
}

bool GuiRTSTSCtrl::project(const Point3F& world, Point2F* screen)
{
   Point3F out;
   // On failure the caller's point is left as it was.
   if (!Parent::project(world, out))
      return false;
   *screen = Point2F(out.x, out.y);
   return true;
}

Point2I GuiRTSTSCtrl::getScreenSize()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return getExtent();
   return Point2I(device->getCurrentVideoMode().width, device->getCurrentVideoMode().height);
}

SceneObject* GuiRTSTSCtrl::pick(const Point2I& point)
{
   // Builds the same ray a mouse event at this point would have, so the selection and the mouse
   // agree on what lies there. The result may be the ground object, and it is null while no match
   // is running.
   Gui3DMouseEvent event;
   GuiEventInfo info;
   info.mousePoint = point;
   make3DMouseEvent(event, info);
   SceneObject* object = nullptr;
   Point3F ground;
   pickObject(event.vec, event.pos, &object, &ground);
   return object;
}

std::vector<Unit*> GuiRTSTSCtrl::getUnits()
{
   return containerObjects<Unit>(UnitMask);
}

std::vector<Squad*> GuiRTSTSCtrl::getSquads()
{
   return containerObjects<Squad>(SquadMask);
}

std::vector<Building*> GuiRTSTSCtrl::getBuildings()
{
   return containerObjects<Building>(BuildingMask);
}

// The battle camera is the battle connection's control object: the
// scriptable AdvancedCamera or the battle scripts' strategy camera.
bool GuiRTSTSCtrl::getBattleCameraPosition(Point3F* position)
{
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   GameBase* control = server ? server->getControlObject() : nullptr;
   if (auto* camera = dynamic_cast<AdvancedCamera*>(control))
   {
      *position = camera->getPosition();
      return true;
   }
   if (auto* camera = dynamic_cast<RTSCamera*>(control))
   {
      // For the strategy camera the position comes from the eye transform; the distance is
      // required by the call but not used. When neither camera type matches, the output is left
      // untouched.
      F32 distance = 0.0f;
      MatrixF eye;
      camera->getCameraTransform(&distance, &eye);
      *position = eye.getPosition();
      return true;
   }
   return false;
}

F32 GuiRTSTSCtrl::projectRadiusPixels(F32 distance, F32 radius)
{
   // Size falls off linearly with distance: with mPixelsPerRadius at 800, radius 2 at distance 40
   // gives 40 pixels. A distance of zero or less gives 0 instead of a division by zero.
   return distance > 0.0f ? mPixelsPerRadius * radius / distance : 0.0f;
}

U8 GuiRTSTSCtrl::getHeldModifiers()
{
   return Input::getHeldModifiers();
}

bool GuiRTSTSCtrl::hasMatch()
{
   return Battle::currentMatch() != nullptr;
}

bool GuiRTSTSCtrl::isSinglePlayer()
{
   GameServer::Match* match = Battle::currentMatch();
   return match && match->isSinglePlayer();
}

void GuiRTSTSCtrl::moveCameraTo(const Point3F& point)
{
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   GameBase* control = server ? server->getControlObject() : nullptr;
   // AdvancedCamera takes the whole point as its target, while RTSCamera is placed by x and y
   // only, so the height is ignored there.
   if (auto* camera = dynamic_cast<AdvancedCamera*>(control))
      camera->setTargetPosition(point);
   else if (auto* camera = dynamic_cast<RTSCamera*>(control))
      camera->placeAt(point.x, point.y);
}
} // namespace Thaumarchs

// --- script methods ----------------------------------------------------------------------------

using Thaumarchs::GuiRTSTSCtrl;
using Thaumarchs::Squad;

namespace
{
Squad* squadArg(const char* name)
{
   // Null both for an unknown name and for an object of another type; the squad methods below then
   // leave the selection alone.
   return dynamic_cast<Squad*>(Sim::findObject(name));
}

const char* idText(SimObject* object)
{
   char* out = Con::getReturnBuffer(16);
   std::snprintf(out, 16, "%d", object ? S32(object->getId()) : -1);
   return out;
}
} // namespace

ConsoleMethod(GuiRTSTSCtrl, clearSelection, void, 2, 2, "()")
{
   object->getSelection().clearSelection();
}

ConsoleMethod(GuiRTSTSCtrl, selectSquad, void, 3, 3, "(squad)")
{
   if (Squad* squad = squadArg(argv[2]))
      object->getSelection().selectSquad(squad);
}

ConsoleMethod(GuiRTSTSCtrl, removeSquad, void, 3, 3, "(squad)")
{
   if (Squad* squad = squadArg(argv[2]))
      object->getSelection().removeSquad(squad);
}

ConsoleMethod(GuiRTSTSCtrl, selectOnly, void, 3, 3, "(squad)")
{
   if (Squad* squad = squadArg(argv[2]))
      object->getSelection().selectOnly(squad);
}

ConsoleMethod(GuiRTSTSCtrl, selectSquadsLikeThis, void, 3, 3, "(squad)")
{
   if (Squad* squad = squadArg(argv[2]))
      object->getSelection().selectSquadsLikeThis(squad);
}

ConsoleMethod(GuiRTSTSCtrl, selectGroup, bool, 3, 3, "(set)")
{
   auto* set = dynamic_cast<SimSet*>(Sim::findObject(argv[2]));
   if (!set)
      return false;
   // An empty set succeeds without changing the selection. Otherwise the first member decides: a
   // squad adds the whole set, a building selects that building alone, and anything else selects
   // nothing but still returns true.
   if (set->empty())
      return true;
   SimObject* first = set->first();
   if (dynamic_cast<Squad*>(first))
      object->getSelection().addSquadSet(set);
   else if (auto* building = dynamic_cast<Thaumarchs::Building*>(first))
      object->getSelection().selectBuilding(building);
   return true;
}

ConsoleMethod(GuiRTSTSCtrl, selectAllFriendlySquads, void, 2, 2, "()")
{
   object->getSelection().selectAllFriendlySquads();
}

ConsoleMethod(GuiRTSTSCtrl, toggleNextSquad, void, 2, 2, "()")
{
   object->getSelection().toggleNextSquad();
}

ConsoleMethod(GuiRTSTSCtrl, toggleNextBuilding, void, 2, 2, "()")
{
   object->getSelection().toggleNextBuilding();
}

ConsoleMethod(GuiRTSTSCtrl, getSelectedSquads, S32, 2, 2, "()")
{
   return S32(object->getSelection().getSelectedSet()->getId());
}

ConsoleMethod(GuiRTSTSCtrl, getSelectedBuilding, S32, 2, 2, "()")
{
   return S32(object->getSelection().getBuildingSet()->getId());
}

ConsoleMethod(GuiRTSTSCtrl, getActiveSelection, S32, 2, 2, "()")
{
   Thaumarchs::Selection& selection = object->getSelection();
   SimSet* buildings = selection.getBuildingSet();
   // Buildings win over squads when both sets have members. The script gets the id of a set, not
   // of a selected object, and an empty selection yields the squad set's id.
   return S32(buildings->empty() ? selection.getSelectedSet()->getId() : buildings->getId());
}

ConsoleMethod(GuiRTSTSCtrl, getSquadsInDragBox, S32, 2, 2, "()")
{
   return S32(object->getSelection().getDragSet()->getId());
}

ConsoleMethod(GuiRTSTSCtrl, isBuildingSelected, bool, 2, 2, "()")
{
   return object->getSelection().getBuildingSelected();
}

ConsoleMethod(GuiRTSTSCtrl, friendlySelected, bool, 2, 2, "()")
{
   return object->getSelection().friendlySelected();
}

ConsoleMethod(GuiRTSTSCtrl, getActiveObject, const char*, 2, 2, "()")
{
   return idText(object->getSelection().getHoverObject());
}

ConsoleMethod(GuiRTSTSCtrl, isDragSelecting, bool, 2, 2, "()")
{
   return object->getSelection().isDragging();
}

ConsoleMethod(GuiRTSTSCtrl, enableDragSelection, void, 2, 2, "()")
{
   // The selection's setter takes the disabled state, so enabling passes false.
   object->getSelection().disableDragSelection(false);
}

ConsoleMethod(GuiRTSTSCtrl, disableDragSelection, void, 2, 2, "()")
{
   object->getSelection().disableDragSelection(true);
}

ConsoleMethod(GuiRTSTSCtrl, enableObjectSelection, void, 2, 2, "()")
{
   object->getSelection().disableObjectSelection(false);
}

ConsoleMethod(GuiRTSTSCtrl, disableObjectSelection, void, 2, 2, "()")
{
   object->getSelection().disableObjectSelection(true);
}

ConsoleMethod(GuiRTSTSCtrl, onEscape, void, 2, 2, "()")
{
   object->getSelection().cancelDrag();
}

ConsoleMethod(GuiRTSTSCtrl, showAllHealthbars, void, 3, 3, "(show)")
{
   // Text that does not begin with a number reads as 0, so the word "true" turns the bars off.
   object->getSelection().setShowAllHealthbars(std::atoi(argv[2]) != 0);
}

ConsoleMethod(GuiRTSTSCtrl, getLocalTeam, S32, 2, 2, "()")
{
   return object->getLocalTeam();
}

ConsoleMethod(GuiRTSTSCtrl, mouseHoverGUI, bool, 2, 2, "()")
{
   return object->isMouseOverGui();
}

ConsoleMethod(GuiRTSTSCtrl, setAOEEffectActive, void, 3, 3, "(abilityId)")
{
   object->setAOEEffectActive(std::atoi(argv[2]));
}

ConsoleMethod(GuiRTSTSCtrl, setAOEEffectInactive, void, 2, 2, "()")
{
   object->setAOEEffectInactive();
}

ConsoleMethod(GuiRTSTSCtrl, selectRallyPoint, void, 3, 3, "(\"x y z\")")
{
   // Starts at zero so that coordinates left out of the text stay 0: "12 30" becomes (12, 30, 0).
   // The point then passes the same map and ownership checks as a right press.
   Point3F point(0.0f, 0.0f, 0.0f);
   std::sscanf(argv[2], "%f %f %f", &point.x, &point.y, &point.z);
   object->sendRallyPoint(point);
}

ConsoleMethod(GuiRTSTSCtrl, setFov, void, 3, 3, "(degrees)")
{
   object->setFov(F32(std::atof(argv[2])));
}

ConsoleMethod(GuiRTSTSCtrl, correctFov, void, 2, 2, "()")
{
   object->correctFov();
}
