// Island3DEdit: the island shape the island connections editor shows. It is
// the lobby's Island3D (one territory per material of the shape, the
// material index being the territory's id) with the editor's own
// highlighting and colours:
//
//   flag 1  hovered       the island's hover (setHoverTerritory, clearHover)
//   flag 2  highlighted   toggled per territory (highlightTerritory), so that
//                         a territory's whole set of neighbours lights up
//   flag 4  unavailable   set by the lobby's screens only
//   flag 8  selected      the territory being edited (selectTerritory)
//
// Flags 1, 2 and 4 are the island's node flags (Hovered, Selected and
// Unavailable there); the selection is the editor's own and never shares a
// bit with the lobby's custom colour. In preview the highlighted
// territories are drawn dark and every other keeps its last tint.
// Main thread only.
#pragma once

#include "stormgild/gui/lobby/island/island3D.h"

#include <vector>

namespace Thaumarchs
{
class Island3DEdit : public Island3D
{
public:
   typedef Island3D Parent;
   DECLARE_CONOBJECT(Island3DEdit);

   enum EditFlags : U32
   {
      HoveredFlag = 1,
      HighlightedFlag = 2,
      UnavailableFlag = 4,
      SelectedFlag = 8,
   };

   // A tint: colour and alpha written into the territory's material.
   struct Tint
   {
      F32 r, g, b, alpha;
   };
   // The tint of a territory with these flags outside preview.
   static Tint tintFor(U32 flags);

   // Records the id as the last highlighted and toggles that territory's
   // highlight only; then refreshes.
   void highlightTerritory(S32 id) override;
   void refreshTerritoryColours() override;

   // The editor's flags of the territory (0 for an id no territory has).
   U32 getEditFlags(S32 id) const;
   bool isHighlighted(S32 id) const { return getEditFlags(id) & HighlightedFlag; }
   // The selected territory; -1 when none is. (Island3D's own
   // getSelectedTerritory answers the lobby's last highlighted key.)
   S32 getSelectedTerritory() const;
   // Some territory's flags are exactly 8 or 9.
   bool hasPlainSelection() const;
   // No refresh.
   void clearHighlights();
   // Selects that territory alone; an id no territory has selects none. No
   // refresh.
   void selectTerritory(S32 id);
   // Clears the highlights, stores on, highlights each id when on, refreshes.
   void setPreview(bool on, const std::vector<S32>& ids);
   bool isPreview() const { return mPreview; }
   std::vector<S32> getTerritoryIds() const;
   // The ids of the highlighted territories in table order.
   std::vector<S32> getHighlightedTerritories() const;
   // The straight-line distance between the two territories' positions.
   F32 getTerritoryDistance(S32 a, S32 b) const;
   // Every other territory whose position lies within distance (inclusive)
   // of the territory's, in id order.
   std::vector<S32> findNearbyTerritories(S32 id, F32 distance) const;

private:
   void tintTerritory(S32 material, const Tint& tint) const;

   bool mPreview = false;
   S32 mSelected = -1;
};
} // namespace Thaumarchs
