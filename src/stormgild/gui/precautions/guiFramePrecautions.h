// GuiFramePrecautions: the screen of the precautions phase between the army
// assembly and a PvP battle ("GUI_Precautions", made by the script function
// "GUI_Build_Precautions"). The two players take turns; the player on turn
// spends precaution points on one precaution aimed at an identified enemy
// target, or skips. The frame builds the whole screen in its onAdd: a tab
// book of three pages (units, abilities, equipment; guiPrecautionsTabFrame.h),
// the perform and skip buttons, a field per player (guiPlayerField.h), the
// points bar, the turn timer (guiPrecautionsTimer.h), the identified-targets
// overlay (guiIdentifyTargets.h), the detection badge
// (guiDetectProbability.h), a highlight frame round the field of the player
// on turn, and eight background pictures it draws itself. Everything is
// placed round the tab book, which is centred on the screen.
//
// The match drives it through PrecautionsScreen (battleScreens.h): the
// phase's points and precautions, each turn of the local player with its
// targets, status updates (who is on turn, turn lengths, skips) and the
// results of precautions (written into the players' event logs). The frame
// answers only through ServerCoupling::requestPrecaution: a precaution and
// its target, or (0, 0) to skip, by the button or when the turn runs out.
//
// Turns: `yourTurn` changes only in setTurn; once the local player has
// skipped (or could afford nothing) the server's later statuses no longer
// put him on turn. Every turn change restarts the timer at the 6 s lead-in.
//
// Children, precautions and targets are held by safe pointers: a
// disconnect deletes the match's precautions and records under the open
// screen, and any script may delete the screen. Names the server sends are
// neutralised before they go into markup, and picture names it sends are
// taken only as plain file names. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/precautions/guiDetectProbability.h"
#include "stormgild/gui/precautions/guiIdentifyTargets.h"
#include "stormgild/gui/precautions/guiPlayerField.h"
#include "stormgild/gui/precautions/guiPrecautionsPointsProgress.h"
#include "stormgild/gui/precautions/guiPrecautionsTabFrame.h"
#include "stormgild/gui/precautions/guiPrecautionsTimer.h"
#include "stormgild/gui/precautions/precautionsFrameLink.h"

#include <deque>
#include <string>

class SimSet;

namespace Thaumarchs::GameServer
{
class PrecautionResult;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs
{
class GuiFramePrecautions : public GuiControl,
                            public GameServer::PrecautionsScreen,
                            public PrecautionsFrameLink
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFramePrecautions);

   // The precaution kinds, as pages and as target kinds.
   enum Kind : S32
   {
      Units = 1,
      Abilities = 2,
      Equipment = 3,
   };
   // The precaution status codes the frame acts on.
   enum Status : S32
   {
      StatusYourTurn = 0,
      StatusTurnLength = 1,
      StatusPressedSkip = 6,
      StatusEnemySkipped = 7,
      StatusEnemyTurn = 8,
      StatusBackToYou = 9,
   };
   static constexpr S32 TabBookWidth = 768;
   static constexpr S32 TabBookHeight = 361;
   static constexpr F32 FirstTurnMs = 30000.0f;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // --- the phase's set-up ---------------------------------------------------------------------
   void setPoints(U32 points);
   void setMaxPoints(U32 maxPoints);
   void addPendingPrecaution(GameServer::Precaution* precaution);
   // The pending precautions onto their pages, cheapest first; skips at
   // once when none is affordable.
   void fillPrecautions();

   // --- targets and actions --------------------------------------------------------------------
   void resetTargets();
   void addIdentifiedTarget(S32 kind, SimObject* target, S32 value);
   void onPerform();
   void onSkip();

   // --- turns ----------------------------------------------------------------------------------
   void setTurn(bool yourTurn);
   void startTurn(U32 seconds, S32 detectPercent) override;
   void onStatus(U32 value, S32 status);
   // The countdown of the field on turn; on the local player's turn an
   // expired timer skips.
   void updateCountdowns();

   // --- results --------------------------------------------------------------------------------
   void showResults(U32 playerId, U32 precautionId, SimSet& results);

   // --- PrecautionsScreen ----------------------------------------------------------------------
   void setPoints(U32 points, U32 maximum) override;
   void setTimes(F32 first, F32 second) override;
   void setPrecautions(const std::vector<GameServer::Precaution*>& offered) override;
   void refresh() override;
   void resetTurn() override;
   void addUnitTypeTarget(UnitType& unitType, U32 value) override;
   void addAbilityTarget(GameServer::Ability& ability, U32 value) override;
   void addItemTarget(const GameServer::EquippedItem& item, U32 value) override;
   void showResults(SimSet& results, U32 first, U32 second) override;
   void showStatus(U8 status, const std::string& text, U32 value) override;

   // --- PrecautionsFrameLink -------------------------------------------------------------------
   GuiCallbackButton* getPerformButton() const override { return mPerformButton; }
   GuiCallbackButton* getSkipButton() const override { return mSkipButton; }
   bool isYourTurn() const override { return mYourTurn; }
   F32 getPowerFactor() const override { return mPowerFactor; }
   F32 getCapPercent() const override { return mCapPercent; }

   GuiResizableTabbook* getTabBook() const { return mTabBook; }
   GuiPrecautionsTabFrame* getPage(S32 kind) const;
   GuiPlayerField* getPlayerField() const { return mPlayerField; }
   GuiPlayerField* getEnemyField() const { return mEnemyField; }
   GuiPrecautionsPointsProgress* getPointsProgress() const { return mPointsProgress; }
   GuiPrecautionsTimer* getTimer() const { return mTimer; }
   GuiIdentifyTargets* getIdentifyTargets() const { return mIdentifyTargets; }
   GuiDetectProbability* getDetectProbability() const { return mDetectProbability; }
   GuiBitmapCtrl* getHilightFrame() const { return mHilightFrame; }
   bool hasSkipped() const { return mSkipped; }
   bool cannotAfford() const { return mCannotAfford; }
   U32 getMaxPoints() const { return mMaxPoints; }
   size_t getPendingCount() const { return mPendingPrecautions.size(); }

   // The backgrounds in drawing order, with where each is drawn.
   struct Background
   {
      GFXTexHandle* texture;
      RectI rect;
   };
   std::vector<Background> backgrounds();

private:
   bool buildTabBook(S32 screenWidth, S32 screenHeight);
   bool buildPages();
   bool buildButtons();
   bool buildFields();
   bool buildOverlays();
   void loadBackgrounds();
   void setUpPlayers();
   GuiCallbackButton* makeButton(void (GuiFramePrecautions::*action)(), const char* name,
                                 const char* caption, const char* tooltip, const Point2I& at);
   // The page whose tab is shown, or null.
   GuiPrecautionsTabFrame* currentPage() const;
   // The current points of the points bar (0 without it, never below 0).
   U32 currentPoints() const;
   // refreshButtons on the three pages; true when none of them holds a
   // precaution cheaper than the points.
   bool refreshPages(U32 points);
   // Writes one entry of a precaution result; false when it wrote nothing.
   bool logResult(GameServer::PrecautionResult& result, GuiPlayerField* victimLog);
   void logClosing(bool mine, bool succeeded, U32 playerId, U32 precautionId);

   SimObjectPtr<GuiResizableTabbook> mTabBook;
   SimObjectPtr<GuiPrecautionsTabFrame> mUnitsTab;
   SimObjectPtr<GuiPrecautionsTabFrame> mAbilitiesTab;
   SimObjectPtr<GuiPrecautionsTabFrame> mEquipmentTab;
   SimObjectPtr<GuiCallbackButton> mPerformButton;
   SimObjectPtr<GuiCallbackButton> mSkipButton;
   SimObjectPtr<GuiPlayerField> mPlayerField;
   SimObjectPtr<GuiPlayerField> mEnemyField;
   SimObjectPtr<GuiPrecautionsPointsProgress> mPointsProgress;
   SimObjectPtr<GuiPrecautionsTimer> mTimer;
   SimObjectPtr<GuiIdentifyTargets> mIdentifyTargets;
   SimObjectPtr<GuiDetectProbability> mDetectProbability;
   SimObjectPtr<GuiBitmapCtrl> mHilightFrame;
   GFXTexHandle mPrecautionBackground;
   GFXTexHandle mYourPrecautionsBackground;
   GFXTexHandle mEnemyTargetsBackground;
   GFXTexHandle mPrecautionInfoBackground;
   GFXTexHandle mTargetInfoBackground;
   GFXTexHandle mPlayerBackground;
   GFXTexHandle mEnemyBackground;
   GFXTexHandle mTabbookBackground;
   bool mYourTurn = false;
   bool mCannotAfford = false;
   bool mSkipped = false;
   U32 mPoints = 0;
   U32 mMaxPoints = 0;
   F32 mPowerFactor = 0.0f;
   F32 mCapPercent = 0.0f;
   U32 mIdentifiedUnits = 0;
   U32 mIdentifiedAbilities = 0;
   U32 mIdentifiedEquipment = 0;
   std::deque<SimObjectPtr<GameServer::Precaution>> mPendingPrecautions;
};
} // namespace Thaumarchs
