// GuiBuildingField: the building half of the combat main panel's building
// mode ("GUI_C_BuildingField"). It shows the selected building's portrait
// with its upgrade badge, its kind, its owner, a health bar and a strip in
// the owner's team colour; it fills the action field with the building's
// offers and hands the building's action point to the tribute counter, the
// process queue and the building statistics of the main panel. While it
// ticks (the main panel switches that on in building mode) it keeps the
// health bar current, synchronises the process queue once after each
// showBuilding and shows the building again whenever its action point
// reports a change.
//
// The building and its action point are held by safe pointers and read
// through the action point's GUIBuildingListener answers; the main panel
// and its parts are looked up by name at each use. Main thread only.
#pragma once

#include "core/color.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiTickCtrl.h"
#include "stormgild/gui/kit/guiProgressBar.h"

#include <string>

namespace Thaumarchs
{
class ActionPointLocation;
class Building;
class GuiActionField;
class GuiCombat;
struct BuildingActionOffer;

class GuiBuildingField : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   GuiBuildingField();
   ~GuiBuildingField() override;
   DECLARE_CONOBJECT(GuiBuildingField);

   static constexpr const char* ObjectName = "GUI_C_BuildingField";
   static const char* const ImageFolder;
   static const char* const PortraitFolder;
   static const char* const OfferFrame;

   bool onAdd() override;
   void onRemove() override;
   // The children, then the team colour strip right of the owner texts.
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The 32 ms tick: the process queue's synchronisation, the health bar,
   // and showBuilding again after a change report of the action point.
   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   // Shows a building (null: nothing happens): its information, its offers,
   // the rally-point button's visibility, and its action point to the
   // tribute counter and the statistics.
   void showBuilding(Building* building);
   void showBuildingInfo(const std::string& portraitPath, F32 healthFraction,
                         const ColorF& teamColour, const std::string& typeName,
                         const std::string& ownerName, S32 upgradeLevel);
   // Shows the background of the owner: none, the local player, another.
   void updateOwnershipBackground();
   // Copies the building's current action and queue count and shows or
   // clears the process queue; only once after each showBuilding.
   void syncProcessQueue();
   // Puts the building's offers into the action field: upgrades (type 0)
   // down the cells 0, 3, 6, ..., spawns (types 1 and 3) in the cells 1, 4,
   // ..., 16, then 2, 5, ..., 17. A cell holding a fixed order button
   // refuses its offer, and the offer's button goes with the refusal.
   void showBuildingActions();

   // The fraction of health shown for hit points of a maximum: 0 when the
   // maximum is not positive.
   static F32 healthFraction(F32 hitPoints, F32 maxHitPoints);
   // The portrait of a building type for an owner race (-1: none).
   static std::string portraitPath(const std::string& typeName, S32 ownerRace);
   // The upgrade badge's bitmap of a level ("" but for 1, 2 and 3).
   static std::string upgradeBadge(S32 level);

   // What the field shows (for the panel and the tests).
   GuiBitmapCtrl* getNeutralImage() const { return mNeutralImage; }
   GuiBitmapCtrl* getOwnedImage() const { return mOwnedImage; }
   GuiBitmapCtrl* getEnemyImage() const { return mEnemyImage; }
   GuiBitmapCtrl* getPortrait() const { return mPortrait; }
   GuiBitmapCtrl* getUpgradeBadge() const { return mUpgradeBadge; }
   GuiControl* getCover() const { return mCover; }
   GuiTextCtrl* getTypeText() const { return mTypeText; }
   GuiMLTextCtrl* getOwnerLabel() const { return mOwnerLabel; }
   GuiMLTextCtrl* getOwnerName() const { return mOwnerName; }
   GuiProgressBar* getHealthBar() const { return mHealthBar; }
   const ColorF& getTeamColour() const { return mTeamColour; }
   ActionPointLocation* getActionPoint() const;
   Building* getBuilding() const;
   S32 getQueuedActionCount() const { return mQueuedActionCount; }
   S32 getCurrentActionKind() const { return mCurrentActionKind; }
   bool isProcessQueueDirty() const { return mProcessQueueDirty; }

private:
   GuiBitmapCtrl* makeBackground(const char* bitmap);
   // One offer's button into a cell of the field.
   void placeOffer(GuiActionField& field, S32 cell, const BuildingActionOffer& offer,
                   const char* iconFolder);
   // The action point to the main panel's tribute counter (shown only for
   // the local player's own building) and building statistics.
   void showOnPanel(GuiCombat& panel, bool own);

   SimObjectPtr<GuiBitmapCtrl> mNeutralImage;
   SimObjectPtr<GuiBitmapCtrl> mOwnedImage;
   SimObjectPtr<GuiBitmapCtrl> mEnemyImage;
   SimObjectPtr<GuiBitmapCtrl> mPortrait;
   SimObjectPtr<GuiBitmapCtrl> mUpgradeBadge;
   SimObjectPtr<GuiControl> mCover;
   SimObjectPtr<GuiTextCtrl> mTypeText;
   SimObjectPtr<GuiMLTextCtrl> mOwnerLabel;
   SimObjectPtr<GuiMLTextCtrl> mOwnerName;
   SimObjectPtr<GuiProgressBar> mHealthBar;
   ColorF mTeamColour{0.0f, 0.0f, 0.0f, 0.0f};
   SimObjectPtr<ActionPointLocation> mActionPoint;
   SimObjectPtr<Building> mBuilding;
   S32 mQueuedActionCount = 0;
   S32 mCurrentActionKind = 0;
   bool mProcessQueueDirty = true;
};
} // namespace Thaumarchs
