// GuiCreatePatria: where a player whose account has no home island yet
// chooses a race (thul, nihilim, covenant), may rejoin the convergence they
// belonged to, and asks the game server to create the island. The title
// screen shows it when the login answer asks for a home island.
//
// The screen keeps the user name it is handed but not the password: the
// connection controller logs in with its own stored credentials, and a
// password kept here would outlive the log-off.
#pragma once

#include "gfx/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/frontend/frontEndWidgets.h"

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
   FrontEnd::CheckBox* getJoinBox() const { return mJoinBox; }
   FrontEnd::PictureButton* getRaceButton(Race race) const { return mRaceButtons[size_t(race)]; }
   FrontEnd::PictureButton* getCreateButton() const { return mCreateButton; }
   FrontEnd::TextLabel* getRaceName() const { return mRaceName; }

private:
   std::array<GFXTexHandle, 3> mRaceBackgrounds;
   SimObjectPtr<FrontEnd::TextLabel> mTitleText;
   SimObjectPtr<FrontEnd::TextLabel> mPeopleTitle;
   SimObjectPtr<GuiControl> mPeopleScroll;
   SimObjectPtr<FrontEnd::TextLabel> mPeopleText;
   std::array<SimObjectPtr<FrontEnd::PictureButton>, 3> mRaceButtons;
   SimObjectPtr<FrontEnd::TextLabel> mJoinTitle;
   SimObjectPtr<FrontEnd::CheckBox> mJoinBox;
   SimObjectPtr<FrontEnd::PictureButton> mCreateButton;
   SimObjectPtr<FrontEnd::PictureButton> mCancelButton;
   SimObjectPtr<FrontEnd::TextLabel> mRaceName;
   SimObjectPtr<GuiControl> mInfoScroll;
   SimObjectPtr<FrontEnd::TextLabel> mInfoText;
   S32 mSelectedRace = -1;
   std::string mPreviousConvergence;
   std::string mUserName;
};
} // namespace Thaumarchs
