/*
 * Draws the zone grid with the current zone's cell lit, turns mouse positions into zone ids and
 * acts on them. Drawing and hit testing share one numbering, row by row from 1, so a change to
 * either needs the other. Hovering creates a tooltip whose delay runs on a timer; a click moves at
 * once or opens a question box, whose answer comes back later and uses the zone stored beforehand.
 * The world map is looked up anew for each use, so no pointer to it is kept between events.
 */
#include "stormgild/gui/lobby/island/lobbyMinimap.h"

#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(LobbyMinimap);

namespace
{
using GameServer::BattleMap;
using GameServer::BattleMapZone;

constexpr S32 kTooltipDelayMs = 300;

// A zone the player may move to: known and holding territories.
std::shared_ptr<BattleMapZone> accessibleZone(BattleMap* map, S32 zoneId)
{
   // A missing map and an unknown id both end as null here, and a zone without territories is
   // treated the same way, so callers need a single test before offering a tooltip or a move.
   std::shared_ptr<BattleMapZone> zone = map ? map->findZone(zoneId) : nullptr;
   return zone && !zone->territories.empty() ? zone : nullptr;
}

S32 localRating()
{
   return GameServer::ServerCoupling::getInstance()->getRating();
}

// Starts with a space so that it can follow a name directly: limits 100 and 200 after "Vale" give
// "Vale (100 - 200)".
std::string band(const BattleMapZone& zone)
{
   return " (" + std::to_string(zone.minRating) + " - " + std::to_string(zone.maxRating) + ")";
}
} // namespace

LobbyMinimap::LobbyMinimap()
{
   // The timer ticks from construction until onRemove drops it, so its callback has to cope with
   // there being no tooltip.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&LobbyMinimap::onTimerTick);
   mTimer->setTicking(true);
}

LobbyMinimap::~LobbyMinimap() = default;

bool LobbyMinimap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Goes null if this control is deleted while the text line is being built; onAdd then reports
   // failure.
   SimObjectPtr<LobbyMinimap> self = this;
   mMapTexture.setFromFile("vexa/client/ui/lobby/minimap", &GFXDefaultGUIProfile);
   mHighlightTexture.setFromFile("vexa/client/ui/lobby/patriagrid_h", &GFXDefaultGUIProfile);
   auto* line = new GuiMLTextCtrl;
   line->resize(Point2I(10, 15), Point2I(214, 12));
   mZoneText = buildScreenChild<GuiMLTextCtrl>(this, line, nullptr,
                                               {{"Profile", "gui_profile_small_ml_text"}});
   return self != nullptr;
}

void LobbyMinimap::onRemove()
{
   mMapTexture = nullptr;
   mHighlightTexture = nullptr;
   deleteParts(mZoneText);
   mTooltip.reset();
   mTimer.reset();
   Parent::onRemove();
}

void LobbyMinimap::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   const Point2I origin = offset + Point2I(MapX, MapY);
   const Point2I size = mMapSize;
   if (device)
   {
      drawWholeBitmap(mMapTexture, RectI(origin, size));
      const ColorI black(0, 0, 0, 255);
      for (S32 i = 1; i < Cells; ++i)
      {
         // Multiplying before dividing keeps the rounding of each line under a pixel. With the
         // default 210 the lines fall on multiples of 21, the cell size gridHit uses.
         const F32 y = F32(origin.y + i * size.y / Cells);
         const F32 x = F32(origin.x + i * size.x / Cells);
         device->drawLine(F32(origin.x), y, F32(origin.x + size.x), y, black);
         device->drawLine(x, F32(origin.y), x, F32(origin.y + size.y), black);
      }
      BattleMap* map = BattleMap::findRegistered();
      // The conditional yields a temporary whose life this reference extends, so the zone is held
      // until the block ends.
      const std::shared_ptr<BattleMapZone>& zone =
          map ? map->getCurrentZone() : std::shared_ptr<BattleMapZone>();
      GFXTextureObject* highlight = mHighlightTexture;
      // A zone implies a map here, and the width test guards the divisions below.
      if (highlight && zone && map->getWidth() > 0)
      {
         mCurrentZone = zone->id;
         const S32 columns = map->getWidth();
         // The inverse of gridHit. With width 10, zone 23 gives 22 / 10 = row 2 and 22 - 20 =
         // column 2; the extra pixel in the position keeps the picture off the grid lines.
         const S32 row = (zone->id - 1) / columns;
         const S32 column = (zone->id - 1) - columns * row;
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         device->drawBitmapAt(highlight, origin + Point2I(column * size.x / Cells + 1,
                                                          row * size.y / Cells + 1));
      }
   }
   drawChildren(offset, updateRect);
}

// Without a current zone the line keeps its last text. Both ends of the band belong to it: with
// 100 to 200, a rating of 200 is still green.
void LobbyMinimap::updateZoneText()
{
   BattleMap* map = BattleMap::findRegistered();
   const std::shared_ptr<BattleMapZone> zone = map ? map->getCurrentZone() : nullptr;
   if (!zone)
      return;
   const S32 rating = localRating();
   const bool outside = rating < zone->minRating || zone->maxRating < rating;
   setPaneMarkup(mZoneText, "<just:center><color:9ed5ff>" + neutraliseMLText(zone->name) +
                                (outside ? "<color:ea3f3f>" : "<color:4bbd2d>") + band(*zone));
}

// Success also means that a map is registered, and onMouseUp relies on that. The id is left
// untouched on failure.
bool LobbyMinimap::gridHit(const Point2I& screenPoint, S32& zoneId) const
{
   BattleMap* map = BattleMap::findRegistered();
   // A picture smaller than the grid has cells of no size: nothing is hit.
   const S32 cellWidth = mMapSize.x / Cells;
   const S32 cellHeight = mMapSize.y / Cells;
   if (!map || cellWidth <= 0 || cellHeight <= 0)
      return false;
   const Point2I local = globalToLocalCoord(screenPoint) - Point2I(MapX, MapY);
   // Floor matters left of and above the picture: 5 pixels outside gives -5 / 21, which floors to
   // -1 and is rejected, while integer division would give 0 and hit the first cell.
   const S32 column = S32(std::floor(F32(local.x) / F32(cellWidth)));
   const S32 row = S32(std::floor(F32(local.y) / F32(cellHeight)));
   if (column < 0 || column >= map->getWidth() || row < 0 || row >= map->getHeight())
      return false;
   zoneId = row * map->getWidth() + column + 1;
   return true;
}

std::string LobbyMinimap::zoneTooltipText(S32 zoneId) const
{
   std::shared_ptr<BattleMapZone> zone = accessibleZone(BattleMap::findRegistered(), zoneId);
   if (!zone)
      return "";
   const S32 rating = localRating();
   std::string text = "<color:9ed5ff>" + neutraliseMLText(zone->name) + band(*zone) + "\n";
   // A maximum of 0 counts as no upper limit here: with a minimum of 1500 and a maximum of 0, a
   // rating of 1800 may battle.
   if (rating < zone->minRating)
      text += "<color:ea3f3f>" + screenPhrase("lobby_tooltip_cannotbattle_low");
   else if (zone->maxRating > 0 && zone->maxRating < rating)
      text += "<color:ea3f3f>" + screenPhrase("lobby_tooltip_cannotbattle_high");
   else
      text += "<color:4bbd2d>" + screenPhrase("lobby_tooltip_canbattle");
   if (zoneId == mCurrentZone)
      text += "\n<color:ffffff>" + screenPhrase("lobby_tooltip_visitingisland");
   return text;
}

void LobbyMinimap::showZoneTooltip(S32 zoneId, const Point2I& at)
{
   // Mouse moves keep arriving during the delay; keeping the existing tooltip stops each of them
   // from restarting the wait.
   if (mTooltip)
      return;
   mTooltip = std::make_unique<ScheduledTooltip>(zoneTooltipText(zoneId));
   mTooltip->schedule(kTooltipDelayMs, true, at);
}

void LobbyMinimap::hideTooltip()
{
   if (mTooltip)
      mTooltip->schedule(0, false, Point2I(0, 0));
}

void LobbyMinimap::onMouseMove(const GuiEventInfo& event)
{
   SimObjectPtr<LobbyMinimap> self = this;
   Parent::onMouseMove(event);
   if (!self)
      return;
   S32 zoneId = 0;
   if (gridHit(event.mousePoint, zoneId) && accessibleZone(BattleMap::findRegistered(), zoneId))
      showZoneTooltip(zoneId, event.mousePoint);
   else
      mTooltip.reset();
}

void LobbyMinimap::onMouseUp(const GuiEventInfo& event)
{
   // A press that began here but is released elsewhere does nothing.
   if (!cursorInControl())
      return;
   SimObjectPtr<LobbyMinimap> self = this;
   S32 zoneId = 0;
   BattleMap* map = BattleMap::findRegistered();
   if (gridHit(event.mousePoint, zoneId))
   {
      mCurrentZone = zoneId;
      const std::shared_ptr<BattleMapZone>& current = map->getCurrentZone();
      if (current && current->id != zoneId && accessibleZone(map, zoneId))
      {
         // With -1 no territory is being contested, so the move has nothing to withdraw and needs
         // no question.
         if (map->getAttackedTerritory() == -1)
            map->moveToZone(zoneId);
         else if (GameServer::findScreen<GuiControl>("GUI_Lobby"))
         {
            // Stored before the box opens because moveConfirmed takes no argument and runs only
            // once the player answers.
            mRequestedZone = zoneId;
            auto* box = new GuiMessageBox(screenPhrase("battlemap_leavezoneconfirm_header"),
                                          screenPhrase("battlemap_leavezoneconfirm"),
                                          GuiMessageBox::TypeQuestion, "", "");
            box->mYesCallback.bind(this, &LobbyMinimap::moveConfirmed);
            openMessageBoxIn("GUI_Lobby", box);
         }
      }
   }
   // The move or the box may have deleted this control, so members are touched only after this
   // test.
   if (self)
      hideTooltip();
}

// The map is looked up again since it may have gone while the question stood open.
void LobbyMinimap::moveConfirmed()
{
   if (BattleMap* map = BattleMap::findRegistered())
      map->moveToZone(mRequestedZone);
}

void LobbyMinimap::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<LobbyMinimap> self = this;
   Parent::onMouseLeave(event);
   if (self)
      hideTooltip();
}

void LobbyMinimap::onTimerTick()
{
   if (mTooltip)
      mTooltip->tick();
}
} // namespace Thaumarchs
