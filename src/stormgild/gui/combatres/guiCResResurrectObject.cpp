/*
 * Runs one unit type's row, where the player spends the frame's points to bring lost units back.
 * The constructor copies the loss figures, and onAdd builds the three buttons and fills them from
 * those figures and the local unit pool. Clicks reach resurrectOne or disregardOne, which settle
 * the points with the owner frame first, then change mResurrected, rewrite the buttons and ask the
 * frame to refresh the cost colours of its rows. The owner frame is held by a safe pointer, so
 * without it clicks and previews do nothing.
 */
#include "stormgild/gui/combatres/guiCResResurrectObject.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCResResurrectObject);

namespace
{
constexpr const char* kResurrectImages = "vexa/client/gui/combat_res/images/";
constexpr const char* kResurrectUnitIcons = "vexa/data/icons/units/square/";
constexpr const char* kResurrectFallbackIcon = "vexa/data/icons/units/square/Avicia";
constexpr const char* kResurrectGreen = "<color:4bbd2d>";
constexpr const char* kResurrectRed = "<color:ea3f3f>";

std::string resurrectImage(const char* name)
{
   return kResurrectImages + std::string(name);
}

void setResurrectBitmap(GuiCResButton* button, const char* name)
{
   if (button)
      button->setBitmap(resurrectImage(name).c_str());
}
} // namespace

GuiCResResurrectObject::GuiCResResurrectObject(GuiResurrectionFrame* frame, bool pvp,
                                               const UnitLoss& loss, S32 rowIndex)
    : mUnitTypeId(loss.mUnitTypeId), mLost(loss.mLost), mCost(loss.mCostPerUnit),
      mTakenPart(loss.mTakenPart), mOwnerFrame(frame), mPvp(pvp), mHasLosses(loss.mLost > 0),
      mRowIndex(rowIndex)
{
}

std::string GuiCResResurrectObject::unitIconPath(const std::string& iconName)
{
   return isPlainFileName(iconName) ? kResurrectUnitIcons + iconName
                                    : std::string(kResurrectFallbackIcon);
}

CResButtonInfo GuiCResResurrectObject::unitInfo() const
{
   CResButtonInfo info;
   if (UnitType* type = UnitType::findById(mUnitTypeId))
   {
      info.icon = unitIconPath(type->getUnitIcon());
      info.name = type->getUnitName();
   }
   else
   {
      info.icon = kResurrectFallbackIcon;
      info.name = "Avicia (ERROR)";
   }
   info.frameImage = "vexa/client/gui/lobby/images/armyhq/unit_frame";
   return info;
}

std::string GuiCResResurrectObject::costIcon() const
{
   return resurrectImage(mPvp ? "medical_pvp" : "medical_pve");
}

bool GuiCResResurrectObject::affordsOne() const
{
   GuiResurrectionFrame* frame = mOwnerFrame;
   // A missing frame counts as unaffordable, so the cost then shows red.
   return frame && frame->canAfford(mCost);
}

// A cost of 25 reads "- 25", aligned right, in green or red.
std::string GuiCResResurrectObject::deadCostLine(bool affordable) const
{
   return std::string("<just:right>") + (affordable ? kResurrectGreen : kResurrectRed) + "- " +
          std::to_string(mCost);
}

std::string GuiCResResurrectObject::centredPhrase(const char* key)
{
   return "<just:center>" + screenPhrase(key);
}

bool GuiCResResurrectObject::onAdd()
{
   SimObjectPtr<GuiCResResurrectObject> self = this;
   if (!Parent::onAdd())
      return false;
   // Each button is tied to one of the row's action slots. The self tests between them matter
   // because adding a button can end in the row's deletion.
   if (self)
      mLeftButton = addButton(new GuiCResResurrectButton(this, &GuiCResObject::onLeftButton), 0,
                              resurrectImage("button_inarmy").c_str());
   if (self)
      mMiddleButton = addButton(new GuiCResResurrectButton(this, &GuiCResObject::onMiddleButton), 1,
                                resurrectImage("button_resurrect_empty").c_str());
   if (self)
      mRightButton = addButton(new GuiCResResurrectButton(this, &GuiCResObject::onRightButton), 2,
                               resurrectImage("button_dead").c_str());
   if (!self)
      return true;
   if (GuiCResButton* button = mLeftButton)
      button->setTooltip(screenPhrase("combatres_resurrect_inarmytooltip"));
   if (GuiCResButton* button = mMiddleButton)
      button->setTooltip(screenPhrase("combatres_resurrect_restooltip"));
   if (GuiCResButton* button = mRightButton)
      button->setTooltip(screenPhrase("combatres_resurrect_unrestooltip"));
   // The order counts: fillButtons reads mInArmy, and the highlight must be added after the
   // buttons to be drawn over them.
   countInArmy();
   fillButtons();
   addHighlight();
   return true;
}

void GuiCResResurrectObject::countInArmy()
{
   // Without a match or a local pool the count stays 1, so a PvP row does not take the all-dead
   // look merely because nothing could be counted. A pool without an entry for the type does give
   // 0.
   mInArmy = 1;
   GameServer::Match* match = GameServer::ServerCoupling::getInstance()->getMatch();
   if (UnitPool* pool = match ? match->getLocalUnitPool() : nullptr)
   {
      const UnitPoolEntry* entry = pool->findEntry(mUnitTypeId);
      mInArmy = entry ? entry->units : 0;
   }
}

void GuiCResResurrectObject::fillButtons()
{
   CResButtonInfo info = unitInfo();
   // PvP judges by the units still in the pool, other modes by the mission's figures. With 10
   // taking part and 4 lost the left button shows "x 6"; with 10 of 10 lost it takes the all-dead
   // look.
   const bool allDead = mPvp ? mInArmy == 0 : mTakenPart == mLost;
   if (allDead)
   {
      setResurrectBitmap(mLeftButton, "button_all_dead_n");
      info.note = centredPhrase("combatres_unitsinarmydead");
      info.icon.clear();
      info.name.clear();
   }
   else
      info.count = "x " + std::to_string(mPvp ? S64(mInArmy) : S64(mTakenPart) - S64(mLost));
   if (GuiCResButton* left = mLeftButton)
      left->setInfo(info, 0);

   // The same info is reused for the next two buttons, so the icon and name that the all-dead case
   // cleared are put back here.
   const CResButtonInfo unit = unitInfo();
   info.icon = unit.icon;
   info.name = unit.name;
   info.count = "x 0";
   info.cost = "<just:right>total 0";
   info.costIcon = costIcon();
   info.note = mHasLosses ? centredPhrase("combatres_resurrect_clicktores") : std::string();
   if (GuiCResButton* middle = mMiddleButton)
      middle->setInfo(info, 0);

   // Stored together with the colour written, because refreshCost compares against it to decide
   // whether to rewrite the line.
   mDeadAffordable = affordsOne();
   info.cost = deadCostLine(mDeadAffordable);
   info.count = "x " + std::to_string(mLost);
   info.note.clear();
   if (GuiCResButton* right = mRightButton)
      right->setInfo(info, 0);
}

bool GuiCResResurrectObject::onWake()
{
   SimObjectPtr<GuiCResResurrectObject> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // The left button has no action. The dead button becomes selectable once resurrectOne has
   // chosen a unit, and the middle one stays off when the type has no losses.
   if (GuiCResButton* left = mLeftButton)
      left->setSelectable(false);
   if (GuiCResButton* right = mRightButton)
      right->setSelectable(false);
   if (GuiCResButton* middle = mMiddleButton; middle && !mHasLosses)
      middle->setSelectable(false);
   return true;
}

bool GuiCResResurrectObject::canResurrectMore() const
{
   // With 3 lost this holds at 0, 1 and 2 chosen and fails at 3. A zero or negative loss count
   // never passes.
   return mLost > 0 && mResurrected < mLost;
}

void GuiCResResurrectObject::resurrectOne()
{
   // The frame is asked last, so a row with nothing left to choose never reaches it, and
   // mResurrected rises only when the frame agrees.
   GuiResurrectionFrame* frame = mOwnerFrame;
   if (!frame || !canResurrectMore() || !frame->resurrectUnit(mUnitTypeId, mCost))
      return;
   mResurrected += 1;
   if (!canResurrectMore())
   {
      // Cleared here because previewOn ignores the middle button once no unit is left, so the
      // pointer leaving it would not reset the preview.
      if (GuiFramedProgressBar* bar = frame->getPointsBar())
         bar->mPreviewValue = 0;
      if (GuiCResButton* middle = mMiddleButton)
         middle->setSelectable(false);
   }
   if (GuiCResButton* right = mRightButton)
      right->setSelectable(true);
   updateButtons();
   // Read again through the safe pointer, as the frame may have gone during the update. The points
   // just spent can change what other rows can afford.
   if (GuiResurrectionFrame* owner = mOwnerFrame)
      owner->refreshRowCosts();
}

void GuiCResResurrectObject::disregardOne()
{
   GuiResurrectionFrame* frame = mOwnerFrame;
   // Keeps mResurrected from falling below zero and the frame from refunding a unit that was not
   // chosen.
   if (!frame || mResurrected == 0)
      return;
   frame->unresurrectUnit(mUnitTypeId, mCost);
   mResurrected -= 1;
   if (mResurrected == 0)
   {
      // As with the preview in resurrectOne: at zero chosen, previewOn no longer handles the right
      // button, so its value is reset here.
      if (GuiFramedProgressBar* bar = frame->getPointsBar())
         bar->mPendingValue = 0;
      if (GuiCResButton* right = mRightButton)
         right->setSelectable(false);
   }
   // Taking a unit back leaves at least one to choose, so the middle button is enabled again.
   if (GuiCResButton* middle = mMiddleButton)
      middle->setSelectable(true);
   updateButtons();
   if (GuiResurrectionFrame* owner = mOwnerFrame)
      owner->refreshRowCosts();
}

void GuiCResResurrectObject::updateButtons()
{
   const bool allChosen = mResurrected >= mLost;
   CResButtonInfo resurrect = unitInfo();
   resurrect.count = "x " + std::to_string(mResurrected);
   // Multiplied in 64 bits, since the product of two large S32 values could overflow. At a cost of
   // 50 with 3 chosen the line reads "total 150".
   resurrect.cost = "<just:right>total " + std::to_string(S64(mCost) * S64(mResurrected));
   resurrect.costIcon = costIcon();
   if (mResurrected == 0)
      resurrect.note = centredPhrase("combatres_resurrect_clicktores");
   if (GuiCResButton* middle = mMiddleButton)
   {
      middle->setInfo(resurrect, 0);
      setResurrectBitmap(middle, mResurrected > 0 ? "button_resurrect" : "button_resurrect_empty");
   }
   CResButtonInfo dead = unitInfo();
   // Affordability is asked anew because the points changed just before this call.
   mDeadAffordable = affordsOne();
   dead.cost = deadCostLine(mDeadAffordable);
   // With 5 lost and 2 chosen the dead button shows "x 3"; at "x 0" it takes the empty picture and
   // the hint that a click takes a unit back.
   dead.count = "x " + std::to_string(S64(mLost) - S64(mResurrected));
   if (allChosen)
      dead.note = centredPhrase("combatres_resurrect_clicktodisregard");
   if (GuiCResButton* right = mRightButton)
   {
      right->setInfo(dead, 0);
      setResurrectBitmap(right, allChosen ? "button_dead_empty" : "button_dead");
   }
}

void GuiCResResurrectObject::refreshCost()
{
   // Only a change of colour is written: resurrect-all refreshes every row
   // after each unit it chooses.
   const bool affordable = affordsOne();
   if (affordable == mDeadAffordable)
      return;
   mDeadAffordable = affordable;
   GuiCResButton* right = mRightButton;
   if (GuiCResInfo* info = right ? right->getInfo() : nullptr)
      info->setCostText(deadCostLine(affordable));
}

void GuiCResResurrectObject::onButtonEnter(const GuiEventInfo& event, GuiCResButton* button)
{
   SimObjectPtr<GuiCResResurrectObject> self = this;
   // The base class switches the highlight first; the row may be gone afterwards, hence the self
   // test before the preview.
   Parent::onButtonEnter(event, button);
   if (self)
      previewOn(button, true);
}

void GuiCResResurrectObject::onButtonLeave(const GuiEventInfo& event, GuiCResButton* button)
{
   SimObjectPtr<GuiCResResurrectObject> self = this;
   Parent::onButtonLeave(event, button);
   if (self)
      previewOn(button, false);
}

void GuiCResResurrectObject::previewOn(GuiCResButton* button, bool entered)
{
   GuiResurrectionFrame* frame = mOwnerFrame;
   GuiFramedProgressBar* bar = frame ? frame->getPointsBar() : nullptr;
   if (!bar || !button)
      return;
   // The two buttons drive separate values of the bar: the middle one mPreviewValue, the right one
   // mPendingValue. Entering sets the cost of one unit and leaving sets 0, but only while a click
   // could still act, which is why resurrectOne and disregardOne reset the values at their limits.
   if (button == mMiddleButton && canResurrectMore())
      bar->mPreviewValue = entered ? mCost : 0;
   else if (button == mRightButton && mResurrected > 0)
      bar->mPendingValue = entered ? mCost : 0;
}
} // namespace Thaumarchs
