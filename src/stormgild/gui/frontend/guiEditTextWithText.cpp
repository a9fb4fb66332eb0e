#include "stormgild/gui/frontend/guiEditTextWithText.h"

namespace Thaumarchs
{
using namespace FrontEnd;

bool GuiEditTextWithText::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   const S32 width = getExtent().x;
   const S32 height = getExtent().y;
   TextLabel* label = newTextLabel("gui_profile_small_ml_text");
   place(label, Point2I(0, 4), Point2I(width / 2 - 4, height));
   mLabel = adopt(this, label);
   TextEdit* edit = newTextEdit();
   place(edit, Point2I(width / 2, 0), Point2I(width / 2, height));
   mEdit = adopt(this, edit);
   return true;
}

void GuiEditTextWithText::onRemove()
{
   if (TextLabel* label = mLabel)
      label->deleteObject();
   if (TextEdit* edit = mEdit)
      edit->deleteObject();
   Parent::onRemove();
}

void GuiEditTextWithText::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   if (TextEdit* edit = mEdit)
      place(edit, Point2I(extent.x / 2, 0), Point2I(extent.x / 2, extent.y));
   if (TextLabel* label = mLabel)
      label->setExtent(Point2I(extent.x / 2, extent.y));
}

void GuiEditTextWithText::setLabel(const std::string& text)
{
   if (TextLabel* label = mLabel)
      label->setText("<just:right>" + text);
}

std::string GuiEditTextWithText::getValue() const
{
   TextEdit* edit = mEdit;
   return edit ? edit->getText() : std::string();
}

void GuiEditTextWithText::setValue(const std::string& text)
{
   if (TextEdit* edit = mEdit)
      edit->setText(text);
}
} // namespace Thaumarchs
