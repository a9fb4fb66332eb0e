// GuiTextCtrl: one line of plain text in the look of its profile, the base
// of every control with a single caption (text edits, pop-up menus, tab
// pages, window frames). The text comes from the "text" field, from a
// language table by id ("textID" names the script variable holding the
// id), or from the bound script variable, which the control follows every
// frame. With the profile's autoSizeWidth / autoSizeHeight the control
// sizes itself to its text.
//
// The shown text holds at most 255 bytes of UTF-8 and is always cut on a
// character boundary. The profile's font is held from waking (or the first
// setText) until the control sleeps. Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class GuiTextCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   // Bytes of mText, its terminating 0 included.
   static constexpr U32 TextBufferSize = 256;

   GuiTextCtrl();
   DECLARE_CONOBJECT(GuiTextCtrl);
   static void registerFields();

   bool onAdd() override;
   void afterFieldEdit() override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;

   // Replaces the shown text (null keeps it) and sizes the control to it;
   // ignored before the control has a profile.
   virtual void setText(const char* text);
   // The id read from the script variable of that name (nothing when it is
   // unset or not a number), remembered as the control's textID.
   virtual void setTextID(const char* variableName);
   // The string with that id in the control's language table, when found.
   virtual void setTextID(S32 id);

   const char* getText() const { return mText; }

protected:
   // The profile's autoSize flags applied to the current text.
   void sizeToText();
   // mFont becomes the profile's font (or none).
   void takeProfileFont();

   StringTableEntry mInitialText;
   StringTableEntry mInitialTextID;
   char mText[TextBufferSize] = {};
   S32 mMaxStrLen = TextBufferSize - 1;
   Resource<GFont> mFont;
};
