// GuiUserInformation: one player's profile page in the home island's
// information window (the window holds one for the local player and one for
// others). Before a player is shown it shows only a hint to select one;
// showPlayer fills the header (icon, convergence tag and name), the
// collapsible information section (race, patria status, rank, medal count,
// convergence, titles, ratings, victories, eras), hands the player to the
// title control and offers the challenge button ("GUI_L_UnrankedAttackButton")
// when the player may be challenged now. Texts from the server (names,
// status and rank texts) are neutralised before they go into markup.
//
// GuiRequestUnrankedButton: the challenge button; it asks the game server
// for an unranked match against its target player. The chat switches it on
// while that player is online (UserTargetControl). Main thread only.
#pragma once

#include "stormgild/chat/chatScreens.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarchMedals.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
struct UserInfo;
struct UserMedal;
} // namespace GameServer

// What a profile page shows of a player: the server's record and whether
// the local player may challenge him now.
struct PlayerInfoView
{
   std::shared_ptr<GameServer::UserInfo> info;
   bool challengeAllowed = false;
};

class GuiRequestUnrankedButton : public GuiDynamicButton, public Chat::UserTargetControl
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(GuiRequestUnrankedButton);

   // Asks for the match against mTargetName, when active.
   void onAction() override;

   // UserTargetControl.
   std::string getTargetUserName() const override { return mTargetName; }
   void setTargetAvailable(bool available) override { setActive(available); }

   std::string mTargetName;
};

class GuiUserInformation : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiUserInformation);

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void showPlayer(bool isSelf, const std::shared_ptr<Chat::User>& chatUser,
                   const PlayerInfoView& view);
   void setCustomizeData(const std::shared_ptr<UnitCustomizeData>& hero) { mCustomizeData = hero; }
   void setMedals(const std::vector<std::shared_ptr<GameServer::UserMedal>>& medals);
   // Asks the game server again for the shown player's information.
   void requestShownPlayerInfo();
   // Before any player was shown: the hint alone. Afterwards: the hero view
   // shows the shown player's hero again.
   void showSelectPlayerHint();
   // Sizes the scroll area for the page's height and measures the section.
   void layout();

   GuiExScrollCtrl* getScroll() const { return mScroll; }
   GuiExScrollDummy* getContent() const { return mContent; }
   GuiCollapseCtrl* getInfoSection() const { return mInfoSection; }
   GuiControl* getInfoContent() const { return mInfoContent; }
   GuiMLTextCtrl* getHeaderText() const { return mHeaderText; }
   GuiMLTextCtrl* getBodyText() const { return mBodyText; }
   GuiMLTextCtrl* getHintText() const { return mHintText; }
   GuiInspectThaumarchTitle* getTitle() const { return mTitle; }
   GuiInspectThaumarchMedals* getMedals() const { return mMedals; }
   GuiRequestUnrankedButton* getUnrankedButton() const { return mUnrankedButton; }
   const std::string& getBodyString() const { return mBodyString; }
   const std::string& getPlayerName() const { return mPlayerName; }
   const std::shared_ptr<UnitCustomizeData>& getCustomizeData() const { return mCustomizeData; }

private:
   void fillTexts(const GameServer::UserInfo& info);

   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiExScrollDummy> mContent;
   SimObjectPtr<GuiCollapseCtrl> mInfoSection;
   SimObjectPtr<GuiControl> mInfoContent;
   SimObjectPtr<GuiMLTextCtrl> mHeaderText;
   SimObjectPtr<GuiMLTextCtrl> mBodyText;
   std::string mBodyString;
   SimObjectPtr<GuiMLTextCtrl> mHintText;
   SimObjectPtr<GuiInspectThaumarchTitle> mTitle;
   SimObjectPtr<GuiInspectThaumarchMedals> mMedals;
   SimObjectPtr<GuiRequestUnrankedButton> mUnrankedButton;
   std::string mPlayerName;
   PlayerInfoView mShownPlayer;
   std::shared_ptr<UnitCustomizeData> mCustomizeData;
};
} // namespace Thaumarchs
