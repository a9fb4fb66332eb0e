/*
 * Draws and drives two ability buttons that share one helper, AbilityButtonState, for every
 * question about the squad and for the scripts a click runs. The squad panel's button copies the
 * remaining time into its base class on each timer tick, while the action field's button
 * recomputes it at every draw and paints the sweep itself. Both create their child controls in
 * onAdd and delete them in onRemove. Adopting a child, calling the parent or running a script may
 * delete the button, so a safe pointer to itself is tested before members are touched again.
 */
#include "stormgild/gui/combat/guiAbilityButtons.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "platform/event.h"
#include "sim/net/netConnection.h"
#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <cstdio>

namespace Thaumarchs
{
// GuiCooldownButton alone is registered with the console here; the squad panel's button is
// constructed from C++.
IMPLEMENT_CONOBJECT(GuiCooldownButton);

namespace
{
constexpr S32 kAbilitySweepInset = 2;
constexpr const char* kDefaultAutocastProfile = "gui_profile_round_autocast_animation";

// Returns an unregistered control; the caller passes it to adoptChild.
GuiDropshadowText* makeTimeText(const Point2I& extent)
{
   auto* text = new GuiDropshadowText;
   HeroPanel::setFields(text, {{"profile", "gui_profile_default"},
                    {"textprofile", "gui_profile_small_ml_text"},
                    {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   text->setExtent(extent);
   return text;
}

// A null or empty profile selects the default, which covers buttons whose profile was never set.
// Both buttons call this from onAdd, so a profile set later has no effect on the animation.
GuiBitmapAnimation* makeAutocastAnimation(const Point2I& extent, const char* profile)
{
   auto* animation = new GuiBitmapAnimation;
   HeroPanel::setFields(animation, {{"profile", profile && *profile ? profile : kDefaultAutocastProfile},
                         {"AnimationFrameDelay", "100"},
                         {"BoundsCorrect", "true"}});
   animation->setPosition(Point2I(0, 0));
   animation->setExtent(extent);
   return animation;
}
} // namespace

// --- what the buttons ask of the squad -----------------------------------------------------------

S32 AbilityButtonState::getIndex() const
{
   // A result of 0 or more implies that both ability and squad exist, so isAutomatic uses the
   // squad after testing the index alone.
   return ability && squad ? squad->getAbilityIndex(S32(ability->getAbilityId())) : -1;
}

bool AbilityButtonState::isLocalPlayers() const
{
   // Without a running match the local player counts as id 0.
   GameServer::Match* match = HeroPanel::currentMatch();
   return squad && squad->getPlayerId() == (match ? S32(match->mLocalPlayerId) : 0);
}

bool AbilityButtonState::isUsable() const
{
   // The index must also lie below ReadySlots, so an ability further down the squad's list is
   // never usable.
   const S32 index = getIndex();
   return squad && squad->isControllable() && isLocalPlayers() && index >= 0 &&
          index < AbilityList::ReadySlots && squad->getAbilityList().isReady(index);
}

bool AbilityButtonState::isAutomatic() const
{
   const S32 index = getIndex();
   return index >= 0 && squad->getAbilityList().isAutomatic(index);
}

bool AbilityButtonState::mayAutocast() const
{
   return ability && ability->hasFlag(GameServer::Ability::AutoCast);
}

F32 AbilityButtonState::getProgress() const
{
   // Without a squad the answer is 1, which callers turn into no time left.
   return squad ? squad->getAbilityList().getCooldownFraction(ability) : 1.0f;
}

F32 AbilityButtonState::getReuseSeconds() const
{
   // The record holds milliseconds: 8000 becomes 8 seconds.
   return ability ? ability->getReuseTime() * 0.001f : 0.0f;
}

bool AbilityButtonState::isActiveAbility() const
{
   // Compares the object id from getId(), not the getAbilityId() that the list lookup and the
   // click scripts use.
   return ability && Con::getIntVariable("$activeAbility", 0) == S32(ability->getId());
}

void AbilityButtonState::setAutomatic(bool on) const
{
   const S32 index = getIndex();
   if (!mayAutocast() || index < 0)
      return;
   // The local list changes first, so the button can show the new state without waiting for the
   // server. The console call comes last because the script may delete the button that contains
   // this state.
   squad->getAbilityList().setAutomatic(index, S32(ability->getAbilityId()), on, false);
   NetConnection* toServer = NetConnection::getConnectionToServer();
   const S32 ghost = toServer && squad ? toServer->getGhostIndex(squad) : -1;
   Con::evaluatef("commandToServer('SetAbilityAutomatic', %d, %d, %s);", ghost, index,
                  on ? "true" : "false");
}

void AbilityButtonState::evaluateClick() const
{
   if (ability)
      Con::evaluatef("AbilityItem::onClickAbility( %d, %d );", S32(ability->getAbilityId()),
                     squad ? S32(squad->getId()) : 0);
}

void AbilityButtonState::evaluateShortcut() const
{
   if (ability)
      Con::evaluatef("PlayGui.handleAbilityShortcutAuto( %d );", S32(ability->getAbilityId()));
}

// --- the squad panel's button --------------------------------------------------------------------

GuiAbilityCooldownButton::GuiAbilityCooldownButton(GameServer::Ability* ability, Squad* squad)
{
   mState.ability = ability;
   mState.squad = squad;
}

bool GuiAbilityCooldownButton::onAdd()
{
   // Only a failing Parent::onAdd gives false; a button deleted while its children are being added
   // still returns true.
   SimObjectPtr<GuiAbilityCooldownButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   GuiDropshadowText* text = makeTimeText(mBounds.extent);
   text->setPosition(Point2I(0, S32(F32(mBounds.extent.y) * 0.5f - 7.0f)));
   // The result stays in a local until self has been tested, since storing it straight into
   // mTimeText could write to a deleted button.
   GuiDropshadowText* addedText = adoptChild(this, text);
   if (!self)
      return true;
   mTimeText = addedText;
   // The animation exists only for abilities that may autocast, and onRightMouseDown relies on
   // that.
   if (mState.mayAutocast())
   {
      GuiBitmapAnimation* animation =
          makeAutocastAnimation(mBounds.extent, mAutocastProfile.c_str());
      GuiBitmapAnimation* added = adoptChild(this, animation);
      if (!self)
         return true;
      mAutocastAnimation = added;
      if (added)
         added->setVisible(mState.isAutomatic());
   }
   if (!self)
      return true;
   // Time left is the total minus the elapsed share: 12 seconds at progress 0.25 leave 12 - 3 = 9.
   const F32 total = mState.getReuseSeconds();
   setCooldownTime(total);
   setTimeLeft(total - mState.getProgress() * total);
   if (mState.ability)
      setCooldownTooltip(mState.ability->getDescription());
   return true;
}

void GuiAbilityCooldownButton::onRemove()
{
   deleteParts(mTimeText, mAutocastAnimation);
   Parent::onRemove();
}

bool GuiAbilityCooldownButton::onWake()
{
   if (!Parent::onWake())
      return false;
   // Waking can only switch the button off; onTimerTick decides when it becomes active again.
   if (!mState.isLocalPlayers() || !mState.squad || !mState.squad->isControllable())
      setActive(false);
   return true;
}

void GuiAbilityCooldownButton::onTimerTick()
{
   SimObjectPtr<GuiAbilityCooldownButton> self = this;
   Parent::onTimerTick();
   if (!self)
      return;
   // While this is the active ability the button stays inactive, and the early return skips the
   // time update below.
   if (mState.isActiveAbility())
   {
      setActive(false);
      return;
   }
   if (!mState.ability || !mState.squad)
   {
      setTimeLeft(0.0f);
      return;
   }
   setActive(mState.isUsable());
   const F32 progress = mState.getProgress();
   const F32 reuse = mState.getReuseSeconds();
   setTimeLeft(progress == 0.0f ? 0.0f : reuse - progress * reuse);
}

void GuiAbilityCooldownButton::setSecondsLeft(S32 seconds)
{
   Parent::setSecondsLeft(seconds);
   // The text does not exist until onAdd has adopted it. Zero seconds clears it instead of showing
   // "0".
   if (mTimeText)
      mTimeText->setText(seconds == 0 ? std::string() : "<just:center>" + std::to_string(seconds));
}

void GuiAbilityCooldownButton::onCooldownFinished()
{
   Parent::onCooldownFinished();
   clearTooltip();
}

void GuiAbilityCooldownButton::onAction()
{
   mState.evaluateClick();
}

void GuiAbilityCooldownButton::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   // A shift-click counts as the shortcut only once the ability is ready; before that it is
   // handled as an ordinary press.
   if ((event.modifier & SI_SHIFT) && mState.getProgress() >= 1.0f)
   {
      mState.evaluateShortcut();
      return;
   }
   SimObjectPtr<GuiAbilityCooldownButton> self = this;
   Parent::onMouseDown(event);
   if (self)
      mPressed = true;
}

void GuiAbilityCooldownButton::onRightMouseDown(const GuiEventInfo&)
{
   // There is no test of mActive, so autocast can be switched while the ability is cooling down.
   if (mAutocastAnimation && mState.isLocalPlayers())
      setAutomatic(!mState.isAutomatic());
}

void GuiAbilityCooldownButton::setAutomatic(bool on)
{
   if (!mState.mayAutocast())
      return;
   // The script run by mState.setAutomatic may delete this button, hence the test before the
   // animation is touched.
   SimObjectPtr<GuiAbilityCooldownButton> self = this;
   mState.setAutomatic(on);
   if (self && mAutocastAnimation)
      mAutocastAnimation->setVisible(on);
}

// --- the action field's button -------------------------------------------------------------------

GuiCooldownButton::GuiCooldownButton(GameServer::Ability* ability, Squad* squad)
{
   mState.ability = ability;
   mState.squad = squad;
}

void GuiCooldownButton::registerFields()
{
   Parent::registerFields();
   addField("cooldownprofile", TypeFilename, Offset(mCooldownProfile, GuiCooldownButton));
}

bool GuiCooldownButton::onAdd()
{
   SimObjectPtr<GuiCooldownButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   GuiDropshadowText* text = adoptChild(this, makeTimeText(mBounds.extent));
   if (!self)
      return true;
   mTimeText = text;
   auto* cover = new GuiControl;
   HeroPanel::setFields(cover, {{"profile", "gui_profile_default"}});
   cover->setPosition(Point2I(0, 0));
   cover->setExtent(mBounds.extent);
   GuiControl* addedCover = adoptChild(this, cover);
   if (!self)
      return true;
   mCover = addedCover;
   // Unlike the squad panel's button, this one creates the animation for every ability and hands
   // it to the base class through setAutoCastIndicator, so onRemove does not list it among its own
   // parts.
   GuiBitmapAnimation* animation =
       adoptChild(this, makeAutocastAnimation(mBounds.extent, mCooldownProfile));
   if (!self)
      return true;
   setAutoCastIndicator(animation);
   setAutoCastEnabled(mState.isAutomatic());
   setTimeValue("");
   const S32 index = mState.getIndex();
   // This first state ignores control and ownership; onRender replaces it with the stricter
   // isUsable.
   setActive(index >= 0 && index < AbilityList::ReadySlots && mState.squad &&
             mState.squad->getAbilityList().isReady(index));
   // The ids are stored as text for scripts, with 0 for a missing object. Sixteen bytes hold any
   // 32-bit number with its sign and terminator.
   char id[16];
   std::snprintf(id, sizeof(id), "%i", mState.squad ? S32(mState.squad->getId()) : 0);
   setDataField(StringTable::insert("squadId"), nullptr, id);
   std::snprintf(id, sizeof(id), "%i", mState.ability ? S32(mState.ability->getId()) : 0);
   setDataField(StringTable::insert("abilityId"), nullptr, id);
   if (mState.ability)
      setTooltip(mState.ability->getDescription());
   return true;
}

void GuiCooldownButton::onRemove()
{
   deleteParts(mTimeText, mCover);
   Parent::onRemove(); // deletes the autocast marker and drops the timer
}

void GuiCooldownButton::setTimeValue(const char* text)
{
   if (!mTimeText)
      return;
   mTimeText->setText(text ? text : "");
   // The position depends on the text's width, so it is recomputed after each change.
   centerTimeText();
}

// Centred by the width of the text in the text profile's font.
void GuiCooldownButton::centerTimeText()
{
   GuiMLTextCtrl* front = mTimeText ? mTimeText->getFront() : nullptr;
   GuiControlProfile* profile = front ? front->getControlProfile() : nullptr;
   if (!profile || !profile->mFont)
      return;
   const std::string text = mTimeText->getText();
   // In a 25 x 25 button, text 9 wide and 12 high goes to x = 12 - 4 = 8 and y = 12 - 6 = 6.
   const S32 width = S32(profile->mFont->getStrWidth(text.c_str()));
   const S32 height = S32(profile->mFont->getHeight());
   mTimeText->setPosition(
       Point2I(mBounds.extent.x / 2 - width / 2, mBounds.extent.y / 2 - height / 2));
}

void GuiCooldownButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiCooldownButton> self = this;
   if (mState.isActiveAbility())
   {
      setActive(false);
      Parent::onRender(offset, updateRect);
      return;
   }
   // Activity is set before the parent draws, so the bitmap matches the current state.
   const bool known = mState.ability && mState.squad;
   if (known)
      setActive(mState.isUsable());
   Parent::onRender(offset, updateRect);
   if (!self || !known)
      return;
   const F32 total = mState.getReuseSeconds();
   const F32 progress = mState.getProgress();
   const F32 remaining = total - progress * total;
   // The exact comparison works because a progress of 1 gives total - total. If the squad
   // disappears during the parent's drawing, getProgress also returns 1 and the text is cleared.
   if (remaining == 0.0f)
   {
      setTimeValue("");
      return;
   }
   char seconds[32];
   // Rounds to the nearest second, so 2.6 shows "3" and 0.4 shows "0" while the sweep is still
   // drawn.
   std::snprintf(seconds, sizeof(seconds), "%.0f", remaining);
   setTimeValue(seconds);
   // The inset applies to both sides: a 25 x 25 button gets a 21 x 21 sweep. Progress 0.25 covers
   // the remaining 0.75 of the turn.
   const Point2I inset(kAbilitySweepInset, kAbilitySweepInset);
   drawCooldownSweep(HeroPanel::kReuseSweepColor, RectI(offset + inset, mBounds.extent - inset - inset),
                     1.0f - progress);
}

void GuiCooldownButton::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   if (cursorInControl())
      playKitClickSound();
   // The script runs on the press, not on release. It comes last, so no member is used after a
   // script that may delete the button.
   mPressed = true;
   if (event.modifier & SI_SHIFT)
      mState.evaluateShortcut();
   else
      mState.evaluateClick();
}

void GuiCooldownButton::onMouseUp(const GuiEventInfo& event)
{
   if (mActive)
   {
      Parent::onMouseUp(event);
      return;
   }
   noteRelease(); // an inactive button still takes double clicks
}

void GuiCooldownButton::onDoubleClick()
{
   // Not tied to mActive, so a double click runs the shortcut on an inactive button too.
   mState.evaluateShortcut();
}

void GuiCooldownButton::onRightMouseDown(const GuiEventInfo&)
{
   if (mState.isLocalPlayers())
      setAutomatic(!mState.isAutomatic());
}

void GuiCooldownButton::setAutomatic(bool on)
{
   if (!mState.mayAutocast())
      return;
   SimObjectPtr<GuiCooldownButton> self = this;
   mState.setAutomatic(on);
   if (self)
      setAutoCastEnabled(on);
}

// The limits of 3 admit exactly one argument; argv[0] is the method name and argv[1] the object.
ConsoleMethod(GuiCooldownButton, setTimeValue, void, 3, 3, "(text)")
{
   object->setTimeValue(argv[2]);
}
} // namespace Thaumarchs
