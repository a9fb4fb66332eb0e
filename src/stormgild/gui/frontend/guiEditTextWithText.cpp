/*
 * Builds a form row from two child controls and divides its width evenly between them. Text goes
 * in and out through the edit alone. Both children are held by SimObjectPtr, so once one is gone
 * the setters skip it and getValue gives an empty string.
 */
#include "stormgild/gui/frontend/guiEditTextWithText.h"

#include "stormgild/gui/frontend/frontEndInternal.h"

namespace Thaumarchs
{
using namespace FrontEnd;

// Scripts run by either child may delete the row.
bool GuiEditTextWithText::onAdd()
{
   SimObjectPtr<GuiEditTextWithText> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const S32 width = getExtent().x;
   const S32 height = getExtent().y;
   mLabel = addChild(this, new GuiMLTextCtrl, "gui_profile_small_ml_text", Point2I(0, 4),
                     Point2I(width / 2 - 4, height));
   if (self)
      mEdit = addChild(this, new GuiDynamicTextEdit, "gui_profile_default", Point2I(width / 2, 0),
                       Point2I(width / 2, height));
   return true;
}

void GuiEditTextWithText::onRemove()
{
   deleteIfSet(mLabel);
   deleteIfSet(mEdit);
   Parent::onRemove();
}

void GuiEditTextWithText::setExtent(const Point2I& extent)
{
   // Before registration both children are null, so only the row itself is resized, and onAdd then
   // takes its first layout from that extent. A row 300 wide puts the edit at x 150 with width
   // 150.
   Parent::setExtent(extent);
   if (GuiDynamicTextEdit* edit = mEdit)
   {
      edit->setExtent(Point2I(extent.x / 2, extent.y));
      edit->setPosition(Point2I(extent.x / 2, 0));
   }
   if (GuiMLTextCtrl* label = mLabel)
      label->setExtent(Point2I(extent.x / 2, extent.y));
}

void GuiEditTextWithText::setLabel(const std::string& text)
{
   if (GuiMLTextCtrl* label = mLabel)
      setMarkup(label, "<just:right>" + text);
}

std::string GuiEditTextWithText::getValue() const
{
   GuiDynamicTextEdit* edit = mEdit;
   return edit ? edit->getText() : std::string();
}

void GuiEditTextWithText::setValue(const std::string& text)
{
   if (GuiDynamicTextEdit* edit = mEdit)
      edit->setText(text);
}
} // namespace Thaumarchs
