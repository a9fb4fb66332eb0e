// GuiBubbleTextCtrl: opening and closing the bubble.
#include "gui/controls/guiBubbleTextCtrl.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"

#include <cstring>

IMPLEMENT_CONOBJECT(GuiBubbleTextCtrl);

namespace
{
// The bubble's frame, and the markup text's place inside it.
const Point2I BubbleExtent(300, 55);
constexpr const char* TextPosition = "2 2";
constexpr const char* TextExtent = "296 51";

void deleteOne(SimObject* object)
{
   if (!object)
      return;
   if (object->isProperlyAdded())
      object->deleteObject();
   else
      delete object;
}
} // namespace

void GuiBubbleTextCtrl::onRemove()
{
   mPopupOpen = false;
   SimObjectPtr<SimObject> parts[] = {mMLText.getObject(), mPopup.getObject(), mDlg.getObject()};
   mMLText = nullptr;
   mPopup = nullptr;
   mDlg = nullptr;
   Parent::onRemove();
   // After the control has left the simulation: the parts' scripts find
   // nothing of it.
   for (SimObjectPtr<SimObject>& part : parts)
      deleteOne(part);
}

void GuiBubbleTextCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (mPopupOpen)
      closePopup();
   else
      openPopup(event.mousePoint);
}

void GuiBubbleTextCtrl::openPopup(const Point2I& at)
{
   GuiCanvas* canvas = findCanvas();
   if (!canvas)
      return;
   auto* dialog = new GuiControl;
   dialog->setStaticField("profile", "GuiModelessDialogProfile");
   dialog->setStaticField("horizSizing", "width");
   dialog->setStaticField("vertSizing", "height");
   dialog->setStaticField("extent", "640 480");
   auto* frame = new GuiControl;
   frame->setStaticField("profile", "GuiBubblePopupProfile");
   auto* markup = new GuiMLTextCtrl;
   markup->setStaticField("profile", "GuiBubbleTextProfile");
   markup->setStaticField("position", TextPosition);
   markup->setStaticField("extent", TextExtent);
   markup->setText(mText, U32(std::strlen(mText)));
   mMLText = markup;
   mPopup = frame;
   mDlg = dialog;
   // Registering runs the "onAdd" scripts, which may delete anything.
   SimObjectPtr<GuiBubbleTextCtrl> self = this;
   SimObjectPtr<GuiCanvas> canvasAlive = canvas;
   // Each registration may delete this control: test it before reading a member again.
   const bool added = markup->registerObject() && self && mPopup && mPopup->registerObject() && self &&
                      mDlg && mDlg->registerObject();
   if (!self)
      return;
   if (!added || !mMLText || !mPopup || !mDlg || !canvasAlive)
   {
      deleteBubble();
      return;
   }
   mPopup->addObject(mMLText);
   mDlg->addObject(mPopup);
   mPopup->resize(at, BubbleExtent);
   canvas->pushDialog(mDlg, 0); // wakes the bubble, which may run scripts
   if (!self)
      return;
   captureMouse();
   mPopupOpen = true;
}

void GuiBubbleTextCtrl::closePopup()
{
   mPopupOpen = false;
   releaseMouse();
   GuiCanvas* canvas = findCanvas();
   SimObjectPtr<GuiBubbleTextCtrl> self = this;
   if (canvas && mDlg)
      canvas->popDialog(mDlg);
   if (!self)
      return;
   if (mDlg && mPopup)
      mDlg->removeObject(mPopup);
   if (self && mPopup && mMLText)
      mPopup->removeObject(mMLText);
   if (self)
      deleteBubble();
}

void GuiBubbleTextCtrl::deleteBubble()
{
   // One at a time, from copies: a deletion may run scripts that delete the
   // others or this control. An object that never was registered is
   // deleted directly.
   SimObjectPtr<SimObject> parts[] = {mMLText.getObject(), mPopup.getObject(), mDlg.getObject()};
   for (SimObjectPtr<SimObject>& part : parts)
      deleteOne(part);
}
