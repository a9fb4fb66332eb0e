// GuiConsole: the console's log as a one-column list, a row a line, each
// drawn in the profile's colour for its level (fontColor for a plain line,
// fontColorHL for a warning, fontColorNA for an error). Before every frame
// the grid follows the log: new lines add rows and widen the cells to the
// widest new line; a cleared log shrinks the grid. Inside a scroll
// container a view that showed the newest line keeps following the log,
// one scrolled back stays where it is. Selection, keys and the mouse are
// the grid's. The log is read under its lock, which is always released
// before a function returns. Main thread only.
#pragma once

#include "gui/core/guiArrayCtrl.h"

class GuiConsole : public GuiArrayCtrl
{
public:
   typedef GuiArrayCtrl Parent;

   GuiConsole();
   DECLARE_CONOBJECT(GuiConsole);

   void onPreRender() override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

   // The widest of the log lines first..last in the console font, plus 6;
   // 0 for a range outside the log.
   S32 getWidestLineWidth(S32 first, S32 last);
   // The number of lines in the console log, read under its lock.
   static U32 logLineCount();

protected:
   // Whether the parent is a scroll container that shows this control's bottom.
   bool showsBottom() const;
};
