// The world map (see guiIslandCtrl.h).
#include "stormgild/gui/lobby/island/guiIslandCtrl.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "sim/sceneObject.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/territoryInfoView.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/island/islandInternal.h"
#include "stormgild/gui/lobby/island/islandUnit.h"
#include "stormgild/gui/lobby/island/islandUnitController.h"
#include "stormgild/unit/soldier/unit.h"
#include "terrain/sun.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiIslandCtrl);

using GameServer::BattleMap;
using GameServer::BattleMapTerritory;
using GameServer::BattleMapZone;

namespace
{
// Returned by convergenceColour when no battle map is registered.
const ColorI kNoMapColour(255, 0, 255, 255);
const ColorI kBarOutline(0, 0, 0, 255);
const ColorI kBarFill(255, 255, 255, 255);
const ColorI kTextOutline(0, 0, 0, 255);
const ColorI kText(255, 255, 255, 255);

using IslandScene::deleteLobbySun;
using IslandScene::placeByFields;

// Leaves the pointer empty, so a second call does nothing; clearScene can therefore run from both
// onRemove and the destructor.
template <class T> void deleteHeld(SimObjectPtr<T>& held)
{
   if (T* object = held)
      object->deleteObject();
   held = nullptr;
}
} // namespace

// --- the capture bar -------------------------------------------------------------------------

std::string formatCountdown(S32 remainingMs)
{
   // Whole seconds rounded up; a deadline just passed shows no time left.
   const S64 seconds = std::max<S64>(0, (S64(remainingMs) + 999) / 1000);
   // Sixteen bytes: a countdown of many hours still fits with its colon.
   char text[16];
   // Minutes are not carried into hours: 3600000 ms gives "60:00". 61500 ms rounds up to 62
   // seconds and gives "01:02". The sum is taken in 64 bits, so adding 999 cannot overflow near
   // the top of the S32 range.
   std::snprintf(text, sizeof(text), "%02d:%02d", S32(seconds / 60), S32(seconds % 60));
   return text;
}

CaptureBar makeCaptureBar(F32 sx, F32 sy, F32 width, S32 remainingMs, S32 durationMs)
{
   // A sixteenth of the width, held between 4 and 7 pixels: a width of 80 gives 5, 48 gives 4 and
   // 160 gives 7.
   const F32 height = std::clamp(width / 16.0f, 4.0f, 7.0f);
   // A capture of no duration is over: the share is whole, never 0 / 0.
   const F32 elapsed =
       durationMs > 0 ? std::clamp(F32(S64(durationMs) - remainingMs) / F32(durationMs), 0.0f, 1.0f)
                      : 1.0f;
   // The bar is centred on sx with its top at sy. For sx 100, sy 50, width 64 and 15000 of 60000
   // ms remaining, the outline is 64 by 4 at (68, 50), the share is 0.75, the fill is 48 by 2 at
   // (69, 51), and "00:15" stands at (68, 32).
   const F32 x0 = sx - 0.5f * width;
   CaptureBar bar;
   bar.outline = RectI(S32(x0), S32(sy), S32(width), S32(height));
   bar.fill = RectI(S32(x0 + 1.0f), S32(sy + 1.0f), S32(elapsed * width), S32(height - 2.0f));
   bar.textAt = Point2I(S32(x0), S32(sy - 18.0f));
   bar.text = formatCountdown(remainingMs);
   return bar;
}

// --- construction ------------------------------------------------------------------------------

GuiIslandCtrl::GuiIslandCtrl() = default;

GuiIslandCtrl::~GuiIslandCtrl()
{
   clearScene();
}

void GuiIslandCtrl::onRemove()
{
   Parent::onRemove();
   clearScene();
   // The 3D view is the home island map's; it goes only while it is ours.
   if (mRenderWindow && mRenderWindow->getParent() == this)
      mRenderWindow->deleteObject();
   mRenderWindow = nullptr;
   mZone.reset();
   deleteLobbySun();
}

// --- showing -------------------------------------------------------------------------------

// Showing or hiding tells the parent (whose handler may run scripts), and
// showing wakes the borrowed 3D window here (its onWake runs scripts): any
// of them may delete this control, which is checked after each.
void GuiIslandCtrl::setVisible(bool visible)
{
   SimObjectPtr<GuiIslandCtrl> self(this);
   Parent::setVisible(visible);
   if (!self)
      return;
   mTimerFont = GFont::create("verdana", 12, "vexa/system/cache/fonts", 0);
   if (visible)
   {
      GuiPveIslandCtrl* home = GuiPveIslandCtrl::findInstance();
      mRenderWindow = home ? home->getRenderWindow() : nullptr;
      if (mRenderWindow)
      {
         // The hero view borrows the window too and keeps its camera while
         // it is shown.
         // Hiding the hero view from here comes back to the world map.
         auto* heroView = dynamic_cast<GuiThaumarch3dView*>(Sim::findObject("Thaumarch3dView"));
         if (heroView)
            heroView->setReturnMap(GuiThaumarch3dView::ReturnToWorldMap);
         // The view's own visibility never changes: whether it shows its
         // figure is what counts.
         if (!heroView || !heroView->isShown())
            mRenderWindow->resetCamera();
         if (!self)
            return;
         if (mRenderWindow)
            addObject(mRenderWindow);
         if (!self)
            return;
      }
   }
   // Done for hiding and showing alike; when showing, loadZone below builds the island again.
   deleteSceneObjects();
   // Making a figure runs its unit type's script, which may delete this
   // control: the controllers are held here while they work.
   std::vector<std::shared_ptr<IslandUnitController>> controllers;
   for (const auto& [zoneId, controller] : mUnitControllers)
      controllers.push_back(controller);
   for (const std::shared_ptr<IslandUnitController>& controller : controllers)
   {
      if (visible)
         controller->attachObjects();
      else
         controller->detachObjects();
   }
   if (!self)
      return;
   deleteFlags();
   // Hiding leaves the map null and so ends at the test below. Past that point the control is
   // being shown and the battle map has a current zone.
   BattleMap* map = visible ? BattleMap::findRegistered() : nullptr;
   std::shared_ptr<BattleMapZone> zone = map ? map->getCurrentZone() : nullptr;
   if (!zone)
      return;
   // No selection survives a new showing, so loadZone sends no territory request from here.
   mSelectedTerritory = -1;
   // The order matters: loadZone makes this the current zone, so setZone finds no change, does not
   // load it a second time, and just announces it to the information window and the scripts.
   loadZone(zone);
   if (self)
      setZone(zone);
}

// --- the scene ----------------------------------------------------------------------------------

void GuiIslandCtrl::deleteSceneObjects()
{
   deleteHeld(mIsland);
   deleteHeld(mIslandBottom);
   deleteHeld(mSkySphere);
}

void GuiIslandCtrl::deleteFlag(S32 territoryId)
{
   auto found = mTerritoryFlags.find(territoryId);
   if (found == mTerritoryFlags.end())
      return;
   // The entry leaves the map before the flag is deleted, so nothing called during the deletion
   // can find it there.
   SimObjectPtr<IslandCVFlag> flag = found->second;
   mTerritoryFlags.erase(found);
   deleteHeld(flag);
}

void GuiIslandCtrl::deleteFlags()
{
   // Swapped out first, so the map is already empty while the flags are being deleted and cannot
   // change under the loop.
   std::map<S32, SimObjectPtr<IslandCVFlag>> flags;
   flags.swap(mTerritoryFlags);
   for (auto& [id, flag] : flags)
      deleteHeld(flag);
}

void GuiIslandCtrl::clearScene()
{
   ++mSceneClears;
   deleteSceneObjects();
   deleteFlags();
}

IslandCVFlag* GuiIslandCtrl::findFlag(S32 territoryId) const
{
   auto found = mTerritoryFlags.find(territoryId);
   return found == mTerritoryFlags.end() ? nullptr : found->second.getObject();
}

// Controllers stay in the map when their zone is left, so one may be found for a zone other than
// the current one. The pointer is borrowed from the map.
IslandUnitController* GuiIslandCtrl::findUnitController(S32 zoneId) const
{
   auto found = mUnitControllers.find(zoneId);
   return found == mUnitControllers.end() ? nullptr : found->second.get();
}

bool GuiIslandCtrl::createIsland(const BattleMapZone& zone)
{
   // The shapes are found by zone id: for zone 3 the path is IslandStem, then "3/island.dts".
   const std::string stem = IslandStem + std::to_string(zone.id);
   auto* island = new Island3D;
   placeByFields(island, stem + "/island.dts", "0 0 0", "1 1 1");
   mIsland = registerOrDelete(island);
   if (!mIsland)
      return false;
   mIsland->disableMissingBattleTerritories(zone);

   auto* bottom = new IslandBottom;
   placeByFields(bottom, stem + "/islandBottom.dts", "0 0 0", "1 1 1");
   mIslandBottom = registerOrDelete(bottom);

   // The sky does not depend on the zone: loadZone deletes the island and its bottom but leaves
   // the sky, so it is made again only after deleteSceneObjects.
   if (!mSkySphere)
   {
      auto* sky = new SkySphere;
      placeByFields(sky, SkyShape, "0 0 -450", "50 50 50");
      mSkySphere = registerOrDelete(sky);
   }
   // Read again because loadZone goes on to use mIsland, and the objects registered after it may
   // have led to its deletion.
   return mIsland != nullptr;
}

void GuiIslandCtrl::loadZone(const std::shared_ptr<BattleMapZone>& zone)
{
   // The figures belong to the zone being left, so they are cleared before mZone is replaced.
   // Loading the same zone again clears them too; the territory states applied below bring them
   // back.
   if (mZone)
      if (IslandUnitController* controller = findUnitController(mZone->id))
         controller->clearUnits();
   deleteFlags();
   mZone = zone;
   // A zone with a gridValue of 0 becomes the current one, but no scene is built for it.
   if (!zone || zone->gridValue == 0)
      return;
   deleteHeld(mIsland);
   deleteHeld(mIslandBottom);
   SimObjectPtr<GuiIslandCtrl> self(this);
   // The old sun goes before the script runs, so that two never light the scene. The script may
   // delete this control or load another zone; in the latter case that inner load has replaced
   // mZone, and this one stops.
   deleteLobbySun();
   Con::executef(2, "exec", SunScript);
   if (!self || mZone != zone)
      return;
   if (!createIsland(*zone))
      return;
   if (mRenderWindow)
   {
      // Panning is bounded by the box of the island just made, so it has to be set again for each
      // zone.
      mRenderWindow->mPanLimit = PanLimit;
      mRenderWindow->setPanArea(mIsland->getWorldBox());
   }
   if (!findUnitController(zone->id))
      mUnitControllers[zone->id] = std::make_shared<IslandUnitController>(mIsland, zone);
   // Loading plays no capture sound: -1 is no owner change.
   for (const auto& [key, territory] : zone->territories)
   {
      applyTerritoryState(-1, territory);
      if (!self || !mIsland || mZone != zone)
         return;
   }
   // The highlight belonged to the island just deleted and is set again on the new one. The
   // territory's details are requested again only while the information window shows its territory
   // tab.
   mIsland->setSelectedTerritory(mSelectedTerritory);
   if (BattleMap* map = BattleMap::findRegistered();
       map && infoWindowShowsTerritory() && mSelectedTerritory != -1)
   {
      map->requestTerritoryInfo(mSelectedTerritory);
      if (!self || !mIsland)
         return;
   }
   // First the tints are set for all territories, then a single refresh makes them visible.
   refreshOwnerColours();
   mIsland->refreshColours();
}

void GuiIslandCtrl::reloadCurrentZone()
{
   // Loads the battle map's current zone, which need not be the one held in mZone. Unlike a new
   // showing, it keeps the selected territory.
   BattleMap* map = BattleMap::findRegistered();
   if (std::shared_ptr<BattleMapZone> zone = map ? map->getCurrentZone() : nullptr)
      loadZone(zone);
}

void GuiIslandCtrl::setZone(const std::shared_ptr<BattleMapZone>& zone)
{
   if (!zone)
      return;
   SimObjectPtr<GuiIslandCtrl> self(this);
   // A hidden map builds no scene: the home island's view would show it.
   // The next showing builds the zone.
   if (mZone && mZone != zone && isVisible())
   {
      // Only a change from one zone to another loads here. For a first zone mZone is still empty,
      // and the scene waits for setVisible.
      loadZone(zone);
      if (!self)
         return;
   }
   else if (mZone && mZone != zone)
   {
      // The zone left takes its figures with it, as a loaded zone would:
      // the next showing would stand them on the new zone's island.
      if (IslandUnitController* controller = findUnitController(mZone->id))
         controller->clearUnits();
   }
   // Needed for the cases that did not load: a first zone, or a change while hidden.
   mZone = zone;

   GameServer::TerritoryInfoView view;
   view.isTerritory = false;
   view.zoneName = zone->name;
   view.minRating = zone->minRating;
   view.maxRating = zone->maxRating;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   // Without a server coupling the rating counts as 0, which is out of range for any zone with a
   // positive minimum.
   const S32 level = coupling ? coupling->getRating() : 0;
   // Both limits are inclusive, and a maximum of 0 means no upper limit. For a zone of 10 to 20,
   // ratings 10 and 20 fit while 9 and 21 do not; with a maximum of 0, 500 fits as well.
   view.ratingOutOfRange =
       (zone->maxRating > 0 && level > zone->maxRating) || level < zone->minRating;
   if (auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList"))
      window->showTerritoryInfo(view);
   if (!self)
      return;

   if (BattleMap* map = BattleMap::findRegistered())
   {
      const std::string id = std::to_string(zone->id);
      const std::string minimum = std::to_string(zone->minRating);
      const std::string maximum = std::to_string(zone->maxRating);
      // The count of 5 covers the method name and its four arguments.
      Con::executefObject(map, 5, "onEnterZone", id.c_str(), zone->name.c_str(), minimum.c_str(),
                          maximum.c_str());
   }
}

bool GuiIslandCtrl::infoWindowShowsTerritory()
{
   auto* window = GameServer::findScreen<GuiPatriaInfo>("GuiEventList");
   return window && window->showsTerritoryTab();
}

void GuiIslandCtrl::applyTerritoryState(S32 previousOwner,
                                        const std::shared_ptr<BattleMapTerritory>& territory)
{
   // Brings one territory's flag, figures and tint in line with its state. It needs an island, so
   // changes that arrive while none exists are dropped here; loadZone applies all states when it
   // builds one.
   if (!mIsland || !territory)
      return;
   SimObjectPtr<GuiIslandCtrl> self(this);
   const S32 id = territory->id;
   BattleMap* map = BattleMap::findRegistered();
   if (map && id == mSelectedTerritory && infoWindowShowsTerritory())
   {
      map->requestTerritoryInfo(id);
      if (!self || !mIsland)
         return;
      // Looked up again, since the request may have led to the map's removal.
      map = BattleMap::findRegistered();
   }
   // The flag is never altered in place: the old one always goes, and a new one is made only for a
   // claimed territory. A territory that has become contested thus loses its flag.
   deleteFlag(id);
   if (territory->status == GameServer::Claimed)
   {
      // From owner 3 to owner 5 the sound plays; from 3 to 3, or with -1 as the previous owner, it
      // does not.
      if (previousOwner != territory->ownerConvergence && previousOwner != -1)
         SoundManager::getInstance()->play(CaptureSound);
      if (map)
      {
         const GameServer::BattleMapConvergence& owner =
             map->findConvergence(territory->ownerConvergence);
         auto* flag = new IslandCVFlag(owner.colour.toColorF(), owner.name);
         // The territory id doubles as the index of its node on the island, here as in
         // findCaptureBar and handleClick.
         flag->mAnchor = mIsland->getNodePosition(id);
         // Stored only when the flag was really added as a child, so the map gets no empty entry.
         if (SimObjectPtr<IslandCVFlag> added = adoptChild(this, flag))
            mTerritoryFlags[id] = added;
         if (!self || !mIsland)
            return;
      }
   }
   if (mZone)
   {
      auto found = mUnitControllers.find(mZone->id);
      // Held while its figures' scripts run.
      if (std::shared_ptr<IslandUnitController> controller =
              found != mUnitControllers.end() ? found->second : nullptr)
         controller->applyTerritoryState(*territory);
   }
   if (!self || !mIsland)
      return;
   applyOwnerColour(*territory);
   // The new owner's tint shows at once, not at the next hover.
   mIsland->refreshColours();
}

ColorI GuiIslandCtrl::convergenceColour(S32 convergenceId)
{
   BattleMap* map = BattleMap::findRegistered();
   return map ? map->findConvergence(convergenceId).colour : kNoMapColour;
}

void GuiIslandCtrl::applyOwnerColour(const BattleMapTerritory& territory)
{
   if (!mIsland)
      return;
   // Owner 0 means nobody: the tint is removed rather than set to some neutral colour.
   if (territory.ownerConvergence == 0)
   {
      mIsland->clearTerritoryColour(territory.id);
      return;
   }
   ColorF colour = convergenceColour(territory.ownerConvergence).toColorF();
   // Every owner's tint gets the same alpha, whatever the convergence's own colour carries.
   colour.alpha = OwnerAlpha;
   mIsland->setTerritoryColour(territory.id, colour);
}

void GuiIslandCtrl::refreshOwnerColours()
{
   if (!mZone)
      return;
   // Only sets the tints; the caller has to follow with the island's refreshColours to show them.
   for (const auto& [key, territory] : mZone->territories)
      applyOwnerColour(*territory);
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiIslandCtrl::onMouseMove(const GuiEventInfo& event)
{
   RayInfo pick;
   // The pick is passed by reference, so the handler sees what pickThrough wrote into it,
   // whichever argument is evaluated first. The click handler below relies on this too.
   handleHover(LobbyRenderWindow::pickThrough(mRenderWindow, event.mousePoint, &pick), pick);
}

void GuiIslandCtrl::onMouseUp(const GuiEventInfo& event)
{
   RayInfo pick;
   handleClick(LobbyRenderWindow::pickThrough(mRenderWindow, event.mousePoint, &pick), pick);
}

void GuiIslandCtrl::handleHover(bool hit, const RayInfo& pick)
{
   // A miss is passed on as well, so the island learns that the mouse has left its territories.
   if (mIsland)
      mIsland->hoverFromPick(hit, pick);
}

void GuiIslandCtrl::handleClick(bool hit, const RayInfo& pick)
{
   if (!hit || !mIsland)
      return;
   // Figures come before territories: a click on one asks for its player's information and
   // returns, so the ground behind it is not selected.
   if (dynamic_cast<Unit*>(pick.object))
   {
      // The figure's player, by the chat user id the figure carries.
      S32 userId = 0;
      // The pick gives only the displayed unit, so its owner is found by searching the figures of
      // all zones' controllers. If none matches, the id stays 0, which counts as no user.
      for (const auto& [zoneId, controller] : mUnitControllers)
         for (const auto& [playerId, unit] : controller->getUnits())
            if (unit->getDisplayUnit() == pick.object)
               userId = unit->mUserId;
      GameServer::ChatLink* chat = GameServer::ServerCoupling::getChatLink();
      // A user the chat does not know gives null, and then no request is sent.
      std::shared_ptr<Chat::User> user = userId && chat ? chat->findUserById(U32(userId)) : nullptr;
      if (GameServer::ServerCoupling* coupling =
              user ? GameServer::ServerCoupling::findInstance() : nullptr)
         coupling->requestPlayerInfo(user->name);
      return;
   }
   // The face number of the hit serves as node index and territory id at once. It is checked
   // against the node count first, and a node without a territory in this zone ends the click
   // below.
   const S32 material = pick.face;
   if (material < 0 || material >= mIsland->getNodeCount())
      return;
   Con::printf("Material (ID: %d).", material);
   std::shared_ptr<BattleMapTerritory> territory = mZone ? mZone->findTerritory(material) : nullptr;
   if (!territory)
   {
      Con::printf("Did not find territory: %d.", material);
      return;
   }
   mSelectedTerritory = territory->id;
   mIsland->setSelectedTerritory(material);
   SimObjectPtr<GuiIslandCtrl> self(this);
   // Unlike loadZone, a click requests the details whichever tab the information window shows.
   if (BattleMap* map = BattleMap::findRegistered())
      map->requestTerritoryInfo(mSelectedTerritory);
   if (!self)
      return;
   Con::printf("You have pressed on a PvE territory (ID: %d).", mSelectedTerritory);
   // The shared pointer keeps the territory valid even if the request changed the zone, and
   // applyOwnerColour checks the island itself.
   applyOwnerColour(*territory);
}

// --- drawing -----------------------------------------------------------------------------------

bool GuiIslandCtrl::isAltHeld()
{
   return (Input::getHeldModifiers() & SI_ALT) != 0;
}

void GuiIslandCtrl::placeFlags(bool altHeld)
{
   for (const auto& [id, flag] : mTerritoryFlags)
   {
      if (!flag)
         continue;
      if (!altHeld)
      {
         // Tested first, so setVisible runs only on a change and not in every frame.
         if (flag->isVisible())
            flag->setVisible(false);
         continue;
      }
      if (!flag->isVisible())
         flag->setVisible(true);
      Point3F screen;
      // Centred on the anchor, with the flag's top at its height: a point at x 400 and a flag 60
      // wide give 370. The flag is tested again because showing it may have deleted it. When the
      // projection fails, it stays where it was.
      if (flag && mRenderWindow && mRenderWindow->projectToScreen(flag->mAnchor, screen))
         flag->setPosition(Point2I(S32(screen.x) - flag->getExtent().x / 2, S32(screen.y)));
   }
}

bool GuiIslandCtrl::findCaptureBar(const BattleMapTerritory& territory, CaptureBar* bar) const
{
   GFXDevice* device = GFXDevice::getActive();
   // Only contested territories have a bar. The output is written on success alone, so callers
   // must not use it after false.
   if (!device || !mRenderWindow || !mIsland || territory.status != GameServer::Contested)
      return false;
   Point3F lifted = mIsland->getNodePosition(territory.id);
   // Lifted in world units before projecting, so the gap between node and bar changes with the
   // zoom like the island does.
   lifted.z += BarLift;
   Point3F screen;
   if (!mRenderWindow->projectToScreen(lifted, screen))
      return false;
   const Point3F camera = mRenderWindow->getOrbitPosition();
   // The bar stands for a fixed radius in the world, seen from the camera's distance to the point,
   // so it narrows as the camera moves away; makeCaptureBar limits only its height.
   const F32 width = device->projectRadiusPixels((camera - lifted).len(), BarRadius);
   *bar = makeCaptureBar(screen.x, screen.y, width, territory.getRemainingMs(),
                         territory.captureDuration);
   return true;
}

void GuiIslandCtrl::drawCaptureBars()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   GFont* font = mTimerFont.getObject();
   // Relies on onRender having checked that there is a zone.
   for (const auto& [key, territory] : mZone->territories)
   {
      CaptureBar bar;
      if (!findCaptureBar(*territory, &bar))
         continue;
      device->drawRectOutlineI(bar.outline, kBarOutline);
      // Right after a capture starts, the fill is narrower than a pixel and truncates to 0, so
      // just the outline is drawn.
      if (bar.fill.extent.x > 0 && bar.fill.extent.y > 0)
         device->fillRectI(bar.fill, kBarFill);
      if (!font)
         continue;
      const Point2I at = bar.textAt;
      // The text's border is the same text drawn four times in black, one pixel off along each
      // diagonal. The white copy must come last to lie on top.
      device->mBitmapModulation = kTextOutline;
      for (const Point2I& shift : {Point2I(1, 1), Point2I(-1, -1), Point2I(-1, 1), Point2I(1, -1)})
         device->drawText(font, at + shift, bar.text.c_str());
      device->mBitmapModulation = kText;
      device->drawText(font, at, bar.text.c_str());
   }
}

void GuiIslandCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiIslandCtrl> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   if (!mIsland || !mZone)
      return;
   // The children have been drawn by now, so flags shown or moved here appear with the next frame.
   placeFlags(isAltHeld());
   // The children left the device clipped to the last one drawn, and the
   // 3D view its depth test: the overlay is flat and over everything.
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // The overlay stays within both this control and the area being redrawn; if the two do not
      // meet, there is nothing to draw.
      RectI clip(offset, getExtent());
      if (!clip.intersect(updateRect))
         return;
      device->setClipRect(clip);
      device->setupFixedFunction2D();
      device->setRenderState(GFXRSZEnable, 0);
   }
   drawCaptureBars();
}
} // namespace Thaumarchs

// --- script methods -------------------------------------------------------------------------

namespace Thaumarchs
{
ConsoleMethod(GuiIslandCtrl, getSelectedTerritory, S32, 2, 2, "()")
{
   return object->getSelectedTerritory();
}

ConsoleMethod(GuiIslandCtrl, reloadCurrentZone, void, 2, 2, "()")
{
   object->reloadCurrentZone();
}

ConsoleMethod(GuiIslandCtrl, hasIsland, bool, 2, 2, "()")
{
   return object->getIsland() != nullptr;
}

// "x y" of the territory's joint on the screen as of the last frame drawn,
// lifted by lift; "" without an island or when the point lies outside the
// view's depth.
ConsoleMethod(GuiIslandCtrl, getTerritoryOnScreen, const char*, 3, 4, "(territoryId, [lift])")
{
   Island3D* island = object->getIsland();
   LobbyRenderWindow* window = object->getRenderWindow();
   // The first two entries of argv are the method and the object, so the script's own arguments
   // start at index 2. The zero point only stands in until the island is tested below.
   Point3F at = island ? island->getNodePosition(std::atoi(argv[2])) : Point3F(0.0f, 0.0f, 0.0f);
   if (argc > 3)
      at.z += F32(std::atof(argv[3]));
   Point3F screen;
   if (!island || !window || !window->projectToScreen(at, screen))
      return "";
   // The text must outlive this call, so it goes into the console's return buffer. Two 32-bit
   // numbers with a space take at most 24 bytes including the terminator.
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(screen.x), S32(screen.y));
   return text;
}

// "x y width height remainingMs durationMs" of the territory's capture bar
// outline as the last frame drew it; "" when it draws none.
ConsoleMethod(GuiIslandCtrl, getCaptureBar, const char*, 3, 3, "(territoryId)")
{
   const std::shared_ptr<GameServer::BattleMapZone>& zone = object->getZone();
   std::shared_ptr<GameServer::BattleMapTerritory> territory =
       zone ? zone->findTerritory(std::atoi(argv[2])) : nullptr;
   CaptureBar bar;
   // Asks the function that drawing uses, so a script gets the same geometry. An unknown id, or a
   // territory that is not contested, gives "".
   if (!territory || !object->findCaptureBar(*territory, &bar))
      return "";
   // Six 32-bit numbers with their spaces and the terminator need at most 72 bytes.
   char* text = Con::getReturnBuffer(96);
   std::snprintf(text, 96, "%d %d %d %d %d %d", bar.outline.point.x, bar.outline.point.y,
                 bar.outline.extent.x, bar.outline.extent.y, territory->getRemainingMs(),
                 territory->captureDuration);
   return text;
}

// "x y width height visible" of the territory's flag on the screen; "" without one.
ConsoleMethod(GuiIslandCtrl, getFlagRect, const char*, 3, 3, "(territoryId)")
{
   IslandCVFlag* flag = object->findFlag(std::atoi(argv[2]));
   if (!flag)
      return "";
   // The flag's position is relative to its parent, so its corner is converted to screen
   // coordinates. A hidden flag still reports a rectangle, with 0 as the last number.
   const Point2I corner = flag->localToGlobalCoord(Point2I(0, 0));
   char* text = Con::getReturnBuffer(64);
   std::snprintf(text, 64, "%d %d %d %d %d", corner.x, corner.y, flag->getExtent().x,
                 flag->getExtent().y, flag->isVisible() ? 1 : 0);
   return text;
}
} // namespace Thaumarchs
