// GuiBuildingStats: the statistics of the selected building in the combat
// main panel's building mode: two rows (StatRow, as the squad panel's), hit
// points at (0, 15) and defence at (0, 30), each a 16 x 14 icon with a hover
// area and a value text beside it, the tooltip the row's phrase. Every
// 32 ms the values are read from the action point's GUIBuildingListener
// answers: a negative value shows "-", as does a value whose text begins
// with "0".
//
// The action point is held by a safe pointer: its deletion only stops the
// refresh. Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gui/combat/guiSquadStats.h"

#include <map>
#include <memory>
#include <string>

namespace Thaumarchs
{
class ActionPointLocation;
class CallbackTimer;

class GuiBuildingStats : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiBuildingStats();
   ~GuiBuildingStats() override;
   DECLARE_CONOBJECT(GuiBuildingStats);

   bool onAdd() override;
   void onRemove() override;

   // Replaces the action point whose values are shown (null: none).
   void setBuilding(ActionPointLocation* actionPoint);
   ActionPointLocation* getBuilding() const;

   void addStatRow(const std::string& key, const std::string& iconPath);
   // Nothing without a row of the key; a text beginning with "0" shows "-".
   void setRowValue(const std::string& key, const std::string& text);
   // The timer's 32 ms tick: defence and hit points of the action point.
   void onTimerTick();
   // The main panel switches the refresh with its building look.
   void setTimerActive(bool on);
   bool isTimerActive() const;

   // The row of a key, or null; the shown text of its value ("" without).
   const StatRow* getRow(const std::string& key) const;
   std::string getRowValue(const std::string& key) const;

   // A statistic as the panel writes it: "%.0f", or "-" when negative.
   static std::string statText(F32 value);

private:
   StatRows mRows;
   S32 mNextX = 0;
   S32 mNextY = 15;
   std::shared_ptr<CallbackTimer> mRefreshTimer;
   SimObjectPtr<ActionPointLocation> mActionPoint;
};
} // namespace Thaumarchs
