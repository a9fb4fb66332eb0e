// GuiTrainingOverview ("GUI_C_TrainingOverview"): a column of status rows,
// one for each upgradeable action point and victory location the local
// player owns in a player-versus-player battle. Every 32 ms tick it follows
// ownership (adding a row at the bottom, removing a lost one and moving the
// rows below up) and refreshes each row.
//
// GuiTrainingOverviewObject: one row. It shows the kind of the action point
// (32 x 32), the progress of its current training or upgrade with an icon
// for that action (16 x 16, at most one of four shown) and the tribute line;
// a click moves the battle camera to the action point.
//
// Ownership: the overview owns its rows (its children), each row its child
// controls. The action points belong to the match: the overview and its rows
// hold them by safe pointers, so a location deleted under them only drops
// its row. The listener list is collected once, from the first tick at which
// the current match has qualifying action points; a single-player mission
// has none. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiTickCtrl.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiProgressBar.h"

#include <array>
#include <string>
#include <vector>

namespace Thaumarchs
{

class GuiTrainingOverviewObject : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTrainingOverviewObject);

   // The kinds of action point a row shows.
   enum Kind : S32
   {
      Stronghold = 0,
      TacticalLocation = 1,
      VictoryLocation = 2,
   };
   // The action icons: train, upgrade to level 1, 2 and 3.
   static constexpr U32 ActionIconCount = 4;
   // A row's place and size when the overview makes it.
   static constexpr S32 RowX = 100;
   static constexpr S32 RowY = 10;
   static constexpr S32 RowWidth = 117;
   static constexpr S32 RowHeight = 32;

   GuiTrainingOverviewObject() = default;
   explicit GuiTrainingOverviewObject(ActionPointLocation* listener);

   // Makes the children (text, type icon, progress frame and bar unless a
   // victory location, action icons).
   bool onAdd() override;
   // Deletes every child control.
   void onRemove() override;
   // Moves the battle camera to the action point.
   void onMouseDown(const GuiEventInfo& event) override;

   // Progress, tribute line and action icon from the action point now.
   virtual void refresh();

   // The kind of an action point: stronghold, victory location, else
   // tactical location.
   static S32 kindOf(const ActionPointLocation* location);
   // The bar value of an action: 0 for kind 0 and for a duration that gives
   // no finite ratio (0 or less), else progress / duration.
   static F32 progressOf(S32 actionKind, F32 duration, F32 progress);
   // The action icon shown for an action kind at an upgrade level: 0 train,
   // 1-3 upgrade to that level, -1 none.
   static S32 actionIconOf(S32 actionKind, S32 level);

   ActionPointLocation* getListener() const;
   GuiBitmapCtrl* getTypeIcon() const { return mTypeIcon; }
   GuiBitmapCtrl* getActionIcon(U32 index) const;
   GuiProgressBar* getProgressBar() const { return mProgressBar; }
   GuiBitmapCtrl* getProgressFrame() const { return mProgressFrame; }
   GuiDropshadowText* getText() const { return mText; }

private:
   template <class T> T* adopt(T* control, GuiControl* parent);
   void makeProgress();
   void makeActionIcons();
   void showActionIcon(S32 index);

   SimObjectPtr<GuiBitmapCtrl> mTypeIcon;
   std::array<SimObjectPtr<GuiBitmapCtrl>, ActionIconCount> mActionIcons;
   SimObjectPtr<GuiProgressBar> mProgressBar;
   SimObjectPtr<GuiDropshadowText> mText;
   SimObjectPtr<GuiBitmapCtrl> mProgressFrame;
   SimObjectPtr<ActionPointLocation> mListener;
   std::string mLabel;
};

class GuiTrainingOverview : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiTrainingOverview);

   // The gap under each row.
   static constexpr S32 RowGap = 4;

   bool onAdd() override;
   // Deletes every row, then the base.
   void onRemove() override;
   void tick() override;

   void addRow(ActionPointLocation* listener);
   void removeRow(ActionPointLocation* listener);
   // Rows at (0, 0), (0, h + 4), ...; the overview (w, count x (h + 4)).
   void layoutRows();

   // The rows in order (rows a script deleted are left out).
   std::vector<GuiTrainingOverviewObject*> getRows() const;
   U32 getListenerCount() const { return U32(mListeners.size()); }

private:
   void collectListeners();
   // Drops rows deleted by others, deletes those whose location is gone
   // and, when any went, lays out again.
   void pruneRows();
   GuiTrainingOverviewObject* findRow(const ActionPointLocation* listener) const;

   std::vector<SimObjectPtr<GuiTrainingOverviewObject>> mRows;
   std::vector<SimObjectPtr<ActionPointLocation>> mListeners;
};
} // namespace Thaumarchs
