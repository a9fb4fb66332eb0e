// GuiCombat: the combat main panel, the 800 x 146 strip at the bottom centre
// of the battle screen ("GUI_C_MainPanel"). It carries the panel's
// backgrounds, the squad statistics, the action field, the equipment field,
// the buff display and the cover shown while nothing is selected, and
// switches between the squad look (mode 0) and the building look (mode 1).
// The squad field and the squad buttons reach these parts through
// findMainPanel, looked up by name at each use; the panel holds every part
// by a safe pointer, as scripts may delete any of them. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiBuildingStats.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiProcessQueue.h"
#include "stormgild/gui/combat/guiSquadStats.h"

#include <string>

namespace Thaumarchs
{
class GuiCombat : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCombat);

   static constexpr const char* ObjectName = "GUI_C_MainPanel";

   bool onAdd() override;
   void onRemove() override;
   // The pointer has left the panel and its children: the squad field's
   // ability column hides.
   void onMouseLeaveArea(const GuiEventInfo& event) override;

   // 0: squads, 1: a building; any other value only hides both backgrounds.
   void setGuiMode(S32 mode);
   void setEmptyPanelVisible(bool visible);
   S32 countFreeTopRowSlots() const;
   S32 countFreeBottomRowSlots() const;
   // A 25 x 25 icon with the tooltip in the row's first free slot (nothing
   // when the row is full).
   void addTopRowEquipment(const std::string& bitmap, const std::string& tooltip);
   void addBottomRowEquipment(const std::string& bitmap, const std::string& tooltip);

   GuiActionField* getActionField() const { return mActionField; }
   GuiEquipmentField* getEquipmentField() const { return mEquipmentField; }
   GuiSquadStats* getSquadStats() const { return mSquadStats; }
   GuiBuffCtrl* getBuffCtrl() const { return mBuffCtrl; }
   GuiBuildingStats* getBuildingStats() const { return mBuildingStats; }
   GuiProcessQueue* getProcessQueue() const { return mProcessQueue; }
   GuiBitmapCtrl* getEmptyBackground() const { return mEmptyBackground; }
   GuiBitmapCtrl* getSquadsBackground() const { return mSquadsBackground; }
   GuiBitmapCtrl* getBuildingsBackground() const { return mBuildingsBackground; }

private:
   void addEquipment(bool topRow, const std::string& bitmap, const std::string& tooltip);

   SimObjectPtr<GuiBitmapCtrl> mSquadsBackground;
   SimObjectPtr<GuiBitmapCtrl> mBuildingsBackground;
   SimObjectPtr<GuiBitmapCtrl> mEmptyBackground;
   SimObjectPtr<GuiActionField> mActionField;
   SimObjectPtr<GuiEquipmentField> mEquipmentField;
   SimObjectPtr<GuiSquadStats> mSquadStats;
   SimObjectPtr<GuiBuffCtrl> mBuffCtrl;
   SimObjectPtr<GuiBuildingStats> mBuildingStats;
   SimObjectPtr<GuiProcessQueue> mProcessQueue;
};

// The main panel "GUI_C_MainPanel"; false when there is none.
bool findMainPanel(GuiCombat*& panel);
} // namespace Thaumarchs
