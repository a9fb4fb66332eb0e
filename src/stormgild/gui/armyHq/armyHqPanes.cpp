#include "stormgild/gui/armyHq/armyHqPanes.h"

#include "stormgild/gui/armyHq/managementFrame.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ThaumarchWindow);
IMPLEMENT_CONOBJECT(ThaumarchEquipFrame);
IMPLEMENT_CONOBJECT(GuiEquipSquad);
IMPLEMENT_CONOBJECT(GuiArmyList);
IMPLEMENT_CONOBJECT(GuiStockpile);
IMPLEMENT_CONOBJECT(GuiMarket);
IMPLEMENT_CONOBJECT(GuiAssemblyDeployedFrame);
IMPLEMENT_CONOBJECT(GuiAssemblyMap);
IMPLEMENT_CONOBJECT(CustomizeFrame);
IMPLEMENT_CONOBJECT(ForwardFrame);
IMPLEMENT_CONOBJECT(StartGameButton);
IMPLEMENT_CONOBJECT(RetreatButton);
IMPLEMENT_CONOBJECT(BackButton);

void GuiArmyList::setArmy(const ArmyHq::UnitList& units,
                          const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero)
{
   mUnits = units;
   mHero = hero;
}

void GuiArmyList::selectHero()
{
   mHeroSelected = true;
   ++mHeroSelections;
   showInMiddle(true);
}

void GuiArmyList::selectFirstSquad()
{
   mHeroSelected = false;
   showInMiddle(false);
}

void GuiArmyList::showInMiddle(bool hero)
{
   if (auto* frame = dynamic_cast<ManagementFrame*>(getParent()))
      frame->showThaumarchWindow(hero);
}

void GuiStockpile::setStockpile(S32 firstCounter, S32 secondCounter,
                                const std::shared_ptr<ArmyHq::StockpileInterface>& stockpile)
{
   mFirstCounter = firstCounter;
   mSecondCounter = secondCounter;
   mStockpile = stockpile;
}

void GuiMarket::setOffer(S32 tribute, const ArmyHq::MarketList& offers)
{
   mTribute = tribute;
   mOffers = offers;
}
} // namespace Thaumarchs
