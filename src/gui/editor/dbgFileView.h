// DbgFileView: the script debugger's source pane. It shows one script file
// as a one-column list, a row a line; marks the lines the debugger can break
// on ("-") and those with a breakpoint ("#"), points at the line where the
// script stopped ("=>"), highlights search hits and text dragged over, and
// names the script variable under the mouse so that the debugger can show
// its value. It speaks to nobody itself: the debugger's scripts drive it
// through its methods and hear clicks through its callbacks ("onSetBreakPoint",
// "onRemoveBreakPoint", "onSetWatch") and the global "DbgSetCursorWatch".
// Main thread only.
#pragma once

#include "gui/core/guiArrayCtrl.h"

#include <string>
#include <vector>

class DbgFileView : public GuiArrayCtrl
{
public:
   typedef GuiArrayCtrl Parent;
   DECLARE_CONOBJECT(DbgFileView);

   struct Line
   {
      bool breakable = false;
      bool breakpoint = false;
      std::string text; // tabs expanded, carriage returns dropped
   };

   // Cell layout: the breakpoint gutter, the signs' places and the text's.
   static constexpr S32 GutterWidth = 12;
   static constexpr S32 SignX = 4;
   static constexpr S32 StopSignX = 12;
   static constexpr S32 TextX = 44;
   static constexpr U32 MaxWordLength = 255;

   DbgFileView();

   // Reads the file through the resource manager; false (the content kept)
   // when it is unknown, empty or unreadable. The file shown already is not
   // read again.
   bool open(const char* fileName);
   // Makes the line current (stop file and line) when select is set; then,
   // unless select is set with a line below 0, scrolls to it and selects it.
   void setCurrentLine(S32 line, bool select);
   // "file\tline" of the current stop.
   std::string getCurrentLine() const;
   void clearBreakPositions();
   // Lines are 1-based; lines outside the file are ignored.
   void setBreakPosition(S32 line);
   void setBreak(S32 line);
   void removeBreak(S32 line);
   // The next case-blind hit of the text (the search goes on from the last
   // hit while the text stays the same); false past the last one.
   bool findString(const char* text);

   const std::vector<Line>& getLines() const { return mLines; }
   StringTableEntry getFileName() const { return mFileName; }
   S32 getHighlightStart() const { return mHighlightStart; }
   S32 getHighlightEnd() const { return mHighlightEnd; }
   S32 getFindLine() const { return mFindLine; }
   const std::string& getWatchWord() const { return mWatchWord; }
   // The character of the line under x (relative to the text's start): the
   // first whose prefix up to it is wider than x; -1 beyond the text.
   S32 charAt(const std::string& line, S32 x);

   bool onWake() override;
   void onPreRender() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   void addLine(const char* text, size_t length);
   void updateCellSize();
   void scrollToLine(S32 line);
   bool validLine(S32 line) const { return line >= 1 && size_t(line) <= mLines.size(); }
   // The word under the canvas's cursor ("" when none), and where it lies.
   std::string wordUnderCursor(S32& start, S32& end);
   // Width of the first count characters of a line in the profile's font.
   S32 prefixWidth(const std::string& line, S32 count);

   std::vector<Line> mLines;
   StringTableEntry mFileName = nullptr;
   StringTableEntry mStopFile = nullptr;
   S32 mStopLine = -1;
   S32 mHighlightStart = -1;
   S32 mHighlightEnd = -1;
   bool mDragging = false;
   S32 mDragAnchor = 0;
   std::string mWatchWord;
   S32 mWatchStart = -1;
   S32 mWatchEnd = -1;
   std::string mFindText;
   S32 mFindLine = -1;
};
