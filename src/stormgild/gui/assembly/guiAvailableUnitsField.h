// The assembly's top pane: one stack (GuiUnitObject) per squad record of
// the local player's unit pool, in ascending squad-id order from x = 10, 60
// apart, each with the unit type's picture, its cost and, from two on, the
// number still available. The assembly frame takes squads out of a stack
// for a drag and gives them back when the drag ends without effect.
//
// The records belong to the match's unit pool; a stack holds its record by
// shared pointer, so a pool emptied meanwhile leaves the stacks valid.
// Icon names come from the game server: only a plain file name below the
// unit icon folder is loaded. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitPool;
class GuiAvailableUnitsField;
class UnitType;

using SquadRecord = std::shared_ptr<GameServer::PatriaUnit>;

// The unit type of a record, or null.
UnitType* unitTypeOf(const GameServer::PatriaUnit& record);
// "vexa/data/icons/units/square/" + the type's icon; "" for no type or a
// name that is not a plain file name.
std::string squadIconPicture(const GameServer::PatriaUnit& record);

class GuiUnitObject : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiUnitObject);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setUnit(const SquadRecord& record, GuiAvailableUnitsField* owner);
   void takeSquad();
   void returnSquad();
   // The unit type's cost, 0 without record or type.
   S32 getCost() const;
   const SquadRecord& getSquad() const { return mSquad; }
   S32 getCount() const { return mCount; }
   bool isEmpty() const { return mEmpty; }
   bool isSelected() const { return mSelected; }
   void setSelected(bool selected) { mSelected = selected; }
   GuiMLTextCtrl* getCountText() const { return mCountText; }
   GuiMLTextCtrl* getCostText() const { return mCostText; }

private:
   void showCount();

   GFXTexHandle mIcon, mFrame, mSelectedOverlay, mEmptyOverlay;
   SimObjectPtr<GuiMLTextCtrl> mCountText;
   SimObjectPtr<GuiMLTextCtrl> mCostText;
   SquadRecord mSquad;
   SimObjectPtr<GuiAvailableUnitsField> mOwner;
   std::string mCountPrefix = "<just:right>";
   S32 mCount = 0;
   bool mSelected = false;
   bool mEmpty = false;
};

class GuiAvailableUnitsField : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAvailableUnitsField);

   // One stack per record of the pool, also for a record with none available.
   void fill(UnitPool* pool);
   void select(GuiUnitObject* stack);
   // The first stack of the id gives one squad; null when it has none left
   // or no stack has the id.
   SquadRecord takeSquadById(U32 squadId);
   // Every stack of the record gets one squad back.
   void returnSquad(const SquadRecord& record);
   void returnSquadById(U32 squadId);
   const std::vector<SimObjectPtr<GuiUnitObject>>& getStacks() const { return mStacks; }

private:
   std::vector<SimObjectPtr<GuiUnitObject>> mStacks;
};
} // namespace Thaumarchs
