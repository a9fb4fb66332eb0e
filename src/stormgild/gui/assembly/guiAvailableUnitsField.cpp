/*
 * Shows the player's available squads as a row of stacks, each with an icon, a cost and a count.
 * fill makes a stack for each record in the pool, ordered by unit id. From then on the count
 * belongs to the stack: taking and returning squads change it there and do not write to the
 * record. Taking goes by unit id and hands out the stack's own record, which is what returnSquad
 * later compares to find the stack again.
 */
#include "stormgild/gui/assembly/guiAvailableUnitsField.h"

#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUnitObject);
IMPLEMENT_CONOBJECT(GuiAvailableUnitsField);

namespace
{
// The picture is a 60-pixel square at the top of a stack 60 wide and 80 high, which leaves the
// strip below for the cost text at y = 62.
constexpr S32 kStackPicture = 60;

// An empty path gives an empty handle, so a squad without an icon needs no special case in
// setUnit.
GFXTexHandle loadPicture(const std::string& path)
{
   GFXTexHandle texture;
   if (!path.empty())
      texture.setFromFile(path.c_str(), &GFXDefaultGUIProfile);
   return texture;
}

GuiMLTextCtrl* buildText(GuiControl* parent, Point2I position, Point2I extent)
{
   auto* text = new GuiMLTextCtrl;
   text->setPosition(position);
   text->setExtent(extent);
   return buildScreenChild(parent, text, nullptr);
}
} // namespace

UnitType* unitTypeOf(const GameServer::PatriaUnit& record)
{
   // The id is unsigned but the lookup takes a signed one. 2147483647 is still looked up;
   // 2147483648 would turn negative in the cast and gives null instead.
   return record.getUnitId() <= U32(S32_MAX) ? UnitType::findById(S32(record.getUnitId())) : nullptr;
}

std::string squadIconPicture(const GameServer::PatriaUnit& record)
{
   UnitType* type = unitTypeOf(record);
   // The icon name is joined to a folder, so anything but a plain file name gives "", which
   // loadPicture turns into no picture.
   if (!type || !isPlainFileName(type->getUnitIcon()))
      return "";
   return "vexa/data/icons/units/square/" + type->getUnitIcon();
}

// --- a stack ------------------------------------------------------------------------------------

bool GuiUnitObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiUnitObject> self = this;
   mCountText = buildText(this, Point2I(35, 5), Point2I(20, 10));
   if (self)
      mCostText = buildText(this, Point2I(5, 62), Point2I(40, 10));
   if (!self)
      return false;
   mFrame = loadPicture("vexa/client/gui/precautions/precaution_button_frame_default");
   mSelectedOverlay = loadPicture("vexa/client/gui/precautions/precaution_button_depressed");
   mEmptyOverlay = loadPicture("vexa/client/gui/images/button_inactive");
   return true;
}

void GuiUnitObject::onRemove()
{
   Parent::onRemove();
   // The text may already have gone with the parent's clean-up; the weak pointer is then null and
   // nothing is deleted twice. It is cleared before the deletion so that no later call reaches a
   // dying text.
   if (GuiMLTextCtrl* count = mCountText)
   {
      mCountText = nullptr;
      count->deleteObject();
   }
}

void GuiUnitObject::onRender(Point2I offset, const RectI& updateRect)
{
   const RectI area(offset, Point2I(kStackPicture, kStackPicture));
   // Drawn from back to front: icon, frame, grey overlay, selection, then the texts. A stack can
   // be empty and selected at once and then shows both overlays.
   drawWholeBitmap(mIcon, area);
   drawWholeBitmap(mFrame, area);
   if (mEmpty)
      drawWholeBitmap(mEmptyOverlay, area);
   if (mSelected)
      drawWholeBitmap(mSelectedOverlay, area);
   drawChildren(offset, updateRect);
}

void GuiUnitObject::showCount()
{
   // One squad or none shows no number; from 2 on the prefix and the count are shown.
   const std::string text = mCount < 2 ? std::string() : mCountPrefix + std::to_string(mCount);
   if (mCountText)
      mCountText->setText(text.c_str(), U32(text.size()));
}

// Needs a registered stack, because onAdd makes the two texts filled here. Calling it again starts
// the count afresh from the record, forgetting squads already taken.
void GuiUnitObject::setUnit(const SquadRecord& record, GuiAvailableUnitsField* owner)
{
   mSquad = record;
   mIcon = record ? loadPicture(squadIconPicture(*record)) : GFXTexHandle();
   mOwner = owner;
   mCount = record ? record->getAvailableAmount() : 0;
   showCount();
   const std::string cost = "<bitmap:vexa/client/gui/combat/images/squad_stat_defence><just:right>" +
                            std::to_string(getCost());
   if (mCostText)
      mCostText->setText(cost.c_str(), U32(cost.size()));
}

void GuiUnitObject::takeSquad()
{
   // There is no lower limit here; takeSquadById checks that one is left before it calls this.
   // Going from 1 to 0 greys the stack.
   --mCount;
   showCount();
   if (mCount < 1)
      mEmpty = true;
}

void GuiUnitObject::returnSquad()
{
   ++mCount;
   showCount();
   mEmpty = false;
}

S32 GuiUnitObject::getCost() const
{
   UnitType* type = mSquad ? unitTypeOf(*mSquad) : nullptr;
   return type ? type->getUnitCost() : 0;
}

// --- the pane -----------------------------------------------------------------------------------

void GuiAvailableUnitsField::fill(UnitPool* pool)
{
   if (!pool)
      return;
   // Null records are dropped before sorting, since the comparison dereferences both sides.
   // Records with the same unit id keep the pool's order.
   std::vector<SquadRecord> records;
   for (const SquadRecord& record : pool->mAssemblyUnits)
      if (record)
         records.push_back(record);
   std::stable_sort(records.begin(), records.end(),
                    [](const auto& a, const auto& b) { return a->getUnitId() < b->getUnitId(); });
   SimObjectPtr<GuiAvailableUnitsField> self = this;
   // Every call starts at x = 10 and adds to mStacks without clearing it, so a second call would
   // lay its stacks over the first ones.
   S32 x = 10;
   for (const SquadRecord& record : records)
   {
      SimObjectPtr<GuiUnitObject> stack = new GuiUnitObject;
      // A stack that fails to register is not owned by anything and has to be deleted here. x does
      // not advance, so no gap is left.
      if (!stack->registerObject())
      {
         delete stack.getObject();
         continue;
      }
      // Registering runs onAdd, during which the stack or this pane may be deleted; the pane is
      // checked again after addObject.
      if (!self || !stack)
         return;
      stack->setUnit(record, this);
      stack->setPosition(Point2I(x, 10));
      stack->setExtent(Point2I(60, 80));
      addObject(stack);
      if (!self)
         return;
      mStacks.push_back(stack);
      // As wide as a stack, so they touch: 10, 70, 130.
      x += 60;
   }
}

void GuiAvailableUnitsField::select(GuiUnitObject* selected)
{
   // Sets the flag on every stack, not just the chosen one, so the earlier selection is cleared.
   // Passing null selects none.
   for (GuiUnitObject* stack : mStacks)
      if (stack)
         stack->setSelected(stack == selected);
}

SquadRecord GuiAvailableUnitsField::takeSquadById(U32 squadId)
{
   for (GuiUnitObject* stack : mStacks)
      if (stack && stack->getSquad() && stack->getSquad()->getUnitId() == squadId)
      {
         // The first stack with the id decides: if it is empty the answer is null and the search
         // ends.
         if (stack->getCount() <= 0)
            return nullptr;
         stack->takeSquad();
         return stack->getSquad();
      }
   return nullptr;
}

void GuiAvailableUnitsField::returnSquad(const SquadRecord& record)
{
   // Compares record pointers, not ids, so it must be given the record that takeSquadById
   // returned. A different record with the same unit id changes nothing.
   for (GuiUnitObject* stack : mStacks)
      if (stack && record && stack->getSquad() == record)
         stack->returnSquad();
}

void GuiAvailableUnitsField::returnSquadById(U32 squadId)
{
   // For callers that have just the id: finds the first stack with it and returns that stack's own
   // record, so the pointer comparison in returnSquad matches.
   for (GuiUnitObject* stack : mStacks)
      if (stack && stack->getSquad() && stack->getSquad()->getUnitId() == squadId)
         return returnSquad(stack->getSquad());
}
} // namespace Thaumarchs
