// The buttons of a squad's abilities, each drawing how much of the reuse
// time is still to wait:
// - GuiAbilityCooldownButton: an ability on the squad panel, a cooldown
//   button whose remaining time follows the squad's record every tick.
// - GuiCooldownButton: an ability in the action field's extender, a bitmap
//   button that reads the squad's record at every draw (script class, with
//   the field "cooldownprofile" and the method setTimeValue).
//
// Both hold their ability and squad by safe pointers (ghosts and matches go
// at any time) and look the match up at each use. A button is active only
// for a controllable squad of the local player whose ability is among its
// first ten and enabled. Scripts they run (the squad's object id, the
// ability id, the squad's ghost index on the server connection filled in):
//   "AbilityItem::onClickAbility( %d, %d );"             a click
//   "PlayGui.handleAbilityShortcutAuto( %d );"            shift-click,
//                                                         double click
//   "commandToServer('SetAbilityAutomatic', %d, %d, %s);" autocast switched
// Main thread only.
#pragma once

#include "gui/controls/guiBitmapAnimation.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <string>

namespace Thaumarchs::GameServer
{
class Ability;
}

namespace Thaumarchs
{
class Squad;

// What both buttons ask of their squad about their ability.
struct AbilityButtonState
{
   SimObjectPtr<GameServer::Ability> ability;
   SimObjectPtr<Squad> squad;

   // The ability's index in the squad's list, -1 when absent (or either is gone).
   S32 getIndex() const;
   bool isLocalPlayers() const;
   bool isUsable() const;       // controllable, the local player's, enabled
   bool isAutomatic() const;
   bool mayAutocast() const;    // the ability's autocast flag
   F32 getProgress() const;     // elapsed part of the reuse time; 1 when ready
   F32 getReuseSeconds() const;
   bool isActiveAbility() const; // "$activeAbility" names the ability
   // Switches autocast on the squad and tells the server.
   void setAutomatic(bool on) const;
   void evaluateClick() const;
   void evaluateShortcut() const;
};

class GuiAbilityCooldownButton : public GuiCDButton
{
public:
   typedef GuiCDButton Parent;

   GuiAbilityCooldownButton(GameServer::Ability* ability = nullptr, Squad* squad = nullptr);

   void setAutomatic(bool on);
   void setAutocastProfile(const char* profile) { mAutocastProfile = profile; }
   GuiDropshadowText* getTimeText() const { return mTimeText; }
   GuiBitmapAnimation* getAutocastAnimation() const { return mAutocastAnimation; }

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onAction() override;
   void onTimerTick() override;
   void onCooldownFinished() override;
   void setSecondsLeft(S32 seconds) override;

private:
   AbilityButtonState mState;
   SimObjectPtr<GuiDropshadowText> mTimeText;
   SimObjectPtr<GuiBitmapAnimation> mAutocastAnimation;
   std::string mAutocastProfile;
};

class GuiCooldownButton : public GuiExBitmapButtonCtrl
{
public:
   typedef GuiExBitmapButtonCtrl Parent;

   GuiCooldownButton(GameServer::Ability* ability = nullptr, Squad* squad = nullptr);
   DECLARE_CONOBJECT(GuiCooldownButton);
   static void registerFields();

   void setTimeValue(const char* text);
   void setAutomatic(bool on);
   GuiDropshadowText* getTimeText() const { return mTimeText; }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onDoubleClick() override;

private:
   void centerTimeText();

   SimObjectPtr<GuiDropshadowText> mTimeText;
   SimObjectPtr<GuiControl> mCover;
   AbilityButtonState mState;
   StringTableEntry mCooldownProfile = nullptr;
};
} // namespace Thaumarchs
