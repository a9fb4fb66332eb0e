// GuiPlayerField: one side's field under the precautions screen's tab book
// (the local player's left, the opponent's right): name, status line, race
// portrait inside a timer frame, the seconds left of the turn over a red
// sector while that player is on turn, and the player's event log
// (guiPrecautionsLosses.h). The screen fills it with setPlayer and drives
// its status line, countdown and log.
//
// Countdown: during a turn's lead-in (elapsed below 0) the whole turn in
// seconds shows and the sector is full; then the seconds left, truncated,
// and a shrinking sector. The sector's share is 1 - elapsed / duration; one
// that is not a finite number (a duration of 0) counts as 0, nothing drawn.
//
// Texts given are markup: names the server sends are neutralised by the
// caller. Children are held by safe pointers. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/precautions/guiPrecautionsLosses.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <string>

namespace Thaumarchs
{
class GuiPlayerField : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiPlayerField);

   static constexpr S32 NameLength = 64;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setPlayer(const std::string& name, const std::string& status,
                  const std::string& portraitImage);
   void setStatus(const std::string& status);
   // The name's markup, at most NameLength characters.
   std::string getName() const;

   // Both in milliseconds; a duration or elapsed time of exactly 1 stops
   // the countdown.
   void updateCountdown(S32 duration, S32 elapsed);
   // Hides the countdown and its tooltip; the sector goes.
   void stopCountdown();
   void centerCountdown();
   void disableTimerFrame();

   void addLogEntry(const std::string& text, const std::string& largeIcon,
                    const std::string& smallIcon);
   void greyOutLog();

   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getStatusText() const { return mStatusText; }
   GuiBitmapCtrl* getPortrait() const { return mPortrait; }
   GuiDropshadowText* getCountdownText() const { return mCountdownText; }
   GuiBitmapWithTooltip* getTimerFrame() const { return mTimerFrame; }
   GuiPrecautionsLosses* getEventLog() const { return mEventLog; }
   F32 getCountdownFraction() const { return mCountdownFraction; }
   // Where the sector is drawn, relative to the field.
   RectI getSectorRect() const;

private:
   bool buildTexts();
   bool buildPictures();

   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mStatusText;
   SimObjectPtr<GuiBitmapCtrl> mPortrait;
   SimObjectPtr<GuiDropshadowText> mCountdownText;
   SimObjectPtr<GuiPrecautionsLosses> mEventLog;
   SimObjectPtr<GuiBitmapWithTooltip> mTimerFrame;
   F32 mCountdownFraction = 0.0f;
};
} // namespace Thaumarchs
