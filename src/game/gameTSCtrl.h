// The game's 3D view and two small controls that sit over it.
//
// GameTSCtrl ("PlayGui" in the game's scripts): each frame it steps the
// field of view's zoom, looks through the server connection's camera
// (processGameCameraQuery) and draws the client scene (renderGameWorld). It
// draws nothing while there is no server connection or while the damage
// flash, white-out or black-out covers the screen. Its mouse movement
// writes the debug test ray (camera position, 10000 units through the
// mouse point) unless the ray is snapped.
//
// DebugView: 64 coloured text lines (up to 255 characters) and a list of
// coloured world lines that scripts fill; it draws nothing itself.
//
// GuiNoMouseCtrl: a control the mouse passes through to the controls below.
// Main thread only.
#pragma once

#include "core/color.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mPoint.h"

#include <array>
#include <string>
#include <vector>

class GameTSCtrl : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(GameTSCtrl);

   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseMove(const GuiEventInfo& event) override;
};

class DebugView : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;
   DECLARE_CONOBJECT(DebugView);

   static constexpr U32 LineCount = 64;
   static constexpr size_t MaxLineLength = 255;

   struct TextLine
   {
      std::string text;
      ColorF color;
   };
   struct WorldLine
   {
      Point3F start;
      Point3F end;
      ColorF color;
   };

   void onRender(Point2I, const RectI&) override {}

   // Lines outside 0..63 are ignored; without a colour the profile's font
   // colour.
   void setTextLine(S32 line, const char* text, const ColorF* color);
   void clearTextLine(S32 line);
   void clearAllText();
   // The colour is kept at 8-bit precision with alpha 1.
   void addWorldLine(const Point3F& start, const Point3F& end, const ColorF& color);
   void clearWorldLines() { mLines.clear(); }

   const TextLine& getTextLine(U32 line) const { return mTextLines[line]; }
   const std::vector<WorldLine>& getWorldLines() const { return mLines; }

private:
   std::array<TextLine, LineCount> mTextLines;
   std::vector<WorldLine> mLines;
};

class GuiNoMouseCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiNoMouseCtrl);
   bool pointInControl(const Point2I&) override { return false; }
};
