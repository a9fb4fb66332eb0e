// GuiSquadStats: the eight-row table of the combat main panel with the
// combat values of the squad whose details are shown: hit points, defence,
// morale, morale regeneration (left column), melee attack, ranged attack,
// range and speed (right column). Each row (StatRow) is a 16 x 14 icon with
// a hover area over it and a value text beside it; icon and text carry a
// coloured tooltip with the row's title and explanation.
//
// The panel shows one unit, the squad's commander; most values are summed
// over its squad. They refresh at most once a second on the 32 ms tick; a
// value that reads as 0 shows "-". A squad of the local player without
// morale shows the "sign_infinity" phrase as its morale. Tooltips are
// rebuilt when the unit is set, when the shown squad's unit count changes
// and (defence) when the defence value changes. A spirit unit's phrases
// carry the prefix "spirit_"; its rows keep their plain keys.
//
// The unit is held by a safe pointer: its deletion simply stops the
// refresh. Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"
#include "stormgild/unit/soldier/unit.h"

#include <map>
#include <memory>
#include <string>

namespace Thaumarchs
{
class CallbackTimer;

struct StatRow
{
   SimObjectPtr<GuiMLTextTooltipCtrl> text;
   SimObjectPtr<GuiBitmapCtrl> icon;
   SimObjectPtr<GuiCtrlWithTooltip> hotSpot;
};

// Makes a row's text (with the initial text), icon and hot spot at origin
// in the panel, text and hot spot with the tooltip. False when the scripts
// that adding runs deleted the panel.
bool buildStatRow(GuiControl& panel, const Point2I& origin, const std::string& initialText,
                  const std::string& tooltip, const std::string& iconPath, StatRow& row);

// The rows of a statistics panel by key, and where the next row goes.
using StatRows = std::map<std::string, StatRow>;
// Stores the row under key and moves (x, y) on: down by step, or to the top
// (firstY) of the second column once four rows stand.
void storeStatRow(StatRows& rows, const std::string& key, const StatRow& row, S32& x, S32& y, S32 firstY,
                  S32 step);
const StatRow* findStatRow(const StatRows& rows, const std::string& key);
// The shown text of a row's value ("" without the row or its text).
std::string statRowText(const StatRow* row);
// Deletes every row's controls; the map is emptied first.
void deleteStatRows(StatRows& rows);

class GuiSquadStats : public GuiControl
{
public:
   typedef GuiControl Parent;

   static constexpr F32 RefreshInterval = 1.0f;

   GuiSquadStats();
   ~GuiSquadStats() override;
   DECLARE_CONOBJECT(GuiSquadStats);

   bool onAdd() override;
   void onRemove() override;

   // Shows a unit (the commander of the squad whose details are shown) and
   // rebuilds the tooltips; the values follow at the next tick.
   void setUnit(Unit* unit);
   Unit* getUnit() const;
   // Every value becomes "-" and the unit is dropped; tooltips stay.
   void clear();

   void addStatRow(const std::string& key, const std::string& initialText,
                   const std::string& iconPath);
   // A value reading as 0 shows "-".
   void setRowValue(const std::string& key, const std::string& value);
   void updateRowTooltip(const std::string& key, F32 value, S32 count, S32 total);
   // The timer's 32 ms tick: a refresh once a second.
   void onTimerTick();
   // Switches the refresh on the 32 ms tick (on from the start).
   void setRefreshing(bool on);

   // The row of a key, or null.
   const StatRow* getRow(const std::string& key) const;
   // The shown text of a row's value ("" without the row).
   std::string getRowValue(const std::string& key) const;

   // The defence percentage of a defence factor, to one decimal place,
   // halves upwards ("12.3").
   static std::string defencePercent(F32 factor);

   // What every panel shares: the last unit count and defence value seen.
   static S32 sLastUnitCount;
   static F32 sLastDefenceValue;

private:
   // The phrase key of a row: "spirit_" before it for a spirit unit.
   std::string phraseKey(const std::string& key) const;
   std::string tooltipText(const std::string& phraseKey, const std::string& body) const;
   void setRowText(StatRow& row, const std::string& text);
   void refreshValues();

   StatRows mRows;
   S32 mNextX = 0;
   S32 mNextY = 7;
   F32 mRefreshElapsed = 0.0f;
   SimObjectPtr<Unit> mUnit;
   std::shared_ptr<CallbackTimer> mRefreshTimer;
};
} // namespace Thaumarchs
