// The resurrection frames of the combat result screen (guiFrameCombatRes.h),
// its last frame after a ranked battle: the player spends resurrection
// points on fallen units of the army.
//
// - GuiResurrectionFrame: one row per unit type (guiCResResurrectObject.h),
//   sorted by the cost of one unit, highest first; a bar of the points used
//   against those available; the total medical cost of the losses; a
//   resurrect-all button, which chooses the most expensive affordable units
//   first and fills the points left with cheaper ones (run once when the
//   rows are built); a back button to the gains frame; the done button; and,
//   after a defeat while a quest is required, a logout button. The choice
//   is mRevivedUnits of its choices (unit type id to units).
// - GuiPvpResurrectionFrame (after a player-versus-player battle): lists
//   every unit type of the army, also those without losses.
// - GuiPveResurrectionFrame (after a single-player mission): lists the types
//   that had losses, with the survivors in the first column.
//
// The resolution's values: resurrection points and their maximum go into
// the local unit pool (with the discount), the resurrection time is the
// frame's share of the count-down, the losses become the rows. Choosing
// changes only the frame's choice, never the pool's revived counts (which
// the match's own revive request reports).
//
// Rows and buttons are held by safe pointers; the logout runs scripts that
// may delete the frame. Main thread only.
#pragma once

#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gui/combatres/guiCResFrame.h"
#include "stormgild/gui/kit/guiFramedProgressBar.h"
#include "stormgild/unit/unitPool.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiCResResurrectObject;

// One unit type's losses in the battle.
using UnitLoss = GameServer::CombatResolutionInit::UnitLoss;

class GuiResurrectionFrame : public GuiCResFrame
{
public:
   typedef GuiCResFrame Parent;

   explicit GuiResurrectionFrame(S32 defeated);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Takes the unit pool, the resurrection time, the losses (the first
   // MaxRows), the points and the message from the resolution; shows the logout button after a
   // defeat while a quest is required. Nothing unless both are given.
   void fillFromResolution(GameServer::MatchPlayer* player,
                           const GameServer::CombatResolutionInit* resolution);
   // Sorts the losses, makes the rows, the total cost and the bar, then
   // chooses everything affordable.
   void buildRows();

   // The points used plus cost stay within the points available.
   bool canAfford(S32 cost) const;
   // One more unit of the type chosen, when affordable.
   bool resurrectUnit(S32 unitTypeId, S32 cost);
   // One unit of the type less (the type's entry goes at 0).
   void unresurrectUnit(S32 unitTypeId, S32 cost);
   // Every row rewrites the affordability of its dead button's cost line.
   void refreshRowCosts();
   // Chooses, type by type in row order, every unit the points still cover.
   void resurrectAll();

   GuiCallbackButton* getBackButton() const { return mBackButton; }
   GuiCallbackButton* getResurrectAllButton() const { return mResurrectAllButton; }
   GuiCallbackButton* getLogoutButton() const { return mLogoutButton; }
   GuiMLTextCtrl* getTotalCostText() const { return mTotalCostText; }
   GuiFramedProgressBar* getPointsBar() const { return mPointsBar; }
   UnitPool* getUnitPool() const { return mUnitPool; }
   S32 getRevivePoints() const { return mRevivePoints; }
   const std::vector<UnitLoss>& getLosses() const { return mLosses; }
   // The row of each loss entry, in row order (null where a row is gone).
   const std::vector<SimObjectPtr<GuiCResResurrectObject>>& getResurrectRows() const
   {
      return mResurrectRows;
   }

protected:
   // The player-versus-player frame: a current match that is not a
   // single-player mission.
   static bool isPvpMatch();
   // Gives the bar's caption the points used against mRevivePoints.
   void updateBarText();

   SimObjectPtr<GuiCallbackButton> mBackButton;
   SimObjectPtr<GuiCallbackButton> mResurrectAllButton;
   SimObjectPtr<GuiCallbackButton> mLogoutButton;
   SimObjectPtr<GuiMLTextCtrl> mTotalCostText;
   SimObjectPtr<GuiFramedProgressBar> mPointsBar;
   SimObjectPtr<UnitPool> mUnitPool;
   S32 mRevivePoints = 0;
   std::vector<UnitLoss> mLosses;
   std::vector<SimObjectPtr<GuiCResResurrectObject>> mResurrectRows;

private:
   void back();
   void logout();
   GuiFramedProgressBar* makePointsBar();
   // Registers and adds the row of a loss entry; null when it is gone.
   SimObjectPtr<GuiCResResurrectObject> addLossRow(const UnitLoss& loss, bool pvp, S32 index);
   GuiCallbackButton* makeButton(void (GuiResurrectionFrame::*action)(), const char* caption,
                                 const char* tooltip);
};

class GuiPvpResurrectionFrame : public GuiResurrectionFrame
{
public:
   typedef GuiResurrectionFrame Parent;
   explicit GuiPvpResurrectionFrame(S32 defeated = 0) : GuiResurrectionFrame(defeated) {}
   DECLARE_CONOBJECT(GuiPvpResurrectionFrame);

   bool onAdd() override;
   // The losses, then a zero entry for every type of the army without one.
   void setResolution(const GameServer::CombatResolutionInit* resolution,
                      GameServer::MatchPlayer* player) override;
};

class GuiPveResurrectionFrame : public GuiResurrectionFrame
{
public:
   typedef GuiResurrectionFrame Parent;
   explicit GuiPveResurrectionFrame(S32 defeated = 0) : GuiResurrectionFrame(defeated) {}
   DECLARE_CONOBJECT(GuiPveResurrectionFrame);

   bool onAdd() override;
   void setResolution(const GameServer::CombatResolutionInit* resolution,
                      GameServer::MatchPlayer* player) override;
};

// The logout button: the match's revive request, the match deleted, the
// game-server and chat log-outs, then the script function "loadLoginGui".
void onCombatResLogout();
} // namespace Thaumarchs

// The rows the frame holds, complete wherever the frame is.
#include "stormgild/gui/combatres/guiCResResurrectObject.h"
