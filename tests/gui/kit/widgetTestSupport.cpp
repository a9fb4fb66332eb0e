/*
 * Gives widget tests a page to draw on and turns the recorded draws back into text they can
 * compare. render empties the device log and draws one control; shapes and vertices then read that
 * log, so they must be called after it and before the next render. Both decode each draw through
 * untexturedVertices, which returns an empty list for draws it does not count as untextured.
 */
#include "widgetTestSupport.h"

#include "gfx/gfxVertexTypes.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The points and colours of a draw's vertices, of either untextured format.
struct Vertex
{
   F32 x, y;
   ColorI color;
};

std::vector<Vertex> untexturedVertices(const GFXRecord& draw)
{
   // Colour-only vertices draw no texture whatever stage 0 holds.
   std::vector<Vertex> out;
   // The loop bound drops an incomplete vertex at the end instead of reading past the buffer.
   if (draw.d == GFXVertexPC::FormatCode)
      for (size_t at = 0; at + sizeof(GFXVertexPC) <= draw.vertices.size(); at += sizeof(GFXVertexPC))
      {
         const auto* v = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data() + at);
         out.push_back({v->point.x, v->point.y, v->color.getColor()});
      }
   // Images can use this format too, so only a draw with no texture bound counts.
   if (draw.d == GFXVertexPCT::FormatCode && !draw.texture)
      for (size_t at = 0; at + sizeof(GFXVertexPCT) <= draw.vertices.size();
           at += sizeof(GFXVertexPCT))
      {
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data() + at);
         out.push_back({v->point.x, v->point.y, v->color.getColor()});
      }
   return out;
}

std::string colorText(const ColorI& c)
{
   return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) +
          " " + std::to_string(c.alpha);
}
} // namespace

void WidgetTest::SetUp()
{
   GuiDataTest::SetUp();
   useFixedTicks();
   sTicks = 0;
   eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
        "new GuiControl(Page) { Extent = \"800 600\"; };"
        "Canvas.setContent(Page);");
}

void WidgetTest::render(const char* name)
{
   mDevice->clearLog();
   GuiControl* control = find(name);
   // A failed ASSERT leaves only this function: the calling test carries on with an empty log.
   ASSERT_NE(nullptr, control) << name;
   control->onRender(control->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
}

std::vector<std::string> WidgetTest::shapes() const
{
   std::vector<std::string> out;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
   {
      const std::vector<Vertex> v = untexturedVertices(draw);
      // Skipped draws take no slot, so indices into the result count untextured draws only.
      if (v.empty())
         continue;
      // Starting from the first vertex, not zero, keeps the origin out of the bounds.
      F32 x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
      for (const Vertex& each : v)
      {
         x0 = std::min(x0, each.x);
         y0 = std::min(y0, each.y);
         x1 = std::max(x1, each.x);
         y1 = std::max(y1, each.y);
      }
      char text[160];
      // %g drops trailing zeros: 112 prints as "112", 162.75 in full.
      std::snprintf(text, sizeof(text), ": %g,%g %g,%g", x0, y0, x1, y1);
      out.push_back(colorText(v[0].color) + text);
   }
   return out;
}

std::vector<std::string> WidgetTest::vertices() const
{
   std::vector<std::string> out;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      for (const Vertex& v : untexturedVertices(draw))
      {
         char text[120];
         // Alpha is left out, so draws differing only in opacity read alike here.
         std::snprintf(text, sizeof(text), "%g,%g %d %d %d", v.x, v.y, v.color.red, v.color.green,
                       v.color.blue);
         out.push_back(text);
      }
   return out;
}
