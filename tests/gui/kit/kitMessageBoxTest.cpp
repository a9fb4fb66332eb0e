// The message boxes: the first frame's layout, the keys (Y, Return, keypad
// Enter, N), the answers of code-made and script-made boxes, clicks on the
// buttons and the voice check box.
#include "kitTestSupport.h"

#include "gfx/font/gFont.h"
#include "stormgild/gui/guiMessageBox.h"

using namespace Thaumarchs;

namespace
{
// Boxes are opened by script calls or built in code. Script boxes leave their answer in $answered,
// where an empty value means that no command has run.
class KitMessageBoxTest : public KitTest
{
protected:
   void SetUp() override
   {
      // The base fixture comes first, as the pictures and profiles added here build on it, and
      // both must be in place before a test opens a box.
      KitTest::SetUp();
      // The buttons' pieces, where the box looks for them.
      addKitPictures({{"dyn_l_n.png", "button_l_n.png"},
                      {"dyn_m_n.png", "button_m_n.png"},
                      {"dyn_r_n.png", "button_r_n.png"}});
      addMessageBoxProfiles();
      eval("$answered = \"\";");
   }

   // A script box as MessageBoxOk / MessageBoxYesNo2 open it, after its first frame.
   GuiMessageBox* open(const std::string& call)
   {
      // The script call alone does not place the parts; the first frame does, so positions are
      // read after it. The box is found by its name, which is why tests get rid of one box before
      // they open the next.
      eval(call);
      mCanvas->drawFrame(false);
      return find<GuiMessageBox>("GUI_MessageBox");
   }

   // Both halves are needed: the make only pushes the button in, and the answer comes with the
   // break.
   void press(U16 code)
   {
      key(code, SI_MAKE);
      key(code, SI_BREAK);
   }
};

constexpr U16 letter(char c)
{
   // Takes lower-case letters and relies on the key codes running on from KEY_A without gaps: 'n'
   // gives KEY_A + 13 and 'y' KEY_A + 24.
   return U16(KEY_A + (c - 'a'));
}
} // namespace

TEST_F(KitMessageBoxTest, ThePanelFollowsTheMessageAndIsCentredWithItsButtons)
{
   for (const char* message : {"Short", "one<br>two<br>three<br>four<br>five<br>six"})
   {
      GuiMessageBox* box = open(std::string("MessageBoxOk(\"Title\", \"") + message + "\");");
      ASSERT_TRUE(box);
      ASSERT_TRUE(box->isLaidOut());
      GuiResizableBox* panel = box->getPanel();
      const S32 messageHeight = box->getMessageText()->getExtent().y;
      // The text gets 96 pixels of surroundings, but the panel is at least 128 high, so messages
      // up to 32 high share one size. At 128 the panel's top is 300 - 64 = 236 and the text starts
      // at 272.
      const S32 height = std::max(messageHeight + 96, 128);
      EXPECT_EQ(Point2I(500, height), panel->getExtent()) << message;
      EXPECT_EQ(Point2I(150, 300 - height / 2), panel->getPosition()) << message;
      EXPECT_EQ(panel->getPosition() + Point2I(16, 36), box->getMessageText()->getPosition());
      EXPECT_STREQ((std::string("<just:center>") + message).c_str(),
                   box->getMessageText()->getText());
      EXPECT_STREQ("<just:center>Title", box->getTitleText()->getText());
      const Point2I ok = box->getOkButton()->getExtent();
      EXPECT_EQ(Point2I(400 - ok.x / 2, panel->getPosition().y + height - ok.y - 12),
                box->getOkButton()->getPosition());
      EXPECT_FALSE(box->getNoButton());
      // Deleted so that the next round's lookup by name finds the new box.
      box->deleteObject();
   }
   // The longer message sets the height; the short one the minimum.
   GuiMessageBox* box = open("MessageBoxOk(\"T\", \"one<br>two<br>three<br>four<br>five<br>six\");");
   // The loop above took the text's own height as given; this works it out from the font, five
   // breaks making six lines.
   const S32 line = S32(box->getMessageText()->getControlProfile()->mFont->getHeight());
   EXPECT_EQ(6 * line + 96, box->getPanel()->getExtent().y);
}

TEST_F(KitMessageBoxTest, AQuestionCentresItsTwoButtonsAsOneRow)
{
   GuiMessageBox* box = open("MessageBoxYesNo2(\"Title\", \"Sure?\");");
   ASSERT_TRUE(box && box->getNoButton());
   const Point2I panel = box->getPanel()->getPosition();
   const S32 yes = box->getOkButton()->getExtent().x, no = box->getNoButton()->getExtent().x;
   // The buttons and the gap of 16 are centred as one row on the middle of the 500 wide panel.
   // With widths of 60 and 50 the row is 126 wide, so Yes starts 187 from the panel's left edge
   // and No at 187 + 60 + 16 = 263.
   const S32 left = panel.x + 250 - (yes + no + 16) / 2;
   EXPECT_EQ(left, box->getOkButton()->getPosition().x);
   EXPECT_EQ(left + yes + 16, box->getNoButton()->getPosition().x);
   EXPECT_EQ(box->getOkButton()->getPosition().y, box->getNoButton()->getPosition().y);
}

// Return and keypad Enter accept an information box but decline a question, so a question is
// accepted by Y alone among these keys. N on an information box and Escape leave the box open.
TEST_F(KitMessageBoxTest, KeysAnswerByTheBoxType)
{
   const struct
   {
      const char* call;
      U16 key;
      const char* answered; // "" while the box stays open
   } cases[] = {
       {"MessageBoxOk(\"T\", \"M\", \"$answered = ok;\");", KEY_RETURN, "ok"},
       {"MessageBoxOk(\"T\", \"M\", \"$answered = ok;\");", KEY_NUMPADENTER, "ok"},
       {"MessageBoxOk(\"T\", \"M\", \"$answered = ok;\");", letter('y'), "ok"},
       {"MessageBoxOk(\"T\", \"M\", \"$answered = ok;\");", letter('n'), ""},
       {"MessageBoxOk(\"T\", \"M\", \"$answered = ok;\");", KEY_ESCAPE, ""},
       {"MessageBoxYesNo2(\"T\", \"M\", \"$answered = yes;\", \"$answered = no;\");", KEY_RETURN,
        "no"},
       {"MessageBoxYesNo2(\"T\", \"M\", \"$answered = yes;\", \"$answered = no;\");",
        KEY_NUMPADENTER, "no"},
       {"MessageBoxYesNo2(\"T\", \"M\", \"$answered = yes;\", \"$answered = no;\");", letter('n'),
        "no"},
       {"MessageBoxYesNo2(\"T\", \"M\", \"$answered = yes;\", \"$answered = no;\");", letter('y'),
        "yes"},
   };
   for (const auto& c : cases)
   {
      eval("$answered = \"\";");
      GuiMessageBox* box = open(c.call);
      ASSERT_TRUE(box);
      // Keys reach the box through the canvas's first responder, so opening it must have taken the
      // focus.
      EXPECT_EQ(box, mCanvas->getFirstResponder()) << c.call;
      key(c.key, SI_MAKE);
      // Picks the button that should look pressed between make and break; for keys that answer
      // nothing no button is checked.
      const bool yesKey = std::string(c.answered) == "ok" || std::string(c.answered) == "yes";
      if (*c.answered)
         EXPECT_TRUE((yesKey ? box->getOkButton() : box->getNoButton())->isPressed()) << c.call;
      EXPECT_TRUE(key(c.key, SI_BREAK)) << "every key is consumed";
      EXPECT_EQ(c.answered, eval("return $answered;")) << c.call << " key " << c.key;
      // An answered box is already deleted and its pointer must not be used, so the name is looked
      // up again. This local hides the fixture's open() for the rest of the block.
      const bool open = find<GuiMessageBox>("GUI_MessageBox") != nullptr;
      EXPECT_EQ(!*c.answered, open) << c.call << " key " << c.key;
      if (open)
         box->deleteObject();
   }
}

TEST_F(KitMessageBoxTest, ScriptBoxesRunTheirCommandsAndAClickOnAButtonAnswers)
{
   GuiMessageBox* box = open("MessageBoxYesNo2(\"T\", \"M\", \"$answered = yes;\");");
   // The point is taken while the box lives, since the click deletes it along with its buttons.
   const Point2I no = box->getNoButton()->localToGlobalCoord(Point2I(2, 2));
   moveTo(no.x, no.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(find<GuiMessageBox>("GUI_MessageBox")); // No only closes
   EXPECT_EQ("", eval("return $answered;"));

   box = open("MessageBoxOk(\"Title\", \"Text\", \"$answered = 1;\");");
   const Point2I ok = box->getOkButton()->localToGlobalCoord(Point2I(2, 2));
   moveTo(ok.x, ok.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(find<GuiMessageBox>("GUI_MessageBox"));
   EXPECT_EQ("1", eval("return $answered;"));
   // A command that deletes the box itself is answered without harm.
   open("MessageBoxOk(\"T\", \"M\", \"GUI_MessageBox.delete(); $answered = 2;\");");
   // The box is gone before its command has finished, so answering must not touch it afterwards.
   // The value 2, set after the delete, shows that the command ran to its end.
   press(KEY_RETURN);
   EXPECT_EQ("2", eval("return $answered;"));
   EXPECT_FALSE(find<GuiMessageBox>("GUI_MessageBox"));
}

TEST_F(KitMessageBoxTest, CodeBoxesCallTheirOwnerOrConfirmTheDialog)
{
   auto* owner = new KitCallbackOwner;
   ASSERT_TRUE(owner->registerObject());
   int confirmed = 0;
   const auto make = [&](S32 type)
   {
      auto* box = new GuiMessageBox("T", "M", type, "", "");
      EXPECT_TRUE(box->registerObject());
      // Holds a reference to the local counter, so the boxes must not be answered after this test
      // returns.
      box->mDialogToConfirm = [&] { ++confirmed; };
      return box;
   };
   GuiMessageBox* box = make(GuiMessageBox::TypeQuestion);
   box->mYesCallback.bind(owner, &KitCallbackOwner::hit);
   box->attachToScreen(); // no screen root frame: the canvas
   EXPECT_EQ(mCanvas, box->getParent());
   // A bound callback takes the place of confirming the dialog: the owner is hit once and the
   // counter stays at 0.
   box->answerYes();
   EXPECT_EQ(1, owner->hits);
   EXPECT_EQ(0, confirmed);
   // This box was never attached to the screen; answering does not depend on that.
   make(GuiMessageBox::TypeInformation)->answerYes(); // no callback: the dialog
   EXPECT_EQ(1, confirmed);
   box = make(GuiMessageBox::TypeQuestion);
   box->mNoCallback.bind(owner, &KitCallbackOwner::hit);
   box->answerNo();
   EXPECT_EQ(2, owner->hits);
   EXPECT_EQ(1, confirmed);
   owner->deleteObject();
}

TEST_F(KitMessageBoxTest, TheVoiceCheckBoxFollowsTheSettingAndPlaysWhenTicked)
{
   auto* box = new GuiMessageBox("T", "M", GuiMessageBox::TypeInformation, "", "voice_line");
   // Taken before the box is registered, so that a voice played while it is being set up would
   // show in the count.
   const size_t before = clickSounds(); // every play of a missing profile leaves a warning
   ASSERT_TRUE(box->registerObject());
   mCanvas->pushDialog(box, 0);
   mCanvas->drawFrame(false);
   GuiCallbackCheckBox* check = box->getVoiceCheckBox();
   ASSERT_TRUE(check);
   EXPECT_FALSE(check->isStateOn()); // "message::playvoice" unset: off, nothing played
   EXPECT_EQ(before, clickSounds());
   const Point2I at = check->localToGlobalCoord(Point2I(2, 2));
   moveTo(at.x, at.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_TRUE(check->isStateOn());
   // Ticking also stores the choice in the preference, not just in the check box.
   EXPECT_EQ("1", eval("return $Pref::Message::PlayVoice;"));
   EXPECT_EQ(before + 1, clickSounds());
}
