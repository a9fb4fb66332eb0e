// GuiCombat: the combat main panel, the 800 x 146 strip at the bottom centre
// of the battle screen ("GUI_C_MainPanel"). It carries the panel's
// backgrounds, the squad and building statistics, the action field, the
// equipment field, the buff display, the tribute counter, the process
// queue, the cover shown while nothing is selected, the minimaps and the
// four menu buttons, and switches between the squad look (mode 0) and the
// building look (mode 1). Side tiles (children of the root frame) widen the
// panel to the screen's edges; waking it starts the combat music when the
// player wants it ("$pref::combatmusic").
// The squad field and the squad buttons reach these parts through
// findMainPanel, looked up by name at each use; the panel holds every part
// by a safe pointer, as scripts may delete any of them. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiBuildingStats.h"
#include "stormgild/gui/combat/guiCombatMenuButtons.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiProcessQueue.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/gui/combat/guiTPCounter.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiCombat : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCombat);
   // Drawn as a plain control: its children each at their rectangles.
   bool drawsChildrenPlainly() const override { return true; }

   static constexpr const char* ObjectName = "GUI_C_MainPanel";
   // A side tile's width; each side gets one more tile for every 600
   // pixels the screen is wider than the panel.
   static constexpr S32 ExtensionWidth = 300;
   static S32 extensionTilesPerSide(S32 screenWidth, S32 panelWidth);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   // The pointer has left the panel and its children: the squad field's
   // ability column hides.
   void onMouseLeaveArea(const GuiEventInfo& event) override;

   // 0: squads, 1: a building; any other value only hides both backgrounds.
   void setGuiMode(S32 mode);
   void setEmptyPanelVisible(bool visible);
   // A minimap picture (120 x 120 at (9, 22)) with the battle's live
   // minimap "MinimapDynamicContent" over it; each call adds another pair.
   void createMinimap(const char* bitmap);
   // Deletes the side tiles and makes them again for the current video
   // mode, on the root frame "GUI_Combat" (none without it).
   void buildExtensions();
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
   GuiTPCounter* getTPCounter() const { return mTPCounter; }
   GuiBitmapCtrl* getEmptyBackground() const { return mEmptyBackground; }
   GuiBitmapCtrl* getSquadsBackground() const { return mSquadsBackground; }
   GuiBitmapCtrl* getBuildingsBackground() const { return mBuildingsBackground; }
   GuiOpenOptionsButton* getOptionsButton() const { return mOptionsButton; }
   GuiRetreatButton* getRetreatButton() const { return mRetreatButton; }
   GuiObjectivesButton* getObjectivesButton() const { return mObjectivesButton; }
   GuiCombatHelpButton* getHelpButton() const { return mHelpButton; }
   const std::vector<SimObjectPtr<GuiBitmapCtrl>>& getExtensions() const { return mExtensions; }

private:
   void addEquipment(bool topRow, const std::string& bitmap, const std::string& tooltip);
   // Each builds a few of the panel's parts in order; false when a script
   // deleted the panel meanwhile.
   bool buildStatsAndFields();
   bool buildCounters();
   bool buildMenuButtons();
   void addExtensionTile(GuiControl* root, const char* bitmap, const Point2I& position);

   SimObjectPtr<GuiBitmapCtrl> mSquadsBackground;
   SimObjectPtr<GuiBitmapCtrl> mBuildingsBackground;
   SimObjectPtr<GuiBitmapCtrl> mEmptyBackground;
   SimObjectPtr<GuiActionField> mActionField;
   SimObjectPtr<GuiEquipmentField> mEquipmentField;
   SimObjectPtr<GuiSquadStats> mSquadStats;
   SimObjectPtr<GuiBuffCtrl> mBuffCtrl;
   SimObjectPtr<GuiBuildingStats> mBuildingStats;
   SimObjectPtr<GuiTPCounter> mTPCounter;
   SimObjectPtr<GuiProcessQueue> mProcessQueue;
   std::vector<SimObjectPtr<GuiBitmapCtrl>> mExtensions;
   SimObjectPtr<GuiOpenOptionsButton> mOptionsButton;
   SimObjectPtr<GuiRetreatButton> mRetreatButton;
   SimObjectPtr<GuiObjectivesButton> mObjectivesButton;
   SimObjectPtr<GuiCombatHelpButton> mHelpButton;
};

// The main panel "GUI_C_MainPanel"; false when there is none.
bool findMainPanel(GuiCombat*& panel);
} // namespace Thaumarchs
