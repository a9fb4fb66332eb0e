/*
 * Runs the screen on which a player picks one of three races and asks the game server to create a
 * patria. onAdd builds the controls in four steps and starts on Covenant; selectRace then swaps
 * the name, the description and, through mSelectedRace, the background that onRender draws.
 * createPatria sends the choice over a new connection, and onCreationFailed reports a refusal and
 * lets the player try again. setPreviousConvergence has an effect on the controls only once onAdd
 * has made them, and decides whether rejoining is offered. Controls are held in SimObjectPtr and
 * tested before use, because scripts may delete them.
 */
#include "stormgild/gui/frontend/guiCreatePatria.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/utility/languageParser.h"

#include <memory>

namespace Thaumarchs
{
using namespace FrontEnd;

namespace
{
constexpr const char* Images = "vexa/client/gui/main_menu/images/";
// The three tables, mRaceButtons and mRaceBackgrounds share one index, the race number, so their
// order must stay the same. These keys go into image names: index 0 gives "race_thu_background"
// and "button_race_thu".
const char* const RaceKeys[3] = {"thu", "nih", "cov"};
const char* const RaceNames[3] = {"race_thul", "race_nihilim", "race_covenant"};
const char* const RaceInfos[3] = {"chooserace_info_thul", "chooserace_info_nihilim",
                                  "chooserace_info_covenant"};

// The box opens in the main menu, not in this screen, so it does not depend on the screen staying
// alive.
void showErrorBox(const std::string& text)
{
   openMessageBoxIn("GUI_Mainmenu", new GuiMessageBox(phrase("chooserace_errortitle"), text,
                                                      GuiMessageBox::TypeInformation, "", ""));
}

// The screen's text panes scroll only up and down.
GuiExScrollCtrl* newTextPane()
{
   auto* pane = new GuiExScrollCtrl;
   pane->setStaticField("hScrollBar", "alwaysOff");
   return pane;
}

// The create button keeps its right edge 42 pixels inside the screen's.
void placeCreateButton(GuiControl* screen, GuiControl* button)
{
   // On a screen 800 wide, a button 100 wide goes to x = 800 - 100 - 42 = 658 and ends at 758. The
   // y position is kept.
   button->setPosition(
       Point2I(screen->getExtent().x - button->getExtent().x - 42, button->getPosition().y));
}
} // namespace

// Every child's registration runs scripts that may delete the screen: each
// step checks that it is still there.
bool GuiCreatePatria::onAdd()
{
   // Becomes null when the screen is deleted, which a plain this pointer could not show. Such a
   // deletion ends the set-up but still returns true; only a refusal by Parent::onAdd returns
   // false.
   SimObjectPtr<GuiCreatePatria> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // No race is chosen while the controls are being built, so onRender draws no background if it
   // runs in between.
   mSelectedRace = -1;
   for (size_t race = 0; race < 3; ++race)
      mRaceBackgrounds[race].setFromFile(
          (std::string(Images) + "race_" + RaceKeys[race] + "_background").c_str(),
          &GFXDefaultGUIProfile);
   for (void (GuiCreatePatria::*step)() :
        {&GuiCreatePatria::addTexts, &GuiCreatePatria::addRaceButtons,
         &GuiCreatePatria::addJoinAndButtons, &GuiCreatePatria::addRaceInfo})
   {
      (this->*step)();
      if (!self)
         return true;
   }
   if (GuiCallbackBitmapButton* covenant = mRaceButtons[Covenant])
      covenant->setPressed(true);
   // Set directly and not through selectRace, since addRaceInfo has already filled in the Covenant
   // texts.
   mSelectedRace = Covenant;
   return true;
}

void GuiCreatePatria::addTexts()
{
   SimObjectPtr<GuiCreatePatria> self = this;
   mTitleText =
       addChild(this, newMarkup("gui_profile_very_large_ml_text", phrase("chooserace_title")),
                nullptr, Point2I(32, 32), Point2I(380, 51));
   if (self)
      mPeopleTitle = addChild(
          this, newMarkup("gui_profile_medium_ml_text", phrase("chooserace_yourpeopletitle")),
          nullptr, Point2I(40, 91), Point2I(380, 51));
   if (!self)
      return;
   // The text is 20 pixels narrower than its pane, 160 against 180, and starts 10 in, which leaves
   // a margin of 10 on both sides.
   ScrolledText people = addScrolledText(
       this, newTextPane(), "gui_profile_scroll", RectI(41, 110, 180, 120),
       newMarkup("gui_profile_small_ml_text", phrase("chooserace_whoareyourpeople")),
       RectI(10, 10, 160, 120));
   mPeopleScroll = people.pane;
   mPeopleText = people.text;
}

void GuiCreatePatria::addRaceButtons()
{
   SimObjectPtr<GuiCreatePatria> self = this;
   void (GuiCreatePatria::*selectors[3])() = {&GuiCreatePatria::selectThul,
                                              &GuiCreatePatria::selectNihilim,
                                              &GuiCreatePatria::selectCovenant};
   // With a button height of 39, these rows leave gaps of 4 and 5 pixels between the buttons.
   const S32 rows[3] = {250, 293, 337};
   for (size_t race = 0; race < 3 && self; ++race)
   {
      auto* button = new GuiCallbackBitmapButton(this, selectors[race]);
      button->setStaticField("pressable", "true");
      button->setStaticField("bitmap",
                             (std::string(Images) + "button_race_" + RaceKeys[race]).c_str());
      mRaceButtons[race] =
          addChild(this, button, nullptr, Point2I(50, rows[race]), Point2I(163, 39));
   }
}

// The join title and box are not hidden here; setPreviousConvergence shows or hides them by the
// name it gets. The x of the create button is provisional, as onRender places it anew from its
// width.
void GuiCreatePatria::addJoinAndButtons()
{
   SimObjectPtr<GuiCreatePatria> self = this;
   mJoinTitle =
       addChild(this, newMarkup("gui_profile_medium_ml_text", phrase("chooserace_joinprevcvtitle")),
                nullptr, Point2I(50, 400), Point2I(281, 31));
   if (!self)
      return;
   // "autoSizeWidth" is no field of the check box; the width follows the
   // caption when the screen is drawn.
   auto* join = new GuiCheckBoxCtrl;
   join->setStaticField("autoSizeWidth", "true");
   mJoinBox = addChild(this, join, "gui_profile_checkbox", Point2I(50, 417), Point2I(130, 15));
   if (!self)
      return;
   mCreateButton = addButton(
       this, newTextButton(this, phrase("chooserace_createpatria"), &GuiCreatePatria::createPatria),
       Point2I(693, 546));
   if (self)
      mCancelButton =
          addButton(this, newTextButton(this, phrase("gui_cancel"), &GuiCreatePatria::cancel),
                    Point2I(42, 546));
}

// The texts must match the race that onAdd selects at the end: selectRace returns early for the
// current race and would not correct them.
void GuiCreatePatria::addRaceInfo()
{
   SimObjectPtr<GuiCreatePatria> self = this;
   mRaceName = addChild(this, newMarkup("gui_profile_medium_ml_text", "Covenant"), nullptr,
                        Point2I(577, 91), Point2I(200, 31));
   if (!self)
      return;
   ScrolledText info =
       addScrolledText(this, newTextPane(), "gui_profile_scroll", RectI(582, 111, 179, 406),
                       newMarkup("gui_profile_small_ml_text", phrase("chooserace_info_covenant")),
                       RectI(10, 10, 159, 406));
   mInfoScroll = info.pane;
   mInfoText = info.text;
}

// Opening the screen fades from the picture shown before.
bool GuiCreatePatria::onWake()
{
   SimObjectPtr<GuiCreatePatria> self = this; // its onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   startScreenFade();
   return true;
}

// An empty name hides the offer to rejoin. Any other name shows it, puts the name into the caption
// and ticks the box, so rejoining is the default until the player unticks it.
void GuiCreatePatria::setPreviousConvergence(const std::string& name)
{
   mPreviousConvergence = name;
   GuiCheckBoxCtrl* join = mJoinBox;
   GuiMLTextCtrl* title = mJoinTitle;
   const bool shown = !name.empty();
   if (join)
      join->setVisible(shown);
   if (title)
      title->setVisible(shown);
   if (!shown || !join)
      return;
   LocalizedText caption(LanguageParser::getInstance(), "chooserace_joinprevcv");
   caption.addArg(name);
   join->setText(caption.format().c_str());
   join->setStateViaAction(true);
}

// Only the user name is kept; the password is not needed here.
void GuiCreatePatria::setCredentials(const std::string& userName, const std::string&)
{
   mUserName = userName;
}

void GuiCreatePatria::selectRace(Race race)
{
   if (race == mSelectedRace)
   {
      // A click on the current race must not leave its button released, so it is pressed again.
      if (GuiCallbackBitmapButton* button = mRaceButtons[size_t(race)])
         button->setPressed(true);
      return;
   }
   mSelectedRace = race;
   // Only the other two buttons are released; the button of the new race is left as it is.
   for (size_t other = 0; other < 3; ++other)
      if (GuiCallbackBitmapButton* button = mRaceButtons[other]; button && S32(other) != race)
         button->setPressed(false);
   if (GuiMLTextCtrl* name = mRaceName)
      setMarkup(name, phrase(RaceNames[race]));
   if (GuiMLTextCtrl* info = mInfoText)
      setMarkup(info, phrase(RaceInfos[race]));
}

void GuiCreatePatria::createPatria()
{
   // Blocks a second request while this one is pending. onCreationFailed enables the button again.
   if (GuiCallbackButton* create = mCreateButton)
      create->setActive(false);
   GuiCheckBoxCtrl* join = mJoinBox;
   // Visibility counts too, because hiding the box does not clear its tick: a box ticked for an
   // earlier name would otherwise still ask to rejoin.
   const bool rejoin = join && join->isVisible() && join->isStateOn();
   // The request counts races from 1, so index 0 is sent as 1 and index 2 as 3.
   auto request = std::make_shared<GameServer::CreatePatriaRequest>(U32(mSelectedRace + 1), rejoin);
   SimObjectPtr<GuiCreatePatria> self = this;
   // The request rides on a new connection; when that cannot be opened the
   // screen says so and goes.
   auto reportFailure = [self](bool connected) {
      if (connected)
         return;
      showErrorBox(phrase("chooserace_erroroccured") + "\n\n<color:ea3f3f>" +
                   phrase("chooserace_couldnotconnect"));
      Con::evaluate("Canvas.setContent( LoginGui);");
      // The answer may come after the screen has gone, so the callback holds a SimObjectPtr. The
      // box and the return to LoginGui happen either way.
      if (GuiCreatePatria* screen = self)
         screen->deleteObject();
   };
   GameServer::ServerCoupling::getInstance()->connectWithCreatePatriaRequest(request,
                                                                             reportFailure);
}

// Code 0 means no failure and changes nothing. Codes 1 and 3 have their own reasons; any other,
// such as 2, is shown as a server error.
void GuiCreatePatria::onCreationFailed(U8 code)
{
   if (code == 0)
      return;
   const char* reason = code == 1   ? "chooserace_convergenceisfull"
                        : code == 3 ? "chooserace_reservedbychancellor"
                                    : "chooserace_servererror";
   SimObjectPtr<GuiCreatePatria> self = this; // the box's scripts may delete the screen
   showErrorBox(phrase("chooserace_erroroccured") + "\n\n<color:ea3f3f> - " + phrase(reason));
   if (GuiCallbackButton* create = self ? mCreateButton.getObject() : nullptr)
      create->setActive(true);
}

// Leaves the whole account creation: the account form is deleted too, and the main menu gets its
// login controls back. The screen deletes itself last, and only if the earlier steps have not
// already done so.
void GuiCreatePatria::cancel()
{
   SimObjectPtr<GuiCreatePatria> self = this;
   if (GuiCallbackButton* cancelButton = mCancelButton)
      cancelButton->setActive(false);
   GuiControl* account = nullptr;
   if (Sim::findObject("GUI_M_CreateAccount", account))
      account->deleteObject();
   if (GuiFrameMainmenu* menu = findMainmenu())
      menu->showLoginControls(true);
   if (self)
      deleteObject();
}

void GuiCreatePatria::onRender(Point2I offset, const RectI& updateRect)
{
   // The range test keeps the -1 from onAdd from being used as an array index.
   if (mSelectedRace >= Thul && mSelectedRace <= Covenant)
      if (GFXTexHandle& background = mRaceBackgrounds[size_t(mSelectedRace)]; background)
      {
         GFXDevice* device = GFXDevice::getActive();
         // White modulation draws the picture in its own colours, whatever tint earlier drawing
         // left on the device.
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         device->drawBitmapInRect(background, RectI(offset, getExtent()));
      }
   // The button and the check box are fitted on every frame, before drawChildren, so a changed
   // caption or screen width shows at once.
   if (GuiCallbackButton* create = mCreateButton)
      placeCreateButton(this, create);
   if (GuiCheckBoxCtrl* join = mJoinBox)
      fitCheckBoxToCaption(join, 15);
   drawChildren(offset, updateRect);
}

void GuiCreatePatria::onRemove()
{
   for (GFXTexHandle& background : mRaceBackgrounds)
      background = nullptr;
   // Each text is deleted before the pane that holds it, and all controls before Parent::onRemove
   // ends the screen's own registration.
   deleteIfSet(mTitleText);
   deleteIfSet(mPeopleTitle);
   deleteIfSet(mPeopleText);
   deleteIfSet(mPeopleScroll);
   for (auto& button : mRaceButtons)
      deleteIfSet(button);
   deleteIfSet(mJoinTitle);
   deleteIfSet(mJoinBox);
   deleteIfSet(mCreateButton);
   deleteIfSet(mCancelButton);
   deleteIfSet(mRaceName);
   deleteIfSet(mInfoText);
   deleteIfSet(mInfoScroll);
   Parent::onRemove();
}
} // namespace Thaumarchs
