// GuiCreatePatria: where a player whose account has no home island yet
// chooses a race (thul, nihilim, covenant), may rejoin the convergence they
// belonged to, and asks the game server to create the island. The title
// screen shows it when the login answer asks for a home island.
//
// The screen keeps the user name it is handed but not the password: the
// connection controller logs in with its own stored credentials, and a
// password kept here would outlive the log-off.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include <array>
#include <string>

namespace Thaumarchs
{
class GuiCreatePatria : public GuiControl
{
public:
   typedef GuiControl Parent;
   enum Race : S32
   {
      Thul = 0,
      Nihilim = 1,
      Covenant = 2,
   };

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setPreviousConvergence(const std::string& name);
   void setCredentials(const std::string& userName, const std::string& password);
   void selectRace(Race race);
   void selectThul() { selectRace(Thul); }
   void selectNihilim() { selectRace(Nihilim); }
   void selectCovenant() { selectRace(Covenant); }
   void createPatria();
   void cancel();
   void onCreationFailed(U8 code);

   S32 getSelectedRace() const { return mSelectedRace; }
   const std::string& getUserName() const { return mUserName; }
   GuiCheckBoxCtrl* getJoinBox() const { return mJoinBox; }
   GuiCallbackBitmapButton* getRaceButton(Race race) const { return mRaceButtons[size_t(race)]; }
   GuiCallbackButton* getCreateButton() const { return mCreateButton; }
   GuiMLTextCtrl* getRaceName() const { return mRaceName; }

private:
   // Each step stops when scripts deleted the screen.
   void addTexts();
   void addRaceButtons();
   void addJoinAndButtons();
   void addRaceInfo();

   std::array<GFXTexHandle, 3> mRaceBackgrounds;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiMLTextCtrl> mPeopleTitle;
   SimObjectPtr<GuiExScrollCtrl> mPeopleScroll;
   SimObjectPtr<GuiMLTextCtrl> mPeopleText;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, 3> mRaceButtons;
   SimObjectPtr<GuiMLTextCtrl> mJoinTitle;
   SimObjectPtr<GuiCheckBoxCtrl> mJoinBox;
   SimObjectPtr<GuiCallbackButton> mCreateButton;
   SimObjectPtr<GuiCallbackButton> mCancelButton;
   SimObjectPtr<GuiMLTextCtrl> mRaceName;
   SimObjectPtr<GuiExScrollCtrl> mInfoScroll;
   SimObjectPtr<GuiMLTextCtrl> mInfoText;
   S32 mSelectedRace = -1;
   std::string mPreviousConvergence;
   std::string mUserName;
};
} // namespace Thaumarchs
