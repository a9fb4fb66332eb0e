// GuiSquadField: the row of squad buttons above the combat main panel
// ("GUI_C_SquadField"). It mirrors the battle view's selection: whenever the
// selection changes the battle scripts hand it the selected squads
// (refreshSelectionDisplayWithSquads) and it rebuilds one GuiSquadButton
// per squad, keeping the selected squad selected when it is still there
// (else the first button is selected). One squad that already has the only
// button keeps it, with its flash and counters. It also owns the pop-up
// column of ability buttons shown over the button under the pointer, and
// switches the main panel between its empty look and its squad look.
//
// The main panel is looked up by name at each use and every step that
// needs it is skipped without one. Buttons and the column are held by safe
// pointers: scripts and ghost updates delete squads and controls at any
// time. Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"

#include <vector>

class SimSet;

namespace Thaumarchs
{
class GuiSquadButton;
class Squad;

class GuiSquadField : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiSquadField);

   static constexpr const char* ObjectName = "GUI_C_SquadField";

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void refreshSelectionDisplayWithSquads(SimSet* squads);
   // Deletes every button; the object id of the squad whose button was
   // selected, 0 when none was.
   S32 clearSquadButtons();
   void addSquadButton(Squad* squad, bool selected);
   void layoutSquadButtons();
   void deselectOtherButtons(GuiSquadButton* button);
   void updateAllBuffIcons();
   void placeAbilityExtender(GuiSquadButton* button);
   void selectPrevious() { selectNeighbour(-1); }
   void selectNext() { selectNeighbour(1); }
   // The object id of the selected button's squad; -1 when none.
   S32 getSelectedSquad() const;
   // What each drawn frame does after the buttons: the first frame of an
   // empty field clears the main panel's squad displays (once per period in
   // which the field is empty).
   void updateEmptyDisplay();

   GuiAbilityExtender* getAbilityExtender() const;
   U32 getButtonCount() const;
   GuiSquadButton* getButton(U32 index) const;

private:
   void selectNeighbour(S32 step);
   // The buttons still there, in order.
   std::vector<GuiSquadButton*> liveButtons() const;

   SimObjectPtr<GuiAbilityExtender> mAbilityExtender;
   std::vector<SimObjectPtr<GuiSquadButton>> mSquadButtons;
   bool mEmptyDisplayCleared = false;
};

// The squad field "GUI_C_SquadField"; false when there is none.
bool findSquadField(GuiSquadField*& field);
} // namespace Thaumarchs
