// GuiEditTextWithText: a form row of a right-aligned label in the left half
// and a framed single-line edit (GuiDynamicTextEdit) in the right half.
// Created in code only; the creator sets the profile and extent before
// registering it.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"

#include <string>

namespace Thaumarchs
{
class GuiEditTextWithText : public GuiControl
{
public:
   typedef GuiControl Parent;

   bool onAdd() override;
   void onRemove() override;
   // The base resize, then the edit takes the right half and the label the
   // left half (its position kept).
   void setExtent(const Point2I& extent) override;

   // "<just:right>" + text; nothing before the row is registered.
   void setLabel(const std::string& text);
   std::string getValue() const;
   void setValue(const std::string& text);

   GuiDynamicTextEdit* getEdit() const { return mEdit; }
   GuiMLTextCtrl* getLabel() const { return mLabel; }

private:
   SimObjectPtr<GuiDynamicTextEdit> mEdit;
   SimObjectPtr<GuiMLTextCtrl> mLabel;
};
} // namespace Thaumarchs
