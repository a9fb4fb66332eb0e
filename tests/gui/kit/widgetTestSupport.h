// The fixture of the bars, lists, texts, drop-downs and announcements: a
// GuiDataTest with a page set as the canvas's content and a fixed tick
// clock, and the untextured shapes a control draws, read back from the
// recording device.
#pragma once

#include "../guiTestSupport.h"

#include <string>
#include <vector>

class WidgetTest : public GuiDataTest
{
protected:
   void SetUp() override;

   static void add(const std::string& control) { eval("Page.add(" + control + ");"); }
   // Draws the named control alone, at its place on screen, on a clean log.
   void render(const char* name);
   // The untextured draws of the log as "r g b a: x0,y0 x1,y1", the colour
   // of the first vertex and the bounds of all vertices.
   std::vector<std::string> shapes() const;
   // The vertices of the untextured draws as "x,y r g b".
   std::vector<std::string> vertices() const;
};
