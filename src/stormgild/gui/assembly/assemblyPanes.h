// The assembly screen's panes (stormgild/gui/assembly/): the unit
// information with its stats columns (guiAssemblyUnitInfo.h), the squad's
// equipment slots (guiAssemblyEquip.h), the stockpile row under them
// (guiAssemblyStockpile.h), the event information of a mission
// (guiAssemblyEventInfo.h) and the battle map of any other match
// (guiAssemblyMap.h). The assembly frame (guiFrameAssembly.h) makes them;
// scripts reach them through console methods of the members' names.
// This header holds what they share: the current match, the squads and
// item types they show, the pictures the game server names and the item
// tooltips.
//
// The panes find each other by name at the moment they need one
// ("GuiAssemblyInformation", "GuiAssemblyEquipFrame", "GuiAssemblyStockpile",
// and the screen "GUI_Assembly" that carries the tooltips); a pane that is
// missing is passed over. They read the squads (PatriaUnit) of the local
// player's unit pool and write what the player equips straight into them.
// Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "platform/iTickable.h"
#include "stormgild/gui/tooltips/guiTooltip.h"

#include <memory>
#include <string>

namespace Thaumarchs::AssemblyPanes
{
using ItemPtr = std::shared_ptr<GameServer::InventoryItem>;
using SquadPtr = std::shared_ptr<GameServer::PatriaUnit>;

// The connection controller's match, or null.
GameServer::Match* currentMatch();
// The squad of the local unit pool's assembly units with the unit id (the
// first of that id), or empty.
SquadPtr findAssemblySquad(S32 unitId);
// The item type of an item in the current match's lookup, or null.
const GameServer::EquippedItem* itemTypeOf(const GameServer::InventoryItem* item);

// A picture the game server names, inside a folder of the game's own
// (ending in '/'): only a plain file name (isPlainFileName) whose path lies
// below the mod paths is taken; anything else gives "" and shows nothing.
std::string serverPicture(const char* folder, const std::string& name);
// "vexa/data/icons/items/" + the item type's icon name; "" without one.
std::string itemPicture(const GameServer::InventoryItem* item);

// The tooltip text of an item: "Empty slot" without one; otherwise the
// descriptions of its type's modifiers, then of its ability.
std::string itemTooltipText(const GameServer::InventoryItem* item);

// The hover tooltip of a slot or a stockpile item: made on the control
// named "GUI_Assembly" (none without it), moved with the cursor, deleted
// when the cursor leaves.
class HoverTooltip
{
public:
   // Makes the tooltip with the text, at (-5000, -5000) until moved; false
   // when there is no "GUI_Assembly" or the tooltip could not be made.
   bool show(const std::string& text);
   void moveTo(const Point2I& point);
   void hide();
   GuiTooltip* get() const { return mTooltip; }

private:
   SimObjectPtr<GuiTooltip> mTooltip;
};

// Loads the picture into the texture; an empty name leaves it empty.
void loadPicture(GFXTexHandle& texture, const std::string& picture);

// The canvas cursor, each coordinate truncated, plus 40 on each axis.
Point2I tooltipPointAtCursor();
} // namespace Thaumarchs::AssemblyPanes

namespace Thaumarchs
{
// What an equipment slot and a stockpile item share: a 40 x 40 cell with
// the slot frame, the item's picture and a hover tooltip its 32-ms tick
// (of the derived cell) keeps up.
class AssemblyItemCell : public GuiControl, public ITickable
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(AssemblyItemCell);

   AssemblyItemCell() { setTicking(true); }
   // Loads the frame; the item and its picture are released.
   bool onAdd() override;
   // The tooltip goes, the pictures are released.
   void onRemove() override;

   void interpolate(F32) override {}
   void tick() override {}
   void advanceFrame(F32) override {}

   const AssemblyPanes::ItemPtr& getItem() const { return mItem; }
   bool hasIcon() const { return bool(mIcon); }
   GuiTooltip* getTooltip() const { return mTooltip.get(); }

protected:
   // The item and its picture (none: both empty).
   void holdItem(const AssemblyPanes::ItemPtr& item);
   // Draws the frame, then the picture, at the cell's offset in white.
   void drawCell(const Point2I& offset, GFXTextureObject* overlay);

   GFXTexHandle mFrame;
   GFXTexHandle mIcon;
   AssemblyPanes::ItemPtr mItem;
   AssemblyPanes::HoverTooltip mTooltip;
};
} // namespace Thaumarchs
