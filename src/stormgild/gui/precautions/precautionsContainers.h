// The bordered, scrolling panes of a precautions page. GuiPrecautionsContainer
// is a box with a scroll control and, inside it, a content control whose
// height is the scrollable height; GuiYourPrecautions lists the player's
// unused precautions of the page's kind in rows of nine buttons, sorted
// targeted first, then group, then untargeted. The enemy targets pane
// (guiEnemyTargets.h) is the other container. Buttons are held by safe
// pointers and dropped from the lists when deleted. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <vector>

namespace Thaumarchs
{
class GuiYourPrecautionsButton;

// The objects of a list of safe pointers still alive, in order.
template <class T> std::vector<T*> aliveOf(const std::vector<SimObjectPtr<T>>& list)
{
   std::vector<T*> alive;
   for (const SimObjectPtr<T>& held : list)
      if (held)
         alive.push_back(held);
   return alive;
}

class GuiPrecautionsContainer : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiPrecautionsContainer);

   bool onAdd() override;
   void onRemove() override;
   // The box, then the scroll control (width - 6, height + 12) and the
   // content (the scroll's width, its height + 4).
   void setExtent(const Point2I& extent) override;
   virtual void sortButtons() {}

   GuiExScrollCtrl* getScroll() const { return mScroll; }
   GuiControl* getContent() const { return mContent; }

protected:
   // Registers the control and adds it to the scroll control; false when it
   // could not be (it is gone then) or there is no scroll control.
   bool adoptIntoScroll(GuiControl* control);
   // Places the controls in rows of perRow from (7, 19), columnStep apart
   // and 43 pixels between rows; the content's height becomes the top of
   // the row after the last + 43 (one more row when the last one is full).
   void layoutGrid(const std::vector<GuiControl*>& controls, S32 columnStep, S32 perRow);

   // adoptIntoScroll, then the control goes to the end of the list.
   template <class T> bool addListed(std::vector<SimObjectPtr<T>>& list, T* control)
   {
      SimObjectPtr<T> added = control;
      if (!adoptIntoScroll(control) || !added)
         return false;
      list.push_back(added);
      return true;
   }
   // Drops the deleted from the list and lays the others out in the grid.
   template <class T>
   void layoutListed(std::vector<SimObjectPtr<T>>& list, S32 columnStep, S32 perRow)
   {
      std::erase_if(list, [](const SimObjectPtr<T>& held) { return held.isNull(); });
      const std::vector<T*> alive = aliveOf(list);
      layoutGrid(std::vector<GuiControl*>(alive.begin(), alive.end()), columnStep, perRow);
   }

   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiControl> mContent;
};

class GuiYourPrecautions : public GuiPrecautionsContainer
{
public:
   typedef GuiPrecautionsContainer Parent;
   DECLARE_CONOBJECT(GuiYourPrecautions);

   bool onAdd() override;
   void onRemove() override;
   void sortButtons() override;

   // Registers the button, adds it to the scroll control, lists and lays it
   // out. False when it could not be registered (it is gone then).
   bool addButton(GuiYourPrecautionsButton* button);
   void layoutButtons();
   GuiYourPrecautionsButton* getPressedButton() const;
   void unpressOthers(GuiYourPrecautionsButton* button);
   void removePressedButton();
   void clearButtons();
   void refreshButtons(U32 points, U32 maxPoints);
   // True when no button's cost lies below the points (also when empty).
   bool noneCheaperThan(U32 points, U32 maxPoints) const;

   // The listed buttons still alive, in display order.
   std::vector<GuiYourPrecautionsButton*> getButtons() const;
   GuiMLTextCtrl* getTitle() const { return mTitle; }

private:
   std::vector<SimObjectPtr<GuiYourPrecautionsButton>> mButtons;
   SimObjectPtr<GuiMLTextCtrl> mTitle;
};
} // namespace Thaumarchs
