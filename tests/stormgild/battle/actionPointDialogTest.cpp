// The dialog action point: its splash is a message box in the battle's root
// frame with the record's heading, text, button and speaker's picture, and
// a line in the combat chat; confirming the box tells the stand-in game
// server once that the player acknowledged the dialog, also when the player
// confirms again or the action point is gone meanwhile.
#include "../gameserver/couplingTestSupport.h"
#include "../screenTestSupport.h"

#include "stormgild/battle/actionPointDialog.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/guiGameChat.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/guiMessageBox.h"

#include <fstream>
#include <iterator>

using namespace couplingTest;
using namespace screenTest;

namespace
{
constexpr U32 kDialogId = 7;
const char* const kAcknowledged = "MATCHSTATE ActivationStateChanged ap=7 reason=4 value=0";

class DialogActionPoint : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>();
      // The box's looks, as the game makes them.
      std::ifstream profiles(ScreenDataRoot::Shipped + "client/gui/kitProfiles.cs");
      const std::string script{std::istreambuf_iterator<char>(profiles), {}};
      ASSERT_FALSE(script.empty());
      Con::evaluate(script.c_str(), false, "kitProfiles.cs");
      logIn();
      match = makeMatch(1);
      auto info = std::make_shared<UserInfo>();
      info->raceCode = 1; // "thul"
      match->getPlayer(0)->mInfo = info;
      combat = new GuiControl;
      ASSERT_TRUE(combat->registerObject("GUI_Combat"));
      window->canvas->setContent(combat);
   }
   void TearDown() override
   {
      for (const char* name : {"GUI_MessageBox", "GUI_C_CombatChat"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      if (combat)
         combat->deleteObject();
      if (dialog)
         dialog->deleteObject();
      window.reset();
      CouplingTest::TearDown();
      data.reset();
      // The suite's phrases again in place of the shipped ones, which other
      // tests of this executable do not expect.
      LanguageParser::getInstance()->loadFile(*sPhrases / "phrases.xml");
   }

   // The registered dialog of the match with a record of these texts.
   APDialog* addDialog(const std::string& button, U8 speaker = ActionPoint::NoSpeaker)
   {
      auto* record = new ActionPoint;
      record->mType = ActionPoint::Dialog;
      record->mActionPointId = kDialogId;
      record->mDialogHeading = "Hear me";
      record->mSplashText = "Hold <color:ff0000>the bridge";
      record->mButtonText = button;
      record->mSpeaker = speaker;
      record->mSpeakerName = "portraits/brand";
      dialog = new APDialog;
      EXPECT_TRUE(dialog->registerObject());
      dialog->setRecord(record);
      match->mActionPoints[kDialogId] = dialog.getObject();
      return dialog;
   }

   // The box the dialog opened, after its first frame.
   GuiMessageBox* openBox()
   {
      dialog->showSplash();
      window->canvas->drawFrame(false);
      return dialog->getOpenBox();
   }

   // The acknowledgements the server read, up to a marker sent after them.
   size_t acknowledgements()
   {
      size_t count = 0;
      while (serverGot(kAcknowledged))
         ++count;
      return count;
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   SimObjectPtr<Match> match;
   SimObjectPtr<GuiControl> combat;
   SimObjectPtr<APDialog> dialog;
};

void pressReturnOnCanvas()
{
   for (U8 action : {U8(SI_MAKE), U8(SI_BREAK)})
   {
      InputEvent key;
      key.deviceType = KeyboardDeviceType;
      key.objType = SI_KEY;
      key.objInst = KEY_RETURN;
      key.action = action;
      key.fValue = action == SI_MAKE ? 1.0f : 0.0f;
      Canvas->routeInputEvent(key);
   }
}
} // namespace

// The speaker's picture: the captain of the local player's race, none for
// "None", any other speaker's text itself.
TEST(DialogSpeakerPicture, CaptainIsTheRacesNoneIsNone)
{
   EXPECT_EQ("vexa/data/icons/units/square/nihilimCaptain", dialogSpeakerPicture("Captain", "nihilim"));
   EXPECT_EQ("", dialogSpeakerPicture("None", "thul"));
   for (const char* other : {"Civilian", "Thaumarch", "portraits/brand", ""})
      EXPECT_EQ(other, dialogSpeakerPicture(other, "thul"));
}

TEST_F(DialogActionPoint, OpensWithTheRecordsTextsInTheRootFrame)
{
   auto* chat = new GuiGameChat;
   ASSERT_TRUE(chat->registerObject("GUI_C_CombatChat"));
   combat->addObject(chat);
   // Without a chat connection the battle's chat shows its dialogue tab.
   chat->createChannelTabs("Channel list\n1. Help\n");
   const std::string channel = chat->getSelectedTabKey();
   ASSERT_NE("", channel) << "a tab is shown";

   const struct
   {
      const char* button;
      U8 speaker;
      const char* caption;
      const char* picture;
   } cases[] = {
      {"", ActionPoint::CaptainSpeaker, "OK", "vexa/data/icons/units/square/thulCaptain"},
      {"Aye", ActionPoint::NamedSpeaker, "Aye", "portraits/brand"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.caption);
      addDialog(c.button, c.speaker);
      GuiMessageBox* box = openBox();
      ASSERT_TRUE(box);
      EXPECT_EQ(box, shownBox());
      EXPECT_EQ(combat.getObject(), box->getParent());
      EXPECT_EQ("Hear me", titleOf(box));
      // With a picture the message is not centred.
      EXPECT_STREQ("Hold <color:ff0000>the bridge", box->getMessageText()->getText());
      EXPECT_EQ(c.caption, okCaptionOf(box));
      EXPECT_EQ(c.picture, box->getPictureName());
      EXPECT_FALSE(box->getNoButton()) << "one button";
      box->deleteObject();
      dialog->deleteObject();
   }
   // The chat shows each splash as a line, its markup as text: a colour
   // left open would colour the chat's later lines.
   const std::string shown = chat->findChannel(channel)->text->getText();
   const std::string line = neutraliseMLText("Hold <color:ff0000>the bridge");
   EXPECT_NE(line, "Hold <color:ff0000>the bridge");
   EXPECT_EQ(line + "\n" + line + "\n", shown.substr(shown.size() - 2 * (line.size() + 1)));
}

// The button or the key answers; a key pressed again finds no box and
// sends nothing more.
TEST_F(DialogActionPoint, ConfirmingSendsTheAcknowledgementOnce)
{
   const std::function<void(GuiMessageBox*)> confirmTwice[] = {
      [](GuiMessageBox* box) {
         click(box->getOkButton());
         pressReturnOnCanvas();
      },
      [](GuiMessageBox*) {
         pressReturnOnCanvas();
         pressReturnOnCanvas();
      },
   };
   for (const auto& confirm : confirmTwice)
   {
      addDialog("");
      SimObjectPtr<GuiMessageBox> box = openBox();
      ASSERT_TRUE(box);
      confirm(box);
      EXPECT_FALSE(box) << "the box deleted itself";
      EXPECT_EQ(1u, acknowledgements());
      EXPECT_TRUE(dialog->getRecord()->mWaitingForServer) << "the dialog waits for the verdict";
      dialog->deleteObject();
   }
}

// The box outlives its action point: confirmed then, it sends nothing and
// still closes.
TEST_F(DialogActionPoint, ABoxWhoseActionPointWentSendsNothing)
{
   addDialog("");
   SimObjectPtr<GuiMessageBox> box = openBox();
   ASSERT_TRUE(box);
   dialog->deleteObject();
   box->answerYes();
   EXPECT_FALSE(box);
   EXPECT_EQ(0u, acknowledgements());
}
