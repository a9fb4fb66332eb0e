// The lobby's islands in 3D (stormgild/gui/lobby/island/): this home island
// map and the world map's island (guiIslandCtrl.h), made once each and kept
// in the lobby frame's panes. This map owns the one LobbyRenderWindow both
// draw in; the other borrows it while shown. Each map owns the scene
// objects (island3D.h), figures (islandUnit*.h), guards and flags it makes.
// What they show comes from the game server's maps (gameserver/worldMap/).
// Main thread only. A newcomer starts here.
//
// GuiPveIslandCtrl, "PveIslandMap": the player's home island as a 3D scene
// in the lobby. Its only child is the LobbyRenderWindow that draws the
// scene and picks under the mouse; the scene is the zone's Island3D with its
// underside and sky, a TerritoryGuard per special mission, the zone's
// PatriaObjects and the hero, a PatriaWalker on spline paths.
//
// Clicks: a first click on an enabled territory selects it and asks for its
// information (PatriaMap::requestTerritoryInfo); a second click on the
// selected territory walks the hero there along neighbouring territories;
// a click on the hero asks for the player's own information. The hero's
// territory outlives the scene in "$Pref::Lobby::CurrentTerritoryId".
//
// Guards' and objects' shape names come from the server: only relative
// ".dts" names under the data root are used, anything else is skipped with
// a warning.
//
// Main thread only. Scripts (exec of the lobby sun, the unit type's
// "createUnitDataBlock") may delete anything: objects are held by safe
// pointers and checked after each such call.
#pragma once

#include "gui/core/guiControl.h"
#include "platform/iTickable.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gui/lobby/island/pveIslandMapLink.h"
#include "stormgild/gui/lobby/island/territoryGuard.h"

#include <memory>
#include <string>
#include <vector>

struct RayInfo;

namespace Thaumarchs
{
class PatriaWalker;
class UnitCustomizeData;
namespace GameServer
{
class PatriaMapTerritory;
}

class GuiPveIslandCtrl : public GuiControl,
                         public virtual ITickable,
                         public GameServer::PveIslandMapScreen,
                         public PveIslandMapLink
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiPveIslandCtrl);

   static constexpr const char* IslandStem = "vexa/data/islands/pve/patria";
   static constexpr const char* SkyShape = "vexa/data/islands/pve/skySphere/skysphere.dts";
   static constexpr const char* SunScript = "vexa/data/islands/LobbySun.cs";
   static constexpr const char* TerritoryPref = "$Pref::Lobby::CurrentTerritoryId";
   static constexpr const char* HeroPathName = "PatriaSplinePath";
   static constexpr F32 GuardOffsetX = 5.0f;
   static constexpr F32 HeroPanLimit = 120.0f;

   GuiPveIslandCtrl();
   ~GuiPveIslandCtrl() override;

   // The lobby's map, made, registered and sized to the screen when there
   // is none; null when it cannot be made.
   static GuiPveIslandCtrl* getInstance();
   // The lobby's map, never made here.
   static GuiPveIslandCtrl* findInstance();

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void setExtent(const Point2I& extent) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;

   void interpolate(F32) override {}
   void tick() override {}
   // Walks the hero, tells the panel whether it has arrived, turns the
   // guards.
   void advanceFrame(F32 seconds) override;

   // --- the screen the game-server connection talks to ----------------------------------------
   void setPatriaMap(const std::shared_ptr<GameServer::PatriaMap>& map) override;
   void loadScene(const std::shared_ptr<GameServer::PatriaMapZone>& zone) override;
   void enterZone(S32 territoryId, const std::shared_ptr<GameServer::PatriaMapZone>& zone) override
   {
      onEnterZone(territoryId, zone);
   }

   // --- the panel's link -----------------------------------------------------------------------------
   S32 getLastClickedTerritory() const override { return mLastClickedTerritory; }
   void walkToTerritory(S32 key) override;

   // --- scene ---------------------------------------------------------------------------------------------
   // Deletes the scene, keeping the hero's territory in the preference.
   void clearScene();
   U32 getSceneClears() const { return mSceneClears; }
   void createHero(const std::shared_ptr<UnitCustomizeData>& hero);
   void onEnterZone(S32 key, const std::shared_ptr<GameServer::PatriaMapZone>& zone);
   std::shared_ptr<GameServer::PatriaMapTerritory> findZoneTerritory(S32 key) const;

   // --- clicks --------------------------------------------------------------------------------------------
   // What a click does with its pick (hit false: nothing).
   void handleClick(bool hit, const RayInfo& pick);
   void handleHover(bool hit, const RayInfo& pick);

   LobbyRenderWindow* getRenderWindow() const { return mRenderWindow; }
   Island3D* getIsland() const { return mIsland; }
   IslandBottom* getIslandBottom() const { return mIslandBottom; }
   SkySphere* getSkySphere() const { return mSkySphere; }
   PatriaWalker* getWalker() const { return mWalker.get(); }
   const std::vector<SimObjectPtr<TerritoryGuard>>& getGuards() const { return mGuards; }
   const std::vector<SimObjectPtr<PatriaObject>>& getObjects() const { return mObjects; }
   const std::shared_ptr<GameServer::PatriaMapZone>& getZone() const { return mZone; }
   // Whether the hero stands, walk finished, on the selected territory.
   bool isHeroArrived() const;

   S32 mCurrentTerritory = 0;

private:
   bool isValidKey(S32 key) const;
   void deleteSceneObjects();
   // The walk of step "second click": false when no path exists.
   void startWalk(S32 key);
   void placeHero();
   bool createIsland();
   void createGuards();
   void createObjects();
   void aimCamera();
   void updateOwnTerritory();
   void turnGuards();
   void requestInfo(S32 key, const char* format);

   SimObjectPtr<LobbyRenderWindow> mRenderWindow;
   SimObjectPtr<Island3D> mIsland;
   SimObjectPtr<IslandBottom> mIslandBottom;
   SimObjectPtr<SkySphere> mSkySphere;
   std::shared_ptr<PatriaWalker> mWalker;
   S32 mLastClickedTerritory = -1;
   std::shared_ptr<GameServer::PatriaMap> mPatriaMap;
   std::shared_ptr<GameServer::PatriaMapZone> mZone;
   std::vector<SimObjectPtr<TerritoryGuard>> mGuards;
   std::vector<SimObjectPtr<PatriaObject>> mObjects;
   U32 mSceneClears = 0;
};

// Whether a shape name from the server may be loaded: a relative ".dts"
// name without ".." parts.
bool isSafeShapeName(const std::string& name);
} // namespace Thaumarchs
