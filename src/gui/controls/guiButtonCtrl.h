// The plain buttons over GuiButtonBaseCtrl, which differ only in drawing:
// - GuiButtonCtrl: a filled frame (or an outline for a borderless profile)
//   with the justified caption; the base of the bitmap buttons.
// - GuiCheckBoxCtrl: a toggle drawn as a check image from the profile's
//   bitmap array (0 off, 1 on, 2 off and held or inactive, 3 on and held)
//   followed by the caption.
// - GuiRadioCtrl: the check box as a radio button: clicking it turns it on
//   and the siblings of its groupNum off.
// - GuiBorderButtonCtrl: only outlines in the highlight font colour.
#pragma once

#include "gui/controls/guiButtonBaseCtrl.h"

class GuiButtonCtrl : public GuiButtonBaseCtrl
{
public:
   typedef GuiButtonBaseCtrl Parent;
   GuiButtonCtrl();
   DECLARE_CONOBJECT(GuiButtonCtrl);
   void onRender(Point2I offset, const RectI& updateRect) override;
};

class GuiCheckBoxCtrl : public GuiButtonBaseCtrl
{
public:
   typedef GuiButtonBaseCtrl Parent;
   // The rectangles a profile's bitmap array needs for the check images.
   static constexpr S32 CheckImageCount = 4;

   GuiCheckBoxCtrl();
   DECLARE_CONOBJECT(GuiCheckBoxCtrl);
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

protected:
   S32 mIndent = 0; // horizontal inset of the check image
};

class GuiRadioCtrl : public GuiCheckBoxCtrl
{
public:
   typedef GuiCheckBoxCtrl Parent;
   GuiRadioCtrl();
   DECLARE_CONOBJECT(GuiRadioCtrl);
};

class GuiBorderButtonCtrl : public GuiButtonBaseCtrl
{
public:
   typedef GuiButtonBaseCtrl Parent;
   DECLARE_CONOBJECT(GuiBorderButtonCtrl);
   void onRender(Point2I offset, const RectI& updateRect) override;
};
