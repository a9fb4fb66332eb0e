// The bubble text opened and closed by clicks through the canvas.
#include "guiTestSupport.h"

#include "gui/controls/guiBubbleTextCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"

// Drives a bubble text control with mouse moves and button events sent through the canvas. A click
// on the control puts a dialog on top of the canvas's children, holding a frame with the markup
// text inside, and the next click deletes all three. The second test repeats this while a script
// deletes the control in the middle of the closing. Both need the profiles and the page in place
// before the mouse moves.
TEST_F(GuiDataTest, ABubbleOpensAtTheMouseAndTheNextClickDeletesIt)
{
   installFixedFont(16);
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16; modal = true; };"
        "new GuiControlProfile(GuiModelessDialogProfile : GuiDefaultProfile) { modal = false; };"
        "new GuiControlProfile(GuiBubblePopupProfile : GuiDefaultProfile) { opaque = true; };"
        "new GuiControlProfile(GuiBubbleTextProfile : GuiDefaultProfile);"
        "new GuiControl(Page) { extent = \"800 600\";"
        "  new GuiBubbleTextCtrl(Bubble) { position = \"100 30\"; extent = \"120 20\";"
        "    text = \"<color:ff0000>Hi <b>there\"; }; };"
        "Canvas.setContent(Page);");
   auto* bubble = find<GuiBubbleTextCtrl>("Bubble");
   // Child indices start at 0, so the count before opening is also the index the dialog gets on
   // top.
   const U32 layers = mCanvas->size();
   moveTo(130, 40);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   ASSERT_TRUE(bubble->isPopupOpen());
   // These pointers turn null when their object is deleted, which is how the check after the
   // closing click tells deletion from mere hiding.
   SimObjectPtr<GuiControl> dialog = bubble->getDialog(), frame = bubble->getPopup();
   SimObjectPtr<GuiMLTextCtrl> markup = bubble->getMarkupText();
   ASSERT_TRUE(dialog && frame && markup);
   EXPECT_EQ(layers + 1, mCanvas->size());
   EXPECT_EQ(static_cast<GuiControl*>(dialog), mCanvas->getChild(layers));
   EXPECT_EQ(Point2I(640, 480), dialog->getExtent());
   EXPECT_EQ(RectI(130, 40, 300, 55), frame->getBounds());
   EXPECT_EQ(static_cast<GuiControl*>(frame), markup->getParent());
   // The markup sits 2 pixels inside the frame on each side: 300 - 4 = 296 wide, 55 - 4 = 51 high.
   EXPECT_EQ(RectI(2, 2, 296, 51), markup->getBounds());
   EXPECT_STREQ("<color:ff0000>Hi <b>there", markup->getText());
   EXPECT_STREQ("GuiBubbleTextProfile", markup->getControlProfile()->getName());

   // The next click, far from the bubble, closes it.
   moveTo(700, 500);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(bubble->isPopupOpen());
   EXPECT_FALSE(dialog || frame || markup);
   EXPECT_EQ(layers, mCanvas->size());
   // And a third click opens it again.
   moveTo(110, 35);
   // The press alone opens the bubble; no release is sent before the check.
   mouseButton(KEY_BUTTON0, true);
   EXPECT_TRUE(bubble->isPopupOpen());
   EXPECT_EQ(Point2I(110, 35), bubble->getPopup()->getPosition());
}

// Closing deletes the bubble's parts one by one; a part whose onRemove or
// onSleep script deletes the bubble control ends the closing there (the
// sanitizers report a use after free otherwise) and the parts still go.
TEST_F(GuiDataTest, AClosingBubbleDeletedByItsPartsScriptsStopsCleanly)
{
   installFixedFont(16);
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16; modal = true; };"
        "new GuiControlProfile(GuiModelessDialogProfile : GuiDefaultProfile) { modal = false; };"
        "new GuiControlProfile(GuiBubblePopupProfile : GuiDefaultProfile);"
        "new GuiControlProfile(GuiBubbleTextProfile : GuiDefaultProfile);");
   for (const char* callback : {"onRemove", "onSleep"})
   {
      SCOPED_TRACE(callback);
      eval(std::string("function GuiMLTextCtrl::") + callback +
           "(%this) { if (isObject(Bubble)) Bubble.delete(); }"
           "new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiBubbleTextCtrl(Bubble) { position = \"100 30\"; extent = \"120 20\"; text = \"Hi\"; }; };"
           "Canvas.setContent(Page);");
      // The script frees the control during the click, so a plain pointer would dangle here.
      SimObjectPtr<GuiBubbleTextCtrl> bubble = find<GuiBubbleTextCtrl>("Bubble");
      moveTo(130, 40);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
      ASSERT_TRUE(bubble && bubble->isPopupOpen());
      SimObjectPtr<GuiControl> dialog = bubble->getDialog(), frame = bubble->getPopup();
      moveTo(700, 500);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
      // Null here also proves that the callback ran, since nothing else deletes the control.
      EXPECT_FALSE(bubble);
      EXPECT_FALSE(dialog || frame);
      // The callback is emptied first, so that neither deleting the page nor the next pass runs
      // the old script.
      eval(std::string("function GuiMLTextCtrl::") + callback + "(%this) {} Page.delete();");
   }
}
