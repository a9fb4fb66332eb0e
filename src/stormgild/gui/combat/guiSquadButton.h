// GuiSquadButton: one selected squad in the squad field: its portrait, the
// number of its living units, a health bar, a morale bar and the buff and
// debuff icons. While the squad is under attack it flashes every 100 drawn
// frames and posts an under-attack notice to the match's event log (one at a
// time per button, as the log drops a notice whose key it still holds).
// The toggle state of the bitmap button is the selected state; a selected
// button puts its squad's details into the main panel (statistics,
// equipment, buffs and the ability buttons of the action field).
//
// Files: guiSquadButton.cpp (children, looks, the per-frame update, the
// flash), guiSquadButtonInput.cpp (clicks, wheel, hover, the squad details).
//
// Squads are ghosts and scripts delete any control: the squad, the main
// panel, every child and the flash are held by safe pointers and checked at
// each use; the match and the battle view ("PlayGui") are looked up when
// needed. A squad without units or without a maximum shows health and
// morale 0. Main thread only.
#pragma once

#include "core/color.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiFlash.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiProgressBar.h"
#include "stormgild/unit/squad/squad.h"

namespace Thaumarchs
{
class GuiSquadField;

class GuiSquadButton : public GuiExBitmapButtonCtrl
{
public:
   typedef GuiExBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(GuiSquadButton);

   static constexpr S32 Width = 50;
   static constexpr S32 Height = 57;
   static constexpr S32 FlashPeriod = 100;

   GuiSquadButton() = default;
   GuiSquadButton(GuiCombat* mainPanel, Squad* squad);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo&) override {}
   void onRightMouseUp(const GuiEventInfo&) override {}
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;
   // A click runs no command.
   void onAction() override {}

   // The selected state; selecting fills the action field with the squad's
   // ability buttons.
   virtual void setSelected(bool selected);
   void setPressed(bool pressed) override { setSelected(pressed); }
   bool isSelected() const { return mPressed; }
   // Deletes every child, then the button.
   void deleteWithChildren();

   void setHealthValue(F32 value, bool wounded);
   void setMoraleValue(F32 value);
   void setAmountText(const std::string& text);
   void updateBuffIcons();
   void startUnderAttackFlash();
   // What each drawn frame does after the base drawing: binds the buff
   // display while selected, the icons, bars, amount and the flash.
   void updateFromSquad();

   // The squad's details in the main panel, and its ability buttons in the
   // action field.
   void showSquadDetails();
   void fillAbilityButtons();

   Squad* getSquad() const { return mSquad; }
   GuiCombat* getMainPanel() const { return mMainPanel; }
   GuiDropshadowText* getAmountText() const { return mAmountText; }
   GuiProgressBar* getHealthBar() const { return mHealthBar; }
   GuiProgressBar* getMoraleBar() const { return mMoraleBar; }
   GuiBitmapCtrl* getBuffIcon() const { return mBuffIcon; }
   GuiBitmapCtrl* getDebuffIcon() const { return mDebuffIcon; }
   GuiFlash* getFlash() const { return mFlash; }
   S32 getFlashCounter() const { return mFlashCounter; }

   static ColorI healthyColor();
   static ColorI woundedColor();
   static ColorI lowColor();
   // The squad's morale left as a share of its maximum; 0 without a maximum.
   static F32 moraleShare(const Squad& squad);
   // The unit count as the button prints it: at most three digits.
   static std::string amountText(S32 count);

private:
   GuiSquadField* field() const;
   void updateHealth(Squad& squad);
   void updateFlash(Squad& squad);
   void showTargetingCursor(Squad& squad);
   bool castPendingAbilityHere();

   SimObjectPtr<GuiDropshadowText> mAmountText;
   SimObjectPtr<GuiProgressBar> mHealthBar;
   SimObjectPtr<GuiProgressBar> mMoraleBar;
   SimObjectPtr<GuiBitmapCtrl> mBuffIcon;
   SimObjectPtr<GuiBitmapCtrl> mDebuffIcon;
   SimObjectPtr<GuiControl> mOverlay;
   SimObjectPtr<Squad> mSquad;
   SimObjectPtr<GuiCombat> mMainPanel;
   SimObjectPtr<GuiFlash> mFlash;
   S32 mFlashPeriod = FlashPeriod;
   S32 mFlashCounter = 0;
};
} // namespace Thaumarchs
