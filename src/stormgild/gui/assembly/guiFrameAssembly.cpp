/*
 * Builds the assembly screen and moves squads between the stacks, the drag icon and the deployed
 * slots. A press takes a squad out of its stack before the drag begins, so from then on the drag
 * icon holds it until dropOn either deploys it or returns it. Mouse handlers look up their target
 * through hitAt and pass the event on by its type. Panes must be built before the saved expedition
 * is restored, because that needs both the stacks and the deployed frame. Code that depends on the
 * deployed frame asks getDeployed each time and does nothing without it.
 */
#include "stormgild/gui/assembly/guiFrameAssembly.h"

#include "console/console.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/army/armyUnit.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/assembly/assemblyExits.h"
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"
#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/assembly/guiAssemblyEventInfo.h"
#include "stormgild/gui/assembly/guiAssemblyMap.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitType.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(DraggedUnit);
IMPLEMENT_CONOBJECT(GuiAssemblyStartButton);
IMPLEMENT_CONOBJECT(GuiAssemblyRetreatButton);
IMPLEMENT_CONOBJECT(GuiFrameAssembly);

namespace
{
constexpr const char* kPaneProfile = "GuiStartupProgressProfile";
constexpr const char* kPaneBackground = "vexa/client/gui/images/innerbg";
constexpr const char* kButtonBitmap = "vexa/client/gui/images/button";

// Where each pane lies before the screen is centred, and its size.
struct PanePlace
{
   Point2I position, extent;
};
constexpr PanePlace kAvailablePlace{{0, 0}, {760, 94}};
constexpr PanePlace kInfoPlace{{0, 94}, {480, 390}};
constexpr PanePlace kRightPlace{{480, 94}, {280, 290}};
constexpr PanePlace kEventPlace{{480, 384}, {280, 100}};

// A squad record as the deployed slots hold units: its type's id, name,
// icon and cost.
class SquadRecordUnit : public ArmyHq::ArmyUnit
{
public:
   // Copies the values out of the record, so the unit does not keep the record alive. The id
   // stored here is the one onRightMouseDown later hands to returnSquadById. Without a unit type
   // the name, icon and cost keep the base class's values.
   explicit SquadRecordUnit(const GameServer::PatriaUnit& record)
   {
      mTypeId = S32(record.getUnitId());
      mRecordFlag = true;
      if (UnitType* type = unitTypeOf(record))
      {
         mName = type->getUnitName();
         mIconName = type->getUnitIcon();
         mUnitCost = type->getUnitCost();
      }
   }
};

// A null squad or one without a unit type costs 0, so callers need no check of their own before
// asking canAfford.
S32 costOf(const SquadRecord& squad)
{
   UnitType* type = squad ? unitTypeOf(*squad) : nullptr;
   return type ? type->getUnitCost() : 0;
}

template <class Pane> Pane* buildPane(GuiControl* parent, Pane* pane, const PanePlace& place, const char* name = nullptr)
{
   pane->setPosition(place.position);
   pane->setExtent(place.extent);
   return buildScreenChild(parent, pane, name, {{"profile", kPaneProfile}, {"Background", kPaneBackground}});
}

template <class Button> Button* buildButton(GuiFrameAssembly* frame, Point2I position, const char* caption)
{
   auto* button = new Button;
   button->setPosition(position);
   button->setText(caption);
   button->mOwner = frame;
   // Held by a safe pointer because building may fail or lose the button; the caller then gets
   // null. Greying comes after the build, and GuiAssemblyButton::onWake keeps it through the wake.
   SimObjectPtr<Button> built = buildScreenChild(frame, button, nullptr, {{"Bitmap", kButtonBitmap}, {"Text", caption}});
   if (built)
      built->setActive(false);
   return built;
}

} // namespace

// --- the drag icon and the buttons --------------------------------------------------------------

bool DraggedUnit::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // If the profile is not found, the control goes on with the one it has.
   if (auto* profile = dynamic_cast<GuiControlProfile*>(Sim::findObject("GuiModelessButtonProfile")))
      setProfile(profile);
   mSquad = nullptr;
   return true;
}

void DraggedUnit::beginDrag(const SquadRecord& squad)
{
   mSquad = squad;
   // Dropping the old icon first keeps the last drag's picture from showing when this squad has
   // none. The drag itself works without a picture, since isDragging looks at the squad alone.
   mIcon = nullptr;
   const std::string picture = squad ? squadIconPicture(*squad) : std::string();
   if (!picture.empty())
      mIcon.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
}

void DraggedUnit::onRender(Point2I offset, const RectI&)
{
   // clear() empties only the squad and leaves the icon loaded, so the squad has to be tested too.
   if (mSquad && mIcon)
      drawWholeBitmap(mIcon, RectI(offset, getExtent()));
}

bool GuiAssemblyButton::onWake()
{
   // The flag is saved before the base wake, which may change it, and put back afterwards only if
   // it differs.
   const bool active = mActive;
   SimObjectPtr<GuiAssemblyButton> self = this;
   if (!Parent::onWake() || !self)
      return false;
   if (active != mActive)
      setActive(active);
   return true;
}

void GuiAssemblyButton::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAssemblyButton> self = this;
   // A greyed button does not pass the press to its base. The base press may delete the button,
   // hence the check before greying.
   if (mActive)
      Parent::onMouseDown(event);
   if (self)
      setActive(false);
}

void GuiAssemblyButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAssemblyButton> self = this;
   Parent::onMouseUp(event);
   if (!self)
      return;
   // The button is made active again before act(), which comes last because the action may close
   // the screen and delete the button; nothing here touches it afterwards.
   setActive(true);
   act();
}

void GuiAssemblyStartButton::act()
{
   if (GuiFrameAssembly* owner = mOwner)
      owner->startBattle();
}

void GuiAssemblyRetreatButton::act()
{
   retreatFromAssembly();
}

// --- building -----------------------------------------------------------------------------------

bool GuiFrameAssembly::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mBackground.setFromFile("vexa/client/ui/mainMenu/bg01", &GFXDefaultGUIProfile);
   SimObjectPtr<GuiFrameAssembly> self = this;
   // A failed build ends the setup but still reports success while the frame exists, so the screen
   // can come up with controls missing and no expedition restored. Later code therefore tests its
   // pane pointers.
   if (!buildPanes() || !buildButtons())
      return bool(self);
   setFirstResponder();
   // mPvp is set in buildPanes, so this test must follow it. Only the single-player screen has a
   // deployed frame to restore into.
   if (!mPvp)
      restoreDefaultExpedition();
   return bool(self);
}

bool GuiFrameAssembly::buildPanes()
{
   SimObjectPtr<GuiFrameAssembly> self = this;
   GameServer::Match* match = GameServer::ServerCoupling::getInstance()->getMatch();
   UnitPool* pool = match ? match->getLocalUnitPool() : nullptr;
   auto* available = new GuiAvailableUnitsField;
   SimObjectPtr<GuiAvailableUnitsField> kept = available;
   setScreenField(available, "profile", kPaneProfile);
   setScreenField(available, "Background", kPaneBackground);
   available->setPosition(kAvailablePlace.position);
   available->setExtent(kAvailablePlace.extent);
   // This pane is registered by hand instead of through buildPane, because it is filled between
   // its registration and its entry into the frame. An object that fails to register is still
   // owned here and must be deleted.
   if (!available->registerObject())
   {
      delete available;
      return false;
   }
   if (kept && self)
      kept->fill(pool);
   if (!kept || !self)
      return false;
   addObject(kept);
   mAvailable = kept;
   mUnitInfo = self ? buildPane(this, new GuiAssemblyUnitInfoFrame, kInfoPlace) : nullptr;
   // The match is asked for again, since scripts run while building panes may have changed it.
   // Without a match the expression gives !(false), so the screen counts as PvP and shows the map.
   match = GameServer::ServerCoupling::getInstance()->getMatch();
   mPvp = !(match && match->isSinglePlayer());
   // The cast gives both branches of the conditional the common type GuiControl*. In PvP
   // getDeployed() then finds no deployed frame, which switches off the code that depends on it.
   if (self)
      mRightPane = mPvp ? static_cast<GuiControl*>(buildPane(this, new GuiAssemblyMap, kRightPlace, "AssemblyMapFrame"))
                        : buildPane(this, new GuiAssemblyDeployedFrame, kRightPlace, "AssemblyDeployedFrame");
   if (self)
      mEventInfo = buildPane(this, new GuiAssemblyEventInfoFrame, kEventPlace);
   return bool(self);
}

bool GuiFrameAssembly::buildButtons()
{
   SimObjectPtr<GuiFrameAssembly> self = this;
   auto* dragged = new DraggedUnit;
   // At (-64, -64) with a size of 64 by 64 the icon ends exactly at the frame's top left corner,
   // out of view until updatePendingCost moves it to the cursor.
   dragged->setPosition(Point2I(-64, -64));
   dragged->setExtent(Point2I(64, 64));
   mDragged = buildScreenChild(this, dragged, nullptr);
   mDragOffset.set(0, 0);
   if (self)
      mStart = buildButton<GuiAssemblyStartButton>(this, Point2I(520, 515), "play");
   if (self)
      mRetreat = buildButton<GuiAssemblyRetreatButton>(this, Point2I(0, 515), "Retreat");
   return bool(self);
}

GuiAssemblyDeployedFrame* GuiFrameAssembly::getDeployed() const
{
   // Null in PvP, where the right pane is the map, and also once the pane has been deleted.
   return dynamic_cast<GuiAssemblyDeployedFrame*>(mRightPane.getObject());
}

bool GuiFrameAssembly::onWake()
{
   if (!Parent::onWake())
      return false;
   layout();
   if (auto sound = SoundManager::getInstance())
   {
      // The fade-out must come first; the other way round it would also catch the music just
      // started.
      sound->fadeOutAll(1000);
      sound->fadeIn("assembly_music", 1000, false);
   }
   return true;
}

// The panes keep their places relative to each other; the block of them
// is centred on the screen (from their own places, so that a second wake
// does not move them again), the buttons under its corners.
void GuiFrameAssembly::layout()
{
   const Point2I screen = currentScreenSize();
   mScreenWidth = screen.x;
   mScreenHeight = screen.y;
   // The top pane is as wide as the two columns below it (480 + 280 = 760), and the info pane as
   // high as the right column (290 + 100 = 390), so these extents give the whole block.
   const S32 w = kAvailablePlace.extent.x;
   const S32 h = kInfoPlace.extent.y + kAvailablePlace.extent.y;
   // On a 1024 by 768 screen the block is 760 by 484 and the shift (132, 142). The info pane then
   // lies at (132, 236), the retreat button at (132, 626), and the start button ends at x = 892. A
   // screen smaller than the block gives a negative shift.
   const Point2I shift(mScreenWidth / 2 - w / 2, mScreenHeight / 2 - h / 2);
   const std::pair<GuiControl*, Point2I> panes[] = {
       {mAvailable, kAvailablePlace.position},
       {mUnitInfo, kInfoPlace.position},
       {mRightPane, kRightPlace.position},
       {mEventInfo, kEventPlace.position},
   };
   for (const auto& [pane, place] : panes)
      if (pane)
         pane->setPosition(place + shift);
   if (mStart)
      mStart->setPosition(Point2I(shift.x + w - mStart->getExtent().x, shift.y + h));
   if (mRetreat)
      mRetreat->setPosition(Point2I(shift.x, shift.y + h));
}

// --- drawing ------------------------------------------------------------------------------------

void GuiFrameAssembly::updatePendingCost(const Point2I& cursor)
{
   GuiAssemblyDeployedFrame* deployed = getDeployed();
   if (mPvp || !deployed || !mDragged)
      return;
   // The offset is where the press fell inside the stack, so the icon keeps the same point under
   // the cursor: gripped at (12, 20), it lies 12 left of and 20 above the cursor.
   mDragged->setPosition(cursor - mDragOffset);
   GuiControl* hit = hitAt(cursor);
   auto* stack = dynamic_cast<GuiUnitObject*>(hit);
   // Away from the stacks the preview is the dragged squad's cost, or 0 without a drag. Over a
   // stack it is that stack's cost, but during a drag the last preview simply stays.
   if (!stack)
      deployed->setPendingCost(mDragged->isDragging() ? costOf(mDragged->getSquad()) : 0);
   else if (!mDragged->isDragging())
      deployed->setPendingCost(stack->getCost());
   // Over a deployed slot the hover cost is left as it is; anywhere else it is cleared.
   if (!dynamic_cast<GuiAssemblyDeployedUnit*>(hit))
      deployed->setHoverCost(0);
}

void GuiFrameAssembly::onRender(Point2I offset, const RectI& updateRect)
{
   captureMouse();
   if (GuiCanvas* canvas = findCanvas())
   {
      const Point2F cursor = canvas->getCursorPos();
      // This runs before the children are drawn, so the drag icon appears at this frame's cursor
      // position.
      updatePendingCost(Point2I(S32(cursor.x), S32(cursor.y)));
   }
   if (mBackground)
      drawWholeBitmap(mBackground, RectI(0, 0, mScreenWidth, mScreenHeight));
   drawChildren(offset, updateRect);
}

// --- the mouse ----------------------------------------------------------------------------------

// The control under a canvas point: the stack, slot, button or scroll
// control that holds the control hit (a caption or count text, say), else
// the control hit.
GuiControl* GuiFrameAssembly::hitAt(const Point2I& globalPoint)
{
   GuiControl* hit = findHitControl(globalToLocalCoord(globalPoint), -1);
   // The climb starts at the hit control and stops at the nearest listed type, or at the frame
   // itself. Something inside a scroll control is thus reported as the scroll control, unless a
   // stack, slot or button lies nearer.
   for (GuiControl* at = hit; at && at != this; at = at->getParent())
      if (dynamic_cast<GuiUnitObject*>(at) || dynamic_cast<GuiAssemblyDeployedUnit*>(at) ||
          dynamic_cast<GuiAssemblyButton*>(at) || dynamic_cast<GuiScrollCtrl*>(at))
         return at;
   return hit;
}

void GuiFrameAssembly::showUnit(const SquadRecord& squad)
{
   if (GuiAssemblyUnitInfoFrame* info = mUnitInfo)
      info->showUnit(squad);
}

void GuiFrameAssembly::pressStack(GuiUnitObject* stack, const GuiEventInfo& event)
{
   SimObjectPtr<GuiUnitObject> held = stack;
   GuiAssemblyDeployedFrame* deployed = getDeployed();
   if (!mPvp && mAvailable && deployed && mDragged)
   {
      SquadRecord squad;
      // The squad stays null for a stack with none left. Such a stack is still selected and shown,
      // but starts no drag.
      if (stack->getCount() > 0)
      {
         stack->takeSquad();
         squad = stack->getSquad();
      }
      mAvailable->select(stack);
      deployed->selectSlot(nullptr);
      // The squad is already out of its stack here, so one that cannot be afforded must go back at
      // once or it would be lost from the count.
      if (squad && deployed->canAfford(costOf(squad)))
      {
         mDragged->beginDrag(squad);
         mDragOffset = stack->globalToLocalCoord(event.mousePoint);
      }
      else if (squad)
         mAvailable->returnSquad(squad);
   }
   // Reached in PvP too, where a press only shows the unit.
   if (held)
      showUnit(held->getSquad());
}

void GuiFrameAssembly::onMouseDown(const GuiEventInfo& event)
{
   GuiControl* hit = hitAt(event.mousePoint);
   if (auto* stack = dynamic_cast<GuiUnitObject*>(hit))
   {
      // A second press during a drag is ignored: beginDrag would overwrite the squad being
      // carried, and it would never return to its stack.
      if (!(mDragged && mDragged->isDragging()))
         pressStack(stack, event);
      return;
   }
   if (dynamic_cast<GuiAssemblyDeployedUnit*>(hit))
      return;
   if (dynamic_cast<GuiScrollCtrl*>(hit) || dynamic_cast<GuiAssemblyStartButton*>(hit) ||
       dynamic_cast<GuiAssemblyRetreatButton*>(hit))
      return hit->onMouseDown(event);
   if (auto* item = dynamic_cast<StockpileObject*>(hit))
      item->onClick();
}

// A drop on a deployed slot deploys the squad when the frame takes it;
// anywhere else, or when refused, the squad goes back to its stack.
void GuiFrameAssembly::dropOn(GuiControl* hit)
{
   // This must be a copy: getSquad() returns a reference to the member that clear() empties on the
   // next line. The caller has checked isDragging, so the squad is not null when dereferenced
   // below.
   const SquadRecord squad = mDragged->getSquad();
   mDragged->clear();
   GuiAssemblyDeployedFrame* deployed = getDeployed();
   const bool onSlot = dynamic_cast<GuiAssemblyDeployedUnit*>(hit) != nullptr;
   if (onSlot && deployed && deployed->addUnit(std::make_shared<SquadRecordUnit>(*squad)))
      return deployed->updateSize();
   if (mAvailable)
      mAvailable->returnSquad(squad);
}

void GuiFrameAssembly::onMouseUp(const GuiEventInfo& event)
{
   GuiControl* hit = hitAt(event.mousePoint);
   // Dropping may delete the control that was hit, so it is watched from before the drop and
   // tested after it.
   SimObjectPtr<GuiControl> held = hit;
   if (!mPvp && mDragged && mDragged->isDragging())
      dropOn(hit);
   if (!held)
      return;
   if (auto* slot = dynamic_cast<GuiAssemblyEquipItem*>(hit))
   {
      if (GuiAssemblyEquipFrame* equipFrame = slot->mOwner)
         equipFrame->selectSlot(slot->mSlot);
      return;
   }
   if (dynamic_cast<GuiScrollCtrl*>(hit) || dynamic_cast<GuiAssemblyStartButton*>(hit) ||
       dynamic_cast<GuiAssemblyRetreatButton*>(hit))
      hit->onMouseUp(event);
}

void GuiFrameAssembly::onMouseDragged(const GuiEventInfo& event)
{
   if (mPvp)
      return;
   // Only scrolling needs the drag event; the drag icon follows the cursor through onRender.
   if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(hitAt(event.mousePoint)))
      scroll->onMouseDragged(event);
}

// A right press takes an equipment item off, or gives a deployed squad
// back to its stack.
void GuiFrameAssembly::onRightMouseDown(const GuiEventInfo& event)
{
   GuiControl* hit = hitAt(event.mousePoint);
   if (auto* item = dynamic_cast<GuiAssemblyEquipItem*>(hit))
      item->unequip();
   auto* slot = dynamic_cast<GuiAssemblyDeployedUnit*>(hit);
   if (!slot || !slot->getUnit())
      return;
   // The id is read first, because the slot no longer holds the unit after removeUnit.
   const S32 typeId = slot->getUnit()->getTypeId();
   SimObjectPtr<GuiFrameAssembly> self = this;
   slot->removeUnit();
   if (!self)
      return;
   // A negative id must not reach the cast: -1 would become 4294967295.
   if (mAvailable && typeId >= 0)
      mAvailable->returnSquadById(U32(typeId));
   if (GuiAssemblyDeployedFrame* deployed = getDeployed())
      deployed->updateSize();
}

// --- the exits ----------------------------------------------------------------------------------

void GuiFrameAssembly::startBattle()
{
   // With no match left there is nothing to start, so the screen is left as by the retreat button.
   if (!GameServer::ServerCoupling::getInstance()->getMatch())
      return retreatFromAssembly();
   if (GuiAssemblyDeployedFrame* deployed = getDeployed())
   {
      deployed->startBattle();
      return;
   }
   startFromAssembly();
}

void GuiFrameAssembly::restoreDefaultExpedition()
{
   const std::vector<S32> ids = splitExpedition(Con::getVariable("$Pref::Assembly::defaultExpedition"));
   // An id listed twice takes two squads. For 4, 4, 9 with a single squad of 4, the second 4
   // yields null and is skipped, and 9 still gets its turn.
   for (S32 id : ids)
   {
      // Both panes are looked up again on each pass, since adding a unit may delete them.
      GuiAssemblyDeployedFrame* deployed = getDeployed();
      if (!deployed || !mAvailable)
         return;
      const SquadRecord squad = id >= 0 ? mAvailable->takeSquadById(U32(id)) : nullptr;
      // addUnit runs only if the squad can be afforded. Either refusal puts the squad back, and a
      // cheaper one later in the list may still fit.
      if (squad && !(deployed->canAfford(costOf(squad)) &&
                     deployed->addUnit(std::make_shared<SquadRecordUnit>(*squad))))
         mAvailable->returnSquad(squad);
      deployed->updateSize();
   }
}
} // namespace Thaumarchs
