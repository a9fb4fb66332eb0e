// GuiFrameCombatRes ("GUI_CombatRes", made by the script function
// "loadCombatResolutionGui"): the combat result screen that ends every
// battle. Empty (only its background) until the match hands it the combat
// resolution (initResults); then it holds an ordered list of 800 x 600
// result frames centred on the screen, exactly one visible at a time (after
// a ranked battle the gains frame and a resurrection frame, after an
// unranked one the unranked frame), the count-down over the first frame's
// top right corner and the local player's race portrait under it.
//
// The frames' next buttons step on (onCombatResNext); leaving the last
// frame, or its count-down running out, finishes the screen: the frames'
// choices are merged (the last non-empty map of each kind wins) and sent as
// one unit revive request, the match sends its own revive request, the
// scripts "endGame();" and "loadStartMatchGui2();" take the player on, and
// the chat status becomes 1. The screen finishes once: later renders, next
// and expiry do nothing. A second resolution replaces the frames, the
// count-down and the portrait.
//
// Frames, count-down and portrait are held by safe pointers; any script
// run by a button or the finish may delete the screen. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/combatres/combatResChoices.h"
#include "stormgild/gui/combatres/guiCResFrame.h"
#include "stormgild/gui/combatres/guiCombatResTimer.h"

#include <vector>

namespace Thaumarchs
{
class GuiFrameCombatRes : public GuiControl, public GameServer::CombatResultScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFrameCombatRes);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Builds and fills the frames, the count-down and the portrait and shows
   // the first frame; earlier ones are deleted first.
   void initResults(const GameServer::CombatResolutionInit* resolution,
                    GameServer::MatchPlayer* player) override;
   // True when the following frame is now shown.
   bool showNextFrame();
   // False only when there are no frames or the current one is not among
   // them; on the first frame true without a change.
   bool showPreviousFrame();
   // Merges the frames' choices into mChoices.
   void collectChoices();
   // Sends the choices and ends the screen; only the first call acts.
   void finish();
   // Adds to the count-down's total, when there is one.
   void addTimerTime(S32 milliseconds);
   // The count-down has run out: on to the next frame, or finish.
   void checkExpiry();

   const std::vector<SimObjectPtr<GuiCResFrame>>& getFrames() const { return mFrames; }
   GuiCResFrame* getCurrentFrame() const { return mCurrentFrame; }
   GuiCombatResTimer* getTimer() const { return mTimer; }
   GuiBitmapCtrl* getRacePortrait() const { return mRacePortrait; }
   const CombatResChoices& getChoices() const { return mChoices; }
   bool isFinished() const { return mFinished; }

private:
   // Deletes the frames, the count-down and the portrait.
   void deleteResults();
   // Registers, places, hides and adds a frame and appends it.
   void addFrame(GuiCResFrame* frame);
   // The index of the current frame in mFrames, or -1.
   S32 currentIndex() const;
   void showFrame(S32 index);

   GFXTexHandle mBackground;
   SimObjectPtr<GuiCombatResTimer> mTimer;
   std::vector<SimObjectPtr<GuiCResFrame>> mFrames;
   SimObjectPtr<GuiCResFrame> mCurrentFrame;
   SimObjectPtr<GuiBitmapCtrl> mRacePortrait;
   CombatResChoices mChoices;
   bool mFinished = false;
};

// The object named "GUI_CombatRes" when it is a GuiFrameCombatRes.
bool findCombatResFrame(GuiFrameCombatRes*& frame);
// Button callbacks of the frames (the owner is not used): next, or finish
// on the last frame; back.
void onCombatResNext();
void onCombatResBack();
} // namespace Thaumarchs
