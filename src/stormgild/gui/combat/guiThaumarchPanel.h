// GuiThaumarchPanel ("GUI_C_THPanel"): the hero panel at the battle
// screen's left edge: the summon button with its counter, ten consumable
// rows (one per category 0..9), the purchase lock, and the tribute the
// player can spend, with a rising "-amount" text at each spending. It sends
// the consumables' purchases and uses to the game server (match-state part
// 24) and takes the server's answers from the match (HeroPanelScreen).
//
// A category outside 0..9 has no row: such a consumable is left out, with a
// warning. The active consumable is the one waiting for a target while the
// script variable "$activePotion" is 1 (-1 once a use was requested).
// Pictures: "vexa/client/gui/combat/images/thpanel/thpanel_panel",
// "thpanel/tribute_frame", "thpanel/thpanel_summon" (the summon button's
// set), "dialog_event" (the notices' icon); phrases "thpanel_cantafford",
// "thpanel_outof", "thpanel_tooltip_purchase", "thpanel_tooltip_unlock",
// "thpanel_materialize"(_description), "thpanel_selectth"(_description),
// "match_thaumarchalert" and the lock's "thpanel_lock_*", "thpanel_unlock_*".
// Profiles the panel and its parts name: "gui_profile_default",
// "gui_profile_small_ml_text"(_shadow), "gui_profile_very_large_ml_text"
// (_shadow), the animations "gui_profile_thpanel_activated_animation",
// "gui_profile_thpanel_summon_animation" and "gui_profile_locked_animation".
// Script methods: resetConsumableButtons(), getActivePotionIcon() (the
// active consumable's icon name, "" for none), useActiveConsumable(id).
// Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/combat/guiConsumableContainer.h"
#include "stormgild/gui/combat/guiPurchaseLock.h"
#include "stormgild/gui/combat/guiSummonThaumarchButton.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
class Squad;

// "GUI_C_SquadField": the squad field of the combat display, asked for the
// squad a shift-click on a consumable is used on.
class SquadFieldScreen
{
public:
   virtual ~SquadFieldScreen() = default;
   // Null when no squad is selected.
   virtual Squad* getSelectedSquad() = 0;
};

class GuiThaumarchPanel : public GuiControl, public GameServer::HeroPanelScreen
{
public:
   typedef GuiControl Parent;
   static constexpr U32 ContainerCount = 10;

   GuiThaumarchPanel() = default;
   ~GuiThaumarchPanel() override;
   DECLARE_CONOBJECT(GuiThaumarchPanel);

   void setConsumables(const std::vector<SharedConsumable>& consumables);
   void setTribute(S32 amount);
   S32 getTribute() const { return mTribute; }
   void spendTribute(S32 amount);
   void onConsumableUseResult(S32 id, S32 code);
   // id: a unit's object id (its squad is the target) or a squad's
   // match-wide id.
   void useActiveConsumable(S32 id);
   void useConsumableOnSelectedSquad(const SharedConsumable& consumable);
   void buyConsumable(const SharedConsumable& consumable);
   void setActiveConsumable(const SharedConsumable& consumable);
   const SharedConsumable& getActiveConsumable() const { return mActiveConsumable; }
   void resetConsumableButtons();
   void layoutContainers();
   void onTimerTick();

   void showPanel(const GameServer::ThaumarchPanelInit& init) override;
   void showConsumableResult(const GameServer::ConsumableUseResult& result) override;

   GuiSummonThaumarchButton* getSummonButton() const { return mSummonButton; }
   GuiConsumableContainer* getContainer(U32 index) const;
   GuiPurchaseLock* getPurchaseLock() const { return mPurchaseLock; }
   GuiDropshadowText* getSummonCounter() const { return mSummonCounter; }
   GuiDropshadowText* getTributeText() const { return mTributeText; }
   U32 getFloatingTextCount() const { return U32(mFloatingTexts.size()); }
   GuiPurchaseText* getFloatingText(U32 index) const;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onMouseMove(const GuiEventInfo& event) override;

private:
   void buildChildren();
   void riseFloatingTexts();

   SimObjectPtr<GuiSummonThaumarchButton> mSummonButton;
   SimObjectPtr<GuiConsumableContainer> mContainers[ContainerCount];
   SimObjectPtr<GuiPurchaseLock> mPurchaseLock;
   SimObjectPtr<GuiBitmapCtrl> mPanelBitmap;
   SimObjectPtr<GuiBitmapCtrl> mTributeFrame;
   SimObjectPtr<GuiDropshadowText> mSummonCounter;
   SimObjectPtr<GuiDropshadowText> mTributeText;
   std::vector<SimObjectPtr<GuiPurchaseText>> mFloatingTexts;
   SharedConsumable mActiveConsumable;
   std::shared_ptr<CallbackTimer> mTimer;
   S32 mTribute = 0;
   Point2I mPointer{0, 0};
};

// The panel registered as "GUI_C_THPanel"; false (and null) when there is
// none or the object is of another class.
bool findThaumarchPanel(GuiThaumarchPanel*& panel);
} // namespace Thaumarchs
