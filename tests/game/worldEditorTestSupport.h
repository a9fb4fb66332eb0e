// The world editor tests' world: the 3D view world of gameViewTestSupport.h
// in mission editing mode (markers are ghosted), a data root with the three
// handle icons, the editor's six cursors and a WorldEditor "EWorldEditor"
// of 800 x 600. Markers are the edited objects: server objects whose ghosts
// reach the client.
#pragma once

#include "../core/consoleCapture.h"
#include "gameViewTestSupport.h"

#include "editor/worldEditor.h"
#include "sim/path.h"

#include <string>

class WorldEditorTest : public GameViewTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   // A marker on the host at the position, ghosted to the client.
   Marker* addMarker(const char* name, const Point3F& position);
   // A ray straight down onto (x, y) from height 100.
   static Gui3DMouseEvent rayDown(F32 x, F32 y, U8 modifier = 0);
   std::string call(const std::string& script) { return eval(script); }

   TestDataRoot mRoot;
   WorldEditor* mEditor = nullptr;
};
