// GuiPvpMatchInit: the match start window, "MatchStartWindow". The lobby
// frame makes it hidden; the connection controller fills and shows it when
// the game server offers a battle between players (showMatch) and empties
// it when the server calls the battle off (clear). Over a full-screen dimmer
// a 390 x 390 box compares the two players row by row (name, convergence,
// titles, rating, battles played and won, eras) under their race portraits,
// counts the seconds left to answer and offers play and refuse.
//
// The countdown is a simulation event posted one second ahead each time; a
// new offer or closing the window cancels the pending one, so one offer
// never ticks twice. Every offer replaces the rows and stripes of the one
// before. Player names and texts from the server are neutralised before
// they go into markup.
//
// Main thread only.
#pragma once

#include "console/sim.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
struct MatchPlayer;
}

// Accepts the offered battle, once.
class PlayButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   void onMouseUp(const GuiEventInfo& event) override;
};

// Refuses the offered battle, also after play and after the time ran out.
class RefuseButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   void onMouseUp(const GuiEventInfo& event) override;
};

class GuiPvpMatchInit : public GuiControl, public GameServer::MatchStartScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiPvpMatchInit);

   // One second of the countdown for the window it is posted to.
   class TimerEvent : public SimEvent
   {
   public:
      void run(SimObject* object) override;
   };

   struct ComparisonRow
   {
      SimObjectPtr<GuiMLTextCtrl> label;
      SimObjectPtr<GuiMLTextCtrl> localValue;
      SimObjectPtr<GuiMLTextCtrl> opponentValue;
      SimObjectPtr<GuiBitmapCtrl> stripe;
   };

   // Rows: first at (40, 100), 15 apart; values 140 and 247 right of the label.
   static constexpr S32 RowX = 40;
   static constexpr S32 FirstRowY = 100;
   static constexpr S32 RowHeight = 15;
   static constexpr S32 BoxSize = 390;
   static constexpr U32 TickMs = 1000;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // MatchStartScreen.
   void showMatch(GameServer::Match& match) override { setupFromMatch(&match); }
   void clear() override { closeWindow(); }

   // Activates both buttons, remembers the match in "$NewMatch" and shows
   // the players when the match names both.
   void setupFromMatch(GameServer::Match* match);
   void showPlayers(GameServer::MatchPlayer* opponent, GameServer::MatchPlayer* local,
                    GameServer::Match& match);
   void addComparisonRow(const std::string& label, const std::string& local,
                         const std::string& opponent);
   void tickCountdown();
   void closeWindow();
   // The window covers the screen, the box sits in its middle.
   void layout();

   S32 getSecondsLeft() const { return mSecondsLeft; }
   bool isUnranked() const { return mUnranked; }
   bool isTickPending() const { return mTickEventId != 0 && Sim::isEventPending(mTickEventId); }
   const std::vector<ComparisonRow>& getRows() const { return mRows; }
   GuiResizableBox* getBox() const { return mBox; }
   GuiMLTextCtrl* getHeading() const { return mHeading; }
   GuiMLTextCtrl* getTimeLeftText() const { return mTimeLeftText; }
   PlayButton* getPlayButton() const { return mPlayButton; }
   RefuseButton* getRefuseButton() const { return mRefuseButton; }
   GFXTextureObject* getLocalPortrait() const { return mLocalPortrait; }
   GFXTextureObject* getOpponentPortrait() const { return mOpponentPortrait; }
   GuiMLTextCtrl* getVersusText() const { return mVersusText; }
   // Where the portraits are drawn in the box.
   Point2I getLocalPortraitAt() const { return mLocalPortraitAt; }
   Point2I getOpponentPortraitAt() const { return mOpponentPortraitAt; }

private:
   // The versus word centred between the portraits, which move apart as
   // far as a longer word needs.
   void layoutVersus();
   void cancelTick();
   void postTick();
   void clearRows();

   SimObjectPtr<GuiResizableBox> mBox;
   SimObjectPtr<GuiMLTextCtrl> mTimeLeftText;
   SimObjectPtr<GuiMLTextCtrl> mHeading;
   SimObjectPtr<GuiMLTextCtrl> mVersusText;
   S32 mSecondsLeft = 0;
   bool mUnranked = false;
   S32 mRowCount = 0;
   GFXTexHandle mLocalPortrait;
   GFXTexHandle mOpponentPortrait;
   Point2I mLocalPortraitAt;
   Point2I mOpponentPortraitAt;
   SimObjectPtr<PlayButton> mPlayButton;
   SimObjectPtr<RefuseButton> mRefuseButton;
   SimObjectPtr<GuiControl> mBackground;
   std::vector<ComparisonRow> mRows;
   U32 mTickEventId = 0;
};

// The window registered as "MatchStartWindow"; null without one.
GuiPvpMatchInit* findMatchStartWindow();
} // namespace Thaumarchs
