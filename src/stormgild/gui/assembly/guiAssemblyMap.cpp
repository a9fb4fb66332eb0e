/*
 * Draws a square minimap with markers for the match's action points, and a text naming the
 * opponent and both ratings. The text and the minimap picture are set when the pane is added.
 * Markers are a snapshot in world coordinates that refreshMarkers takes from the match; onRender
 * turns them into screen positions on each draw, using the mission area's current size. A change
 * in the action points therefore shows after another refreshMarkers.
 */
#include "stormgild/gui/assembly/guiAssemblyMap.h"

#include "game/objects/missionArea.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/assembly/assemblyExits.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyMap);

namespace
{
// The minimap square lies this far inside the pane's edges.
constexpr S32 kMapInset = 8;

struct PlayerLine
{
   std::string name;
   U32 rating = 0;
};

// A missing player or missing info gives an empty name and a rating of 0, so buildText needs no
// case of its own for it.
PlayerLine lineOf(const GameServer::MatchPlayer* player)
{
   if (!player || !player->mInfo)
      return {};
   return {player->mInfo->name, player->mInfo->pvpRating};
}
} // namespace

const char* GuiAssemblyMap::markerPicture(S32 kind)
{
   switch (kind)
   {
   case Stronghold:
      return "vexa/client/gui/combat/images/overview_type_stronghold.png";
   case Tactical:
      return "vexa/client/gui/combat/images/overview_type_tactical.png";
   case Victory:
      return "vexa/client/gui/combat/images/overview_type_victory";
   default:
      return "";
   }
}

// Types without a marker give -1, which refreshMarkers takes as a sign to skip the point.
S32 GuiAssemblyMap::markerKindOf(U32 actionPointType)
{
   switch (actionPointType)
   {
   case GameServer::ActionPoint::Stronghold:
      return Stronghold;
   case GameServer::ActionPoint::TacticalLocation:
      return Tactical;
   case GameServer::ActionPoint::VictoryLocation:
      return Victory;
   default:
      return -1;
   }
}

// The world's origin lies at the centre of the map, and y is flipped because screen y grows
// downwards. With side 200, a 512 by 512 world, a point at (128, 128) and w 16, across is 150 and
// up is 50, so the picture's corner is 142 right of and 42 below mapCorner. Both world sizes must
// be non-zero, as they are divisors.
Point2I GuiAssemblyMap::markerPoint(const Point2I& mapCorner, S32 side, const Point2I& world,
                                    const Point2I& at, S32 w)
{
   const F32 across = F32(side) * F32(at.x + world.x / 2) / F32(world.x);
   const F32 up = F32(side) * (1.0f - F32(at.y + world.y / 2) / F32(world.y));
   return Point2I(mapCorner.x + S32(across) - w / 2, mapCorner.y + S32(up) - w / 2);
}

bool GuiAssemblyMap::onAdd()
{
   SimObjectPtr<GuiAssemblyMap> self = this;
   if (!Parent::onAdd())
      return false;
   buildText();
   if (!self)
      return true;
   GameServer::Match* match = AssemblyPanes::currentMatch();
   mMinimap = nullptr;
   const std::string minimap =
       match ? AssemblyPanes::serverPicture("vexa/data/missions/", match->mMinimapFile) : "";
   if (!minimap.empty())
      mMinimap.setFromFile(minimap.c_str(), &GFXDefaultGUIProfile);
   // A starting value for getWorldSize; onRender replaces it with the mission area's extent.
   mWorldSize = Point2I(512, 512);
   refreshMarkers();
   return true;
}

void GuiAssemblyMap::buildText()
{
   GameServer::Match* match = AssemblyPanes::currentMatch();
   const PlayerLine own = lineOf(match ? match->findPlayer(match->mLocalPlayerId) : nullptr);
   const PlayerLine opponent = lineOf(match ? match->getOpponent() : nullptr);
   const std::string text = "Prepare for combat against: " + neutraliseMLText(opponent.name) +
                            "\n\nYour PvP rating: " + std::to_string(own.rating) +
                            "\nOpponents PvP rating: " + std::to_string(opponent.rating);
   auto* control = new GuiMLTextCtrl;
   control->setPosition(Point2I(kMapInset, kMapInset));
   control->setExtent(getExtent() - Point2I(2 * kMapInset, 2 * kMapInset));
   control->setText(text.c_str(), U32(text.size()));
   setScreenField(control, "Text", text);
   mText = buildScreenChild(this, control, nullptr);
}

S32 GuiAssemblyMap::refreshMarkers()
{
   mMarkers.clear();
   GameServer::Match* match = AssemblyPanes::currentMatch();
   if (!match)
      return 0;
   // Loops over a copy, so the match's own map may change without upsetting the iteration.
   for (const auto& [id, held] : std::map(match->mActionPoints))
   {
      ActionPointLocation* location = held;
      const GameServer::ActionPoint* point = location ? location->getRecord() : nullptr;
      const S32 kind = point ? markerKindOf(point->mType) : -1;
      if (kind < 0)
         continue;
      Marker marker;
      marker.x = S32(point->mX);
      marker.y = S32(point->mY);
      // A marker whose picture fails to load is still kept: it counts and can be read by index,
      // but onRender passes over it.
      if (*markerPicture(kind))
         marker.picture.setFromFile(markerPicture(kind), &GFXDefaultGUIProfile);
      mMarkers.push_back(std::move(marker));
   }
   return S32(mMarkers.size());
}

bool GuiAssemblyMap::startBattle()
{
   return startFromAssembly();
}

void GuiAssemblyMap::onRemove()
{
   deleteParts(mText);
   mMarkers.clear();
   mMinimap = nullptr;
   Parent::onRemove();
}

void GuiAssemblyMap::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The children's drawing left the clip at the last child's rectangle.
   device->setClipRect(updateRect);
   // The side follows from the pane's width, and the square sits at the bottom. A pane 300 wide
   // and 400 high gives side 284 and a corner at (8, 108), so the square ends 8 above the lower
   // edge.
   const S32 side = getExtent().x - 2 * kMapInset;
   const Point2I corner(offset.x + kMapInset, offset.y + getExtent().y - getExtent().x + kMapInset);
   // Full white leaves the pictures' colours unchanged, whatever tint earlier drawing had set.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   if (mMinimap)
      device->drawBitmapInRect(mMinimap, RectI(corner, Point2I(side, side)));
   const MissionArea* area = MissionArea::getServerObject();
   mWorldSize = area ? area->getArea().extent : Point2I(512, 512);
   // An empty area would make markerPoint divide by zero, so the default size takes its place.
   if (mWorldSize.x <= 0 || mWorldSize.y <= 0)
      mWorldSize = Point2I(512, 512);
   for (const Marker& marker : mMarkers)
   {
      if (!marker.picture)
         continue;
      // The width serves for both sides, so markers are drawn square and centred on their point.
      const S32 w = S32(marker.picture.getWidth());
      const Point2I at = markerPoint(corner, side, mWorldSize, Point2I(marker.x, marker.y), w);
      device->drawBitmapInRect(marker.picture, RectI(at, Point2I(w, w)));
   }
}

// --- script methods: the markers as tests and tools read them -------------------------

ConsoleMethod(GuiAssemblyMap, refreshMarkers, S32, 2, 2, "(): the markers again; their count")
{
   return object->refreshMarkers();
}

ConsoleMethod(GuiAssemblyMap, getMarkerPosition, const char*, 3, 3,
              "(index): \"x y\" of a marker in the world, \"\" past the markers")
{
   const S32 index = strToInt(argv[2]);
   const auto& markers = object->getMarkers();
   if (index < 0 || index >= S32(markers.size()))
      return "";
   // Two 32-bit numbers take at most 11 characters each; with the space and the terminator that
   // makes 24, within the 32 reserved.
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", markers[index].x, markers[index].y);
   return text;
}

ConsoleMethod(GuiAssemblyMap, getWorldSize, const char*, 2, 2,
              "(): \"width height\" of the world the minimap showed last")
{
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", object->getWorldSize().x, object->getWorldSize().y);
   return text;
}
} // namespace Thaumarchs
