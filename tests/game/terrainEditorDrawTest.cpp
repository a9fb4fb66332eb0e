// What the terrain editor draws: the current selection filled (a fan of two
// triangles per point), the mouse brush outlined (a strip of four segments
// per point), each point green blended toward red by its weight and blue
// off the grid; and the text it hands to "onGuiUpdate".
#include "terrainEditorTestSupport.h"

#include "gfx/gfxVertexTypes.h"

#include <cstdlib>

namespace
{
struct DrawnPoint
{
   GFXPrimitiveType type;
   U32 primitives;
   ColorI colour;
   Point3F first;
};

std::vector<DrawnPoint> drawnPoints(const GFXRecordingDevice& device)
{
   std::vector<DrawnPoint> out;
   for (const GFXRecord& r : device.recordsOf(GFXRecord::Draw))
   {
      const auto* v = reinterpret_cast<const GFXVertexPCT*>(r.vertices.data());
      out.push_back({GFXPrimitiveType(r.a), r.c, v->color.getColor(), v->point});
   }
   return out;
}

// Channels within one step (the blend of a weight rounds either way).
bool sameColour(const ColorI& a, const ColorI& b)
{
   auto near = [](U8 x, U8 y) { return std::abs(S32(x) - S32(y)) <= 1; };
   return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue) && near(a.alpha, b.alpha);
}
} // namespace

TEST_F(TerrainEditorTest, TheSelectionIsFilledAndTheBrushOutlined)
{
   eval("ETerrainEditor.setBrushSize(2, 2);");
   mEditor->on3DMouseMove(rayDownAt(50, 50));
   ASSERT_EQ(4u, mEditor->getMouseBrush()->size());
   GridInfo half, outside;
   mEditor->getGridInfo(Point2I(60, 60), half);
   half.weight = 0.5f;
   mEditor->getGridInfo(Point2I(-1, 60), outside);
   mEditor->getCurrentSelection()->add(half);
   mEditor->getCurrentSelection()->add(outside);

   mDevice->clearLog();
   mEditor->renderScene(RectI(0, 0, 800, 600));
   const std::vector<DrawnPoint> drawn = drawnPoints(*mDevice);
   ASSERT_EQ(6u, drawn.size());
   Point3F corner;
   // The selection first, filled.
   EXPECT_EQ(GFXTriangleFan, drawn[0].type);
   EXPECT_EQ(2u, drawn[0].primitives);
   EXPECT_TRUE(sameColour(ColorI(127, 127, 0, 255), drawn[0].colour));
   mEditor->gridToWorld(Point2I(60, 60), corner);
   EXPECT_EQ(corner, drawn[0].first);
   EXPECT_TRUE(sameColour(ColorI(0, 0, 255, 255), drawn[1].colour));
   // Then the brush, outlined in red (weight 1).
   for (U32 i = 2; i < 6; ++i)
   {
      EXPECT_EQ(GFXLineStrip, drawn[i].type);
      EXPECT_EQ(4u, drawn[i].primitives);
      EXPECT_TRUE(sameColour(ColorI(255, 0, 0, 255), drawn[i].colour)) << i;
   }
   // Blended over what lies below.
   bool blending = false;
   for (const GFXRecord& r : mDevice->recordsOf(GFXRecord::RenderState))
      if (r.a == GFXRSAlphaBlendEnable && r.b == 1)
         blending = true;
   EXPECT_TRUE(blending);

   // Hidden selection, vertex squares: only the brush, around its points.
   eval("ETerrainEditor.selectionHidden = true; ETerrainEditor.renderVertexSelection = true;");
   mDevice->clearLog();
   mEditor->renderScene(RectI(0, 0, 800, 600));
   const std::vector<DrawnPoint> brushOnly = drawnPoints(*mDevice);
   ASSERT_EQ(4u, brushOnly.size());
   mEditor->gridToWorld((*mEditor->getMouseBrush())[0].gridPos, corner);
   EXPECT_EQ(corner + Point3F(-1, -1, 0), brushOnly[0].first);

   // An action that ignores the brush does not draw it.
   eval("ETerrainEditor.setAction(adjustHeight);");
   mDevice->clearLog();
   mEditor->renderScene(RectI(0, 0, 800, 600));
   EXPECT_TRUE(drawnPoints(*mDevice).empty());
}

TEST_F(TerrainEditorTest, GuiUpdatesTellCountsAndAverageHeights)
{
   flatten(20.0f);
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.setBrushPos(5, 5);"
        "function ETerrainEditor::onGuiUpdate(%this, %text) { $guiText = %text; }");
   GridInfo info;
   mEditor->getGridInfo(Point2I(1, 1), info);
   info.height = 30.0f;
   mEditor->getCurrentSelection()->add(info);
   mEditor->refreshGuiInfo();
   EXPECT_EQ("9 20 1 30", eval("return $guiText;"));
}

TEST_F(TerrainEditorTest, AGuiUpdateThatDeletesTheEditorEndsTheFrame)
{
   // In a package of its own, given up at the end: the editors of the tests
   // after this one keep their names.
   eval("package EditorDeletedOnUpdate { function ETerrainEditor::onGuiUpdate(%this, %text)"
        " { %this.delete(); } }; activatePackage(EditorDeletedOnUpdate);");
   mEditor->on3DMouseMove(rayDownAt(50, 50));
   mEditor->on3DMouseDown(rayDownAt(50, 50)); // a repeat chain is pending
   mDevice->clearLog();
   mEditor->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   EXPECT_EQ("0", eval("return isObject(ETerrainEditor);"));
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::Draw).empty());
   Sim::advanceTime(90); // the chain went with the editor
   eval("deactivatePackage(EditorDeletedOnUpdate);");
}
