// GuiArmyList, "GUI_L_ArmyList": the strip across the top of the army
// headquarters with one 60 x 60 entry for the hero and one per unit type of
// the army (ordinary squads from x 100 in list order, hero units from x
// 610), each with its tooltip and, for squads, the number still to deploy.
// Its selection decides what the other panes show: the hero window or the
// squad equipment pane in the middle, hero or squad goods in the stockpile
// and the market. Browsing steps through the entries in the order hero,
// squads, hero units and passes over disabled unit types; when no entry can
// take the selection it stops after one round, leaving it where it was.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/buttons/guiLightweightButton.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
class GuiArmyList;

class GuiArmyListSquadButton : public GuiGeneralButton
{
public:
   typedef GuiGeneralButton Parent;
   DECLARE_CONOBJECT(GuiArmyListSquadButton);

   bool onAdd() override;
   void onRemove() override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void onAction() override;

   void setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void updateCountText();
   const std::shared_ptr<ArmyHq::ArmyUnitInterface>& getUnit() const { return mUnit; }
   GuiDropshadowText* getCountText() const { return mCountText; }
   void setSelected(bool selected) { mSelected = selected; }
   S32 getDeployed() const { return mDeployed; }
   void addDeployed(S32 delta) { mDeployed += delta; }
   // Count less deployed, for units that show a count.
   S32 freeSquads() const;

   SimObjectPtr<GuiArmyList> mOwner;

private:
   std::shared_ptr<ArmyHq::ArmyUnitInterface> mUnit;
   SimObjectPtr<GuiDropshadowText> mCountText;
   S32 mDeployed = 0;
};

class GuiArmyListThaumarchButton : public GuiGeneralButton
{
public:
   typedef GuiGeneralButton Parent;
   DECLARE_CONOBJECT(GuiArmyListThaumarchButton);

   void onRightMouseUp(const GuiEventInfo&) override {}
   void onAction() override;

   void setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero);
   const std::shared_ptr<ArmyHq::ThaumarchInterface>& getThaumarch() const { return mThaumarch; }
   void setSelected(bool selected) { mSelected = selected; }

   SimObjectPtr<GuiArmyList> mOwner;

private:
   std::shared_ptr<ArmyHq::ThaumarchInterface> mThaumarch;
};

class GuiArmyList : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiArmyList);
   using SquadButtons = std::vector<SimObjectPtr<GuiArmyListSquadButton>>;

   void onRemove() override;

   void setArmy(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero,
                const ArmyHq::UnitList& units);
   void selectSquad(GuiArmyListSquadButton* entry);
   void selectThaumarch();
   void browse(bool next);
   void setUnitCount(S32 unitId, S32 count);
   void refreshCountTexts();
   std::shared_ptr<ArmyHq::ArmyUnitInterface> findUnit(S32 unitId) const;
   std::shared_ptr<ArmyHq::ThaumarchInterface> getThaumarch() const;
   bool canDeploy(S32 unitId) const;
   bool hasFreeSquads(S32 unitId) const;
   void unitAddedToDeployed(S32 unitId);
   void unitRemovedFromDeployed(S32 unitId);
   void hideThaumarchAndSelectFirst();
   void hideSquadsAndSelectThaumarch();

   const SquadButtons& getSquadButtons() const { return mSquadButtons; }
   const SquadButtons& getHeroUnitButtons() const { return mHeroUnitButtons; }
   GuiArmyListThaumarchButton* getThaumarchButton() const { return mThaumarchButton; }
   // The selected entry: a squad or hero-unit entry, else the hero entry;
   // null when none is selected.
   GuiControl* getSelectedEntry() const;
   bool isThaumarchSelected() const;

   void onSquadSelected(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void onThaumarchSelected();

private:
   void clearEntries();
   void addSquad(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void addHeroUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   GuiArmyListSquadButton* makeEntry(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void setThaumarchEntry(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero);
   void layoutEntries();
   GuiArmyListSquadButton* findEntry(S32 unitId) const;
   // One step of browse; true when it landed on an entry whose unit is
   // disabled (and so should go on).
   bool browseStep(bool next);

   SquadButtons mSquadButtons;
   SquadButtons mHeroUnitButtons;
   SimObjectPtr<GuiArmyListThaumarchButton> mThaumarchButton;
};
} // namespace Thaumarchs
