// GuiCollapseCtrl: a section of a long panel with a header bar (category
// picture, a drop-down toggle button and a title) whose body collapses to
// the header and expands again; its height follows its content. Code that
// fills a section adds its content (addContent places it below the
// header), sets the title and calls updateHeight. The owner, usually the
// stacking pane the section lies in, hears of every height update.
//
// The picture names are public and may change until the section is added.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"

#include <string>

namespace Thaumarchs
{
class GuiCollapseCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   enum State
   {
      Unset = 0,
      Expanded = 2,
      Collapsed = 3,
   };

   bool onAdd() override;
   void setExtent(const Point2I& extent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The content's height when expanded (the lowest bottom edge of all
   // children, hidden ones included), the toggle button's when collapsed;
   // then the owner is told.
   void updateHeight();
   // Collapses an expanded section, expands a collapsed one.
   void toggle();
   void setTitle(const std::string& text);
   // Places the control just below the header and adds it.
   void addContent(GuiControl* control);
   void setBackground(const std::string& name);

   S32 getState() const { return mState; }
   GuiCallbackBitmapButton* getToggleButton() const { return mToggleButton; }
   GuiMLTextCtrl* getTitle() const { return mTitle; }

   SimObjectPtr<GuiControl> mOwner;
   std::string mHeaderImageBase = "vexa/client/gui/images/category";
   std::string mFrameImageBase = "vexa/client/gui/images/thin";
   std::string mBackgroundName = "vexa/client/gui/images/innerbg";

private:
   enum Piece
   {
      HeaderLeft,
      HeaderRight,
      HeaderMiddle,
      EdgeLeft,
      EdgeRight,
      EdgeBottom,
      CornerLL,
      CornerLR,
      Background,
      PieceCount,
   };
   bool makeToggleButton();
   bool makeTitle();
   void drawBody(const Point2I& offset);
   void drawHeader(const Point2I& offset);

   S32 mState = Unset;
   GFXTexHandle mPieces[PieceCount];
   SimObjectPtr<GuiMLTextCtrl> mTitle;
   SimObjectPtr<GuiCallbackBitmapButton> mToggleButton;
};
} // namespace Thaumarchs
