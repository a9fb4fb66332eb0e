// The kit's buttons driven through the canvas: latching, right clicks, the
// click sound and the pictures of the pressable button; the lightweight and
// general buttons' state machines and layers; the dynamic button's size and
// caption; the callback buttons and check boxes.
#include "kitTestSupport.h"

#include "gfx/font/gFont.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"

#include <sstream>

using namespace Thaumarchs;

namespace
{
class KitButtonTest : public KitTest
{
protected:
   // "in" / "out" move the cursor onto the button at 100 100 or away;
   // "down" / "up" press and release the left button, "rdown" / "rup" the
   // right one.
   void mouse(const std::string& steps)
   {
      std::istringstream words(steps);
      for (std::string word; words >> word;)
      {
         if (word == "in")
            moveTo(104, 102);
         else if (word == "out")
            moveTo(500, 500);
         else if (word[0] == 'r')
            mouseButton(U16(KEY_BUTTON0 + 1), word == "rdown");
         else
            mouseButton(KEY_BUTTON0, word == "down");
      }
   }

   // The file name (after the last '/') of the only picture a control draws.
   std::string picture(GuiControl* control)
   {
      std::vector<std::string> names = texturesOf(control);
      std::string joined;
      for (const std::string& name : names)
      {
         const std::string file = name.substr(name.rfind('/') + 1);
         joined += (joined.empty() ? "" : " ") + file.substr(0, file.rfind('.'));
      }
      return joined;
   }
};
} // namespace

TEST_F(KitButtonTest, APressableButtonLatchesOnReleasesOverItselfAndActsOnRightClicks)
{
   const struct
   {
      const char* steps;
      bool pressed;
      int clicks;
   } cases[] = {
       {"in down up", true, 1},
       {"in down up down up", false, 2},
       {"in down out up", false, 0}, // released outside: no latch, no action
       {"in rdown rup", true, 1},    // a right click is a click
       {"in down rdown rup up", false, 1},
   };
   for (const auto& c : cases)
   {
      add("new GuiPressableButton(Btn) { Position = \"100 100\"; Extent = \"8 4\";"
          "  bitmap = \"art/kb\"; Pressable = true; Command = \"$clicks++;\"; }");
      eval("$clicks = 0;");
      moveTo(500, 500);
      mouse(c.steps);
      auto* button = find<GuiPressableButton>("Btn");
      EXPECT_EQ(c.pressed, button->isPressed()) << c.steps;
      EXPECT_FALSE(button->isMouseDown()) << c.steps;
      EXPECT_EQ(std::to_string(c.clicks), eval("return $clicks;")) << c.steps;
      eval("Btn.delete();");
   }
}

TEST_F(KitButtonTest, PressablePicturesFollowTheStateAndFallBackByTheSuffixRule)
{
   add("new GuiPressableButton(Btn) { Position = \"100 100\"; Extent = \"8 4\";"
       "  bitmap = \"art/kb\"; Pressable = true; }");
   auto* button = find<GuiPressableButton>("Btn");
   EXPECT_EQ("kb_n", picture(button));
   mouse("in");
   EXPECT_EQ("kb_h", picture(button));
   mouse("down"); // no "_d": the highlight picture
   EXPECT_EQ("kb_h", picture(button));
   mouse("up");
   EXPECT_EQ("kb_p", picture(button));
   mouse("out");
   EXPECT_EQ("kb_p", picture(button));
   button->setActive(false); // no "_i": the normal picture
   EXPECT_EQ("kb_n", picture(button));
   // Explicit files win over the suffix rule.
   eval("Btn.bitmap_i = \"art/btn_i\"; Btn.setBitmap(\"art/kb\");");
   EXPECT_EQ("btn_i", picture(button));
   // Overlaid: the normal picture under the state's; in the normal state once.
   eval("Btn.setActive(1); Btn.overlayed = true;");
   button->setPressed(false);
   EXPECT_EQ("kb_n", picture(button));
   mouse("in");
   EXPECT_EQ("kb_n kb_h", picture(button));
}

TEST_F(KitButtonTest, PressesOverAnActiveButtonClickAndInactiveButtonsIgnoreTheMouse)
{
   add("new GuiPressableButton(Btn) { Position = \"100 100\"; Extent = \"8 4\";"
       "  Pressable = true; Command = \"$clicks++;\"; }");
   const size_t before = clickSounds();
   mouse("in down up");
   EXPECT_EQ(before + 1, clickSounds());
   eval("Btn.setActive(0);");
   mouse("out in down up");
   EXPECT_EQ(before + 1, clickSounds());
   EXPECT_EQ("1", eval("return $clicks;"));
   EXPECT_TRUE(find<GuiPressableButton>("Btn")->isPressed());
}

TEST_F(KitButtonTest, AFinishedOneShotAnimationGoesAtTheNextDrawAndAnEndlessOneStays)
{
   auto* button = addToPage(new GuiPressableButton, Point2I(0, 0));
   button->startAnimationOnce("NoSuchAnimationProfile", -1);
   SimObjectPtr<GuiBitmapAnimationOnce> endless = button->getAnimation();
   ASSERT_TRUE(endless);
   EXPECT_EQ(button, endless->getParent());
   EXPECT_EQ(button->getExtent(), endless->getExtent());
   button->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   EXPECT_TRUE(endless);
   button->startAnimationOnce("NoSuchAnimationProfile", 1); // replaces the endless one
   EXPECT_FALSE(endless);
   button->getAnimation()->mFinished = true;
   button->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   EXPECT_FALSE(button->getAnimation());
}

TEST_F(KitButtonTest, ALightweightButtonTogglesWithoutALockAndDrawsOneOverlay)
{
   auto* button = addToPage(new GuiLightweightButton, Point2I(100, 100));
   button->setExtent(Point2I(8, 8));
   eval(std::string(button->getIdString()) + ".pressable = true;");
   button->setImages("art/lw_pic", "art/lw_hi", "art/lw_dn", "art/lw_pr", "art/lw_in", "");
   mouse("in");
   EXPECT_EQ("lw_pic lw_hi", picture(button));
   mouse("down");
   EXPECT_EQ("lw_pic lw_dn", picture(button));
   mouse("up"); // the highlight stays off after a click
   EXPECT_TRUE(button->isPressed());
   EXPECT_EQ("lw_pic lw_pr", picture(button));
   mouse("out down in up"); // no lock: a release over it acts
   EXPECT_FALSE(button->isPressed());
   EXPECT_EQ("lw_pic", picture(button));
   mouse("out in");
   EXPECT_EQ("lw_pic lw_hi", picture(button));
   button->setEnabled(false);
   mouse("down up");
   EXPECT_FALSE(button->isPressed());
   EXPECT_EQ("lw_pic lw_in", picture(button));
}

TEST_F(KitButtonTest, AGeneralButtonFlipsOnEveryReleaseButActsOnlyAfterAPressOnIt)
{
   auto* button = addToPage(new GuiGeneralButton, Point2I(100, 100));
   button->setExtent(Point2I(8, 8));
   eval(std::string(button->getIdString()) + ".command = \"$clicks++;\";");
   loadKitTexture(button->mSelectedFrameTexture, "art/lw_pr");
   loadKitTexture(button->mHoverFrameTexture, "art/lw_hi");
   mouse("in down up");
   EXPECT_TRUE(button->isSelected());
   EXPECT_EQ("lw_hi lw_pr", picture(button));
   mouse("out down in up");
   EXPECT_FALSE(button->isSelected());
   EXPECT_EQ("1", eval("return $clicks;"));
}

TEST_F(KitButtonTest, ADynamicButtonIsAsWideAsItsCapsAndCaptionWithTheCaptionCentred)
{
   add("new GuiDynamicButton(Dyn) { Position = \"100 100\"; bitmap = \"art/dyn\"; }");
   auto* button = find<GuiDynamicButton>("Dyn");
   eval("Dyn.setText(\"Play\");");
   GuiMLTextCtrl* caption = button->getTextCtrl();
   ASSERT_TRUE(caption);
   GFont* font = caption->getControlProfile()->mFont.getObject();
   ASSERT_TRUE(font);
   const S32 w = S32(font->getStrWidth("Play")), h = S32(font->getHeight());
   EXPECT_EQ(Point2I(12 + 14 + w, 30), button->getExtent());
   EXPECT_EQ(Point2I((26 + w) / 2 - w / 2, 15 - h / 2), caption->getPosition());
   EXPECT_STREQ("<color:ffffff>Play", caption->getText());
   eval("Dyn.setActive(0);");
   EXPECT_STREQ("<color:909090>Play", caption->getText());
   EXPECT_EQ(Point2I(12 + 14 + w, 30), button->getExtent());
}

TEST_F(KitButtonTest, ADynamicButtonDrawsItsStatesPiecesAndLeavesMissingOnesOut)
{
   add("new GuiDynamicButton(Dyn) { Position = \"100 100\"; bitmap = \"art/dyn\"; }");
   auto* button = find<GuiDynamicButton>("Dyn");
   button->setText("");
   button->setExtent(Point2I(40, 30)); // a gap of 14 between the caps
   EXPECT_EQ(std::vector<std::string>({"art/dyn_l_n.png 100,100 12x30 <- 0,0",
                                       "art/dyn_m_n.png 112,100 18x30 <- 0,0",
                                       "art/dyn_r_n.png 130,100 14x30 <- 0,0"}),
             drawImagesOf(button));
   // The gap is measured with the state's own caps: 40 - 12 - 0.
   mouse("in down");
   EXPECT_EQ(std::vector<std::string>({"art/dyn_l_d.png 100,100 12x30 <- 0,0",
                                       "art/dyn_m_d.png 112,100 32x30 <- 0,0"}),
             drawImagesOf(button));
}

TEST_F(KitButtonTest, CallbackButtonsCallTheirOwnerAfterTheActionOnlyWhileBoundAndActive)
{
   auto* owner = new KitCallbackOwner;
   ASSERT_TRUE(owner->registerObject());
   auto* both = new GuiCallbackBitmapButton(owner, &KitCallbackOwner::hit);
   both->bindCallbackWithArg(owner, &KitCallbackOwner::hitWith, 7);
   addToPage(both, Point2I(100, 100))->setExtent(Point2I(8, 4));
   mouse("in down up");
   EXPECT_EQ(1, owner->hits);
   EXPECT_EQ(0, owner->argHits);
   both->deleteObject();

   auto* withArg = new GuiCallbackBitmapButton;
   withArg->bindCallbackWithArg(owner, &KitCallbackOwner::hitWith, 7);
   addToPage(withArg, Point2I(100, 100))->setExtent(Point2I(8, 4));
   mouse("out in down up");
   EXPECT_EQ(7, owner->lastArg);
   withArg->setActive(false);
   withArg->onAction();
   EXPECT_EQ(1, owner->argHits);
   withArg->deleteObject();

   // The owner gone: the callback is dropped, never called.
   auto* text = new GuiCallbackButton(owner, &KitCallbackOwner::hit);
   addToPage(text, Point2I(100, 100));
   owner->deleteObject();
   text->onAction();
   // Made by a script: a plain button that never calls back.
   add("new GuiCallbackButton(Scripted) { command = \"$clicks++;\"; }");
   find<GuiCallbackButton>("Scripted")->onAction();
   EXPECT_EQ("1", eval("return $clicks;"));
}

TEST_F(KitButtonTest, ACallbackCheckBoxCallsBackOnEveryReleaseWithItsState)
{
   auto* owner = new KitCallbackOwner;
   ASSERT_TRUE(owner->registerObject());
   auto* box = new GuiCallbackCheckBox(owner, &KitCallbackOwner::stateChanged);
   addToPage(box, Point2I(100, 100))->setExtent(Point2I(40, 20));
   mouse("in down up");
   EXPECT_EQ(1, owner->hits);
   EXPECT_TRUE(owner->lastState);
   mouse("down out up"); // released outside: the state stays, the call still comes
   EXPECT_EQ(2, owner->hits);
   EXPECT_TRUE(owner->lastState);
   EXPECT_TRUE(box->isStateOn());
   owner->deleteObject();
}
