/*
 * Colours the territories of the island being edited from their hover, highlight and selection
 * state. Changes land in the nodes' flags or in mSelected; refreshTerritoryColours then folds both
 * into one number per territory, which tintFor turns into a material colour. Highlighting and
 * preview refresh by themselves, while selectTerritory and clearHighlights only change state and
 * leave the refresh to the caller. The distance queries read node positions and change nothing.
 */
#include "stormgild/tools/island/island3DEdit.h"

#include "gfx/materials/matInstance.h"

#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(Island3DEdit);

namespace
{
constexpr U32 kIslandFlags = TerritoryNode::Hovered | TerritoryNode::Selected | TerritoryNode::Unavailable;
} // namespace

Island3DEdit::Tint Island3DEdit::tintFor(U32 flags)
{
   // Exact combinations first, then single flags by rank.
   switch (flags)
   {
   case 7: return {1.0f, 0.5f, 1.0f, 0.5f};
   case 3: return {1.0f, 0.5f, 0.0f, 0.8f};
   case 5: return {0.5f, 0.5f, 0.5f, 0.7f};
   case 6: return {1.0f, 0.0f, 1.0f, 0.5f};
   case 9: return {0.0f, 0.5f, 1.0f, 0.1f};
   default: break;
   }
   // Sums without a case above land here: 10 (highlighted and selected) gets the highlight tint,
   // because highlight ranks above selection.
   if (flags & HighlightedFlag)
      return {1.0f, 0.5f, 0.0f, 0.6f};
   if (flags & UnavailableFlag)
      return {0.5f, 0.5f, 0.5f, 0.7f};
   if (flags & HoveredFlag)
      return {1.0f, 1.0f, 0.0f, 0.6f};
   if (flags & SelectedFlag)
      return {0.0f, 1.0f, 0.0f, 0.6f};
   return {0.0f, 0.0f, 0.0f, 0.0f};
}

U32 Island3DEdit::getEditFlags(S32 id) const
{
   const auto& all = getNodes();
   auto found = all.find(id);
   if (found == all.end())
      return 0;
   // The mask drops other node bits, which would otherwise miss tintFor's exact cases.
   return (found->second.flags & kIslandFlags) | (id == mSelected ? U32(SelectedFlag) : 0u);
}

void Island3DEdit::highlightTerritory(S32 id)
{
   setLastHighlighted(id);
   auto found = nodes().find(id);
   if (found != nodes().end())
      found->second.flags ^= TerritoryNode::Selected;
   refreshTerritoryColours();
}

void Island3DEdit::tintTerritory(S32 material, const Tint& tint) const
{
   if (MatInstance* instance = getMaterialInstance(material))
      instance->setColourOverride(true, ColorF(tint.r, tint.g, tint.b, tint.alpha));
}

void Island3DEdit::refreshTerritoryColours()
{
   for (const auto& [id, node] : getNodes())
   {
      const U32 flags = getEditFlags(id);
      if (!mPreview)
         tintTerritory(node.material, tintFor(flags));
      else if (flags & HighlightedFlag)
         tintTerritory(node.material, {0.0f, 0.0f, 0.0f, 0.5f});
   }
}

S32 Island3DEdit::getSelectedTerritory() const
{
   // The id is checked at each call, since its node may have gone after it was selected.
   return getNodes().count(mSelected) ? mSelected : -1;
}

bool Island3DEdit::hasPlainSelection() const
{
   // Only the selected territory can carry flag 8, so looking at that one is enough.
   const S32 selected = getSelectedTerritory();
   if (selected < 0)
      return false;
   const U32 flags = getEditFlags(selected);
   return flags == SelectedFlag || flags == (SelectedFlag | HoveredFlag);
}

void Island3DEdit::clearHighlights()
{
   for (auto& entry : nodes())
      entry.second.flags &= ~U32(TerritoryNode::Selected);
}

void Island3DEdit::selectTerritory(S32 id)
{
   mSelected = getNodes().count(id) ? id : -1;
}

void Island3DEdit::setPreview(bool on, const std::vector<S32>& ids)
{
   // Old highlights go first because highlightTerritory toggles: an id still lit would go out, and
   // an id listed twice ends unlit. mPreview is set before the loop because each toggle refreshes
   // by it.
   clearHighlights();
   mPreview = on;
   if (on)
      for (S32 id : ids)
         highlightTerritory(id);
   refreshTerritoryColours();
}

std::vector<S32> Island3DEdit::getTerritoryIds() const
{
   std::vector<S32> ids;
   for (const auto& entry : getNodes())
      ids.push_back(entry.first);
   return ids;
}

std::vector<S32> Island3DEdit::getHighlightedTerritories() const
{
   std::vector<S32> ids;
   for (const auto& entry : getNodes())
      if (entry.second.flags & TerritoryNode::Selected)
         ids.push_back(entry.first);
   return ids;
}

F32 Island3DEdit::getTerritoryDistance(S32 a, S32 b) const
{
   const Point3F p = getNodePosition(a), q = getNodePosition(b);
   const F32 dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
   return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<S32> Island3DEdit::findNearbyTerritories(S32 id, F32 distance) const
{
   std::vector<S32> near;
   for (const auto& entry : getNodes())
      if (entry.first != id && getTerritoryDistance(id, entry.first) <= distance)
         near.push_back(entry.first);
   return near;
}
} // namespace Thaumarchs
