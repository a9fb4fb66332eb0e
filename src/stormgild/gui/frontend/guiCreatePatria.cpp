#include "stormgild/gui/frontend/guiCreatePatria.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/loginMessages.h"
#include "stormgild/gameserver/serverCoupling.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/utility/languageParser.h"

#include <memory>

namespace Thaumarchs
{
using namespace FrontEnd;

namespace
{
constexpr const char* Images = "vexa/client/gui/main_menu/images/";
const char* const RaceKeys[3] = {"thu", "nih", "cov"};
const char* const RaceNames[3] = {"race_thul", "race_nihilim", "race_covenant"};
const char* const RaceInfos[3] = {"chooserace_info_thul", "chooserace_info_nihilim",
                                  "chooserace_info_covenant"};

std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

TextLabel* label(const char* profile, const Point2I& position, const Point2I& extent,
                 const std::string& text)
{
   TextLabel* control = newTextLabel(profile);
   place(control, position, extent);
   control->setText(text);
   return control;
}

void showErrorBox(const std::string& text)
{
   showMessageBoxIn("GUI_Mainmenu", newMessageBox(phrase("chooserace_errortitle"), text, 1));
}
} // namespace

bool GuiCreatePatria::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mSelectedRace = -1;
   for (size_t race = 0; race < 3; ++race)
      mRaceBackgrounds[race].setFromFile(
          (std::string(Images) + "race_" + RaceKeys[race] + "_background").c_str(),
          &GFXDefaultGUIProfile);

   mTitleText = adopt(this, label("gui_profile_very_large_ml_text", Point2I(32, 32),
                                  Point2I(380, 51), phrase("chooserace_title")));
   mPeopleTitle = adopt(this, label("gui_profile_medium_ml_text", Point2I(40, 91), Point2I(380, 51),
                                    phrase("chooserace_yourpeopletitle")));
   GuiControl* peopleScroll = newScrollPane("gui_profile_scroll");
   place(peopleScroll, Point2I(41, 110), Point2I(180, 120));
   mPeopleScroll = adopt(this, peopleScroll);
   if (GuiControl* scroll = mPeopleScroll)
      mPeopleText = adopt(scroll, label("gui_profile_small_ml_text", Point2I(10, 10),
                                        Point2I(160, 120), phrase("chooserace_whoareyourpeople")));

   SimObjectPtr<GuiCreatePatria> self = this;
   auto callback = [self](void (GuiCreatePatria::*operation)()) -> Action
   {
      return [self, operation]
      {
         if (GuiCreatePatria* screen = self)
            (screen->*operation)();
      };
   };
   void (GuiCreatePatria::*selectors[3])() = {&GuiCreatePatria::selectThul,
                                              &GuiCreatePatria::selectNihilim,
                                              &GuiCreatePatria::selectCovenant};
   const S32 rows[3] = {250, 293, 337};
   for (size_t race = 0; race < 3; ++race)
   {
      PictureButton* button = newBitmapButton(std::string(Images) + "button_race_" + RaceKeys[race],
                                              callback(selectors[race]));
      button->setPressable(true);
      place(button, Point2I(50, rows[race]), Point2I(163, 39));
      mRaceButtons[race] = adopt(this, button);
   }
   mJoinTitle = adopt(this, label("gui_profile_medium_ml_text", Point2I(50, 400), Point2I(281, 31),
                                  phrase("chooserace_joinprevcvtitle")));
   CheckBox* join = newCheckBox("");
   place(join, Point2I(50, 417), Point2I(130, 15));
   mJoinBox = adopt(this, join);

   PictureButton* create =
       newCaptionButton("vexa/client/gui/images/button", phrase("chooserace_createpatria"),
                        callback(&GuiCreatePatria::createPatria));
   create->setPosition(Point2I(693, 546));
   mCreateButton = adopt(this, create);
   PictureButton* cancelButton = newCaptionButton(
       "vexa/client/gui/images/button", phrase("gui_cancel"), callback(&GuiCreatePatria::cancel));
   cancelButton->setPosition(Point2I(42, 546));
   mCancelButton = adopt(this, cancelButton);

   mRaceName = adopt(
       this, label("gui_profile_medium_ml_text", Point2I(577, 91), Point2I(200, 31), "Covenant"));
   GuiControl* infoScroll = newScrollPane("gui_profile_scroll");
   place(infoScroll, Point2I(582, 111), Point2I(179, 406));
   mInfoScroll = adopt(this, infoScroll);
   if (GuiControl* scroll = mInfoScroll)
      mInfoText = adopt(scroll, label("gui_profile_small_ml_text", Point2I(10, 10),
                                      Point2I(159, 406), phrase("chooserace_info_covenant")));

   if (PictureButton* covenant = mRaceButtons[Covenant])
      covenant->setPressed(true);
   mSelectedRace = Covenant;
   return true;
}

void GuiCreatePatria::setPreviousConvergence(const std::string& name)
{
   mPreviousConvergence = name;
   CheckBox* join = mJoinBox;
   TextLabel* title = mJoinTitle;
   const bool shown = !name.empty();
   if (join)
      join->setVisible(shown);
   if (title)
      title->setVisible(shown);
   if (!shown || !join)
      return;
   LocalizedText caption(LanguageParser::getInstance(), "chooserace_joinprevcv");
   caption.addArg(name);
   join->setCaption(caption.format());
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
      if (PictureButton* button = mRaceButtons[size_t(race)])
         button->setPressed(true);
      return;
   }
   mSelectedRace = race;
   for (size_t other = 0; other < 3; ++other)
      if (PictureButton* button = mRaceButtons[other]; button && S32(other) != race)
         button->setPressed(false);
   if (TextLabel* name = mRaceName)
      name->setText(phrase(RaceNames[race]));
   if (TextLabel* info = mInfoText)
      info->setText(phrase(RaceInfos[race]));
}

void GuiCreatePatria::createPatria()
{
   if (PictureButton* create = mCreateButton)
      create->setActive(false);
   CheckBox* join = mJoinBox;
   const bool rejoin = join && join->isVisible() && join->isTicked();
   auto request = std::make_shared<GameServer::CreatePatriaRequest>(U32(mSelectedRace + 1), rejoin);
   SimObjectPtr<GuiCreatePatria> self = this;
   if (GameServer::ServerCoupling::getInstance()->connectWithCreatePatriaRequest(request))
      return;
   showErrorBox(phrase("chooserace_erroroccured") + "\n\n<color:ea3f3f>" +
                phrase("chooserace_couldnotconnect"));
   Con::evaluate("Canvas.setContent( LoginGui);");
   if (self)
      self->deleteObject();
}

void GuiCreatePatria::onCreationFailed(U8 code)
{
   if (code == 0)
      return;
   const char* reason = code == 1   ? "chooserace_convergenceisfull"
                        : code == 3 ? "chooserace_reservedbychancellor"
                                    : "chooserace_servererror";
   showErrorBox(phrase("chooserace_erroroccured") + "\n\n<color:ea3f3f> - " + phrase(reason));
   if (PictureButton* create = mCreateButton)
      create->setActive(true);
}

void GuiCreatePatria::cancel()
{
   if (PictureButton* cancelButton = mCancelButton)
      cancelButton->setActive(false);
   GuiControl* account = nullptr;
   if (Sim::findObject("GUI_M_CreateAccount", account))
      account->deleteObject();
   if (GuiFrameMainmenu* menu = findMainmenu())
      menu->showLoginControls(true);
   deleteObject();
}

void GuiCreatePatria::onRender(Point2I offset, const RectI& updateRect)
{
   if (mSelectedRace >= Thul && mSelectedRace <= Covenant)
      if (GFXTexHandle& background = mRaceBackgrounds[size_t(mSelectedRace)]; background)
      {
         GFXDevice* device = GFXDevice::getActive();
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         device->drawBitmapInRect(background, RectI(offset, getExtent()));
      }
   if (PictureButton* create = mCreateButton)
      create->setPosition(
          Point2I(getExtent().x - create->getExtent().x - 42, create->getPosition().y));
   if (CheckBox* join = mJoinBox)
      join->setWidth(join->captionWidth() + 15);
   drawChildren(offset, updateRect);
}

void GuiCreatePatria::onRemove()
{
   for (GFXTexHandle& background : mRaceBackgrounds)
      background = nullptr;
   auto drop = [](auto& held)
   {
      if (GuiControl* control = held)
         control->deleteObject();
   };
   drop(mTitleText);
   drop(mPeopleTitle);
   drop(mPeopleText);
   drop(mPeopleScroll);
   for (auto& button : mRaceButtons)
      drop(button);
   drop(mJoinTitle);
   drop(mJoinBox);
   drop(mCreateButton);
   drop(mCancelButton);
   drop(mRaceName);
   drop(mInfoText);
   drop(mInfoScroll);
   Parent::onRemove();
}
} // namespace Thaumarchs
