// GuiTerritoryInformation: the territory pane of the home island's
// information window. It shows what the world map told of the zone or
// territory the player picked (header: status icon, name, rating band and
// state; body: why an action is refused, the owner and its convergence's
// figures, the players contesting or fighting) and offers the action that
// fits: claim a free territory, attack an owned one, cancel the pending
// contest, or abandon one of the own convergence. Left of the action button
// the claims of the convergence show against its cap.
//
// Every request goes through the world map registered as "BattleMap",
// found when the button acts; without it nothing is sent. Attacking while
// another contest is pending, cancelling and abandoning ask first in a
// two-button box. Texts from the server (names) are neutralised before they
// go into markup.
//
// For a territory of the home island (showPatriaTerritory) the pane shows
// the territory's icon, name and level band, and by its kind the mobs
// waiting there, a peaceful note, a description, or the city information
// ("GUI_L_CityInfo") with the web button. The island map's ticks switch the
// enter and go-to buttons (setPveButtonsEnabled, setGotoVisible): enter
// while the hero stands on the selected territory, go-to while he is
// elsewhere, never enter on a peaceful one, neither on a city. Enter asks
// the game server for the territory's battle, go-to sends the hero walking
// on the island map, the web button asks first and then requests the
// single sign-on address. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/lobby/panes/guiCityInfo.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
struct TerritoryInfoView;
struct TerritoryPanelRecord;
struct UserInfoView;
} // namespace GameServer

// Abandons the territory it was given, after asking.
class GuiPvpTerritoryAbandonButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(GuiPvpTerritoryAbandonButton);

   void onAction() override;
   void abandonConfirmed();

   S32 mTerritoryId = -1;
};

class GuiTerritoryInformation : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTerritoryInformation);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void showTerritory(const GameServer::TerritoryInfoView& info);
   // A territory of the home island; the record's territoryType is its kind.
   void showPatriaTerritory(const GameServer::TerritoryPanelRecord& info);
   // The island map's tick: whether the hero stands on the selected
   // territory, and then the go-to button's visibility (the opposite).
   void setPveButtonsEnabled(bool enabled);
   void setGotoVisible(bool visible);
   void setClaims(S32 claims, S32 cap);
   void clearExtraControls();

   // The buttons' actions.
   void onAttack();
   void onCancelContest();
   void startContest();
   void cancelConfirmed();
   void onEnterTerritory();
   void onGoto();
   void onOpenWebPage();
   void webPageConfirmed();

   // The scroll area takes the pane's height less the buttons' row.
   void fitScroll();
   // Moves the action buttons to the bottom right and the claim label left
   // of the one that shows.
   void layoutButtons();

   GuiMLTextCtrl* getHeaderText() const { return mHeaderText; }
   GuiMLTextCtrl* getBodyText() const { return mBodyText; }
   GuiMLTextTooltipCtrl* getClaimLabel() const { return mClaimLabel; }
   GuiCallbackButton* getAttackButton() const { return mAttackButton; }
   GuiCallbackButton* getCancelButton() const { return mCancelButton; }
   GuiPvpTerritoryAbandonButton* getAbandonButton() const { return mAbandonButton; }
   GuiCallbackButton* getEnterButton() const { return mEnterButton; }
   GuiCallbackButton* getGotoButton() const { return mGotoButton; }
   GuiCallbackButton* getWebButton() const { return mWebButton; }
   GuiBitmapCtrl* getDivider() const { return mDivider; }
   GuiControl* getMobsContent() const { return mMobsContent; }
   const std::vector<SimObjectPtr<GuiControl>>& getExtraControls() const { return mExtraControls; }
   bool isPeaceful() const { return mPeaceful; }
   bool isCityShown() const { return mCityShown; }
   GuiCityInfo* getCityInfo() const { return mCityInfo; }
   GuiControl* getContent() const { return mContent; }
   GuiExScrollCtrl* getScroll() const { return mScroll; }
   S32 getTerritoryId() const { return mTerritoryId; }

private:
   bool capReached() const { return mClaimCap != 0 && mClaims >= mClaimCap; }
   std::string attackTooltip(const std::string& owner) const;

   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiBitmapCtrl> mDivider;
   SimObjectPtr<GuiControl> mContent;
   SimObjectPtr<GuiMLTextCtrl> mHeaderText;
   SimObjectPtr<GuiMLTextCtrl> mBodyText;
   SimObjectPtr<GuiMLTextTooltipCtrl> mClaimLabel;
   SimObjectPtr<GuiCityInfo> mCityInfo;
   SimObjectPtr<GuiCallbackButton> mAttackButton;
   SimObjectPtr<GuiCallbackButton> mCancelButton;
   SimObjectPtr<GuiCallbackButton> mEnterButton;
   SimObjectPtr<GuiCallbackButton> mGotoButton;
   SimObjectPtr<GuiCallbackButton> mWebButton;
   SimObjectPtr<GuiPvpTerritoryAbandonButton> mAbandonButton;
   std::vector<SimObjectPtr<GuiControl>> mExtraControls;
   SimObjectPtr<GuiControl> mMobsContent;
   S32 mClaims = 0;
   S32 mClaimCap = 0;
   S32 mTerritoryId = -1;
   bool mPeaceful = false;
   bool mCityShown = false;
};

// The tagged block that describes one player of a territory; empty for a
// player without a name.
std::string buildThaumarchInfoText(const GameServer::UserInfoView& player);
} // namespace Thaumarchs
