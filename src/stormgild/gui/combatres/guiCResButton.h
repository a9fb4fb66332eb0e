// The buttons of the combat result rows (guiCResRows.h):
//
// - CResButtonInfo: the texts through which a row fills one of its buttons
//   (empty texts: nothing; bitmap paths load as GUI textures).
// - GuiCResInfo: the information box a button shows: an icon with its frame
//   and optional outline, three lines beside it, a cost line with a small
//   cost icon and a large count ("x " and a number). The pointer entering or
//   leaving the box counts as entering or leaving the button.
// - GuiCResButton: a bitmap button of a row that calls one of the row's
//   three actions. A selectable (active) button shows its caption; one that
//   is not shows its information box under the pressed overlay and ignores
//   clicks. A button given an image (setImageText) never acts. Its pointer
//   enter and leave go to the row first (onButtonEnter, onButtonLeave).
// - GuiCResResurrectButton: the resurrection rows' button: setSelectable
//   only switches the active state; its box is compact, shows the cost icon
//   and hides at the count "x 0"; it has a note line under the caption.
//
// Children are held by safe pointers; main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"

#include <string>

namespace Thaumarchs
{
class GuiCResObject;

struct CResButtonInfo
{
   std::string icon;       // bitmap path
   std::string costIcon;   // bitmap path
   std::string frameImage; // bitmap path
   std::string name;
   std::string line2;
   std::string line3;
   std::string caption;
   std::string cost;
   std::string count;
   std::string note;
};

class GuiCResInfo : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCResInfo);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   void setCountText(const std::string& text);
   void setCostText(const std::string& text);
   void setLine3(const std::string& text);
   void setLine2(const std::string& text);
   void setLine1(const std::string& text);

   // An empty path releases the texture.
   void setIcon(const std::string& path);
   void setFrameImage(const std::string& path);
   void setCostIcon(const std::string& path);
   void setOutlineColor(const ColorI& color) { mOutlineColor = color; }
   void setCompact(bool compact) { mCompact = compact; }
   bool isCompact() const { return mCompact; }

   GuiMLTextCtrl* getLine1() const { return mLine1; }
   GuiMLTextCtrl* getLine2() const { return mLine2; }
   GuiMLTextCtrl* getLine3() const { return mLine3; }
   GuiMLTextCtrl* getCostText() const { return mCostText; }
   GuiMLTextCtrl* getCountText() const { return mCountText; }
   GFXTextureObject* getIcon() const { return mIcon; }
   GFXTextureObject* getFrameImage() const { return mFrameImage; }
   GFXTextureObject* getCostIcon() const { return mCostIcon; }

private:
   GFXTexHandle mIcon;
   GFXTexHandle mFrameImage;
   GFXTexHandle mCostIcon;
   ColorI mOutlineColor = ColorI(0, 0, 0, 0);
   bool mCompact = false;
   SimObjectPtr<GuiMLTextCtrl> mLine1;
   SimObjectPtr<GuiMLTextCtrl> mLine2;
   SimObjectPtr<GuiMLTextCtrl> mLine3;
   SimObjectPtr<GuiMLTextCtrl> mCostText;
   SimObjectPtr<GuiMLTextCtrl> mCountText;
};

class GuiCResButton : public GuiCallbackBitmapButton
{
public:
   typedef GuiCallbackBitmapButton Parent;
   using Action = void (GuiCResObject::*)();

   // Created by class name from a script the button has no row and acts as
   // its base.
   GuiCResButton() = default;
   GuiCResButton(GuiCResObject* row, Action action);
   DECLARE_CONOBJECT(GuiCResButton);

   bool onAdd() override;
   void onRemove() override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   // The information box, caption, overlay and image are the button's look:
   // the pointer anywhere over it is over the button.
   GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1) override;

   virtual void setSelectable(bool active);
   // layout: 0 leaves the caption; 1 puts it at (75, 28); 2 at (105, 28);
   // 3 over the button's width at (0, 48), centred.
   virtual void setInfo(const CResButtonInfo& info, S32 layout);
   // Replaces an earlier image and text; the button no longer acts.
   void setImageText(const std::string& image, const std::string& text);

   GuiMLTextCtrl* getCaption() const { return mCaption; }
   GuiBitmapCtrl* getPressedOverlay() const { return mPressedOverlay; }
   GuiBitmapCtrl* getImage() const { return mImage; }
   GuiMLTextCtrl* getImageText() const { return mImageText; }
   GuiCResInfo* getInfo() const { return mInfo; }

protected:
   // The row the button belongs to, when its parent is one.
   GuiCResObject* getRow() const;

   SimObjectPtr<GuiMLTextCtrl> mCaption;
   SimObjectPtr<GuiBitmapCtrl> mPressedOverlay;
   SimObjectPtr<GuiBitmapCtrl> mImage;
   SimObjectPtr<GuiMLTextCtrl> mImageText;
   SimObjectPtr<GuiCResInfo> mInfo;
};

class GuiCResResurrectButton : public GuiCResButton
{
public:
   typedef GuiCResButton Parent;

   GuiCResResurrectButton() = default;
   GuiCResResurrectButton(GuiCResObject* row, Action action) : GuiCResButton(row, action) {}
   DECLARE_CONOBJECT(GuiCResResurrectButton);

   bool onAdd() override;
   void onRemove() override;
   void setSelectable(bool active) override;
   void setInfo(const CResButtonInfo& info, S32 layout) override;

   GuiMLTextCtrl* getNoteText() const { return mNoteText; }

private:
   SimObjectPtr<GuiMLTextCtrl> mNoteText;
};
} // namespace Thaumarchs
