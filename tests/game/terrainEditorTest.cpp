// The terrain editor on a real host block ghosted to the local client:
// brushes, the grid access layer, the actions through mouse strokes, the
// 30 ms repeat on the simulation clock, undo and redo, mirroring and the
// script methods.
#include "terrainEditorTestSupport.h"

#include "core/stringTable.h"

#include <cmath>
#include <set>
#include <utility>

namespace
{
// Reduces a selection to its positions, so brushes can be compared by what they cover, whatever
// the order of their points. Pairs are used because they bring the ordering that std::set needs.
std::set<std::pair<S32, S32>> positionsOf(const Selection& selection)
{
   std::set<std::pair<S32, S32>> out;
   for (const GridInfo& info : selection)
      out.emplace(info.gridPos.x, info.gridPos.y);
   return out;
}

// Both ends are included: square(9, 12) holds 4 x 4 = 16 positions.
std::set<std::pair<S32, S32>> square(S32 from, S32 to)
{
   std::set<std::pair<S32, S32>> out;
   for (S32 x = from; x <= to; ++x)
      for (S32 y = from; y <= to; ++y)
         out.emplace(x, y);
   return out;
}
} // namespace

// --- brushes and the grid access layer -----------------------------------------------------------

TEST_F(TerrainEditorTest, BrushesCoverTheirShapes)
{
   eval("ETerrainEditor.setBrushSize(4, 4); ETerrainEditor.setBrushPos(10, 10);");
   // An even size has no middle point. The box reaches one square below the position and two above
   // it, here 9 to 12.
   EXPECT_EQ(square(9, 12), positionsOf(*mEditor->getMouseBrush()));
   EXPECT_EQ("10 10", eval("return ETerrainEditor.getBrushPos();"));

   eval("ETerrainEditor.setBrushType(Ellipse); ETerrainEditor.setBrushPos(\"10 10\");");
   // The ellipse leans the other way, 8 to 11 for the same size and position, and loses its four
   // corners: 16 - 4 = 12 points. The position is given as one string this time, which setBrushPos
   // accepts as well.
   auto corners = square(8, 11);
   for (auto corner : {std::make_pair(8, 8), std::make_pair(8, 11), std::make_pair(11, 8), std::make_pair(11, 11)})
      corners.erase(corner);
   EXPECT_EQ(12u, corners.size());
   EXPECT_EQ(corners, positionsOf(*mEditor->getMouseBrush()));

   eval("ETerrainEditor.setBrushType(selection); ETerrainEditor.setBrushPos(10, 10);");
   EXPECT_TRUE(mEditor->getMouseBrush()->empty());
   eval("ETerrainEditor.setBrushType(triangle);"); // ignored
   // The unknown type left the brush from the call before in place.
   EXPECT_TRUE(dynamic_cast<SelectionBrush*>(mEditor->getMouseBrush()));
}

// A single point gets the full weight, being its own centre. In larger brushes the weight depends
// on the ring a point lies in, not on its straight distance.
TEST_F(TerrainEditorTest, SoftBrushesWeightTheirPointsByTheCurve)
{
   eval("ETerrainEditor.enableSoftBrushes = true;"
        "ETerrainEditor.setBrushSize(1, 1); ETerrainEditor.setBrushPos(30, 30);");
   ASSERT_EQ(1u, mEditor->getMouseBrush()->size());
   EXPECT_EQ(1.0f, (*mEditor->getMouseBrush())[0].weight);

   // The default curve falls linearly from 1 to 0: the outer ring of a 5 x 5
   // box sits at t = 2 / 2.5 = 0.8.
   eval("ETerrainEditor.setBrushSize(5, 5); ETerrainEditor.setBrushPos(30, 30);");
   ASSERT_EQ(25u, mEditor->getMouseBrush()->size());
   for (const GridInfo& info : *mEditor->getMouseBrush())
   {
      // The larger of the two offsets numbers the square ring. Ring 1 sits at t = 1 / 2.5 = 0.4
      // and so weighs 0.6.
      const S32 ring = std::max(std::abs(info.gridPos.x - 30), std::abs(info.gridPos.y - 30));
      const F32 expected = ring == 0 ? 1.0f : ring == 1 ? 1.0f - 0.4f : 0.2f;
      EXPECT_NEAR(expected, info.weight, 1e-5f) << info.gridPos.x << " " << info.gridPos.y;
   }
}

// Positions off the grid stand for the square they wrap onto, -1 for column 255. The access
// functions return false for them but still fill in the result, and writing through such a record
// changes the wrapped square.
TEST_F(TerrainEditorTest, GridRecordsWrapOntoTheSameSquare)
{
   const struct
   {
      F32 height;
      U16 stored;
   } cases[] = {{100.0f, 3200}, {2047.99f, 65535}, {0.0f, 0}, {50.333333f, 1610}};
   // Storing multiplies by 32 and cuts off the fraction: 50.333333 gives 1610.67 and is kept as
   // 1610, and 2047.99 gives 65535.68, which still fits a U16 as 65535.
   for (const auto& c : cases)
   {
      mEditor->setGridHeight(Point2I(255, 5), c.height);
      EXPECT_EQ(c.stored, storedHeight(255, 5)) << c.height;
   }
   GridInfo left, right;
   EXPECT_FALSE(mEditor->getGridInfo(Point2I(-1, 5), left));
   EXPECT_TRUE(mEditor->getGridInfo(Point2I(255, 5), right));
   EXPECT_EQ(left.height, right.height);
   // The selection tells points apart by their unwrapped position, so two records of one stored
   // square can be in it together.
   Selection both;
   EXPECT_TRUE(both.add(left));
   EXPECT_TRUE(both.add(right));
   left.height = 12.0f;
   mEditor->setGridInfo(left);
   EXPECT_EQ(12u * 32u, storedHeight(255, 5));
   // The dirty region holds the wrapped square.
   EXPECT_EQ(Point2I(255, 5), mEditor->getDirtyMin());
   mEditor->gridUpdateComplete();
   // A maximum below the minimum is how the empty dirty region shows itself after the update is
   // complete.
   EXPECT_LT(mEditor->getDirtyMax().x, mEditor->getDirtyMin().x);

   // Half a square left of the block's origin is grid 0, just beyond it -1.
   const Point3F origin = mBlock->getTransform().getPosition();
   // World positions go to the nearest grid point, which is why the border lies half a square out.
   // The second call returns false yet still writes -1 into grid.
   Point2I grid;
   EXPECT_TRUE(mEditor->worldToGrid(origin - Point3F(SquareSize / 2.0f, 0, 0), grid));
   EXPECT_EQ(0, grid.x);
   EXPECT_FALSE(mEditor->worldToGrid(origin - Point3F(SquareSize / 2.0f + 0.01f, 0, 0), grid));
   EXPECT_EQ(-1, grid.x);
}

// --- actions through strokes and the repeat -------------------------------------------------

TEST_F(TerrainEditorTest, RaiseRepeatsEvery30MsWhileSetHeightDoesNot)
{
   flatten(50.0f);
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.adjustHeightVal = 10;");
   mEditor->setGridHeight(Point2I(21, 21), 60.0f); // above the first step's ceiling
   useAction("raiseHeight");
   const Gui3DMouseEvent event = rayDownAt(20, 20);
   mEditor->on3DMouseMove(event);
   // The press itself makes the first raise, without waiting for the clock.
   mEditor->on3DMouseDown(event);
   // Heights are kept in 1/32 steps: each raise lands within a step of the
   // exact value, the second within two (its ceiling comes from the centre's
   // stored height).
   const Point2I probe(19, 20);
   // The exact 50.333 is stored as 1610 / 32 = 50.3125. The next raise starts from there, reaches
   // 50.6458 and is stored as 1620 / 32 = 50.625, about 0.042 short of the exact value.
   EXPECT_NEAR(50.333333f, mEditor->getGridHeight(probe), 1.0f / 32);
   const U16 first = storedHeight(19, 20);
   // The clock stops one millisecond before the repeat is due, so the next single millisecond has
   // to trigger it.
   Sim::advanceTime(29);
   EXPECT_EQ(first, storedHeight(19, 20));
   Sim::advanceTime(1);
   EXPECT_NEAR(50.666667f, mEditor->getGridHeight(probe), 2.0f / 32);
   EXPECT_GT(storedHeight(19, 20), first);
   // This point is inside the brush but already higher than the ceiling, and raising does not pull
   // it down.
   EXPECT_EQ(60u * 32u, storedHeight(21, 21));
   mEditor->on3DMouseUp(event);
   const U16 second = storedHeight(19, 20);
   Sim::advanceTime(90); // the chain has ended
   EXPECT_EQ(second, storedHeight(19, 20));
   // The press and its repeat count as one stroke, hence one undo step.
   EXPECT_EQ(1u, mEditor->getUndoCount());

   useAction("setHeight");
   eval("ETerrainEditor.setHeightVal = 100;");
   mEditor->on3DMouseDown(event);
   EXPECT_EQ(3200u, storedHeight(20, 20));
   // Changed while the button is held: a repeat would write 200 * 32 = 6400, so the unchanged 3200
   // shows that none ran.
   eval("ETerrainEditor.setHeightVal = 200;");
   Sim::advanceTime(90);
   EXPECT_EQ(3200u, storedHeight(20, 20));
   mEditor->on3DMouseUp(event);
}

// The ground starts at 0.2, stored as 6 steps, less than one lowering takes away. The repeats go
// on at the bottom, and the height has to stay 0 since the unsigned store has no negative values.
TEST_F(TerrainEditorTest, LowerNeverGoesBelowZero)
{
   flatten(0.2f);
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.adjustHeightVal = 10;");
   useAction("lowerHeight");
   const Gui3DMouseEvent event = rayDownAt(40, 40);
   mEditor->on3DMouseMove(event);
   mEditor->on3DMouseDown(event);
   Sim::advanceTime(60);
   mEditor->on3DMouseUp(event);
   for (S32 x = 39; x <= 41; ++x)
      EXPECT_EQ(0u, storedHeight(x, 40));
   EXPECT_EQ(U16(0.2f * 32), storedHeight(43, 40)); // outside the brush
}

TEST_F(TerrainEditorTest, SmoothClampsItsFactorAndMovesHardPointsToTheAverage)
{
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.smoothFactor = 3;");
   useAction("smoothHeight");
   // Summed before the stroke, because smoothing replaces the heights the average is made from.
   F32 sum = 0;
   for (S32 x = 59; x <= 61; ++x)
      for (S32 y = 59; y <= 61; ++y)
         sum += mEditor->getGridHeight(Point2I(x, y));
   stroke(Point2I(60, 60));
   // The factor of 3 reads back as 1 after the stroke. At 1 a point of full weight moves the whole
   // way to the average, so the nine points end up equal.
   EXPECT_EQ("1", eval("return ETerrainEditor.smoothFactor;"));
   for (S32 x = 59; x <= 61; ++x)
      for (S32 y = 59; y <= 61; ++y)
         EXPECT_EQ(U16(S32(sum / 9 * 32)), storedHeight(x, y)) << x << " " << y;
}

// The filter is a constant curve, which gives the whole brush one weight. At weight 0.5 the
// painted slot gets 127 (127.5 cut off) and the other 255 * 128 / 255 = 128, so the sum stays 255.
TEST_F(TerrainEditorTest, PaintSetsTheSlotAndScalesTheOthers)
{
   // Right of x = 160 the first material ("game/red") has alpha 0, the second 255.
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.paintMaterial = \"game/red\";");
   useAction("paintMaterial");
   const struct
   {
      const char* filter;
      Point2I centre;
      U8 painted, other;
   } cases[] = {
       {"1 1", Point2I(200, 40), 255, 0},
       {"0.5 0.5", Point2I(200, 80), 127, 128}, // scaled by 128 / 255
   };
   for (const auto& c : cases)
   {
      eval(std::string("ETerrainEditor.enableSoftBrushes = true; ETerrainEditor.softSelectFilter = \"") +
           c.filter + "\";");
      U8 before[8];
      mBlock->readAlphas(c.centre.x, c.centre.y, before);
      // The expected values hold only from this start, so the case stops here if the ground is
      // different.
      ASSERT_EQ(0, before[0]);
      ASSERT_EQ(255, before[1]);
      stroke(c.centre);
      for (S32 dx = -1; dx <= 1; ++dx)
      {
         U8 after[8];
         mBlock->readAlphas(c.centre.x + dx, c.centre.y + 1, after);
         EXPECT_EQ(c.painted, after[0]) << c.filter;
         EXPECT_EQ(c.other, after[1]) << c.filter;
      }
   }
   // Unset, it does nothing.
   eval("ETerrainEditor.paintMaterial = \"\";");
   stroke(Point2I(200, 120));
   U8 untouched[8];
   mBlock->readAlphas(200, 120, untouched);
   EXPECT_EQ(0, untouched[0]);
   // One step for each of the two painted strokes; the third stroke added none.
   EXPECT_EQ(2u, mEditor->getUndoCount());
}

// Two strokes of different kinds on one spot, a height and then a paint. Undo takes them back
// newest first, so the alphas return before the height, and redo applies them again in the order
// they were made.
TEST_F(TerrainEditorTest, UndoAndRedoRestoreHeightsAndPaintedAlphas)
{
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.paintMaterial = \"game/red\";"
        "ETerrainEditor.setHeightVal = 300;");
   const U16 heightBefore = storedHeight(200, 40);
   useAction("setHeight");
   stroke(Point2I(200, 40));
   useAction("paintMaterial");
   stroke(Point2I(200, 40));
   U8 alphas[8];
   mBlock->readAlphas(200, 40, alphas);
   ASSERT_EQ(255, alphas[0]);
   ASSERT_EQ(300u * 32u, storedHeight(200, 40));

   eval("ETerrainEditor.undo();");
   mBlock->readAlphas(200, 40, alphas);
   EXPECT_EQ(0, alphas[0]);
   EXPECT_EQ(255, alphas[1]);
   eval("ETerrainEditor.undo();");
   EXPECT_EQ(heightBefore, storedHeight(200, 40));
   EXPECT_EQ(2u, mEditor->getRedoCount());

   eval("ETerrainEditor.redo(); ETerrainEditor.redo();");
   EXPECT_EQ(300u * 32u, storedHeight(200, 40));
   mBlock->readAlphas(200, 40, alphas);
   EXPECT_EQ(255, alphas[0]);
   EXPECT_EQ(0, alphas[1]);

   // A new stroke after an undo drops the redo steps.
   eval("ETerrainEditor.undo();");
   // Just the paint stroke is waiting to be redone here; the next stroke discards it.
   EXPECT_EQ(1u, mEditor->getRedoCount());
   useAction("setHeight");
   stroke(Point2I(100, 100));
   EXPECT_EQ(0u, mEditor->getRedoCount());
}

// Stroke i sets column i to height 10 + i, so each column shows whether its own stroke was undone.
// The twentieth stroke pushes the first one off the undo stack.
TEST_F(TerrainEditorTest, TwentyStrokesLeaveNineteenUndoSteps)
{
   useAction("setHeight");
   const U16 firstBefore = storedHeight(0, 0);
   for (S32 i = 0; i < 20; ++i)
   {
      mEditor->mSetHeightVal = F32(10 + i);
      stroke(Point2I(i, 0));
   }
   EXPECT_EQ(19u, mEditor->getUndoCount());
   EXPECT_EQ("1", eval("return ETerrainEditor.isDirty;"));
   // More undos than there are steps: the surplus calls do nothing.
   for (S32 i = 0; i < 25; ++i)
      eval("ETerrainEditor.undo();");
   EXPECT_EQ(0u, mEditor->getUndoCount());
   EXPECT_EQ(10u * 32u, storedHeight(0, 0)); // the first stroke is gone for good
   EXPECT_NE(firstBefore, storedHeight(0, 0));
   for (S32 i = 1; i < 20; ++i)
      EXPECT_NE(U16((10 + i) * 32), storedHeight(i, 0)) << i;
}

TEST_F(TerrainEditorTest, FlattenWithoutPrimaryPointsChangesNothing)
{
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.setBrushPos(70, 70);");
   Selection* current = mEditor->getCurrentSelection();
   for (const GridInfo& info : *mEditor->getMouseBrush())
      current->add(info);
   // False keeps the points selected but makes them soft, so flattening has a selection and still
   // no primary point to take a height from.
   eval("ETerrainEditor.resetSelWeights(false);"); // no point is primary any more
   const U16 before = storedHeight(70, 70);
   eval("ETerrainEditor.processAction(flattenHeight);");
   EXPECT_EQ(before, storedHeight(70, 70));
   EXPECT_EQ(0u, mEditor->getUndoCount());

   // With primary points it flattens to their mean.
   for (GridInfo& info : *current)
      info.primarySelect = true;
   eval("ETerrainEditor.processAction(flattenHeight);");
   const F32 avg = current->getAvgHeight();
   // The mean is cut off to 1/32 steps, like any stored height.
   for (const GridInfo& info : *current)
      EXPECT_EQ(U16(S32(avg * 32)), storedHeight(info.gridPos.x, info.gridPos.y));
   EXPECT_EQ(1u, mEditor->getUndoCount());
}

TEST_F(TerrainEditorTest, AHeightDragWhoseFirstRayMissesDoesNotStart)
{
   eval("ETerrainEditor.setBrushSize(3, 3);");
   useAction("brushAdjustHeight");
   // The brush is placed on the ground first, so the missing ray is the one thing that can keep
   // the drag from starting.
   mEditor->on3DMouseMove(rayDownAt(90, 90));
   const U16 before = storedHeight(90, 90);
   Gui3DMouseEvent upward = rayDownAt(90, 90);
   upward.vec = Point3F(0, 0, 1); // into the sky
   mEditor->on3DMouseDown(upward);
   EXPECT_FALSE(mEditor->isHeightDragLocked());
   // Time for three repeats, none of which may run after a press that did not lock the drag.
   Sim::advanceTime(90);
   mEditor->on3DMouseUp(upward);
   EXPECT_EQ(before, storedHeight(90, 90));
   EXPECT_EQ(0u, mEditor->getUndoCount());
}

// --- whole-terrain operations ---------------------------------------------------------------

TEST_F(TerrainEditorTest, MirrorCopiesOneHalfOntoTheOther)
{
   // -6 is index 2 counted back from 8.
   for (const char* index : {"2", "-6"})
   {
      const U16 column0 = storedHeight(0, 33), column127 = storedHeight(127, 33);
      // The two columns must differ beforehand, or the comparison after mirroring would prove
      // nothing.
      ASSERT_NE(column0, storedHeight(255, 33));
      eval(std::string("ETerrainEditor.mirrorTerrain(") + index + ");");
      // Column x is copied to 255 - x in the same row, so 0 pairs with 255 and 127 with 128. The
      // low half is the source and keeps its heights.
      for (S32 y : {0, 33, 255})
      {
         EXPECT_EQ(storedHeight(0, y), storedHeight(255, y)) << index;
         EXPECT_EQ(storedHeight(127, y), storedHeight(128, y)) << index;
      }
      EXPECT_EQ(column0, storedHeight(0, 33));
      EXPECT_EQ(column127, storedHeight(127, 33));
      EXPECT_EQ(1u, mEditor->getUndoCount());
      // Restores the far half, so the second index starts from the same terrain and again finds an
      // empty undo stack.
      eval("ETerrainEditor.undo();");
      EXPECT_NE(storedHeight(0, 33), storedHeight(255, 33)) << index;
      EXPECT_EQ(column0, storedHeight(0, 33));
   }
}

TEST_F(TerrainEditorTest, ScriptMethodsReportBadArguments)
{
   ConsoleCapture capture;
   EXPECT_EQ("17", eval("return ETerrainEditor.getNumActions();"));
   EXPECT_EQ("select", eval("return ETerrainEditor.getCurrentAction();"));
   const struct
   {
      const char* index;
      const char* name;
   } names[] = {{"0", "select"}, {"4", "raiseHeight"}, {"11", "adjustHeight"},
                {"16", "clearModified"}, {"17", ""}, {"-1", ""}};
   // The 17 actions have indices 0 to 16; an index outside that range gives an empty name.
   for (const auto& n : names)
      EXPECT_EQ(n.name, eval(std::string("return ETerrainEditor.getActionName(") + n.index + ");"));
   // Action names match in any case and read back in their own spelling. An unknown name leaves
   // the current action as it was and reports nothing, while processAction below does report it.
   eval("ETerrainEditor.setAction(RAISEHEIGHT); ETerrainEditor.setAction(dig);");
   EXPECT_EQ("raiseHeight", eval("return ETerrainEditor.getCurrentAction();"));

   eval("ETerrainEditor.setBrushSize(3, 2); ETerrainEditor.setBrushSize(0, 5); ETerrainEditor.setBrushSize(5, 41);");
   // Both sides must lie within 1 to 40. The sizes with 0 and 41 are refused whole, so the 3 x 2
   // brush stays.
   EXPECT_EQ(Point2I(3, 2), mEditor->getBrushSize());
   eval("ETerrainEditor.processAction(dig);");
   // An object that is no terrain block detaches the editor, which the three calls after it rely
   // on for their errors.
   eval("ETerrainEditor.attachTerrain(ETerrainEditor);");
   EXPECT_FALSE(mEditor->getTerrainBlock());
   eval("ETerrainEditor.undo(); ETerrainEditor.mirrorTerrain(1); ETerrainEditor.markEmptySquares();");
   EXPECT_EQ("", eval("return ETerrainEditor.getTerrainMaterials();"));
   const std::vector<std::string> expected = {
       "TerrainEditor::cSetBrushSize: invalid brush dimension. [1-40].",
       "TerrainEditor::cSetBrushSize: invalid brush dimension. [1-40].",
       "TerrainEditor::cProcessAction: invalid action name 'dig'.",
       "TerrainEditor::attach: failed to attach to object 'ETerrainEditor'",
       "TerrainEditor::undoAction: not attached to a terrain block!",
       "TerrainEditor::mirrorTerrain: not attached to a terrain block!",
       "TerrainEditor::markEmptySquares: not attached to a terrain block!",
   };
   EXPECT_EQ(expected, capture.errors());
}

TEST_F(TerrainEditorTest, MaterialNamesGoInAndOutOneALine)
{
   // Eight slots, each closed by a line break even when it is empty, so the text has eight breaks
   // for two names.
   EXPECT_EQ("game/red\ngame/green\n\n\n\n\n\n\n", eval("return ETerrainEditor.getTerrainMaterials();"));
   EXPECT_EQ("2", eval("return ETerrainEditor.getNumTextures();"));
   EXPECT_EQ("game/green", eval("return ETerrainEditor.getTextureName(1);"));
   EXPECT_EQ("", eval("return ETerrainEditor.getTextureName(8);"));
   {
      ConsoleCapture quiet; // the pictures do not exist
      // The push saves the names, to be restored by the pop below. The doubled backslashes let the
      // script see its own line breaks, and the empty line between the names leaves slot 1 empty.
      eval("ETerrainEditor.pushBaseMaterialInfo();"
           "ETerrainEditor.setTerrainMaterials(\"game/blue\\n\\ngame/grey\");");
      EXPECT_EQ("game/blue\n\ngame/grey\n\n\n\n\n\n", eval("return ETerrainEditor.getTerrainMaterials();"));
      // Replaces the first slot and leaves the others as they are.
      eval("ETerrainEditor.setLoneBaseMaterial(\"game/sand\");");
      EXPECT_EQ("game/sand\n\ngame/grey\n\n\n\n\n\n", eval("return ETerrainEditor.getTerrainMaterials();"));
      // One pop more than there were pushes: the second finds nothing saved, keeps the restored
      // names, and the depth stays at 0.
      eval("ETerrainEditor.popBaseMaterialInfo(); ETerrainEditor.popBaseMaterialInfo();");
   }
   EXPECT_EQ("game/red\ngame/green\n\n\n\n\n\n\n", eval("return ETerrainEditor.getTerrainMaterials();"));
   EXPECT_EQ(0u, mEditor->getBaseMaterialDepth());
}
