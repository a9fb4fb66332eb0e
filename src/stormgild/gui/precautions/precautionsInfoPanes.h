// The lower panes of a precautions page. GuiPrecautionsInfo describes the
// selected precaution (icon, name, targeting, cost, up to four effect rows);
// GuiTargetInfo the selected enemy target against it (name, portrait or
// icon, each effect's share and the overall chance in large type). With
// nothing selected each shows only its "nothing selected" phrase. Names
// from the server are shown as plain text, and its icon names only as
// plain file names inside the game's folders. Main thread only.
#pragma once

#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/precautions/precautionsInfoParts.h"

#include <vector>

namespace Thaumarchs::GameServer
{
class Precaution;
}

namespace Thaumarchs
{
class GuiPrecautionsInfo : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiPrecautionsInfo);

   bool onAdd() override;
   void onRemove() override;

   void clear();
   // Fills the pane; nothing for null or without a current match.
   void show(GameServer::Precaution* precaution);

   GuiPrecautionsTextImage* getImage() const { return mImage; }
   GuiBitmapCtrl* getTargetingIcon() const { return mTargetingIcon; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getCostText() const { return mCostText; }
   GuiMLTextCtrl* getTargetingText() const { return mTargetingText; }
   GuiMLTextCtrl* getEmptyText() const { return mEmptyText; }
   GuiPrecautionsResultObject* getRow(U32 index) const;

private:
   SimObjectPtr<GuiPrecautionsTextImage> mImage;
   SimObjectPtr<GuiBitmapCtrl> mTargetingIcon;
   SimObjectPtr<GuiBitmapCtrl> mCostIcon;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mCostLabel;
   SimObjectPtr<GuiMLTextCtrl> mCostText;
   SimObjectPtr<GuiMLTextCtrl> mTargetingText;
   SimObjectPtr<GuiMLTextCtrl> mEmptyText;
   std::vector<SimObjectPtr<GuiPrecautionsResultObject>> mRows;
};

class GuiTargetInfo : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiTargetInfo);

   bool onAdd() override;
   void onRemove() override;

   void clear();
   // Fills the pane for the target (a UnitType, Ability or EquippedItem of
   // the kind) against the precaution; nothing for a null target.
   void show(SimObject* target, S32 kind, GameServer::Precaution* precaution, S32 value);
   // Moves the chance text so that it is centred on x 60.
   void centreChance();

   GuiPrecautionsTextImage* getImage() const { return mImage; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getChanceText() const { return mChanceText; }
   GuiMLTextCtrl* getEmptyText() const { return mEmptyText; }
   GuiPrecautionsResultObject* getRow(U32 index) const;

private:
   SimObjectPtr<GuiPrecautionsTextImage> mImage;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mChanceLabel;
   SimObjectPtr<GuiMLTextCtrl> mChanceText;
   SimObjectPtr<GuiMLTextCtrl> mEmptyText;
   std::vector<SimObjectPtr<GuiPrecautionsResultObject>> mRows;
};
} // namespace Thaumarchs
