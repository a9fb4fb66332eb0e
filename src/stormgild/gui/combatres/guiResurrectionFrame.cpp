/*
 * Lets the player spend resurrection points on fallen units and keeps the choice, the unit pool
 * and the points bar in step. A subclass's setResolution runs fillFromResolution, which copies the
 * resolution into the pool and mLosses, then buildRows, which sorts the losses, makes their rows
 * and ends by choosing what the points cover. From then on resurrectUnit and unresurrectUnit
 * change mChoices, the pool and the bar together and refresh the rows' costs. mLosses and
 * mResurrectRows run parallel by index, so neither may be reordered alone once the rows exist.
 */
#include "stormgild/gui/combatres/guiResurrectionFrame.h"

#include "console/console.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiCResResurrectObject.h"
#include "stormgild/gui/combatres/guiFrameCombatRes.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPvpResurrectionFrame);
IMPLEMENT_CONOBJECT(GuiPveResurrectionFrame);

namespace
{
const Point2I kResurrectAllButtonAt(261, 560);
} // namespace

GuiResurrectionFrame::GuiResurrectionFrame(S32 defeated) : GuiCResFrame(defeated) {}

GuiCallbackButton* GuiResurrectionFrame::makeButton(void (GuiResurrectionFrame::*action)(),
                                                    const char* caption, const char* tooltip)
{
   return CombatRes::addTextButton(this, action, caption, tooltip);
}

bool GuiResurrectionFrame::onAdd()
{
   // Goes null when a script run during registration deletes the frame. Parent::onAdd can still
   // answer true then, so the later steps test self before they read members.
   SimObjectPtr<GuiResurrectionFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setPaneMarkup(mColumnTexts[0], screenPhrase("combatres_resurrect_inarmy"));
   setPaneMarkup(mColumnTexts[1], "<just:center>" + screenPhrase("combatres_gains_resurrected"));
   setPaneMarkup(mColumnTexts[2], "<just:right>" + screenPhrase("combatres_gains_lost"));
   mBackButton =
       makeButton(&GuiResurrectionFrame::back, "combatres_back", "combatres_back_tooltip");
   if (self)
      mResurrectAllButton =
          makeButton(&GuiResurrectionFrame::resurrectAll, "combatres_resurrect_resall",
                     "combatres_resurrect_resall_tooltip");
   if (GuiCallbackButton* button = self ? mResurrectAllButton.getObject() : nullptr)
      button->setPosition(kResurrectAllButtonAt);
   if (self)
      mLogoutButton = makeButton(&GuiResurrectionFrame::logout, "lobby_logout", nullptr);
   if (GuiCallbackButton* button = self ? mLogoutButton.getObject() : nullptr)
   {
      // Only a starting place: onRender moves the button beside the next button. It stays hidden
      // until fillFromResolution finds a defeat with a required quest.
      button->setPosition(kResurrectAllButtonAt);
      button->setVisible(false);
   }
   if (self)
      mTotalCostText = CombatRes::addMarkup(
          this, "gui_profile_small_ml_text", Point2I(260, 550), Point2I(260, 12),
          screenPhrase("combatres_resurrect_totalcost") + "<color:ea3f3f>0");
   if (self)
      mPointsBar =
          adoptChildAt(this, makePointsBar(), nullptr, Point2I(261, 530), Point2I(278, 29));
   if (GuiCallbackButton* next = self ? mNextButton.getObject() : nullptr)
   {
      next->setText(screenPhrase("gui_done").c_str());
      next->setTooltip(screenPhrase("combatres_done_tooltip"));
   }
   if (self)
      setPaneMarkup(mNote, "<just:center>" + screenPhrase("combatres_resurrect_emptylist"));
   return true;
}

// Returns a bar that is not yet registered; onAdd hands it to adoptChildAt. With a maximum of 0 it
// affords no unit that costs anything until buildRows sets the real points.
GuiFramedProgressBar* GuiResurrectionFrame::makePointsBar()
{
   auto* bar = new GuiFramedProgressBar;
   setScreenField(bar, "leftImage", "vexa/client/gui/images/loading_thin_left");
   setScreenField(bar, "rightImage", "vexa/client/gui/images/loading_thin_right");
   setScreenField(bar, "middleImage", "vexa/client/gui/images/loading_thin_middle");
   setScreenField(bar, "color", "101 143 255");
   setScreenField(bar, "hoverColor", "101 143 255 100");
   bar->mMaxValue = 0;
   return bar;
}

void GuiResurrectionFrame::onRemove()
{
   deleteParts(mBackButton, mResurrectAllButton, mTotalCostText, mLogoutButton);
   Parent::onRemove();
}

// Places the parts that hang on another control's size or position before the parent draws, so
// that they follow a change in the same frame. With the next button at x 700 and a logout button
// 100 wide, logout lands at 700 - 100 - 16 = 584.
void GuiResurrectionFrame::onRender(Point2I offset, const RectI& updateRect)
{
   GuiCallbackButton* all = mResurrectAllButton;
   if (GuiMLTextCtrl* total = mTotalCostText; total && all)
      total->setPosition(
          Point2I(all->getPosition().x + all->getExtent().x + 8, all->getPosition().y + 8));
   if (GuiCallbackButton* back = mBackButton)
      back->setPosition(Point2I(30, getExtent().y - 52));
   GuiCallbackButton* next = mNextButton;
   if (GuiCallbackButton* logout = mLogoutButton; logout && next)
      logout->setPosition(
          Point2I(next->getPosition().x - logout->getExtent().x - 16, next->getPosition().y));
   Parent::onRender(offset, updateRect);
}

void GuiResurrectionFrame::back()
{
   onCombatResBack();
}

void GuiResurrectionFrame::logout()
{
   // Nothing may follow this call here, since its scripts can delete the frame.
   onCombatResLogout();
}

// Without a current match the answer is false, so the rows and the cost picture take the
// single-player form.
bool GuiResurrectionFrame::isPvpMatch()
{
   GameServer::Match* match = GameServer::ServerCoupling::getInstance()->getMatch();
   return match && !match->isSinglePlayer();
}

// --- filling -------------------------------------------------------------------------------------

void GuiResurrectionFrame::fillFromResolution(GameServer::MatchPlayer* player,
                                              const GameServer::CombatResolutionInit* resolution)
{
   // With either argument missing nothing is taken over, yet the callers still go on to buildRows,
   // which then works with whatever mUnitPool and mLosses already hold.
   if (!player || !resolution)
      return;
   mUnitPool = player->getUnitPool();
   mExtraTime = resolution->getResurrectionTime();
   mLosses = resolution->getLosses();
   // The cut comes before buildRows sorts, so entries beyond MaxRows are dropped by their place in
   // the resolution, not by their cost.
   if (mLosses.size() > MaxRows)
      mLosses.resize(MaxRows);
   if (UnitPool* pool = mUnitPool)
   {
      // buildRows reads the points back from the pool, so they have to be stored here first.
      pool->setRevivePoints(resolution->getRevivePoints());
      pool->setInitialRevivePoints(resolution->getRevivePoints());
      pool->setMaxRevivePoints(resolution->getMaxRevivePoints());
      pool->setMedicalDiscount(resolution->getDiscount());
   }
   setPaneMarkup(mMessage, "<just:center>\"" + resolution->getMessage() + "\"");
   if (GuiCallbackButton* logout = mLogoutButton;
       logout && !resolution->isVictory() &&
       GameServer::ServerCoupling::getInstance()->getRequiredQuest() != 0)
      logout->setVisible(true);
}

// Expects mResurrectRows to be empty, because rows are appended and later matched to mLosses by
// index. Without a unit pool the points count as 0.
void GuiResurrectionFrame::buildRows()
{
   SimObjectPtr<GuiResurrectionFrame> self = this;
   const bool pvp = isPvpMatch();
   const S32 points = mUnitPool ? mUnitPool->getRevivePoints() : 0;
   if (GuiFramedProgressBar* bar = mPointsBar)
   {
      bar->mMaxValue = points;
      bar->mValue = 0;
   }
   // Has to come before the rows are made, as each row is given its index in mLosses. The
   // descending order is also what makes resurrectAll spend on the dearest units first; the stable
   // sort leaves types of equal cost in their earlier order.
   std::stable_sort(mLosses.begin(), mLosses.end(),
                    [](const UnitLoss& a, const UnitLoss& b)
                    { return a.mCostPerUnit > b.mCostPerUnit; });
   S64 totalCost = 0;
   for (size_t i = 0; i < mLosses.size() && self; ++i)
   {
      const UnitLoss& loss = mLosses[i];
      if (UnitPool* pool = mUnitPool)
         pool->setDead(loss.mUnitTypeId, loss.mLost, loss.mCostPerUnit);
      // A row that could not be made still takes a slot, as null, which keeps the two lists
      // aligned.
      mResurrectRows.push_back(addLossRow(loss, pvp, S32(i)));
      // Widened before multiplying so that large losses cannot overflow 32 bits. Three units at 4
      // and two at 5 give 12 + 10 = 22.
      totalCost += S64(loss.mLost) * S64(loss.mCostPerUnit);
   }
   if (!self)
      return;
   // Green needs a cost above nothing that the points cover in full: 22 points against 22 is
   // green, 21 against 22 is red, and a total of 0 stays red.
   const bool covered = totalCost != 0 && S64(points) >= totalCost;
   setPaneMarkup(mTotalCostText, screenPhrase("combatres_resurrect_totalcost") +
                                     (covered ? "<color:4bbd2d>" : "<color:ea3f3f>") +
                                     std::to_string(totalCost) +
                                     "<bitmap:vexa/client/gui/combat_res/images/" +
                                     (pvp ? "medical_pvp>" : "medical_pve>"));
   // Set before updateBarText, which prints it as the second number of the caption.
   mRevivePoints = points;
   updateBarText();
   if (GuiMLTextCtrl* note = mNote)
      note->setVisible(mLosses.empty());
   if (GuiCallbackButton* all = mResurrectAllButton; all && mLosses.empty())
      all->setActive(false);
   // Comes last because it needs the sorted losses, their rows and the bar's maximum.
   resurrectAll();
}

SimObjectPtr<GuiCResResurrectObject> GuiResurrectionFrame::addLossRow(const UnitLoss& loss,
                                                                      bool pvp, S32 index)
{
   GuiCResObjectContainer* rows = mRows;
   if (!rows)
      return nullptr;
   auto* row = new GuiCResResurrectObject(this, pvp, loss, index);
   row->setExtent(Point2I(rows->getExtent().x, GuiCResObject::RowHeight));
   SimObjectPtr<GuiCResResurrectObject> kept = registerOrDelete(row);
   // Registration can delete the row or the container, so both are looked at again instead of
   // using the earlier rows pointer.
   if (kept && mRows)
      mRows->addRow(kept);
   return kept;
}

void GuiResurrectionFrame::updateBarText()
{
   GuiFramedProgressBar* bar = mPointsBar;
   if (!bar)
      return;
   LocalizedText text(LanguageParser::getInstance(), "combatres_resurrect_totalrespoints");
   text.addIntArg(bar->mValue);
   text.addIntArg(mRevivePoints);
   bar->setText("<just:center>" + text.format());
}

// --- choosing ------------------------------------------------------------------------------------

bool GuiResurrectionFrame::canAfford(S32 cost) const
{
   GuiFramedProgressBar* bar = mPointsBar;
   if (!bar)
      return false;
   if (bar->mReversed)
      return cost < bar->mValue;
   // The sum is taken in 64 bits so that it cannot wrap. With 6 of 10 points used, a cost of 4
   // still fits exactly and a cost of 5 does not.
   return S64(bar->mValue) + S64(cost) <= S64(bar->mMaxValue);
}

// Answers false and changes nothing when the bar is gone or the cost does not fit. A type chosen
// for the first time starts from the 0 that the map's operator[] creates.
bool GuiResurrectionFrame::resurrectUnit(S32 unitTypeId, S32 cost)
{
   GuiFramedProgressBar* bar = mPointsBar;
   if (!bar || !canAfford(cost))
      return false;
   mChoices.mRevivedUnits[unitTypeId] += 1;
   // The unit pool follows the player's choices of the types it holds: the
   // match's own revive request, sent after the choices, lists the pool's
   // revived units.
   if (UnitPool* pool = mUnitPool; pool && pool->findEntry(unitTypeId))
      pool->reviveUnit(unitTypeId);
   bar->mValue += cost;
   updateBarText();
   // Spending changes what the other types can still afford: going from 6 to 9 of 10 points puts a
   // unit costing 2 out of reach, so every row is refreshed, not just the one clicked.
   refreshRowCosts();
   return true;
}

// Does nothing for a type without a chosen unit, so no points are given back that were not spent.
// The cost has to equal the one passed to resurrectUnit, or the bar drifts from the choices.
void GuiResurrectionFrame::unresurrectUnit(S32 unitTypeId, S32 cost)
{
   auto chosen = mChoices.mRevivedUnits.find(unitTypeId);
   if (chosen == mChoices.mRevivedUnits.end())
      return;
   if (--chosen->second <= 0)
      mChoices.mRevivedUnits.erase(chosen);
   if (UnitPool* pool = mUnitPool; pool && pool->findEntry(unitTypeId))
      pool->removeRevivedUnit(unitTypeId);
   if (GuiFramedProgressBar* bar = mPointsBar)
      bar->mValue -= cost;
   updateBarText();
   refreshRowCosts();
}

void GuiResurrectionFrame::refreshRowCosts()
{
   for (const SimObjectPtr<GuiCResResurrectObject>& row : mResurrectRows)
      if (row)
         row->refreshCost();
}

// Adds to the present choice instead of starting over, so a repeated call only fills what is left.
// With 10 points, two units lost at 6 and one at 3, it takes one at 6, skips the second because 4
// points remain, then takes the one at 3 and ends with 1 point over.
void GuiResurrectionFrame::resurrectAll()
{
   GuiFramedProgressBar* bar = mPointsBar;
   if (!bar)
      return;
   S64 remaining = S64(bar->mMaxValue) - S64(bar->mValue);
   for (size_t i = 0; i < mLosses.size() && i < mResurrectRows.size(); ++i)
   {
      const UnitLoss& loss = mLosses[i];
      const auto chosen = mChoices.mRevivedUnits.find(loss.mUnitTypeId);
      const S32 already = chosen == mChoices.mRevivedUnits.end() ? 0 : chosen->second;
      // The row's limit is applied before the units already chosen are taken off: 5 lost with 2
      // chosen leaves 3 to add. A result of 0 or less skips the loop.
      const S32 wanted = std::min(loss.mLost, GuiCResResurrectObject::MaxUnits) - already;
      for (S32 n = 0; n < wanted; ++n)
      {
         GuiCResResurrectObject* row = mResurrectRows[i];
         // The break leaves only this type; cheaper types further down still get their turn.
         if (!row || loss.mCostPerUnit > remaining || !canAfford(loss.mCostPerUnit))
            break;
         row->resurrectOne();
         remaining -= loss.mCostPerUnit;
      }
   }
}

// --- the two kinds -------------------------------------------------------------------------------

bool GuiPvpResurrectionFrame::onAdd()
{
   SimObjectPtr<GuiPvpResurrectionFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (self)
      setPaneMarkup(mSubtitle, "<just:center>" + screenPhrase("combatres_resurrect_subtitle"));
   return true;
}

void GuiPvpResurrectionFrame::setResolution(const GameServer::CombatResolutionInit* resolution,
                                            GameServer::MatchPlayer* player)
{
   fillFromResolution(player, resolution);
   // The added entries have no losses and cost 0, so the sort in buildRows puts them behind the
   // types that cost something, and resurrectAll wants 0 units of them.
   if (UnitPool* pool = mUnitPool)
      for (const auto& [typeId, entry] : pool->getEntries())
         if (mLosses.size() < MaxRows &&
             std::none_of(mLosses.begin(), mLosses.end(),
                          [id = typeId](const UnitLoss& loss) { return loss.mUnitTypeId == id; }))
            mLosses.push_back({typeId, 0, 0, 0});
   buildRows();
}

bool GuiPveResurrectionFrame::onAdd()
{
   SimObjectPtr<GuiPveResurrectionFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setPaneMarkup(mSubtitle, "<just:center>" + screenPhrase("combatres_resurrect_subtitle"));
   // Replaces the heading the parent's onAdd wrote, so it has to run after it.
   setPaneMarkup(mColumnTexts[0], screenPhrase("combatres_resurrect_survivors"));
   return true;
}

void GuiPveResurrectionFrame::setResolution(const GameServer::CombatResolutionInit* resolution,
                                            GameServer::MatchPlayer* player)
{
   fillFromResolution(player, resolution);
   buildRows();
}

// --- leaving by the logout button ----------------------------------------------------------------

void onCombatResLogout()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   if (SimObjectPtr<GameServer::Match> match = coupling->getMatch())
   {
      // The request reads the match and its revived units, so it goes out before the match is
      // dropped and before the connection is logged out.
      match->requestRevive();
      GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
   }
   GameServer::ServerCoupling::getInstance()->logout();
   if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      chat->logout();
   // The count of 1 covers the function name itself; the script gets no arguments.
   Con::executef(1, "loadLoginGui");
}
} // namespace Thaumarchs
