// GuiAbilityExtender: the pop-up column of round ability buttons that the
// squad field shows above a squad button while the pointer is over it. Each
// entry is a button of 25 x 25 centred in a ring of 35 x 35; the entries
// stand in groups of three (a pair, then one centred above it), rising
// from the bottom. The column hides and empties itself once the pointer
// has left it and all its children. Entries are held by safe pointers.
// Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"

#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
}
class Squad;

class GuiAbilityExtender : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiAbilityExtender);

   void onRemove() override;
   // The pointer has left the column and all its children: hide and clear.
   void onMouseLeaveArea(const GuiEventInfo& event) override;

   // Appends a button for the ability of the squad and lays the column out.
   void addAbility(GameServer::Ability* ability, Squad* squad);
   // Deletes every entry's button (with its tooltip) and ring.
   void clear();
   // Places the rings and buttons for the current entries; resizes the
   // column to (n + 1) ring heights.
   void layOut();

   U32 getEntryCount() const { return U32(mEntries.size()); }
   GuiControl* getEntryButton(U32 index) const;
   GuiBitmapCtrl* getEntryRing(U32 index) const;

   Point2I mButtonExtent{25, 25};
   Point2I mOverlayExtent{35, 35};

private:
   struct Entry
   {
      SimObjectPtr<GuiControl> button;
      SimObjectPtr<GuiBitmapCtrl> ring;
   };
   std::vector<Entry> mEntries;
};
} // namespace Thaumarchs
