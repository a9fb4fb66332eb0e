/*
 * Runs the battle result screen from the arrival of a resolution to the sending of the player's
 * choices. initResults() builds hidden frames, a count-down and a portrait, fills them and shows
 * the first frame. From then on the next button and checkExpiry(), which runs at the end of each
 * render, both step with showNextFrame() and call finish() when it returns false. Engine calls and
 * scripts can delete the screen midway, so methods hold a safe pointer to it and test that before
 * touching members again.
 */
#include "stormgild/gui/combatres/guiFrameCombatRes.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiGainsFrame.h"
#include "stormgild/gui/combatres/guiResurrectionFrame.h"
#include "stormgild/gui/combatres/guiUnrankedFrame.h"
#include "stormgild/gui/fadeManager.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFrameCombatRes);

using GameServer::CombatResolutionInit;
using GameServer::Match;
using GameServer::MatchPlayer;
using GameServer::ServerCoupling;

namespace
{
constexpr const char* kRacePortrait = "vexa/client/gui/lobby/images/race_portrait_";
// Where the count-down sits on the first frame, and the portrait on it.
const Point2I kTimerOffset(643, 7);
// Relative to the count-down, not the frame: the disc covers x 7 to 67 and the portrait 76 to 136,
// both inside the control's width of 142.
const Point2I kPortraitOffset(76, 7);
const Point2I kPortraitExtent(60, 60);

GameServer::UnitReviveRequest::Choices wireChoices(const CombatResChoices::Map& map)
{
   GameServer::UnitReviveRequest::Choices choices;
   for (const auto& [key, value] : map)
      choices[U32(key)] = U32(value);
   return choices;
}

// The top left corner of a frame centred on the current video mode.
Point2I centredFramePosition()
{
   // For 1024 x 768 and an 800 x 600 frame this gives (112, 84). Without a device the size stays 0
   // x 0 and the result is (-400, -300).
   Point2I screen(0, 0);
   if (const GFXDevice* device = GFXDevice::getActive())
      screen = Point2I(S32(device->getCurrentVideoMode().width),
                       S32(device->getCurrentVideoMode().height));
   return Point2I(screen.x / 2 - GuiCResFrame::Width / 2, screen.y / 2 - GuiCResFrame::Height / 2);
}
} // namespace

// --- engine hooks --------------------------------------------------------------------------------

bool GuiFrameCombatRes::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mBackground.setFromFile("vexa/client/ui/mainMenu/bg01", &GFXDefaultGUIProfile);
   return true;
}

void GuiFrameCombatRes::onRemove()
{
   deleteResults();
   mBackground = nullptr;
   Parent::onRemove();
}

// The screen before stays over this one for a second, then fades out.
bool GuiFrameCombatRes::onWake()
{
   if (!Parent::onWake())
      return false;
   if (std::shared_ptr<FadeManager> fade = FadeManager::getInstance())
   {
      // The capture has to come first: it is the picture that the fade then blends away.
      fade->captureScreen();
      fade->startFade();
   }
   return true;
}

void GuiFrameCombatRes::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiFrameCombatRes> self = this;
   GFXDevice* device = GFXDevice::getActive();
   if (device && mBackground)
      device->drawBitmapInRect(mBackground, RectI(offset, getExtent()));
   drawChildren(offset, updateRect);
   // Comes last because it may finish the screen and so delete it; nothing after it uses a member.
   if (self)
      checkExpiry();
}

// --- filling -------------------------------------------------------------------------------------

// Everything is taken out of the members first: a frame's removal may run
// a script that deletes the screen.
void GuiFrameCombatRes::deleteResults()
{
   // After the swap a nested call, such as onRemove() when a script deletes the screen, finds
   // empty members and deletes nothing twice. The loop works on locals alone, so it can run on
   // after the screen is gone; callers must test their own safe pointer afterwards.
   std::vector<SimObjectPtr<GuiCResFrame>> frames;
   frames.swap(mFrames);
   SimObjectPtr<GuiCombatResTimer> timer = mTimer;
   SimObjectPtr<GuiBitmapCtrl> portrait = mRacePortrait;
   mTimer = nullptr;
   mRacePortrait = nullptr;
   mCurrentFrame = nullptr;
   for (SimObjectPtr<GuiCResFrame>& frame : frames)
      deleteIfSet(frame);
   deleteParts(timer, portrait);
}

void GuiFrameCombatRes::addFrame(GuiCResFrame* frame)
{
   SimObjectPtr<GuiFrameCombatRes> self = this;
   // Place and size are set before registration, so they already hold when the frame's onAdd()
   // runs.
   frame->setPosition(centredFramePosition());
   frame->setExtent(Point2I(GuiCResFrame::Width, GuiCResFrame::Height));
   SimObjectPtr<GuiCResFrame> kept = registerOrDelete(frame);
   if (!kept || !self)
      return;
   // Hidden before it is added, so a new frame does not show until showFrame() or initResults()
   // makes it visible. The pointers are tested again after each call that could run a script.
   kept->setVisible(false);
   if (kept && self)
      addObject(kept);
   if (kept && self)
      mFrames.push_back(kept);
}

// A null resolution counts as a victory without a time limit, and a missing match as a ranked
// battle against players. Each stage that can run scripts is followed by a test of self, and the
// method gives up quietly when the screen is gone.
void GuiFrameCombatRes::initResults(const CombatResolutionInit* resolution, MatchPlayer* player)
{
   SimObjectPtr<GuiFrameCombatRes> self = this;
   deleteResults();
   if (!self)
      return;
   // Makes a reused screen live again; without this, navigation and finish() would stay blocked
   // after an earlier result.
   mFinished = false;
   mChoices = CombatResChoices();

   ServerCoupling* coupling = ServerCoupling::getInstance();
   const Match* match = coupling->getMatch();
   const bool unranked = match && match->mUnranked;
   const bool singlePlayer = match && match->isSinglePlayer();
   S32 defeated = 0;
   if (resolution)
   {
      defeated = resolution->isVictory() ? 0 : 1;
      coupling->setRequiredQuest(std::max(0, resolution->getRequiredQuest()));
   }

   if (unranked)
      addFrame(new GuiUnrankedFrame(defeated));
   else
   {
      addFrame(new GuiGainsFrame(defeated));
      if (self)
         addFrame(singlePlayer ? static_cast<GuiCResFrame*>(new GuiPveResurrectionFrame(defeated))
                               : new GuiPvpResurrectionFrame(defeated));
   }
   if (!self || mFrames.empty() || !mFrames.front())
      return;
   const Point2I first = mFrames.front()->getPosition();

   // Added at (0, 0) for now, because its real place is worked out from the count-down, which is
   // created next. Being added earlier also puts it beneath the count-down.
   mRacePortrait = adoptChildAt(this, new GuiBitmapCtrl, nullptr, Point2I(0, 0), kPortraitExtent);
   if (self)
      mTimer = adoptChildAt(this, new GuiCombatResTimer, nullptr, first + kTimerOffset,
                            Point2I(GuiCombatResTimer::Width, GuiCombatResTimer::Height));
   if (!self)
      return;
   // Added in 64 bits so that two large times cannot overflow. The sum is only compared with zero
   // here; the count-down's own total grows through addTimerTime().
   const S64 timeLimit =
       resolution ? S64(resolution->getGainsTime()) + S64(resolution->getResurrectionTime()) : 0;
   if (GuiCombatResTimer* timer = mTimer)
   {
      if (unranked || singlePlayer || timeLimit == 0)
         timer->setInfinite(screenPhrase("sign_infinity"));
      if (GuiBitmapCtrl* portrait = mRacePortrait)
         portrait->setPosition(timer->getPosition() + kPortraitOffset);
   }
   // Set before the frames are filled but made visible only at the end, so the player does not see
   // a half-filled frame.
   mCurrentFrame = mFrames.front();

   // A copy, since filling a frame may run code that changes mFrames and would invalidate the
   // loop's iterators.
   const std::vector<SimObjectPtr<GuiCResFrame>> frames = mFrames;
   for (const SimObjectPtr<GuiCResFrame>& frame : frames)
   {
      if (!self)
         return;
      if (GuiCResFrame* live = frame)
         live->setResolution(resolution, player);
   }
   if (!self)
      return;
   // Without a player the portrait falls back to the "covenant" picture.
   if (GuiBitmapCtrl* portrait = mRacePortrait)
      portrait->setBitmap(
          (std::string(kRacePortrait) + (player ? player->getRaceName() : "covenant")).c_str());
   if (GuiCResFrame* current = mCurrentFrame)
      current->setVisible(true);
}

// --- navigation ----------------------------------------------------------------------------------

S32 GuiFrameCombatRes::currentIndex() const
{
   const GuiCResFrame* current = mCurrentFrame;
   // A deleted current frame reads as null. Returning here keeps it from matching a list entry
   // that was deleted too.
   if (!current)
      return -1;
   for (size_t i = 0; i < mFrames.size(); ++i)
      if (mFrames[i].getObject() == current)
         return S32(i);
   return -1;
}

// Hides the current frame, then shows the one at index.
void GuiFrameCombatRes::showFrame(S32 index)
{
   SimObjectPtr<GuiFrameCombatRes> self = this;
   if (GuiCResFrame* current = mCurrentFrame)
      current->setVisible(false);
   // Tested after the old frame is hidden, so a bad index would leave no frame visible; both
   // callers pass an index inside the list.
   if (!self || index < 0 || size_t(index) >= mFrames.size())
      return;
   mCurrentFrame = mFrames[size_t(index)];
   if (GuiCResFrame* shown = mCurrentFrame)
      shown->setVisible(true);
}

bool GuiFrameCombatRes::showNextFrame()
{
   const S32 index = currentIndex();
   // With two frames, index 1 gives 2 >= 2 and so false, which callers take as the signal to
   // finish. A lost current frame (index -1) gives false as well.
   if (mFinished || index < 0 || size_t(index) + 1 >= mFrames.size())
      return false;
   showFrame(index + 1);
   return true;
}

bool GuiFrameCombatRes::showPreviousFrame()
{
   const S32 index = currentIndex();
   // A finished screen also answers false and stays on its frame.
   if (mFinished || index < 0)
      return false;
   if (index > 0)
      showFrame(index - 1);
   return true;
}

void GuiFrameCombatRes::addTimerTime(S32 milliseconds)
{
   if (GuiCombatResTimer* timer = mTimer)
      timer->addTotal(milliseconds);
}

void GuiFrameCombatRes::checkExpiry()
{
   GuiCombatResTimer* timer = mTimer;
   if (mFinished || !timer || !timer->isExpired())
      return;
   SimObjectPtr<GuiFrameCombatRes> self = this;
   // Stepping on does not itself add time. Unless the total is extended through addTimerTime(),
   // the next render finds the count-down still expired and steps again, until the last frame
   // leads to finish().
   if (!showNextFrame() && self)
      finish();
}

// --- the end -------------------------------------------------------------------------------------

void GuiFrameCombatRes::collectChoices()
{
   // Goes in list order, which is what lets a later frame's non-empty map replace an earlier one.
   // Deleted frames add nothing.
   for (const SimObjectPtr<GuiCResFrame>& frame : mFrames)
      if (const GuiCResFrame* live = frame)
         mChoices.mergeNonEmpty(CombatResChoices(live->getChoices()));
}

// Once only: a finished screen that stays up with its count-down run out
// would otherwise send the request again at every render.
void GuiFrameCombatRes::finish()
{
   if (mFinished)
      return;
   // Set before anything is sent, so a script that triggers next or a render during the calls
   // below cannot start a second finish.
   mFinished = true;
   collectChoices();
   ServerCoupling* coupling = ServerCoupling::getInstance();
   coupling->sendActionPointMessage(GameServer::MatchStateMessage(GameServer::UnitReviveRequest(
       wireChoices(mChoices.mRevivedUnits), wireChoices(mChoices.mGnosisItems),
       wireChoices(mChoices.mSoulShardItems))));
   // From here on the screen may be gone: a failed send closes the
   // connection, and the scripts take the screen down.
   SimObjectPtr<Match> match = coupling->getMatch();
   // Without a match the revive request and both scripts are left out, but the chat status is
   // still set. No member is used from here on.
   if (match)
   {
      match->requestRevive();
      Con::evaluatef("endGame();");
      Con::evaluatef("loadStartMatchGui2();");
   }
   ServerCoupling::getChatLink()->setStatus(1);
}

bool findCombatResFrame(GuiFrameCombatRes*& frame)
{
   // The output is written in every case: null when there is no such object or when it has another
   // class.
   frame = dynamic_cast<GuiFrameCombatRes*>(Sim::findObject("GUI_CombatRes"));
   return frame != nullptr;
}

void onCombatResNext()
{
   GuiFrameCombatRes* screen = nullptr;
   if (!findCombatResFrame(screen))
      return;
   // Stepping can run scripts that delete the screen, so finish() is reached only through a
   // pointer that is still set.
   SimObjectPtr<GuiFrameCombatRes> held = screen;
   if (!screen->showNextFrame() && held)
      held->finish();
}

void onCombatResBack()
{
   GuiFrameCombatRes* screen = nullptr;
   if (findCombatResFrame(screen))
      screen->showPreviousFrame();
}

// --- script methods ------------------------------------------------------------------------------
// What scripts (and the client runs' mods) read of the screen: its frames
// and the current frame's heading and next button (0 for none).

namespace
{
S32 combatResIdOf(SimObject* object)
{
   return object ? S32(object->getId()) : 0;
}
} // namespace

ConsoleMethod(GuiFrameCombatRes, getFrameCount, S32, 2, 2, "()")
{
   // Counts list entries, including one whose frame has since been deleted.
   return S32(object->getFrames().size());
}

ConsoleMethod(GuiFrameCombatRes, getCurrentFrame, S32, 2, 2, "()")
{
   return combatResIdOf(object->getCurrentFrame());
}

ConsoleMethod(GuiFrameCombatRes, getFrameTitle, S32, 2, 2, "()")
{
   GuiCResFrame* frame = object->getCurrentFrame();
   // No current frame and a frame without a title both come out as 0.
   return combatResIdOf(frame ? frame->getTitle() : nullptr);
}

ConsoleMethod(GuiFrameCombatRes, getNextButton, S32, 2, 2, "()")
{
   GuiCResFrame* frame = object->getCurrentFrame();
   return combatResIdOf(frame ? frame->getNextButton() : nullptr);
}
} // namespace Thaumarchs
