// The panes the management frame lays out whose own screens come next: the
// army list, the stockpile, the market, the squad and hero equipment panes
// and the hero window, the two assembly panes, the customisation frame and
// the assembly and customisation buttons. Each is registered for scripts
// under its class name and offers the operations the management frame
// calls; beyond that each is a framed box (or a text button) of the widget
// kit that keeps what it was given.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/guiResizableBox.h"

#include <memory>

namespace Thaumarchs
{
// The hero's window: a full-screen box holding the hero equipment pane.
class ThaumarchWindow : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchWindow);
};

// The hero's equipment, "GUI_L_EquipThaumarch"; with its own stage it
// builds its own hero model (in the assembly).
class ThaumarchEquipFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchEquipFrame);

   void setOwnStage(bool ownStage) { mOwnStage = ownStage; }
   bool hasOwnStage() const { return mOwnStage; }

private:
   bool mOwnStage = false;
};

// A squad type's equipment, "GUI_L_EquipSquad".
class GuiEquipSquad : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiEquipSquad);
};

// The army list, "GUI_L_ArmyList": the hero and the squad types. Selecting
// the hero puts the hero window in the middle of its management frame,
// selecting a squad the squad equipment pane.
class GuiArmyList : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiArmyList);

   void setArmy(const ArmyHq::UnitList& units, const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero);
   const ArmyHq::UnitList& getUnits() const { return mUnits; }
   std::shared_ptr<ArmyHq::ThaumarchInterface> getHero() const { return mHero; }

   void selectHero();
   void selectFirstSquad();
   bool isHeroSelected() const { return mHeroSelected; }
   U32 getHeroSelections() const { return mHeroSelections; }
   // The assembly's restrictions: without the hero entry, or without the
   // squads' entries.
   void hideHeroEntry() { mHeroEntryShown = false; }
   void hideSquadEntries() { mSquadEntriesShown = false; }
   bool isHeroEntryShown() const { return mHeroEntryShown; }
   bool areSquadEntriesShown() const { return mSquadEntriesShown; }

private:
   // Tells the management frame around the list what goes in the middle.
   void showInMiddle(bool hero);

   ArmyHq::UnitList mUnits;
   std::shared_ptr<ArmyHq::ThaumarchInterface> mHero;
   bool mHeroSelected = false;
   U32 mHeroSelections = 0;
   bool mHeroEntryShown = true;
   bool mSquadEntriesShown = true;
};

// The stockpile, "GUI_L_Stockpile", with the army headquarters' two
// stockpile counters.
class GuiStockpile : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiStockpile);

   void setStockpile(S32 firstCounter, S32 secondCounter,
                     const std::shared_ptr<ArmyHq::StockpileInterface>& stockpile);
   std::shared_ptr<ArmyHq::StockpileInterface> getStockpile() const { return mStockpile; }
   S32 getFirstCounter() const { return mFirstCounter; }
   S32 getSecondCounter() const { return mSecondCounter; }

private:
   std::shared_ptr<ArmyHq::StockpileInterface> mStockpile;
   S32 mFirstCounter = 0;
   S32 mSecondCounter = 0;
};

// The market, "GUI_L_Market": the offers and the player's tribute.
class GuiMarket : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiMarket);

   void setOffer(S32 tribute, const ArmyHq::MarketList& offers);
   S32 getTribute() const { return mTribute; }
   const ArmyHq::MarketList& getOffers() const { return mOffers; }

private:
   S32 mTribute = 0;
   ArmyHq::MarketList mOffers;
};

// The deployed army of a single-player mission, "AssemblyDeployedFrame".
class GuiAssemblyDeployedFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyDeployedFrame);
};

// The assembly's battle map of any other match, "AssemblyMapFrame".
class GuiAssemblyMap : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyMap);
};

// The hero's customisation (the name entry shown when the hero is new).
class CustomizeFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(CustomizeFrame);

   void showNameEntry(bool shown) { mNameEntryShown = shown; }
   bool isNameEntryShown() const { return mNameEntryShown; }

private:
   bool mNameEntryShown = false;
};

// The box of the customisation's forward button.
class ForwardFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ForwardFrame);
};

// The assembly's start and retreat buttons, the customisation's back button.
class StartGameButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(StartGameButton);
};

class RetreatButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(RetreatButton);
};

class BackButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(BackButton);
};
} // namespace Thaumarchs
