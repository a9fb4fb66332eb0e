// The title screen against the stand-in game server: texts typed into its
// edits log in, the queue counts down and reconnects once, refusals and
// missing input show their boxes, the account form's request matches a
// hand-made frame, and missing terms or credits files leave the screen
// usable. The data root is a temporary folder reached through the resource
// manager; the phrases are the shipped English and German files.
#include "../gameserver/couplingTestSupport.h"
#include "../screenTestSupport.h"

#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/iTickable.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"
#include "stormgild/gui/fadeManager.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/frontend/guiLoadingStartup.h"
#include "stormgild/gui/kit/guiLoadingBar.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace couplingTest;
using namespace screenTest;
using namespace Thaumarchs;

namespace
{
// The scripts of the data root the screens' hooks live in.
const char* const kShippedScripts[] = {"client/ui/mainMenu/frontEnd.cs",
                                       "client/ui/lobby/lobby.cs",
                                       "client/ui/autoUpdate/autoUpdate.cs"};

std::string fixtureFrame(const std::string& name)
{
   return screenTest::fixtureFrame("frontend", name);
}

bool isPassword(GuiDynamicTextEdit* field)
{
   return strToBool(field->getEdit()->getDataField(StringTable::insert("password"), nullptr));
}

class TitleScreenTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      data = std::make_unique<ScreenDataRoot>();
      copy(ScreenDataRoot::Shipped + "data/countries.txt", "vexa/data/countries.txt");
      ScreenDataRoot::rescan();
      Con::evaluate("function loadStartMatchGui2(%first) { $log = $log @ "
                    "\"loadStartMatchGui2(\" @ %first @ \") \"; }"
                    "function GUI_Destroy_Customization() { $log = $log @ "
                    "\"GUI_Destroy_Customization() \"; }");
      Con::setVariable("$Pref::ChatServer::IP", "127.0.0.1");
      Con::setVariable("$Pref::ChatServer::Port", "1");
      Con::setBoolVariable("$ServerCoupling::loginOK", false);
      Con::setBoolVariable("$Pref::Player::RememberLogin", false);
      Con::setVariable("$pref::Player::Name", "");
      window = std::make_unique<ScreenWindow>();
      openScreen();
   }
   void TearDown() override
   {
      if (mRanShippedScripts)
      {
         if (SimObject* update = Sim::findObject("AutoUpdateGui"))
            update->deleteObject();
         Con::evaluate("function GUI_Build_Mainmenu() {} function loadLoginGui() {}");
      }
      window.reset();
      CouplingTest::TearDown();
      data.reset();
   }

   static void copy(const std::string& from, const std::string& to)
   {
      ScreenDataRoot::copy(from, to);
   }
   static void put(const std::string& to, const std::string& text)
   {
      ScreenDataRoot::put(to, text);
   }
   static void useLanguage(const std::string& language)
   {
      ScreenDataRoot::useLanguage(language);
   }

   static std::string phrase(const char* id)
   {
      return LanguageParser::getInstance()->findPhrase(id);
   }

   // The front end's and the update screen's scripts of the data root, in
   // place of the suite's stand-ins. What they define that could reach
   // other suites of this process is made harmless again afterwards.
   void runShippedScripts()
   {
      // The client runs them compiled (dsoc); their text is the same.
      for (const char* script : kShippedScripts)
      {
         std::ifstream file(ScreenDataRoot::Shipped + script);
         std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
         ASSERT_FALSE(text.empty()) << script;
         Con::evaluate(text.c_str(), false, script);
      }
      ASSERT_NE(nullptr, Sim::findObject("AutoUpdateGui"));
      mRanShippedScripts = true;
   }

   // The real title screen in place of the fixture's stand-in, shown.
   void openScreen()
   {
      if (SimObject* fake = Sim::findObject("GUI_Mainmenu"))
         fake->deleteObject();
      auto* screen = new GuiFrameMainmenu;
      screen->setExtent(Point2I(800, 600));
      ASSERT_TRUE(screen->registerObject("GUI_Mainmenu"));
      menu = screen;
      Canvas->setContent(screen);
   }

   // Typed as a player does: the user name field has the keyboard, Tab
   // moves to the password field.
   void typeLogin(const std::string& user, const std::string& password)
   {
      ASSERT_TRUE(menu->getUserNameEdit()->holdsFirstResponder());
      type(user);
      pressKey(KEY_TAB);
      ASSERT_TRUE(menu->getPasswordEdit()->holdsFirstResponder());
      type(password);
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   bool mRanShippedScripts = false;
   SimObjectPtr<GuiFrameMainmenu> menu;
};

TEST_F(TitleScreenTest, TypedLoginReachesTheServerAndOpensTheLobby)
{
   server->command("on 1 send login_response result=0");
   typeLogin("ada", "s3cret!");
   EXPECT_TRUE(isPassword(menu->getPasswordEdit()));
   EXPECT_FALSE(isPassword(menu->getUserNameEdit()));
   click(menu->getLoginButton());

   // The progress box is up while the answer is outstanding.
   ASSERT_NE(nullptr, menu->getMessageBox());
   EXPECT_EQ("Login", titleOf(menu->getMessageBox()));
   EXPECT_EQ("Cancel", okCaptionOf(menu->getMessageBox()));

   std::string frame = server->waitFor("FRAME 1 ", pump);
   EXPECT_NE(std::string::npos, frame.find("0003" + hexOf("ada") + "0007" + hexOf("s3cret!")));
   ASSERT_TRUE(pumpUntil([] { return Con::getBoolVariable("$ServerCoupling::loginOK"); }));
   std::string log = Con::getVariable("$log");
   EXPECT_NE(std::string::npos, log.find("GUI_Destroy_Customization() loadStartMatchGui2(1)"));
   EXPECT_EQ(nullptr, menu->getMessageBox());
   // Remember-login is off: nothing of the name is kept.
   EXPECT_STREQ("", Con::getVariable("$pref::Player::Name"));
}

TEST_F(TitleScreenTest, QueueCountsDownAndReconnectsOnce)
{
   server->command("on 1 send login_response result=11 queue_position=3 waiting=40");
   server->command("on 1 send login_response result=0");
   typeLogin("ada", "s3cret!");
   click(menu->getRememberLoginBox());
   EXPECT_TRUE(Con::getBoolVariable("$Pref::Player::RememberLogin"));
   // Return in the password field logs in as the button does.
   pressKey(KEY_RETURN);
   ASSERT_NE("", server->waitFor("FRAME 1 ", pump));
   ASSERT_TRUE(pumpUntil([this] { return menu->getQueueBox() != nullptr; }));
   GuiMessageBox* queue = menu->getQueueBox();
   EXPECT_EQ("The server is full", titleOf(queue));
   EXPECT_NE(std::string::npos, messageOf(queue).find("number 3 in the queue"));
   EXPECT_EQ("Cancel", okCaptionOf(queue));
   EXPECT_FLOAT_EQ(10.0f, menu->getQueueCountdown());

   for (int tick = 0; tick < 312; ++tick)
      ITickable::advanceTime(ITickable::TickMs);
   // 9.984 s: still waiting. The count says so whatever the machine's pace,
   // and a connect, had one started, would show at once; the server sees no
   // login meanwhile.
   EXPECT_GT(menu->getQueueCountdown(), 0.0f);
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_EQ("", server->waitFor("FRAME 1 ", pump, 300));
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_NE("", server->waitFor("FRAME 1 ", pump));
   EXPECT_EQ(nullptr, menu->getMessageBox()); // no progress box while queued
   ASSERT_TRUE(pumpUntil([] { return Con::getBoolVariable("$ServerCoupling::loginOK"); }));
   EXPECT_EQ(nullptr, menu->getQueueBox());
   // Remember-login on: the user name is kept, never the password.
   EXPECT_STREQ("ada", Con::getVariable("$pref::Player::Name"));
}

TEST_F(TitleScreenTest, RefusalsShowTheirBoxes)
{
   struct Case
   {
      const char* reply;
      const char* title;
      const char* text;
   };
   const Case cases[] = {
       {"result=1", "Login failed.", "Incorrect username or password"},
       {"result=2", "Already logged in", "User already logged in."},
       {"result=5 text=Closed%20until%20May", "No access", "Closed until May"},
   };
   typeLogin("ada", "wrong");
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.reply);
      server->command(std::string("clear 1"));
      server->command(std::string("on 1 send login_response ") + c.reply);
      menu->connectToMatchServer();
      ASSERT_TRUE(pumpUntil(
          [&]
          {
             GuiMessageBox* box = menu->getMessageBox();
             return box && titleOf(box) == c.title;
          }));
      EXPECT_EQ(c.text, messageOf(menu->getMessageBox()));
      EXPECT_FALSE(Con::getBoolVariable("$ServerCoupling::loginOK"));
   }
}

// The data root's scripts end a login the server will not serve: another
// protocol version, or the server shutting down, replaces the progress box
// with its message. A match request is noted.
TEST_F(TitleScreenTest, ShippedScriptsEndALoginTheServerWillNotServe)
{
   runShippedScripts();
   struct Case
   {
      const char* reply;
      const char* titlePhrase;
      const char* textPhrase;
   };
   const Case cases[] = {
       {"send version_mismatch", "network_loginfailed", "network_versionmismatch"},
       {"send server_shutdown", "network_servershutdown_title", "network_servershutdown"},
   };
   typeLogin("ada", "s3cret!");
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.reply);
      server->command("clear 1");
      server->command(std::string("on 1 ") + c.reply);
      menu->connectToMatchServer();
      ASSERT_NE(nullptr, menu->getMessageBox());
      EXPECT_EQ("Login", titleOf(menu->getMessageBox())) << "the progress box";
      const std::string title = phrase(c.titlePhrase);
      ASSERT_TRUE(pumpUntil([&title, this] {
         GuiMessageBox* box = menu->getMessageBox();
         return box && titleOf(box) == title;
      }));
      EXPECT_EQ(phrase(c.textPhrase), messageOf(menu->getMessageBox()));
      EXPECT_EQ(menu.getObject(), Canvas->getContent());
   }
   Con::evaluate("ServerCoupling::onMatchRequested();");
   EXPECT_TRUE(Con::getBoolVariable("$ServerCoupling::MatchRequested"));
   Con::evaluate("ServerCoupling::onMatchRequestCanceled();");
   EXPECT_FALSE(Con::getBoolVariable("$ServerCoupling::MatchRequested"));
}

// The update screen of the data root shows which patch comes and how much
// of it has arrived; when patching fails, the title screen comes back and
// says why.
TEST_F(TitleScreenTest, ShippedUpdateScreenShowsTheDownloadAndItsFailure)
{
   runShippedScripts();
   Con::evaluate("AutoUpdateGui.init(); Canvas.setContent(AutoUpdateGui);");
   GuiLoadingBar* bar = nullptr;
   ASSERT_TRUE(Sim::findObject("AutoUpdateGuiBar", bar));
   EXPECT_EQ(Sim::findObject("AutoUpdateGui"), Canvas->getContent());
   EXPECT_EQ(phrase("autoupdate_checking"), bar->mText);
   Con::evaluate("setPatchDownloadMessage(\"Downloading patch.exe\");"
                 "$BytesToDownload = 200; $BytesDownloaded = 50; AutoUpdateGui.update();");
   EXPECT_EQ("Downloading patch.exe", bar->mText);
   EXPECT_FLOAT_EQ(0.25f, bar->mProgress);

   Con::evaluate("onPatchingFailed(\"The update server could not be reached.\");");
   EXPECT_EQ(menu.getObject(), Canvas->getContent());
   ASSERT_NE(nullptr, menu->getMessageBox());
   EXPECT_EQ(phrase("autoupdate_failed"), titleOf(menu->getMessageBox()));
   EXPECT_EQ("The update server could not be reached.", messageOf(menu->getMessageBox()));
}

TEST_F(TitleScreenTest, EmptyFieldsAskForInputAndSendNothing)
{
   type("ada");
   click(menu->getLoginButton());
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ("Please enter username and password.", messageOf(shownBox()));
   // No connect was started (it would be under way at once), and the server
   // sees none.
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_EQ("", server->waitFor("CONNECTED", pump, 200));
}

TEST_F(TitleScreenTest, AccountFormSendsItsRequestAndShowsTheVerdict)
{
   // The form opens once the update check (off the main thread) found no
   // patch.
   menu->showCreateAccount();
   ASSERT_TRUE(pumpUntil([this] {
      return menu->getCreateAccount() && menu->getCreateAccount()->isVisible();
   }));
   GuiCreateAccount* form = menu->getCreateAccount();
   ASSERT_NE(nullptr, form);
   EXPECT_TRUE(form->isVisible());
   EXPECT_FALSE(menu->getLoginButton()->isVisible());
   const std::pair<U32, const char*> values[] = {
       {GuiCreateAccount::UserName, "ada"},
       {GuiCreateAccount::Password, "s3cret!"},
       {GuiCreateAccount::RepeatedPassword, "s3cret!"},
       {GuiCreateAccount::Email, "ada@example.org"},
       {GuiCreateAccount::RepeatedEmail, "x"},
       {GuiCreateAccount::FirstName, "Ada"},
       {GuiCreateAccount::LastName, "L\xC3\xB6vel"},
       {GuiCreateAccount::Phone, "+41 1"},
       {GuiCreateAccount::City, "Bern"},
       {GuiCreateAccount::PostalCode, "3000"},
       {GuiCreateAccount::Address1, "Gasse 1"},
   };
   for (const auto& [field, text] : values)
      form->getField(field)->setValue(text);
   ASSERT_EQ(13u, form->getCountryField()->getDropdown()->getEntryCount());
   EXPECT_STREQ("United States", form->getCountryField()->getDropdown()->getTextById(0));
   form->getCountryField()->setSelected(2);
   form->getBirthDateField(GuiCreateAccount::Year)->setSelected(19);
   form->getBirthDateField(GuiCreateAccount::Month)->setSelected(7);
   form->getBirthDateField(GuiCreateAccount::Day)->setSelected(24);
   form->getGenderField()->setSelected(1);
   form->getNoEmailBox()->setStateViaAction(true);
   form->submit();
   EXPECT_EQ(fixtureFrame("account_request.bin"), server->waitFor("FRAME 39 ", pump));

   // Errors: every reason listed, the fields concerned flagged.
   server->command("send account_response a=1 c=16");
   ASSERT_TRUE(pumpUntil([] { return shownBox() != nullptr; }));
   const std::string text = messageOf(shownBox());
   EXPECT_NE(std::string::npos, text.find("- The password is not valid."));
   EXPECT_NE(std::string::npos, text.find("- The passwords do not match."));
   EXPECT_TRUE(form->getField(GuiCreateAccount::Password)->getEdit()->mError);
   EXPECT_TRUE(form->getField(GuiCreateAccount::RepeatedPassword)->getEdit()->mError);
   EXPECT_FALSE(form->getField(GuiCreateAccount::UserName)->getEdit()->mError);
   EXPECT_FALSE(form->getAcceptBox()->isStateOn());

   // Success: the title screen logs in with the new account.
   server->command("send account_response");
   std::string login = server->waitFor("FRAME 1 ", pump);
   EXPECT_NE(std::string::npos, login.find("0003" + hexOf("ada") + "0007" + hexOf("s3cret!")));
   EXPECT_EQ("ada", menu->getUserNameEdit()->getText());
}

TEST_F(TitleScreenTest, MissingTermsAndCreditsLeaveTheScreenUsable)
{
   // Neither terms file: the login stays usable and a box says why.
   menu->showTermsOfUse();
   EXPECT_EQ(nullptr, menu->getTermsOfUse());
   EXPECT_TRUE(menu->getLoginButton()->isVisible());
   EXPECT_TRUE(menu->getMenuBox()->isVisible());
   ASSERT_NE(nullptr, menu->getMessageBox());
   EXPECT_EQ("Terms of use", titleOf(menu->getMessageBox()));

   // No credits at all: the frame with its OK button only.
   menu->showCredits();
   ASSERT_NE(nullptr, menu->getCredits());
   EXPECT_EQ(nullptr, menu->getCredits()->getContent());
   EXPECT_NE(nullptr, menu->getCredits()->getOkButton());

   // German asked for, English present: both fall back.
   put("vexa/client/ui/mainMenu/TermsOfUse_en.txt", "first\nlast");
   put("vexa/client/ui/mainMenu/credits_en.xml",
       "<credits><section>Team</section><headline>Code</headline><text>Ada</text>"
       "<space>oops</space><bogus>x</bogus><text/></credits>");
   const char* modPaths[] = {"vexa"};
   ResourceManager->setModPaths(1, modPaths);
   useLanguage("de");
   menu->showCredits();
   GuiCreditsContent* content = menu->getCredits()->getContent();
   ASSERT_NE(nullptr, content);
   // section, 32-pixel space + headline, text, a space of height 0.
   ASSERT_EQ(5u, content->getItemCount());
   EXPECT_EQ(32, content->getItem(1)->getExtent().y);
   EXPECT_EQ(0, content->getItem(4)->getExtent().y);

   menu->showTermsOfUse();
   ASSERT_NE(nullptr, menu->getTermsOfUse());
   EXPECT_STREQ("first\nlast\n", menu->getTermsOfUse()->getText()->getText());
   EXPECT_FALSE(menu->getLoginButton()->isVisible());
   menu->closeTermsOfUse();
   EXPECT_EQ(nullptr, menu->getTermsOfUse());
   EXPECT_TRUE(menu->getLoginButton()->isVisible());
}

// Scripts may move the login controls into any pane and delete the screen
// from whatever callback hiding them or adding a page runs (here a city pane
// that lays its castle text out again when a child changes, and the pages'
// own onAdd). The screen stops where it went and touches nothing of itself.
TEST_F(TitleScreenTest, PagesStopWhereScriptsDeletedTheScreen)
{
   put("vexa/client/ui/mainMenu/TermsOfUse_en.txt", "terms");
   const char* modPaths[] = {"vexa"};
   ResourceManager->setModPaths(1, modPaths);
   Con::evaluate("function doomMenu() { if ($doomMenu && isObject(GUI_Mainmenu)) "
                 "GUI_Mainmenu.delete(); }"
                 "function GuiMLTextCtrl::onResize(%this) { if ($doom $= \"resize\") doomMenu(); }"
                 "function GuiTermsOfUse::onAdd(%this) { if ($doom $= \"terms\") doomMenu(); }"
                 "function GuiCallbackBitmapButton::onAdd(%this) { if ($doom $= \"ok\") doomMenu(); }"
                 "function GuiControl::onAdd(%this) { if ($doom $= \"any\") doomMenu(); }");
   struct Case
   {
      const char* doom;
      bool inCityPane;
      bool termsFirst;
      void (GuiFrameMainmenu::*action)();
   } cases[] = {{"resize", true, false, &GuiFrameMainmenu::showTermsOfUse},
                {"resize", true, true, &GuiFrameMainmenu::closeTermsOfUse},
                {"terms", false, false, &GuiFrameMainmenu::showTermsOfUse},
                {"ok", false, false, &GuiFrameMainmenu::showTermsOfUse},
                {"any", false, false, &GuiFrameMainmenu::showCredits}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.doom) + (c.termsFirst ? " closing the terms" : ""));
      if (!menu)
         openScreen();
      ASSERT_TRUE(menu);
      if (c.inCityPane)
      {
         Con::evaluate("GUI_Mainmenu.add(new GuiCityInfo(DoomPane) { Extent = \"300 400\"; });");
         GuiControl* pane = dynamic_cast<GuiControl*>(Sim::findObject("DoomPane"));
         ASSERT_NE(nullptr, pane);
         pane->addObject(menu->getLoginButton());
      }
      if (c.termsFirst)
      {
         menu->showTermsOfUse();
         ASSERT_NE(nullptr, menu->getTermsOfUse());
      }
      Con::setVariable("$doom", c.doom);
      Con::setBoolVariable("$doomMenu", true);
      (menu.getObject()->*c.action)();
      Con::setVariable("$doom", "");
      EXPECT_FALSE(menu);
      EXPECT_EQ(nullptr, Sim::findObject("GUI_Mainmenu"));
   }
   Con::setBoolVariable("$doomMenu", false);
   openScreen();
}

TEST_F(TitleScreenTest, ColumnAndLoginPanelFollowTheScreen)
{
   menu->fitToScreen();
   const auto& buttons = menu->getMenuButtons();
   ASSERT_EQ(6u, buttons.size());
   // 800 x 600: the quit button at the bottom, the options button second.
   EXPECT_EQ(Point2I(598, 520), buttons.back()->getPosition());
   EXPECT_EQ(Point2I(598, 300), buttons[1]->getPosition());
   EXPECT_EQ(Point2I(590, 237), menu->getMenuBox()->getPosition());
   EXPECT_EQ(Point2I(182, 341), menu->getMenuBox()->getExtent());
   EXPECT_EQ(Point2I(158, 493), menu->getLoginButton()->getPosition());
   EXPECT_EQ(Point2I(101, 399), menu->getLoginBackgroundPos());

   // German has no account button: five buttons, a shorter box.
   useLanguage("de");
   openScreen();
   ASSERT_EQ(5u, menu->getMenuButtons().size());
   EXPECT_EQ(Point2I(182, 286), menu->getMenuBox()->getExtent());
   EXPECT_EQ(menu->getMenuButtons().front()->getPosition().y - 8,
             menu->getMenuBox()->getPosition().y);
}
} // namespace

namespace
{
TEST_F(TitleScreenTest, HomeIslandScreenSendsTheChosenRaceAndShowsRefusals)
{
   server->command("on 1 send login_response result=7 second_text=Old%20Guard");
   typeLogin("ada", "s3cret!");
   click(menu->getLoginButton());
   ASSERT_NE("", server->waitFor("FRAME 1 ", pump));
   ASSERT_TRUE(pumpUntil(
       [this]
       {
          GuiCreatePatria* patria = menu->getCreatePatria();
          return patria && patria->isVisible();
       }));
   GuiCreatePatria* patria = menu->getCreatePatria();
   EXPECT_FALSE(menu->getLoginButton()->isVisible());
   EXPECT_EQ("ada", patria->getUserName());
   // The previous convergence is offered and ticked; covenant is chosen.
   EXPECT_TRUE(patria->getJoinBox()->isVisible());
   EXPECT_TRUE(patria->getJoinBox()->isStateOn());
   EXPECT_STREQ("Rejoin Old Guard", patria->getJoinBox()->getText());
   EXPECT_EQ(GuiCreatePatria::Covenant, patria->getSelectedRace());
   // A click on the pressed race keeps it pressed.
   click(patria->getRaceButton(GuiCreatePatria::Covenant));
   EXPECT_TRUE(patria->getRaceButton(GuiCreatePatria::Covenant)->isPressed());
   EXPECT_STREQ("Covenant", patria->getRaceName()->getText());
   click(patria->getRaceButton(GuiCreatePatria::Thul));
   EXPECT_TRUE(patria->getRaceButton(GuiCreatePatria::Thul)->isPressed());
   EXPECT_FALSE(patria->getRaceButton(GuiCreatePatria::Covenant)->isPressed());
   EXPECT_STREQ("Thul", patria->getRaceName()->getText());

   // The request rides on a fresh login: race 1 (thul), rejoin 1, no hero.
   server->command("clear 1");
   server->command("on 1 send login_response result=8 patria_code=1");
   click(patria->getCreateButton());
   EXPECT_FALSE(patria->getCreateButton()->isActive());
   std::string frame = server->waitFor("FRAME 1 ", pump);
   ASSERT_GT(frame.size(), 14u);
   EXPECT_EQ("01000000010100", frame.substr(frame.size() - 14));

   // Refusal code 1, then any other code: the reasons, the button back.
   ASSERT_TRUE(pumpUntil([] { return shownBox() != nullptr; }));
   EXPECT_NE(std::string::npos, messageOf(shownBox()).find("Your former convergence is full."));
   EXPECT_TRUE(patria->getCreateButton()->isActive());
   shownBox()->deleteObject();
   menu->onPatriaCreationFailed(2);
   ASSERT_NE(nullptr, shownBox());
   EXPECT_NE(std::string::npos,
             messageOf(shownBox()).find("The server could not create the island."));
   shownBox()->deleteObject();
   menu->onPatriaCreationFailed(0);
   EXPECT_EQ(nullptr, shownBox());

   // Cancel: back to the login, the screen gone.
   patria->cancel();
   EXPECT_EQ(nullptr, menu->getCreatePatria());
   EXPECT_TRUE(menu->getLoginButton()->isVisible());
}

TEST_F(TitleScreenTest, LabelledFieldSplitsItsWidth)
{
   auto* field = new GuiEditTextWithText;
   field->setLabel("ignored before registration");
   field->setExtent(Point2I(294, 19));
   ASSERT_TRUE(field->registerObject());
   EXPECT_STREQ("", field->getLabel()->getText());
   EXPECT_EQ(Point2I(143, 19), field->getLabel()->getExtent());
   EXPECT_EQ(Point2I(147, 0), field->getEdit()->getPosition());
   field->setExtent(Point2I(300, 20));
   EXPECT_EQ(Point2I(150, 20), field->getLabel()->getExtent()); // 4 wider than built
   EXPECT_EQ(Point2I(150, 0), field->getEdit()->getPosition());
   field->setLabel("Name");
   EXPECT_STREQ("<just:right>Name", field->getLabel()->getText());
   field->setValue("ada");
   EXPECT_EQ("ada", field->getValue());
   field->deleteObject();
}
} // namespace

namespace
{
// A column button loads its normal picture with the screen; the pictures of
// its other states are made when it is first drawn in one of them, and each
// state then draws its own.
TEST_F(TitleScreenTest, ColumnButtonsMakeTheirStatePicturesWhenFirstDrawnInAState)
{
   const std::string base = "vexa/client/gui/main_menu/title_screen/en/credits";
   const std::pair<const char*, U32> pictures[] = {{"_n", 8}, {"_h", 9}, {"_d", 10}, {"_i", 11},
                                                   {"_p", 12}};
   for (const auto& [suffix, size] : pictures)
   {
      const std::string path = base + suffix + ".png";
      ScreenDataRoot::put(path, "");
      FileStream out;
      ASSERT_TRUE(out.open(path.c_str(), Stream::Write));
      ASSERT_TRUE(GBitmap(size, size, false, GFXFormatR8G8B8).writePNG(out));
   }
   ScreenDataRoot::rescan();
   openScreen();
   GuiCallbackBitmapButton* credits = nullptr;
   for (GuiCallbackBitmapButton* button : menu->getMenuButtons())
      if (button && button->getDataField(StringTable::insert("bitmap"), nullptr) == base)
         credits = button;
   ASSERT_NE(nullptr, credits);
   GFXTextureManager* textures = GFXDevice::getActive()->getTextureManager();
   const auto made = [&](const char* suffix)
   { return textures->findTexture(StringTable::insert((base + suffix + ".png").c_str())) != nullptr; };
   // The picture the button draws with now.
   const auto drawn = [&]() -> std::string
   {
      window->device->clearLog();
      credits->onRender(credits->getPosition(), RectI(credits->getPosition(), credits->getExtent()));
      const std::vector<GFXRecord> draws = window->device->recordsOf(GFXRecord::Draw);
      return draws.empty() ? std::string() : draws.front().textureName;
   };

   EXPECT_NE(std::string::npos, drawn().find("credits_n"));
   EXPECT_TRUE(made("_n"));
   for (const char* suffix : {"_h", "_d", "_i", "_p"})
      EXPECT_FALSE(made(suffix)) << suffix;

   credits->onMouseEnter(GuiEventInfo());
   EXPECT_NE(std::string::npos, drawn().find("credits_h"));
   for (const char* suffix : {"_h", "_d", "_i", "_p"})
      EXPECT_TRUE(made(suffix)) << suffix;
   credits->setActive(false);
   EXPECT_NE(std::string::npos, drawn().find("credits_i"));
   credits->setActive(true);
   credits->onMouseLeave(GuiEventInfo());
   EXPECT_NE(std::string::npos, drawn().find("credits_n"));

   // A new bitmap starts again from its normal picture alone.
   credits->setBitmap((base + "_n").c_str());
   EXPECT_NE(std::string::npos, drawn().find("credits_n"));
}

// The title picture fills the screen's height with its own aspect ratio,
// centred, whether its file is a PNG (a bitmap with its size) or a DDS file
// (uploaded as stored: a texture with no bitmap size). The DDS file comes
// first: a PNG beside it is found before it.
TEST_F(TitleScreenTest, TitlePictureFillsTheHeightCentredWhicheverKindOfFileItIs)
{
   const std::string base = "vexa/client/gui/main_menu/title_screen/title_background";
   struct Case
   {
      const char* extension;
      Point2I screen;
      F32 left, right;
   };
   // 8 x 8 DXT1 on 800 x 600: 600 wide from x 100; 16 x 8 PNG on 1280 x
   // 1024: 2048 wide from x -384.
   for (const Case& c : {Case{".dds", Point2I(800, 600), 100.0f, 700.0f},
                         Case{".png", Point2I(1280, 1024), -384.0f, 1664.0f}})
   {
      SCOPED_TRACE(c.extension);
      if (std::string(c.extension) == ".dds")
         copy(THAUM_FIXTURES "/gfx/dxt1.dds", base + ".dds");
      else
      {
         ScreenDataRoot::put(base + ".png", "");
         FileStream out;
         ASSERT_TRUE(out.open((base + ".png").c_str(), Stream::Write));
         ASSERT_TRUE(GBitmap(16, 8, false, GFXFormatR8G8B8).writePNG(out));
      }
      ScreenDataRoot::rescan();
      openScreen();
      menu->setExtent(c.screen);
      window->device->clearLog();
      menu->onRender(Point2I(0, 0), RectI(Point2I(0, 0), c.screen));
      const std::vector<GFXRecord> draws = window->device->recordsOf(GFXRecord::Draw);
      const GFXRecord* picture = nullptr;
      // The first draw with the picture (later untextured ones may leave it bound).
      for (const GFXRecord& draw : draws)
         if (!picture && draw.textureName.find("title_background" + std::string(c.extension)) !=
                             std::string::npos)
            picture = &draw;
      ASSERT_NE(nullptr, picture);
      ASSERT_EQ(U32(GFXVertexPCT::FormatCode), picture->d);
      ASSERT_EQ(4u * sizeof(GFXVertexPCT), picture->vertices.size());
      const auto* corners = reinterpret_cast<const GFXVertexPCT*>(picture->vertices.data());
      F32 left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
      F32 u = 0.0f, v = 0.0f;
      for (int i = 0; i < 4; ++i)
      {
         left = std::min(left, corners[i].point.x);
         right = std::max(right, corners[i].point.x);
         top = std::min(top, corners[i].point.y);
         bottom = std::max(bottom, corners[i].point.y);
         u = std::max(u, corners[i].texCoord.x);
         v = std::max(v, corners[i].texCoord.y);
      }
      EXPECT_NEAR(c.left, left, 1.0f);
      EXPECT_NEAR(c.right, right, 1.0f);
      EXPECT_NEAR(0.0f, top, 1.0f);
      EXPECT_NEAR(F32(c.screen.y), bottom, 1.0f);
      // The whole picture.
      EXPECT_NEAR(1.0f, u, 0.01f);
      EXPECT_NEAR(1.0f, v, 0.01f);
   }
}

TEST_F(TitleScreenTest, LoadingScreenShowsTheLogoAndTheBarTheScriptsFill)
{
   copy(THAUM_FIXTURES "/gui/border.png", "vexa/client/gui/main_menu/title_screen/logo_alpha.png");
   for (const char* piece : {"_l", "_m", "_r"})
      copy(std::string(THAUM_FIXTURES "/gui/bar") + piece + ".png",
           std::string("vexa/client/gui/images/loadingbar") + piece + ".png");
   const char* modPaths[] = {"vexa"};
   ResourceManager->setModPaths(1, modPaths);
   Con::evaluate("new GuiLoadingStartup(Loading) { extent = \"800 600\"; };"
                 "Canvas.setContent(Loading);"
                 "StartupGuiLoadingProgress.setText(\"Starting\");"
                 "StartupGuiLoadingProgress.setProgressValue(0.25);");
   GuiLoadingStartup* screen = nullptr;
   ASSERT_TRUE(Sim::findObject("Loading", screen));
   GuiLoadingBar* bar = screen->getProgressBar();
   ASSERT_NE(nullptr, bar);
   EXPECT_EQ(bar, Sim::findObject("StartupGuiLoadingProgress"));
   EXPECT_EQ("Starting", bar->mText);
   EXPECT_FLOAT_EQ(0.25f, bar->mProgress);
   // The 39 x 6 logo picture centred, drawn 800 x 600 from there.
   EXPECT_EQ(Point2I(400 - 19, 300 - 3), screen->getLogo()->getPosition());
   EXPECT_EQ(Point2I(800, 600), screen->getLogo()->getExtent());

   // Drawing: black first, the bar centred 200 pixels below the middle,
   // both following a new size of the screen. Where the screen covers the
   // whole drawing area the black is a clear of the colour (a renderer
   // prepares nothing for it); a screen smaller than the area is filled.
   screen->setExtent(Point2I(1024, 768));
   struct BlackCase
   {
      RectI area;
      bool cleared;
   };
   // The untextured draws that cover the whole screen (the bar fills only
   // its own part).
   const auto screenFills = [&]
   {
      U32 count = 0;
      for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
      {
         const auto* v = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data());
         if (draw.d == GFXVertexPC::FormatCode && draw.vertices.size() >= 4 * sizeof(*v) &&
             v[0].point.x < 0.0f && v[0].point.y < 0.0f && v[3].point.x > 1023.0f &&
             v[3].point.y > 767.0f)
            ++count;
      }
      return count;
   };
   for (const BlackCase& c : {BlackCase{RectI(0, 0, 1024, 768), true},
                              BlackCase{RectI(100, 50, 400, 300), true},
                              BlackCase{RectI(0, 0, 1280, 1024), false},
                              BlackCase{RectI(-1, 0, 1024, 768), false}})
   {
      SCOPED_TRACE(std::to_string(c.area.point.x) + " " + std::to_string(c.area.extent.x));
      window->device->setClipRect(c.area);
      window->device->clearLog();
      screen->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768));
      const std::vector<GFXRecord> clears = window->device->recordsOf(GFXRecord::Clear);
      if (c.cleared)
      {
         ASSERT_EQ(1u, clears.size());
         EXPECT_EQ(U32(GFXDevice::ClearTarget), clears[0].a);
         EXPECT_EQ(0x000000FFu, clears[0].b);
         EXPECT_EQ(0u, screenFills());
      }
      else
      {
         EXPECT_TRUE(clears.empty());
         EXPECT_EQ(1u, screenFills());
         ASSERT_FALSE(window->fillColours().empty());
         EXPECT_EQ("0 0 0 255", window->fillColours().front());
      }
   }
   EXPECT_EQ(Point2I(512 - bar->getExtent().x / 2, 584), bar->getPosition());
   EXPECT_EQ(Point2I(512 - 19, 384 - 3), screen->getLogo()->getPosition());

   screen->deleteObject();
   EXPECT_EQ(nullptr, Sim::findObject("StartupGuiLoadingProgress"));
}

TEST_F(TitleScreenTest, CreationScreensAreBuiltWhenShownAndFadeIn)
{
   // Shown by the fixture: nothing holds the first frame behind a fade and
   // neither creation screen (with its full-screen pictures) exists yet.
   EXPECT_EQ(nullptr, shownFade());
   EXPECT_EQ(nullptr, menu->getCreateAccount());
   EXPECT_EQ(nullptr, menu->getCreatePatria());
   // Typing goes to the user name field that the screen focused.
   EXPECT_TRUE(menu->getUserNameEdit()->holdsFirstResponder());

   // The home-island screen is made when asked for and fades in.
   menu->showCreatePatria("", "ada", "");
   ASSERT_NE(nullptr, menu->getCreatePatria());
   EXPECT_TRUE(menu->getCreatePatria()->isVisible());
   FadeManager* fade = shownFade();
   ASSERT_NE(nullptr, fade);
   EXPECT_EQ(32, fade->mFadeStart);
   EXPECT_EQ(48, fade->mFadeEnd);
   EXPECT_EQ(0, fade->mTickCount);
   EXPECT_FLOAT_EQ(1.0f, fade->mFade);
   EXPECT_EQ(nullptr, menu->getCreateAccount());

   for (int tick = 0; tick < 10; ++tick)
      ITickable::advanceTime(ITickable::TickMs);
   EXPECT_EQ(10, fade->mTickCount);
   // A home-island screen made anew fades in again.
   menu->getCreatePatria()->cancel();
   menu->showCreatePatria("", "ada", "");
   ASSERT_NE(nullptr, menu->getCreatePatria());
   EXPECT_EQ(fade, shownFade());
   EXPECT_EQ(0, fade->mTickCount);
}
} // namespace
