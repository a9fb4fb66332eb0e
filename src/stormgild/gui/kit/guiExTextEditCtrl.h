// The game's text input controls.
//
// GuiExTextEditCtrl: the engine's text edit with a hover highlight that
// rises over 7 ticks when the mouse enters and falls over 5 ticks when it
// leaves (each restarts from full), a solid highlight while it has the
// keyboard focus, and Tab jumping to a chosen next control.
//
// GuiDynamicTextEdit: a framed field, the three edit-box pictures around an
// inner GuiExTextEditCtrl, with a red overlay while the error flag is set
// (a form's check sets it). Focusing the field focuses the inner edit.
//
// The chat input line, GuiGameChatEntry, is in gui/guiGameChat.h.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "stormgild/gui/kit/fadable.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiExTextEditCtrl : public GuiTextEditCtrl
{
public:
   typedef GuiTextEditCtrl Parent;

   explicit GuiExTextEditCtrl(const ColorI& highlight);
   ~GuiExTextEditCtrl() override;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   void setNextControl(GuiControl* next) { mNextControl = next; }
   // The hover highlight's alpha now.
   U8 hoverAlpha() const;
   Fadable* getFader() const { return mFader.get(); }

private:
   std::shared_ptr<Fadable> mFader;
   bool mHovered = false;
   ColorI mHighlight;
   SimObjectPtr<GuiControl> mNextControl;
};

class GuiDynamicTextEdit : public GuiControl
{
public:
   typedef GuiControl Parent;
   ~GuiDynamicTextEdit() override;
   // The inner edit's text is read through a buffer of this many bytes.
   static constexpr U32 TextBufferSize = 256;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void makeFirstResponder(bool value) override;

   std::string getText() const;
   void setText(const std::string& text);
   void setPassword();
   void setNextControl(GuiControl* next);
   void setActive(bool active);
   bool holdsFirstResponder() const;

   GuiExTextEditCtrl* getEdit() const { return mEdit; }
   bool mError = false;

private:
   GFXTexHandle mLeft, mMiddle, mRight;
   SimObjectPtr<GuiExTextEditCtrl> mEdit;
};

} // namespace Thaumarchs
