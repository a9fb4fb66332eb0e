// The terrain editor tests' world: the 3D view world of gameViewTestSupport.h
// with a data root holding a terrain file, a host TerrainBlock (squareSize 2)
// in "MissionGroup" ghosted to the local client, the editor's arrow cursor
// and a TerrainEditor "ETerrainEditor" attached to the block.
#pragma once

#include "../fileTestSupport.h"
#include "../terrain/terrainTestSupport.h"
#include "gameViewTestSupport.h"

#include "editor/terrainActions.h"
#include "editor/terrainEditor.h"

#include <filesystem>

class TerrainEditorTest : public GameViewTest
{
protected:
   static constexpr S32 SquareSize = 2;

   void SetUp() override;
   void TearDown() override;

   // Every height of the block set to h (stored as h x 32), pyramid rebuilt.
   void flatten(F32 h);
   U16 storedHeight(S32 x, S32 y) const { return mBlock->getFile()->getHeight(x, y); }
   // The 3D mouse event of a ray straight down onto grid point (x, y).
   Gui3DMouseEvent rayDownAt(S32 x, S32 y) const;
   void useAction(const char* name) { ASSERT_TRUE(mEditor->setAction(name)) << name; }
   // One press (at grid point p) and release without a drag.
   void stroke(const Point2I& p);

   TempDir mRoot;
   std::filesystem::path mOldDir;
   TerrainBlock* mBlock = nullptr;
   TerrainEditor* mEditor = nullptr;
   GuiCanvas* mCanvas = nullptr;
};
