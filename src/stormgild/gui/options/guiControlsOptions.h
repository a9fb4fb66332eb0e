// GuiControlsOptions: the options dialog's controls page: a fixed,
// read-only table of the mouse and keyboard controls under a lobby and a
// battle heading, in a 400 x 200 scroll box with striped 17-pixel rows,
// and three check boxes (invert the mouse's axes, lock the battle camera)
// that write the record; nothing takes effect before the dialog saves.
//
// GuiExMLTextCtrl: a markup text that fills its rectangle with its
// profile's fill colour before drawing, whatever the profile's opaque flag
// says: the table's stripes.
#pragma once

#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/options/guiOptionsControl.h"

#include <vector>

namespace Thaumarchs
{
class GuiExMLTextCtrl : public GuiMLTextCtrl
{
public:
   typedef GuiMLTextCtrl Parent;
   DECLARE_CONOBJECT(GuiExMLTextCtrl);
   void onRender(Point2I offset, const RectI& updateRect) override;
};

class GuiControlsOptions : public GuiOptionsControl
{
public:
   typedef GuiOptionsControl Parent;

   static constexpr S32 RowHeight = 17;

   explicit GuiControlsOptions(OptionsSettings* settings) : Parent(settings) {}

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void addRow(const std::string& left, const std::string& right);
   void addGap();

   const std::vector<SimObjectPtr<GuiExMLTextCtrl>>& getRows() const { return mRows; }
   GuiControl* getTableContent() const { return mTableContent; }
   GuiExScrollCtrl* getTableScroll() const { return mTableScroll; }
   GuiCallbackCheckBox* getInvertXBox() const { return mInvertXBox; }
   GuiCallbackCheckBox* getInvertYBox() const { return mInvertYBox; }
   GuiCallbackCheckBox* getLockCameraBox() const { return mLockCameraBox; }

private:
   bool buildTable();
   GuiCallbackCheckBox* addCheckBox(const char* key, S32 y, void (GuiControlsOptions::*toggled)(bool));
   void invertXToggled(bool on);
   void invertYToggled(bool on);
   void lockCameraToggled(bool on);

   std::vector<SimObjectPtr<GuiExMLTextCtrl>> mRows;
   SimObjectPtr<GuiCallbackCheckBox> mInvertXBox;
   SimObjectPtr<GuiCallbackCheckBox> mInvertYBox;
   SimObjectPtr<GuiCallbackCheckBox> mLockCameraBox;
   SimObjectPtr<GuiControl> mTableContent;
   SimObjectPtr<GuiExScrollCtrl> mTableScroll;
   SimObjectPtr<GuiMLTextCtrl> mControlsHeading;
   SimObjectPtr<GuiMLTextCtrl> mFunctionHeading;
   S32 mNextRowY = 0;
   bool mDarkRow = false;
};
} // namespace Thaumarchs
