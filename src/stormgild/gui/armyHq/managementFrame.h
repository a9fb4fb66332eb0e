// The army headquarters (stormgild/gui/armyHq/): the screens between battles
// where the player looks after the army. A newcomer starts here.
//
// ManagementFrame: the full-screen container of three screens, chosen by
// its field ManagementType before it is registered: "army" (the lobby's
// army headquarters, "GUI_L_ManagementFrame": army list, stockpile, squad
// or hero equipment, market), "assembly" (the same around the assembly's
// map or deployed army, with start and retreat buttons) and "customization"
// (the new hero's looks after a login that asks for them: army list slot
// with a caption, customisation frame, 3D preview, back and forward). The
// scripts make the last two as "ManagementFrame".
//
// It builds the panes of its mode when added (armyHqPanes.h holds the
// panes), lays them out around a screen-centred 800 x 600 area (the army
// list's bottom edge at y0 + 139 in every mode) and draws a 1600 x 1200
// picture centred on the screen over the middle pane, whose 3D view shows
// through the picture's open part; a screen wider than 1600 pixels gets
// black bars beside it. Showing or hiding the frame rebuilds the army panes.
//
// Entry points: refreshFromArmyHq (the lobby, the assembly, and the
// controller on an army headquarters initialisation, through ArmyHqRouter),
// showThaumarchWindow (the army list), the customisation hooks
// (ManagementScreen, for the controller: the frame learns only whether the
// hero is to be named; the credentials stay with the controller) and the
// Match's restrictions of the assembly, which find their panes by name.
// Every entry point skips a pane that is missing or of another class.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gameserver/army/armyHqResults.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/armyHq/armyHqPanes.h"
#include "stormgild/gui/armyHq/guiArmyList.h"
#include "stormgild/gui/armyHq/guiEquipSquad.h"
#include "stormgild/gui/armyHq/guiMarket.h"
#include "stormgild/gui/armyHq/guiStockpile.h"

namespace Thaumarchs
{
class GuiMessageBox;

class ManagementFrame : public GuiControl,
                        public GameServer::ManagementScreen,
                        public GameServer::AssemblyScreen
{
public:
   typedef GuiControl Parent;

   enum Type : S32
   {
      Customization = 0,
      Army = 1,
      Assembly = 2,
   };
   // The centred area the panes lie around, and the picture behind them.
   static constexpr S32 AreaWidth = 800;
   static constexpr S32 AreaHeight = 600;
   static constexpr S32 BackgroundWidth = 1600;
   static constexpr S32 BackgroundHeight = 1200;

   // What the controller's army headquarters results do on screen, each
   // to the pane registered under its name (armyHqRouter.cpp); a missing
   // pane, or an object of another class, skips the result.
   class ArmyHqRouter : public ArmyHq::ArmyHqScreens
   {
   public:
      void onArmyHqInit() override;
      void onSquadEquipResult(S32 entryId, S32 returnedEntryId) override;
      void onThaumarchEquipResult(S32 entryId, S32 returnedEntryId) override;
      void onSquadUnequipResult(S32 itemId, S32 entryId) override;
      void onThaumarchUnequipResult(S32 itemId, S32 entryId) override;
      void onTrainResult(const std::shared_ptr<ArmyHq::ArmyHqTrainResult>& result) override;
      void onDisbandResult(const std::shared_ptr<ArmyHq::ArmyHqDisbandResult>& result) override;
      void onPurchaseResult(const std::shared_ptr<ArmyHq::ArmyHqPurchaseResult>& result) override;
      void onDissolveResult(const std::shared_ptr<ArmyHq::ArmyHqDissolveResult>& result) override;
      void onRepairResult(const std::shared_ptr<ArmyHq::ArmyHqRepairResult>& result) override;
      void onCityInfoChanged() override;
   };

   ManagementFrame();
   ~ManagementFrame() override;
   DECLARE_CONOBJECT(ManagementFrame);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void setExtent(const Point2I& extent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void refreshFromArmyHq();
   // The hero window (show) or the squad equipment pane in the middle.
   void showThaumarchWindow(bool show);
   void layoutPanes();
   // Shows the frame (the canvas's content) and the hero's name entry when
   // the hero is to be named.
   void beginCustomization(bool nameEntry);
   // Codes: 2 invalid looks, 3 looks in use, 4 failed, any other missing.
   GuiMessageBox* showCustomizationError(S32 code);

   // The Match's restrictions of the assembly.
   static void hideEquipmentPanes();
   static void restrictToSquads();
   static void restrictToThaumarch();
   // AssemblyScreen: the match's restriction of an assembly pane.
   void showAssemblyPane(S32 pane) override;

   // ManagementScreen: the controller's login replies.
   void openCustomization(bool nameEntry) override { beginCustomization(nameEntry); }
   void showCustomizeResult(S32 code) override { showCustomizationError(code); }

   S32 getManagementType() const { return mManagementType; }
   GuiArmyList* getArmyList() const { return mArmyList; }
   GuiControl* getLeftPane() const { return mLeftPane; }
   GuiControl* getRightPane() const { return mRightPane; }
   GuiControl* getMiddlePane() const { return mMiddlePane; }
   GuiControl* getLowerLeftBox() const { return mLowerLeftBox; }
   GuiControl* getLowerRightBox() const { return mLowerRightBox; }
   GuiControl* getPreviewBox() const { return mPreviewBox; }
   ThaumarchWindow* getThaumarchWindow() const { return mThaumarchWindow; }
   ThaumarchEquipFrame* getThaumarchEquip() const { return mThaumarchEquip; }
   GuiEquipSquad* getSquadEquip() const { return mSquadEquip; }
   GuiMLTextCtrl* getCaption() const { return mCaption; }
   const Point2I& getBackgroundOrigin() const { return mBackgroundOrigin; }

private:
   // --- building (managementFramePanes.cpp) -------------------------------------------------
   void buildArmyPanes();
   void buildAssemblyPanes();
   void buildCustomizationPanes();
   // Rows 1 to 5 of the army and assembly modes.
   void buildEquipmentPanes(bool ownStage);
   bool deletePanes();
   bool hasAllPanes() const;
   void drawPane(GuiControl* pane, const Point2I& offset, const RectI& updateRect);

   S32 mManagementType = Army;
   SimObjectPtr<GuiArmyList> mArmyList;
   SimObjectPtr<GuiControl> mLeftPane;
   SimObjectPtr<GuiControl> mRightPane;
   SimObjectPtr<GuiControl> mMiddlePane;
   SimObjectPtr<GuiControl> mLowerLeftBox;
   SimObjectPtr<GuiControl> mLowerRightBox;
   SimObjectPtr<GuiControl> mPreviewBox;
   SimObjectPtr<ThaumarchWindow> mThaumarchWindow;
   SimObjectPtr<ThaumarchEquipFrame> mThaumarchEquip;
   SimObjectPtr<GuiEquipSquad> mSquadEquip;
   SimObjectPtr<GuiMLTextCtrl> mCaption;
   GFXTexHandle mBackground;
   Point2I mBackgroundOrigin{0, 0};
};
} // namespace Thaumarchs
