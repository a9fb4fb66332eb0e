// LobbyMinimap: the world map's zones as a 10 x 10 grid over the map
// picture, on the world page of the home island's information window,
// registered as "LobbyMinimap". The zone the player is in is highlighted and
// named with its rating band above the picture (green when the player's
// rating fits the band, red otherwise); hovering over an accessible zone
// shows what fighting there means for the player; clicking another zone
// moves there, after a confirmation when a contest is pending (moving
// withdraws it). Zones come from the world map registered as "BattleMap";
// without it the picture and grid show and the mouse does nothing. Main
// thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <memory>

namespace Thaumarchs
{
class LobbyMinimap : public GuiControl, public GameServer::LobbyMinimapScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(LobbyMinimap);

   // The picture's top left inside the control, and its cells per side.
   static constexpr S32 MapX = 10;
   static constexpr S32 MapY = 42;
   static constexpr S32 Cells = 10;

   LobbyMinimap();
   ~LobbyMinimap() override;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   virtual void onTimerTick();

   // LobbyMinimapScreen: the zone line names the current zone again.
   void refresh() override { updateZoneText(); }
   void updateZoneText();

   // The zone id under a point of the screen; false off the grid, on its
   // right or bottom border, and without a world map.
   bool gridHit(const Point2I& screenPoint, S32& zoneId) const;
   // The zone's tooltip text for the local player.
   std::string zoneTooltipText(S32 zoneId) const;
   void moveConfirmed();

   Point2I mMapSize{210, 210};
   GuiMLTextCtrl* getZoneText() const { return mZoneText; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

private:
   void showZoneTooltip(S32 zoneId, const Point2I& at);
   void hideTooltip();

   S32 mCurrentZone = 0;
   S32 mRequestedZone = 0;
   SimObjectPtr<GuiMLTextCtrl> mZoneText;
   GFXTexHandle mMapTexture;
   GFXTexHandle mHighlightTexture;
   std::unique_ptr<ScheduledTooltip> mTooltip;
   std::shared_ptr<CallbackTimer> mTimer;
};
} // namespace Thaumarchs
