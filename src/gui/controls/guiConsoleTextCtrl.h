// GuiConsoleTextCtrl: a white box showing the result of a script
// expression, evaluated again before every frame (at most 255 characters;
// an expression that fails shows the empty result). With the profile's
// autoSizeWidth / autoSizeHeight the box fits its text. The script method
// setValue sets the expression; getValue gives the shown result. The
// expression may delete the control. Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class GuiConsoleTextCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   // Bytes of the result, its terminating 0 included.
   static constexpr U32 ResultSize = 256;

   DECLARE_CONOBJECT(GuiConsoleTextCtrl);
   static void registerFields();

   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;

   // The expression (none for null); the profile's font is taken even
   // while the control sleeps.
   virtual void setExpression(const char* text);
   // Fits the box to the result as the profile's autoSize flags ask.
   void sizeToText();

   StringTableEntry getExpression() const { return mExpression; }
   const char* getResult() const { return mResult; }

protected:
   StringTableEntry mExpression = nullptr;
   char mResult[ResultSize] = {};
   Resource<GFont> mFont; // the profile's
};
