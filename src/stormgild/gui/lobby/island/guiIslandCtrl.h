// GuiIslandCtrl, "IslandMap": the lobby's world map, the island of the zone
// the player is in, in 3D. It borrows the home island map's
// LobbyRenderWindow while it is shown (the window becomes its child) and
// builds the zone's Island3D, IslandBottom and SkySphere into it.
//
// Territories are tinted in the colour of the convergence that owns them
// (alpha 0.2); every claimed territory carries an IslandCVFlag that shows
// over its joint while Alt is held; every contested territory shows a
// capture bar with the time left above its joint. The territory under the
// mouse is highlighted; a click selects a territory and asks the battle map
// for its information; a click on an army figure asks for that player's
// information. The army figures of each zone visited live in one
// IslandUnitController per zone, kept until the control goes.
//
// The battle map ("BattleMap") tells the control of the zone entered
// (setZone) and of each territory's new state (applyTerritoryState). The
// island's shapes are "vexa/data/islands/island<zone id>/island.dts" and
// "islandBottom.dts"; a zone whose grid value is 0 has no island.
//
// Main thread only. Scripts (the lobby sun's exec, the map's onEnterZone)
// may delete anything: objects are held by safe pointers and checked after
// each such call.
#pragma once

#include "gfx/font/gFont.h"
#include "gui/core/guiControl.h"
#include "math/mRect.h"
#include "platform/iTickable.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/islandCVFlag.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"

#include <map>
#include <memory>
#include <string>

struct RayInfo;

namespace Thaumarchs
{
class IslandUnitController;
namespace GameServer
{
class BattleMap;
class BattleMapTerritory;
class BattleMapZone;
} // namespace GameServer

// The capture bar of a contested territory, in screen pixels: the black
// outline, the white fill over the elapsed share and the countdown text
// ("mm:ss") whose top-left corner is textAt.
struct CaptureBar
{
   RectI outline;
   RectI fill;
   Point2I textAt;
   std::string text;
};

// The bar of a territory whose lifted joint lies at screen (sx, sy), the bar
// width pixels wide, with remainingMs of durationMs left. A duration of 0 or
// less counts as fully elapsed.
CaptureBar makeCaptureBar(F32 sx, F32 sy, F32 width, S32 remainingMs, S32 durationMs);
// "mm:ss" of the whole seconds left, rounded up; "00:00" once none are.
std::string formatCountdown(S32 remainingMs);

class GuiIslandCtrl : public GuiControl,
                      public virtual ITickable,
                      public GameServer::IslandMapScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandCtrl);

   static constexpr const char* IslandStem = "vexa/data/islands/island";
   static constexpr const char* SkyShape = "vexa/data/islands/pve/skySphere/skysphere.dts";
   static constexpr const char* SunScript = "vexa/data/islands/LobbySun.cs";
   static constexpr const char* CaptureSound = "territory_captured";
   static constexpr F32 PanLimit = 150.0f;
   static constexpr F32 OwnerAlpha = 0.2f;
   // The capture bar stands this high above its territory's joint.
   static constexpr F32 BarLift = 10.8f;
   static constexpr F32 BarRadius = 6.0f;

   GuiIslandCtrl();
   ~GuiIslandCtrl() override;

   // The one world map, made, registered and sized to the screen when there
   // is none; null when it cannot be made.
   static GuiIslandCtrl* getInstance();
   // The one world map, never made here.
   static GuiIslandCtrl* findInstance();

   void onRemove() override;
   void setVisible(bool visible) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;

   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32) override {}

   // --- what the battle map calls -------------------------------------------------------------
   S32 getSelectedTerritory() const override { return mSelectedTerritory; }
   void setZone(const std::shared_ptr<GameServer::BattleMapZone>& zone) override;
   void territoryChanged(S32 previousOwner,
                         const std::shared_ptr<GameServer::BattleMapTerritory>& territory) override
   {
      applyTerritoryState(previousOwner, territory);
   }
   // A territory took a new state; previousOwner is its owner before it, -1
   // while a zone loads (plays no capture sound).
   void applyTerritoryState(S32 previousOwner,
                            const std::shared_ptr<GameServer::BattleMapTerritory>& territory);

   // --- the scene --------------------------------------------------------------------------------
   // Builds the zone's island, its flags and its unit controller.
   void loadZone(const std::shared_ptr<GameServer::BattleMapZone>& zone);
   // Loads the battle map's current zone, if there is one.
   void reloadCurrentZone();
   // Deletes the island, its underside, the sky and every flag.
   void clearScene();
   U32 getSceneClears() const { return mSceneClears; }

   // --- clicks -----------------------------------------------------------------------------------
   // What a click or a hover does with its pick (hit false: nothing hit).
   void handleClick(bool hit, const RayInfo& pick);
   void handleHover(bool hit, const RayInfo& pick);

   // --- the overlay ------------------------------------------------------------------------------
   // Shows every flag over its territory's joint while alt is held, else
   // hides them.
   void placeFlags(bool altHeld);
   // Whether alt is held now (the platform's key state).
   static bool isAltHeld();
   // The capture bar of a contested territory as the last frame's view
   // shows it; false when the territory is not contested or its point does
   // not project.
   bool findCaptureBar(const GameServer::BattleMapTerritory& territory, CaptureBar* bar) const;

   // The owner's colour of a convergence on the battle map (magenta without
   // a map).
   static ColorI convergenceColour(S32 convergenceId);
   void applyOwnerColour(const GameServer::BattleMapTerritory& territory);
   void refreshOwnerColours();

   LobbyRenderWindow* getRenderWindow() const { return mRenderWindow; }
   Island3D* getIsland() const { return mIsland; }
   IslandBottom* getIslandBottom() const { return mIslandBottom; }
   SkySphere* getSkySphere() const { return mSkySphere; }
   const std::shared_ptr<GameServer::BattleMapZone>& getZone() const { return mZone; }
   const std::map<S32, SimObjectPtr<IslandCVFlag>>& getTerritoryFlags() const
   {
      return mTerritoryFlags;
   }
   IslandCVFlag* findFlag(S32 territoryId) const;
   // The unit controller of the zone; null before the zone was loaded.
   IslandUnitController* findUnitController(S32 zoneId) const;

private:
   void deleteSceneObjects();
   void deleteFlags();
   void deleteFlag(S32 territoryId);
   bool createIsland(const GameServer::BattleMapZone& zone);
   // Whether the information window shows a territory or island page.
   static bool infoWindowShowsTerritory();
   void drawCaptureBars();

   SimObjectPtr<LobbyRenderWindow> mRenderWindow;
   SimObjectPtr<Island3D> mIsland;
   SimObjectPtr<IslandBottom> mIslandBottom;
   SimObjectPtr<SkySphere> mSkySphere;
   std::map<S32, SimObjectPtr<IslandCVFlag>> mTerritoryFlags;
   S32 mSelectedTerritory = -1;
   std::shared_ptr<GameServer::BattleMapZone> mZone;
   Resource<GFont> mTimerFont;
   std::map<S32, std::shared_ptr<IslandUnitController>> mUnitControllers;
   U32 mSceneClears = 0;
};
} // namespace Thaumarchs
