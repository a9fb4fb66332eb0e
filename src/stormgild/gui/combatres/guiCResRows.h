// The rows of the combat result screen's frames:
//
// - GuiCResObjectContainer ("GUI_CR_Gains" in every frame): a scroll control
//   whose content stacks the rows from top to bottom in the order added.
//   Three operations apply one of the rows' three actions to every row, in
//   order (the gains frame's all-to buttons).
// - GuiCResObject: a row (abstract): three buttons side by side, left,
//   middle and right (guiCResButton.h), each calling one of the row's three
//   action slots, and a highlight drawn over them while the pointer is over
//   the row or one of its buttons. Rows are 71 pixels high; the buttons are
//   241 x 68 at x = 0, 250 and 500. Subclasses make the buttons in their
//   onAdd and add mHighlight last (addHighlight).
//
// Children are held by safe pointers; main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/combatres/guiCResButton.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"

#include <vector>

namespace Thaumarchs
{
class GuiCResObject : public GuiControl
{
public:
   typedef GuiControl Parent;

   static constexpr S32 RowHeight = 71;
   static constexpr S32 ButtonWidth = 241;
   static constexpr S32 ButtonHeight = 68;
   static constexpr S32 ButtonX[3] = {0, 250, 500};

   bool onAdd() override;
   void onRemove() override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   // The highlight is a look over the row: the pointer reaches the buttons
   // under it.
   GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1) override;

   // The actions of the three buttons.
   virtual void onLeftButton() = 0;
   virtual void onMiddleButton() = 0;
   virtual void onRightButton() = 0;
   // The pointer entered or left one of the row's buttons: the highlight
   // shows or hides; subclasses add their own work after this.
   virtual void onButtonEnter(const GuiEventInfo& event, GuiCResButton* button);
   virtual void onButtonLeave(const GuiEventInfo& event, GuiCResButton* button);

   GuiCResButton* getLeftButton() const { return mLeftButton; }
   GuiCResButton* getMiddleButton() const { return mMiddleButton; }
   GuiCResButton* getRightButton() const { return mRightButton; }
   GuiBitmapCtrl* getHighlight() const { return mHighlight; }

protected:
   // Registers and adds a button made for this row at x = ButtonX[slot],
   // 241 x 68, with its bitmap, and keeps it as the slot's button (0 left,
   // 1 middle, 2 right); answers it, or null when it could not be
   // registered or scripts deleted it.
   GuiCResButton* addButton(GuiCResButton* button, U32 slot, const char* bitmap);
   // Adds mHighlight as the row's last child, drawn over the buttons.
   void addHighlight();
   void showHighlight(bool visible);

   SimObjectPtr<GuiCResButton> mLeftButton;
   SimObjectPtr<GuiCResButton> mMiddleButton;
   SimObjectPtr<GuiCResButton> mRightButton;
   SimObjectPtr<GuiBitmapCtrl> mHighlight;
};

class GuiCResObjectContainer : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCResObjectContainer);

   bool onAdd() override;
   void onRemove() override;

   // Appends a registered row and adds it under the previous one.
   void addRow(GuiCResObject* row);
   // One action on every row, in order. Any action may run scripts; rows
   // deleted meanwhile are skipped.
   void applyLeftToAll();
   void applyMiddleToAll();
   void applyRightToAll();

   // The rows still alive, in the order added.
   std::vector<GuiCResObject*> getRows() const;
   GuiExScrollDummy* getContent() const { return mContent; }
   GuiExScrollCtrl* getScroll() const { return mScroll; }

private:
   void applyToAll(void (GuiCResObject::*action)());

   SimObjectPtr<GuiExScrollDummy> mContent;
   SimObjectPtr<GuiExScrollCtrl> mScroll;
   std::vector<SimObjectPtr<GuiCResObject>> mRowList;
};
} // namespace Thaumarchs
