// The assembly screen's battle map of a player-versus-player match (right
// pane, "AssemblyMapFrame" in the management frame): the opponent's name
// and both ratings, the mission's minimap in a square 8 pixels inside the
// pane's left, right and bottom edges, and on it a marker for each
// strategic location: the match's action points of types 11 (stronghold),
// 9 (tactical) and 10 (victory) as kinds 0, 1 and 2.
//
// A marker at world (x, y) is drawn centred at
//   left + trunc(side * (x + W/2) / W),  top + trunc(side * (1 - (y + H/2) / H))
// for a W x H world (the mission area's, or 512 x 512 without one) centred
// on the origin: larger y is higher on the map. The opponent's name comes
// from the game server and is shown as plain text; the minimap only when
// it is a plain file name below the mod paths. The three lines are English
// in every language. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiAssemblyMap : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyMap);

   enum MarkerKind : S32
   {
      Stronghold = 0,
      Tactical = 1,
      Victory = 2,
   };
   struct Marker
   {
      GFXTexHandle picture; // none for a kind without one
      S32 x = 0;
      S32 y = 0;
   };

   // The picture of a marker kind; "" for any other kind.
   static const char* markerPicture(S32 kind);
   // The marker kind of an action point type; -1 for one that is no
   // strategic location.
   static S32 markerKindOf(U32 actionPointType);
   // Where a marker of width w at world (x, y) is drawn on a minimap square
   // of side at (left, top) for a world of width x height.
   static Point2I markerPoint(const Point2I& mapCorner, S32 side, const Point2I& world,
                              const Point2I& at, S32 w);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Makes the markers again from the match's action points (those come
   // as the match runs); answers how many there are.
   S32 refreshMarkers();
   // The start of a player-versus-player assembly: the item changes
   // logged and the set-up sent (the retreat without a match); whether it
   // went.
   bool startBattle();

   GuiMLTextCtrl* getText() const { return mText; }
   const std::vector<Marker>& getMarkers() const { return mMarkers; }
   bool hasMinimap() const { return bool(mMinimap); }
   const Point2I& getWorldSize() const { return mWorldSize; }

private:
   void buildText();

   Point2I mWorldSize{512, 512};
   GFXTexHandle mMinimap;
   std::vector<Marker> mMarkers;
   SimObjectPtr<GuiMLTextCtrl> mText;
};
} // namespace Thaumarchs
