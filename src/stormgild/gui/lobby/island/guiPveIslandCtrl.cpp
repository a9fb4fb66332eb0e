// The single-player island map (see guiPveIslandCtrl.h).
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"

#include "console/console.h"
#include "sim/container.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gameserver/worldMap/patriaObjectData.h"
#include "stormgild/gameserver/worldMap/territoryPathFinder.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/islandInternal.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gui/lobby/island/territoryGuard.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/body/modelMap.h"
#include "stormgild/unit/island/patriaWalker.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace Thaumarchs
{
// Shows the player's own island in 3D with its guards, scenery and a hero figure that walks
// between territories. setVisible and onEnterZone both lead to loadScene, which clears the old
// scene and rebuilds it in a fixed order: sun, island, guards, hero, objects, camera. The hero and
// the guards are placed from the island's joints, so the island has to exist first. Each frame
// advances the walker, updates the information window's buttons and casts a ray to find the
// territory under the hero. Scripts run along the way may delete the map, so methods hold a safe
// pointer to it and stop once that is null.
IMPLEMENT_CONOBJECT(GuiPveIslandCtrl);

namespace
{
using IslandScene::placeByFields;

// A registered object, or null (deleted) when registration fails.
template <class T> T* registered(T* object)
{
   if (object->registerObject())
      return object;
   // An object that failed to register is unknown to the simulation, so plain delete is used here;
   // registered objects go through deleteObject instead.
   delete object;
   return nullptr;
}

// A turn of yaw around the vertical axis, standing at position. Guards and island objects share
// it.
MatrixF yawAbout(const Point3F& position, F32 yaw)
{
   MatrixF transform(EulerF(0.0f, 0.0f, yaw));
   transform.setPosition(position);
   return transform;
}

using IslandScene::deleteLobbySun;
} // namespace

bool isSafeShapeName(const std::string& name)
{
   // The length test comes first because the suffix is found by stepping back four characters from
   // the end; it also turns down a bare ".dts". The suffix may be in any case, so "Tower.DTS"
   // passes this part and goes on to the plain name test.
   return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dts") == 0 && ArmyHqPanes::isPlainPictureName(name);
}

GuiPveIslandCtrl::GuiPveIslandCtrl() = default;

GuiPveIslandCtrl::~GuiPveIslandCtrl()
{
   // The global may already point to a newer map, so it is cleared only if it still names this
   // one.
   if (gPveIslandMap == this)
      gPveIslandMap = nullptr;
}

// --- adding, removing, showing -------------------------------------------------------------

// The scripts of this map's and its render window's onAdd may delete the
// map: it stops then (and drops the window it made).
bool GuiPveIslandCtrl::onAdd()
{
   SimObjectPtr<GuiPveIslandCtrl> self = this;
   if (!Parent::onAdd())
      return false;
   // The map is already deleted at this point, so no member may be touched, not even to report
   // failure.
   if (!self)
      return true;
   auto* window = new LobbyRenderWindow;
   window->resize(Point2I(0, 0), currentScreenSize());
   SimObjectPtr<LobbyRenderWindow> made = registerOrDelete(window);
   if (!self)
   {
      if (LobbyRenderWindow* orphan = made)
         orphan->deleteObject();
      return true;
   }
   // Stored only once the map is known to be alive. It may be null if the window could not be
   // registered, which is why later uses test it first.
   mRenderWindow = made;
   setTicking(true);
   gPveIslandMap = this;
   return true;
}

void GuiPveIslandCtrl::onRemove()
{
   // Ticking stops first, so that no frame works on a scene being taken apart. clearScene then
   // still has the walker, from which it saves the hero's territory.
   setTicking(false);
   clearScene();
   Parent::onRemove();
   if (mRenderWindow)
      mRenderWindow->deleteObject();
   mPatriaMap.reset();
   mZone.reset();
   deleteLobbySun();
   if (gPveIslandMap == this)
      gPveIslandMap = nullptr;
}

void GuiPveIslandCtrl::setExtent(const Point2I& extent)
{
   // The window is sized here by hand so that it keeps covering the whole map, whether or not it
   // is a child at the moment.
   Parent::setExtent(extent);
   if (mRenderWindow)
      mRenderWindow->setExtent(extent);
}

void GuiPveIslandCtrl::setVisible(bool visible)
{
   Parent::setVisible(visible);
   // Runs for hiding as well as showing: a hidden map keeps no scene objects, and the hero's
   // territory is saved at that moment.
   clearScene();
   if (visible)
      if (auto* heroView = dynamic_cast<GuiThaumarch3dView*>(Sim::findObject("Thaumarch3dView")))
         heroView->setReturnMap(GuiThaumarch3dView::ReturnToHomeIsland);
   if (visible && mRenderWindow)
   {
      // The hero view borrows the window while it is shown and sets its own
      // camera; otherwise the lobby's start view.
      if (!GuiThaumarch3dView::isHeroShown())
         mRenderWindow->resetCamera();
      // Takes the window back as a child, since the hero view may have had it in the meantime.
      addObject(mRenderWindow);
   }
   if (!visible || !mPatriaMap)
      return;
   SimObjectPtr<GuiPveIslandCtrl> self(this);
   loadScene(mPatriaMap->getCurrentZone());
   if (!self)
      return;
   auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList");
   // mPatriaMap is tested a second time because the scripts run by loadScene may have replaced or
   // dropped it.
   if (window && window->showsTerritoryTab() && mPatriaMap)
      mPatriaMap->requestTerritoryInfo(mCurrentTerritory);
}

void GuiPveIslandCtrl::setPatriaMap(const std::shared_ptr<GameServer::PatriaMap>& map)
{
   // Only stores the map. The scene stays as it is until the next setVisible or onEnterZone.
   mPatriaMap = map;
}

// --- the scene ---------------------------------------------------------------------------------

void GuiPveIslandCtrl::deleteSceneObjects()
{
   for (SimObject* object : {static_cast<SimObject*>(mIsland), static_cast<SimObject*>(mIslandBottom),
                             static_cast<SimObject*>(mSkySphere)})
      if (object)
         object->deleteObject();
}

void GuiPveIslandCtrl::clearScene()
{
   // Counts every call, including those that find nothing to delete.
   ++mSceneClears;
   deleteSceneObjects();
   if (mWalker)
   {
      // A hero still under way keeps the territory he set out from, which startWalk stored.
      // Leaving 3 for 7 and cleared while crossing 5, he is saved as 3; cleared after arriving, as
      // 7.
      if (mWalker->hasArrived())
         mCurrentTerritory = mWalker->mTerritory;
      Con::setIntVariable(TerritoryPref, mCurrentTerritory);
      mWalker.reset();
   }
   for (SimObjectPtr<TerritoryGuard>& guard : mGuards)
      if (guard)
         guard->deleteObject();
   for (SimObjectPtr<PatriaObject>& object : mObjects)
      if (object)
         object->deleteObject();
   mGuards.clear();
   mObjects.clear();
}

// Needs mZone set, which loadScene checks. Only the island itself is essential: if its underside
// or the sky fails to register, the pointer stays null and the scene is still built.
bool GuiPveIslandCtrl::createIsland()
{
   const std::string stem = IslandStem;
   auto* island = new Island3D;
   // Shape, position and scale are set before registering, here and for the two objects below.
   placeByFields(island, stem + ".dts", "0 0 0", "1 1 1");
   mIsland = registered(island);
   if (!mIsland)
      return false;
   mIsland->disableMissingTerritories(*mZone);
   mIsland->setSelectedTerritory(mCurrentTerritory);

   auto* bottom = new IslandBottom;
   placeByFields(bottom, stem + "Bottom.dts", "0 0 0", "1 1 1");
   mIslandBottom = registered(bottom);

   auto* sky = new SkySphere;
   placeByFields(sky, SkyShape, "0 0 -450", "50 50 50");
   mSkySphere = registered(sky);
   return true;
}

void GuiPveIslandCtrl::createGuards()
{
   auto* models = dynamic_cast<ModelMap*>(Sim::findObject("ModelMap"));
   for (const std::shared_ptr<GameServer::PatriaMapSpecialMission>& mission : mZone->specialMissions)
   {
      // The mission's name is first looked up in the model map. Without a map, or when it returns
      // nothing, the name itself is taken as the shape file, and either result must pass the name
      // test below.
      std::string shape = models ? models->getModelName(mission->modelName) : std::string();
      if (shape.empty())
         shape = mission->modelName;
      if (!isSafeShapeName(shape))
      {
         Con::warnf("Skipping the guard of territory %d: \"%s\" is no shape of the data root",
                    mission->territoryId, shape.c_str());
         continue;
      }
      auto* guard = new TerritoryGuard(mission->territoryId);
      guard->setTicking(true);
      guard->makeClientOnly();
      char scale[48];
      // Three ints of at most 11 characters, two spaces and the terminator need 36 bytes, so 48
      // hold any scale.
      std::snprintf(scale, sizeof(scale), "%d %d %d", mission->scaleX, mission->scaleY, mission->scaleZ);
      guard->setStaticField("shapeName", shape.c_str());
      guard->setStaticField("scale", scale);
      Point3F at = mIsland ? mIsland->getNodePosition(mission->territoryId) : Point3F(0.0f, 0.0f, 0.0f);
      // Moves the guard aside from the joint, because placeHero stands the hero exactly on it.
      at.x += GuardOffsetX;
      guard->setTransform(yawAbout(at, 0.0f));
      if (!guard->registerObject())
      {
         Con::errorf("Register object failed for model %s on special mission territory %d", shape.c_str(),
                     mission->territoryId);
         delete guard;
         continue;
      }
      guard->resetSequence();
      // The flag decides how the guard faces: an active one is turned towards the hero by
      // turnGuards, an inactive one gets the mission's fixed rotation once, just below.
      guard->mActive = mission->defaultOrientation;
      guard->setPlaying(guard->mActive);
      if (!guard->mActive)
         guard->setRenderTransform(yawAbout(at, mission->rotation));
      mGuards.push_back(guard);
   }
}

void GuiPveIslandCtrl::createObjects()
{
   for (const std::shared_ptr<GameServer::PatriaObjectData>& record : mZone->objects)
   {
      // A record with an unsuitable name is skipped on its own; the remaining objects are still
      // made.
      if (!isSafeShapeName(record->modelName))
      {
         Con::warnf("Skipping an island object: \"%s\" is no shape of the data root", record->modelName.c_str());
         continue;
      }
      auto* object = new PatriaObject;
      object->setStaticField("shapeName", record->modelName.c_str());
      object->setTransform(yawAbout(Point3F(record->x, record->y, record->z), record->rotation));
      object->setScale(Point3F(record->scaleX, record->scaleY, record->scaleZ));
      if (PatriaObject* added = registered(object))
         mObjects.push_back(added);
   }
}

void GuiPveIslandCtrl::aimCamera()
{
   // While the hero view is shown it steers the shared window, so the camera is left alone.
   if (!mRenderWindow || GuiThaumarch3dView::isHeroShown())
      return;
   mRenderWindow->mPanLimit = HeroPanLimit;
   if (mIsland)
      mRenderWindow->setPanArea(mIsland->getWorldBox());
   // Orbits the hero if there is one, otherwise the origin. This is why loadScene aims the camera
   // after createHero.
   mRenderWindow->mPivot = mWalker ? mWalker->getPosition() : Point3F(0.0f, 0.0f, 0.0f);
   mRenderWindow->mOrbitOffset.set(0.0f, 0.0f, 10.0f);
}

void GuiPveIslandCtrl::loadScene(const std::shared_ptr<GameServer::PatriaMapZone>& zone)
{
   // Clearing comes before the tests, so a null zone, one with island number 0 or a hidden map
   // ends up with an empty scene and not the previous one.
   clearScene();
   mZone = zone;
   if (!mZone || mZone->islandNumber == 0 || isHiddenByField(this))
      return;
   SimObjectPtr<GuiPveIslandCtrl> self(this);
   // The old sun goes before the script runs, so that suns do not pile up with each load.
   deleteLobbySun();
   Con::executef(2, "exec", SunScript);
   if (!self || !mZone)
      return;
   if (!createIsland())
      return;
   createGuards();
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   // Without customization data no hero is made; mWalker then stays null and the island is shown
   // without him.
   if (std::shared_ptr<UnitCustomizeData> hero = coupling ? coupling->getCustomizeData() : nullptr)
      createHero(hero);
   if (!self || !mZone)
      return;
   createObjects();
   aimCamera();
}

void GuiPveIslandCtrl::createHero(const std::shared_ptr<UnitCustomizeData>& hero)
{
   UnitType::clearRegistry();
   mWalker.reset();
   // A baseValue of 1 gives unit id 1 and "FemaleThaumarch"; any other value gives id 2 and
   // "Thaumarch".
   const bool female = hero && hero->baseValue == 1;
   auto* type = new UnitType;
   type->setUnitId(female ? 1 : 2);
   type->setUnitName(female ? "FemaleThaumarch" : "Thaumarch");
   type->setUnitModel(female ? "FemaleThaumarch" : "Thaumarch");
   type->setDatablockPrefix("PveIsland");
   type->setHitPoints(100.0f);
   SimObjectPtr<UnitType> held = registered(type);
   if (!held)
      return;
   UnitType::registerType(held);
   SimObjectPtr<GuiPveIslandCtrl> self(this);
   Con::executefObject(held, 1, "createUnitDataBlock");
   // The script may have deleted the map or the unit type, and the walker needs both.
   if (!self || !held)
      return;
   mWalker = std::make_shared<PatriaWalker>(HeroPathName, held);
   if (Unit* figure = mWalker->getFigure())
   {
      figure->setScale(Point3F(1.0f, 1.0f, 1.0f));
      figure->setSharedUnitInfo(hero);
      figure->applyCustomization();
      figure->mountCustomizationImages();
   }
   placeHero();
}

void GuiPveIslandCtrl::placeHero()
{
   if (!mIsland || !mWalker)
      return;
   S32 start = mCurrentTerritory;
   // A territory that is unset (-1) or not part of this zone is replaced by the island's selected
   // one.
   if (start == -1 || !findZoneTerritory(start))
      start = mIsland->getSelectedTerritory();
   mWalker->mTerritory = start;
   const Point3F p = mIsland->getNodePosition(start);
   // The route ends on the joint and starts 0.01 beside it, so its two points differ. The figure
   // is then put on the end point at once, keeping its rotation.
   mWalker->setRoute({Point3F(p.x, p.y + 0.01f, p.z), p});
   if (Unit* figure = mWalker->getFigure())
      figure->setPositionYaw(p, figure->getRotation());
}

std::shared_ptr<GameServer::PatriaMapTerritory> GuiPveIslandCtrl::findZoneTerritory(S32 key) const
{
   return mZone ? mZone->findTerritory(key) : nullptr;
}

void GuiPveIslandCtrl::onEnterZone(S32 key, const std::shared_ptr<GameServer::PatriaMapZone>& zone)
{
   mCurrentTerritory = key;
   mZone = zone;
   SimObjectPtr<GuiPveIslandCtrl> self(this);
   loadScene(zone);
   if (self)
      requestInfo(key, "[onEnterZone]You have pressed on a PvE territory (ID: %d).");
}

// The format must hold exactly one %d, which receives the territory's id. A key the zone does not
// know is ignored silently.
void GuiPveIslandCtrl::requestInfo(S32 key, const char* format)
{
   std::shared_ptr<GameServer::PatriaMapTerritory> territory = findZoneTerritory(key);
   if (!territory)
      return;
   // The map may be replaced while it answers from its cache.
   if (std::shared_ptr<GameServer::PatriaMap> map = mPatriaMap)
      map->requestTerritoryInfo(territory->id);
   Con::printf(format, territory->id);
}

// --- walking ---------------------------------------------------------------------------------------

void GuiPveIslandCtrl::startWalk(S32 key)
{
   // Callers must have checked mWalker and mIsland. The path starts at the territory last found
   // under the hero, so a new target can be given in mid-walk.
   GameServer::TerritoryPathFinder finder;
   finder.setup(mIsland, mZone);
   std::vector<Point3F> points = finder.findPathPoints(mWalker->mTerritory, key);
   if (points.empty())
   {
      Con::printf("Did not find any path to: %d.", key);
      return;
   }
   Unit* figure = mWalker->getFigure();
   if (!figure)
      return;
   // Puts the figure's present position in front, so that he walks on from where he stands and
   // does not jump to the first path point.
   points.insert(points.begin(), figure->getPosition());
   mWalker->setRoute(points);
   // Remembers the territory he leaves, not the target; clearScene moves it on once he has
   // arrived.
   mCurrentTerritory = mWalker->mTerritory;
}

void GuiPveIslandCtrl::walkToTerritory(S32 key)
{
   std::shared_ptr<GameServer::PatriaMapTerritory> territory = findZoneTerritory(key);
   // Disabled territories cannot be walked to. Unlike a click, this leaves the island's selection
   // unchanged.
   if (!territory || !territory->isEnabled || !mWalker || !mIsland)
      return;
   startWalk(key);
}

bool GuiPveIslandCtrl::isHeroArrived() const
{
   // Both must hold: the route is finished and the territory under the hero is the selected one.
   // Standing on 3 with 7 selected gives false.
   return mWalker && mIsland && mWalker->hasArrived() && mIsland->isTerritorySelected(mWalker->mTerritory);
}

void GuiPveIslandCtrl::advanceFrame(F32 seconds)
{
   if (!mWalker)
      return;
   // This copy keeps the walker alive through advance, even if the scene is cleared meanwhile.
   std::shared_ptr<PatriaWalker> walker = mWalker;
   walker->advance(seconds);
   // The pane offers entering while the hero stands on the selected
   // territory, and the go-to button while it does not.
   SimObjectPtr<GuiPveIslandCtrl> self(this);
   if (auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList"))
   {
      const bool arrived = isHeroArrived();
      window->setPveButtonsEnabled(arrived);
      window->setGotoVisible(!arrived);
   }
   if (self && mWalker)
      updateOwnTerritory();
}

void GuiPveIslandCtrl::updateOwnTerritory()
{
   Unit* figure = mWalker ? mWalker->getFigure() : nullptr;
   if (!figure || !mIsland)
      return;
   const Point3F at = figure->getPosition();
   RayInfo hit;
   // The ray runs from 10 above the figure to 90 below it: at height 5, from 15 down to -85. The
   // face it hits is the territory's key. On a miss or a key out of range, the last territory and
   // the guards stay as they are.
   if (!gClientContainer.castRay(at + Point3F(0.0f, 0.0f, 10.0f), at - Point3F(0.0f, 0.0f, 90.0f), 1u, &hit) ||
       !isValidKey(hit.face))
      return;
   mWalker->mTerritory = hit.face;
   mWalker->mAttacking = false;
   for (const SimObjectPtr<TerritoryGuard>& guard : mGuards)
      if (guard && guard->mTerritory == hit.face)
      {
         // The first guard found on the territory decides; with none there, the flag stays false
         // from the reset above.
         mWalker->mAttacking = guard->mActive;
         break;
      }
   turnGuards();
}

void GuiPveIslandCtrl::turnGuards()
{
   const Point3F hero = mWalker->getPosition();
   for (const SimObjectPtr<TerritoryGuard>& guard : mGuards)
   {
      if (!guard)
         continue;
      const Point3F at = guard->getPosition();
      if (guard->mActive)
      {
         Point3F direction = hero - at;
         // With the hero exactly on the guard there is no direction to normalize, so the guard
         // keeps its facing.
         if (direction.len() > 0.0f)
         {
            direction.normalize();
            // Yaw is measured from the y axis: direction (0, 1) gives 0, (1, 0) about 1.57 and
            // (-1, 0) about -1.57, as acos alone cannot tell left from right. The clamp keeps
            // rounding from pushing y past 1, where acos has no result.
            F32 yaw = std::acos(std::clamp(direction.y, -1.0f, 1.0f));
            if (direction.x < 0.0f)
               yaw = -yaw;
            guard->setRenderTransform(yawAbout(at, yaw));
         }
      }
      guard->setSequence(guard->mTerritory == mWalker->mTerritory ? TerritoryGuard::AlertSequence
                                                                  : TerritoryGuard::StandSequence);
   }
}

// --- mouse ---------------------------------------------------------------------------------------------

bool GuiPveIslandCtrl::isValidKey(S32 key) const
{
   // Keys run from 0 to the node count less one. True also means that mIsland exists, which
   // handleClick relies on.
   return mIsland && key >= 0 && key < mIsland->getNodeCount();
}

void GuiPveIslandCtrl::onMouseMove(const GuiEventInfo& event)
{
   RayInfo pick;
   // pick is passed on by reference, so the handler reads what pickThrough has written whichever
   // argument is evaluated first.
   handleHover(LobbyRenderWindow::pickThrough(mRenderWindow, event.mousePoint, &pick), pick);
}

void GuiPveIslandCtrl::onMouseUp(const GuiEventInfo& event)
{
   RayInfo pick;
   handleClick(LobbyRenderWindow::pickThrough(mRenderWindow, event.mousePoint, &pick), pick);
}

void GuiPveIslandCtrl::handleHover(bool hit, const RayInfo& pick)
{
   if (mIsland)
      mIsland->hoverFromPick(hit, pick);
}

void GuiPveIslandCtrl::handleClick(bool hit, const RayInfo& pick)
{
   const S32 key = pick.face;
   if (!hit || !isValidKey(key))
      return;
   Con::printf("Material (ID: %d).", key);
   // Keeps only the low eight bits: key 5 stays 5, key 260 becomes 4.
   mLastClickedTerritory = key & 0xFF;
   if (dynamic_cast<Unit*>(pick.object))
   {
      // A click on a figure asks for the player named by the chat link and leaves selection and
      // route alone.
      if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
         coupling->requestPlayerInfo(GameServer::ServerCoupling::getChatLink()->getPlayerName());
      return;
   }
   std::shared_ptr<GameServer::PatriaMapTerritory> territory = findZoneTerritory(key);
   if (!territory)
   {
      Con::printf("Did not find territory: %d.", key);
      return;
   }
   if (!territory->isEnabled)
      return;
   // The first click on a territory only selects it; a second click on the selected one sends the
   // hero there, unless he already stands on it. Both clicks ask for its information.
   if (mWalker && mIsland->isTerritorySelected(key) && mWalker->mTerritory != key)
      startWalk(key);
   if (!mIsland)
      return;
   mIsland->setSelectedTerritory(key);
   requestInfo(key, "You have pressed on a PvE territory (ID: %d).");
}
} // namespace Thaumarchs

// --- script methods --------------------------------------------------------------------------------

namespace Thaumarchs
{
ConsoleMethod(GuiPveIslandCtrl, hasIsland, bool, 2, 2, "()")
{
   return object->getIsland() != nullptr;
}

ConsoleMethod(GuiPveIslandCtrl, getSelectedTerritory, S32, 2, 2, "()")
{
   Island3D* island = object->getIsland();
   // -1 stands for no island.
   return island ? island->getSelectedTerritory() : -1;
}

// "x y" of the territory's joint on the screen as of the last frame drawn;
// "" without an island or when the point lies outside the view's depth.
ConsoleMethod(GuiPveIslandCtrl, getTerritoryOnScreen, const char*, 3, 3, "(key)")
{
   Island3D* island = object->getIsland();
   LobbyRenderWindow* window = object->getRenderWindow();
   Point3F screen;
   if (!island || !window || !window->projectToScreen(island->getNodePosition(std::atoi(argv[2])), screen))
      return "";
   // Two ints, a space and the terminator take at most 24 of the 32 bytes. Fractions are cut off,
   // so 412.9 is reported as 412.
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(screen.x), S32(screen.y));
   return text;
}

ConsoleMethod(GuiPveIslandCtrl, walkToTerritory, void, 3, 3, "(key)")
{
   // atoi turns text that is no number into 0, which is then looked up as territory 0.
   object->walkToTerritory(std::atoi(argv[2]));
}
} // namespace Thaumarchs
