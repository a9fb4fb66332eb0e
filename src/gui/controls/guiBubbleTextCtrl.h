// GuiBubbleTextCtrl: a static text that, when clicked, opens a small
// modeless dialog at the mouse showing its own text as markup (a
// GuiMLTextCtrl in a frame). The control captures the mouse while the
// bubble is open, so the next click anywhere closes it again and deletes
// the dialog, the frame and the markup text.
//
// The profiles "GuiModelessDialogProfile", "GuiBubblePopupProfile" and
// "GuiBubbleTextProfile" are the scripts' data. The three controls belong
// to the simulation; the control follows them by safe pointers, as scripts
// may delete them while the bubble is open. Main thread only.
#pragma once

#include "gui/controls/guiTextCtrl.h"

class GuiMLTextCtrl;

class GuiBubbleTextCtrl : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;
   DECLARE_CONOBJECT(GuiBubbleTextCtrl);

   void onMouseDown(const GuiEventInfo& event) override;
   // An open bubble goes with its control.
   void onRemove() override;

   bool isPopupOpen() const { return mPopupOpen; }
   GuiControl* getDialog() const { return mDlg; }
   GuiControl* getPopup() const { return mPopup; }
   GuiMLTextCtrl* getMarkupText() const { return mMLText; }

private:
   void openPopup(const Point2I& at);
   void closePopup();
   // Deletes whichever of the three controls still exist.
   void deleteBubble();

   bool mPopupOpen = false;
   SimObjectPtr<GuiControl> mDlg;
   SimObjectPtr<GuiControl> mPopup;
   SimObjectPtr<GuiMLTextCtrl> mMLText;
};
