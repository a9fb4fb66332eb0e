/*
 * Builds the scene that the world editor tests run in and the helpers they drive it with. SetUp
 * writes the handle icons under mRoot and opens it, then makes the cursors, and only then the
 * editor, which does not register if an icon or cursor is missing. Tests then place markers and
 * point mouse rays at them.
 */
#include "worldEditorTestSupport.h"

#include "core/fileStream.h"
#include "editor/editorFlag.h"
#include "gfx/bitmap/gBitmap.h"

#include <filesystem>

void WorldEditorTest::SetUp()
{
   GameViewTest::SetUp();
   setEditingMission(true);
   for (const char* name : {"DefaultHandle", "SelectHandle", "LockedHandle"})
   {
      const std::filesystem::path file = mRoot / (std::string("common/editor/") + name + ".png");
      std::filesystem::create_directories(file.parent_path());
      GBitmap bitmap(8, 8, false, GFXFormatR8G8B8);
      for (U32 y = 0; y < 8; ++y)
         for (U32 x = 0; x < 8; ++x)
            bitmap.setColor(x, y, ColorI(255, 255, 0, 255));
      FileStream out;
      ASSERT_TRUE(out.open(file.c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(out));
   }
   mRoot.open({{".png", constructBitmapPNG}});
   eval("new GuiCursor(EditorHandCursor); new GuiCursor(EditorRotateCursor);"
        "new GuiCursor(EditorMoveCursor); new GuiCursor(EditorArrowCursor); new GuiCursor(DefaultCursor);"
        "new GuiControlProfile(WorldEditorTestProfile);"
        "new WorldEditor(EWorldEditor) { profile = WorldEditorTestProfile; position = \"0 0\";"
        " extent = \"800 600\"; };");
   for (const char* name : {"EditorHandCursor", "EditorRotateCursor", "EditorMoveCursor", "EditorArrowCursor",
                            "DefaultCursor", "WorldEditorTestProfile", "EWorldEditor"})
      mMade.emplace_back(Sim::findObject(name));
   mEditor = dynamic_cast<WorldEditor*>(Sim::findObject("EWorldEditor"));
   ASSERT_TRUE(mEditor);
}

void WorldEditorTest::TearDown()
{
   GameViewTest::TearDown();
   setEditingMission(false);
   mRoot.close();
}

// The exchange at the end lets the marker's ghost arrive, so callers can use findGhost as soon as
// this returns. The script must fit in 256 bytes, or it is cut short.
Marker* WorldEditorTest::addMarker(const char* name, const Point3F& position)
{
   char script[256];
   std::snprintf(script, sizeof(script), "new Marker(%s) { position = \"%g %g %g\"; };", name, position.x,
                 position.y, position.z);
   eval(script);
   auto* marker = dynamic_cast<Marker*>(Sim::findObject(name));
   EXPECT_TRUE(marker);
   mMade.emplace_back(marker);
   exchange();
   return marker;
}

// The ray starts at height 100 and points straight down. The screen point moves ten pixels per
// world unit, so going from x 6 to x 8 is 20 pixels.
Gui3DMouseEvent WorldEditorTest::rayDown(F32 x, F32 y, U8 modifier)
{
   Gui3DMouseEvent event;
   event.pos.set(x, y, 100.0f);
   event.vec.set(0, 0, -1);
   event.modifier = modifier;
   event.mousePoint.set(S32(x * 10.0f), S32(y * 10.0f));
   event.mouseClickCount = 1;
   return event;
}
