// GuiFrameAssembly: the assembly screen of its own, built in code. The
// available squads (top), the unit information (left), the deployed army
// in a single-player mission or the battle map in any other match (right),
// the event information (lower right), the drag icon and the start and
// retreat buttons. The frame takes the mouse on every drawn frame and
// routes each event itself: a press on a stack takes one squad for a drag
// (single-player only, and only when the meter has room), a release on a
// deployed slot deploys it, anywhere else gives it back; a right press on a
// deployed slot gives its squad back to its stack.
//
// The information (with its equipment slots and stockpile), event and map
// panes are those of guiAssemblyUnitInfo.h, guiAssemblyEventInfo.h and
// guiAssemblyMap.h. The start in a single-player mission is the deployed
// frame's (once per assembly); elsewhere the waves as they are go.
//
// Every child and pane is held by a safe pointer: any script a pane runs
// may delete the frame or its panes. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "stormgild/gui/assembly/guiAssemblyEventInfo.h"
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"
#include "stormgild/gui/assembly/guiAvailableUnitsField.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"

#include <memory>

namespace Thaumarchs
{
class GuiAssemblyDeployedFrame;
class GuiFrameAssembly;

// The icon under the cursor while a squad is dragged.
class DraggedUnit : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(DraggedUnit);
   bool onAdd() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // The icon lies under the cursor: it is never the control hit there.
   bool pointInControl(const Point2I&) override { return false; }
   void beginDrag(const SquadRecord& squad);
   bool isDragging() const { return bool(mSquad); }
   const SquadRecord& getSquad() const { return mSquad; }
   void clear() { mSquad = nullptr; }

private:
   GFXTexHandle mIcon;
   SquadRecord mSquad;
};

// The screen's two buttons: created greyed (a wake keeps that, where a
// bitmap button would wake active), greyed while pressed, and the action on
// every release the frame passes on.
class GuiAssemblyButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   SimObjectPtr<GuiFrameAssembly> mOwner;

protected:
   virtual void act() = 0;
};

class GuiAssemblyStartButton : public GuiAssemblyButton
{
public:
   DECLARE_CONOBJECT(GuiAssemblyStartButton);

protected:
   void act() override;
};

class GuiAssemblyRetreatButton : public GuiAssemblyButton
{
public:
   DECLARE_CONOBJECT(GuiAssemblyRetreatButton);

protected:
   void act() override;
};

class GuiFrameAssembly : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFrameAssembly);

   bool onAdd() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;

   // Centres the panes on the screen, the buttons under them.
   void layout();
   void startBattle();
   // The saved expedition's squads go from their stacks into the slots.
   void restoreDefaultExpedition();
   // The meter's previewed amounts for the control under the cursor.
   void updatePendingCost(const Point2I& cursor);

   bool isPvp() const { return mPvp; }
   GuiAvailableUnitsField* getAvailableUnits() const { return mAvailable; }
   GuiAssemblyDeployedFrame* getDeployed() const;
   GuiAssemblyUnitInfoFrame* getUnitInfo() const { return mUnitInfo; }
   GuiControl* getRightPane() const { return mRightPane; }
   GuiAssemblyEventInfoFrame* getEventInfo() const { return mEventInfo; }
   DraggedUnit* getDragged() const { return mDragged; }
   GuiAssemblyStartButton* getStartButton() const { return mStart; }
   GuiAssemblyRetreatButton* getRetreatButton() const { return mRetreat; }

private:
   bool buildPanes();
   bool buildButtons();
   GuiControl* hitAt(const Point2I& globalPoint);
   void pressStack(GuiUnitObject* stack, const GuiEventInfo& event);
   void dropOn(GuiControl* hit);
   void showUnit(const SquadRecord& squad);

   S32 mScreenWidth = 0, mScreenHeight = 0;
   GFXTexHandle mBackground;
   SimObjectPtr<GuiAvailableUnitsField> mAvailable;
   SimObjectPtr<GuiAssemblyUnitInfoFrame> mUnitInfo;
   SimObjectPtr<GuiControl> mRightPane;
   SimObjectPtr<GuiAssemblyEventInfoFrame> mEventInfo;
   SimObjectPtr<DraggedUnit> mDragged;
   Point2I mDragOffset{0, 0};
   SimObjectPtr<GuiAssemblyStartButton> mStart;
   SimObjectPtr<GuiAssemblyRetreatButton> mRetreat;
   bool mPvp = false;
};
} // namespace Thaumarchs
