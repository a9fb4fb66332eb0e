// The tree view tests' common ground: the fixed font at size 10, a page
// filling the canvas and the profile "TreeProfile" over the tree-line
// array art/treeArray (thirteen 16 x 16 pieces, piece i at u = 17 i), so
// that rows are 20 pixels high, a level indents 16 and a row's text starts
// 16 pixels after its indentation. Mouse buttons go through the canvas
// with modifier keys held.
#pragma once

#include "guiTestSupport.h"

#include "gui/controls/guiTreeViewCtrl.h"

class GuiTreeTest : public GuiDataTest
{
protected:
   static constexpr S32 RowHeight = 20;

   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(10);
      ConsoleCapture quiet;
      eval("$GUI::fontCacheDirectory = \"fonts\";"
           "new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\"; fontSize = 10; };"
           "new GuiControlProfile(TreeProfile) { modal = true; fontType = \"Fixed\"; fontSize = 10;"
           "  bitmap = \"art/treeArray\"; canKeyFocus = true; fontColor = \"1 1 1\";"
           "  fontColorHL = \"2 2 2\"; fontColorNA = \"3 3 3\"; fontColorSEL = \"4 4 4\";"
           "  fillColorHL = \"5 5 5\"; };"
           "new GuiControl(Page) { extent = \"800 600\"; };"
           "Canvas.setContent(Page);"
           "$Log = \"\";");
      Platform::advanceTime(10000); // clicks far apart from earlier tests' clicks
   }

   // The left button pressed or released with the modifiers held.
   bool treeButton(bool down, U8 modifier = 0)
   {
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = SI_BUTTON;
      event.objInst = KEY_BUTTON0;
      event.action = down ? SI_MAKE : SI_BREAK;
      event.fValue = down ? 1.0f : 0.0f;
      event.modifier = modifier;
      return mCanvas->routeInputEvent(event);
   }
   // A click on the text of a row at a level.
   void clickTreeRow(S32 row, S32 level, U8 modifier = 0)
   {
      Platform::advanceTime(1000);
      moveTo(16 * (level + 1) + 3, row * RowHeight + 10);
      treeButton(true, modifier);
      treeButton(false, modifier);
   }
   static std::string takeTreeLog()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }
};
