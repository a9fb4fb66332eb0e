// GuiTopPanel ("GUI_L_TopPanel"): the bar across the top of the lobby. Its
// left picture, its middle picture repeated across the screen's width and
// its right picture at the right edge; over them the lobby's global buttons
// (away, log-off, options and help at the right edge, the web-page button
// at x 175; the lobby frame adds its four tab buttons) and the player's PvP
// rating and bonus counter ("N/25"), both right-aligned at x 381, each with
// an invisible hover area carrying its explanatory tooltip.
//
// The connection controller sets the two figures whenever the player's
// home-island data arrive (TopPanelScreen); the panel reads their values at
// its creation. The pictures load when the panel wakes and go when it
// sleeps; layout places everything for the current screen width (the lobby
// frame runs it after a change of resolution).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"
#include "stormgild/gui/lobby/social/guiUserListButtons.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <string>

namespace Thaumarchs
{
class GuiTopPanel : public GuiControl, public GameServer::TopPanelScreen
{
public:
   typedef GuiControl Parent;

   // The bar's height, and where the figures end on the right.
   static constexpr S32 Height = 63;
   static constexpr S32 FiguresRight = 381;

   GuiTopPanel();
   ~GuiTopPanel() override;
   DECLARE_CONOBJECT(GuiTopPanel);

   // TopPanelScreen: bonus counter and rating, in decimal.
   void setBonusText(const std::string& text) override { setBonus(text); }
   void setRatingText(const std::string& text) override;
   void setBonus(const std::string& text);
   // Right-aligns both figures at FiguresRight again.
   void placeRatingText();
   void layout();
   // The help button's action: the lobby's help for the pane shown.
   void onHelpButton();

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GuiAFKButton* getAfkButton() const { return mAfkButton; }
   GuiLogoffButton* getLogoffButton() const { return mLogoffButton; }
   GuiOptionsButton* getOptionsButton() const { return mOptionsButton; }
   GuiLobbyOpenBrowserButton* getBrowserButton() const { return mBrowserButton; }
   GuiCallbackLightweightButton* getHelpButton() const { return mHelpButton; }
   GuiMLTextCtrl* getRatingText() const { return mRatingText; }
   GuiMLTextCtrl* getBonusText() const { return mBonusText; }
   GuiCtrlWithTooltip* getRatingTooltip() const { return mRatingTooltip; }
   GuiCtrlWithTooltip* getBonusTooltip() const { return mBonusTooltip; }

private:
   void buildButtons();
   void buildFigures();
   // The markup's width in its profile's font (its first 64 characters).
   static S32 textWidth(GuiMLTextCtrl* text);

   GFXTexHandle mMiddleImage;
   GFXTexHandle mLeftImage;
   GFXTexHandle mRightImage;
   SimObjectPtr<GuiAFKButton> mAfkButton;
   SimObjectPtr<GuiLogoffButton> mLogoffButton;
   SimObjectPtr<GuiOptionsButton> mOptionsButton;
   SimObjectPtr<GuiLobbyOpenBrowserButton> mBrowserButton;
   SimObjectPtr<GuiMLTextCtrl> mRatingText;
   SimObjectPtr<GuiMLTextCtrl> mBonusText;
   SimObjectPtr<GuiCtrlWithTooltip> mRatingTooltip;
   SimObjectPtr<GuiCtrlWithTooltip> mBonusTooltip;
   SimObjectPtr<GuiCallbackLightweightButton> mHelpButton;
};
} // namespace Thaumarchs
