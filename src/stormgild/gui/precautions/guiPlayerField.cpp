/*
 * Keeps one player's display as child controls: onAdd builds the texts, then the pictures and log,
 * and gives up as soon as the field itself has been deleted. The setters and log methods pass
 * their values on to those children and do nothing for a child that is gone. updateCountdown and
 * stopCountdown share mCountdownFraction with onRender, which draws the coloured sector from it at
 * a place derived from the timer frame. The field does not tick, so the countdown moves only when
 * updateCountdown is called.
 */
#include "stormgild/gui/precautions/guiPlayerField.h"

#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/precautions/precautionsText.h"

#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPlayerField);

namespace
{
using PrecautionsText::phrase;

// An alpha of 117 out of 255 leaves the sector a little under half opaque.
const ColorI kSectorColor(255, 0, 0, 117);
constexpr const char* kTimerFrame = "vexa/client/gui/precautions/timer_frame";
// The countdown's text is centred this far left of the field's middle.
constexpr S32 kCountdownShift = 73;

GuiMLTextCtrl* makeText(GuiControl* parent, const Point2I& position, const Point2I& extent,
                        const char* profile)
{
   auto* text = new GuiMLTextCtrl;
   text->setPosition(position);
   text->setExtent(extent);
   text->setStaticField("profile", profile);
   return adoptChild(parent, text);
}
} // namespace

bool GuiPlayerField::onAdd()
{
   SimObjectPtr<GuiPlayerField> self = this;
   if (!Parent::onAdd())
      return false;
   // buildPictures runs only if the field outlived both the parent's onAdd and buildTexts.
   if (self && buildTexts() && self)
      buildPictures();
   return true;
}

// Name and status; false when the field went meanwhile.
bool GuiPlayerField::buildTexts()
{
   SimObjectPtr<GuiPlayerField> self = this;
   mNameText = makeText(this, Point2I(13, 13), Point2I(200, 200), "gui_profile_medium_ml_text");
   if (self)
      mStatusText = makeText(this, Point2I(13, 107), Point2I(120, 200), "gui_profile_small_ml_text");
   return bool(self);
}

// Portrait, countdown, log and timer frame, in drawing order.
bool GuiPlayerField::buildPictures()
{
   SimObjectPtr<GuiPlayerField> self = this;
   auto* portrait = new GuiBitmapCtrl;
   portrait->setPosition(Point2I(18, 43));
   portrait->setExtent(Point2I(60, 60));
   portrait->setBitmap("vexa/client/gui/lobby/images/status_afk");
   mPortrait = adoptChild(this, portrait);
   if (!self)
      return false;
   auto* countdown = new GuiDropshadowText;
   countdown->setPosition(Point2I(80, 53));
   countdown->setExtent(Point2I(100, 60));
   countdown->setStaticField("profile", "gui_profile_very_large_ml_text");
   countdown->setStaticField("textprofile", "gui_profile_very_large_ml_text");
   countdown->setStaticField("shadowprofile", "gui_profile_very_large_ml_text_shadow");
   mCountdownText = adoptChild(this, countdown);
   if (!self)
      return false;
   auto* log = new GuiPrecautionsLosses;
   log->useThinFrame();
   log->setPosition(Point2I(166, 8));
   mEventLog = adoptChild(this, log);
   if (!self)
      return false;
   // Read back through the SimObjectPtr, since the log may be gone after being added. This height
   // of 168 is smaller than the 184 for which the log lays out its scroll control.
   if (GuiPrecautionsLosses* added = mEventLog)
      added->setExtent(Point2I(206, 168));
   auto* frame = new GuiBitmapWithTooltip;
   // The frame hangs on the portrait: (18, 43) gives (12, 35), the same point getSectorRect falls
   // back on without a frame. Change the portrait's place and both fallbacks need to follow.
   const Point2I portraitAt = mPortrait ? mPortrait->getPosition() : Point2I(18, 43);
   frame->setPosition(Point2I(portraitAt.x - 6, portraitAt.y - 8));
   frame->setExtent(Point2I(142, 74));
   frame->setBitmap(kTimerFrame);
   frame->setTooltip(phrase("precautions_tooltip_timeleft"));
   mTimerFrame = adoptChild(this, frame);
   return bool(self);
}

void GuiPlayerField::onRemove()
{
   // The tooltip is cleared while its frame still exists; afterwards there would be nothing to
   // clear it through.
   if (GuiBitmapWithTooltip* frame = mTimerFrame)
      frame->clearTooltip();
   deleteParts(mNameText, mStatusText, mPortrait, mCountdownText, mTimerFrame, mEventLog);
   Parent::onRemove();
}

void GuiPlayerField::setPlayer(const std::string& name, const std::string& status,
                               const std::string& portraitImage)
{
   PrecautionsText::setMarkup(mNameText, name);
   PrecautionsText::setMarkup(mStatusText, status);
   if (GuiBitmapCtrl* portrait = mPortrait)
      portrait->setBitmap(portraitImage.c_str());
}

void GuiPlayerField::setStatus(const std::string& status)
{
   PrecautionsText::setMarkup(mStatusText, status);
}

// Reads the name back from the text control, as the field keeps no copy, so a name longer than
// NameLength comes back cut.
std::string GuiPlayerField::getName() const
{
   return PrecautionsText::markupOf(mNameText, NameLength);
}

// --- the countdown -------------------------------------------------------------------------------

void GuiPlayerField::updateCountdown(S32 duration, S32 elapsed)
{
   if (duration == 1 || elapsed == 1)
   {
      stopCountdown();
      return;
   }
   SimObjectPtr<GuiPlayerField> self = this;
   // Only a hidden countdown is shown and given its tooltip again, which undoes stopCountdown; the
   // regular updates of a running turn skip this.
   if (GuiDropshadowText* countdown = mCountdownText; countdown && !countdown->isVisible())
   {
      countdown->setVisible(true);
      if (GuiBitmapWithTooltip* frame = mTimerFrame)
         frame->setTooltip(phrase("precautions_tooltip_timeleft"));
   }
   if (!self)
      return;
   // 64 bits: a turn near the ends of the range must not overflow.
   const S64 shown = elapsed > 0 ? (S64(duration) - elapsed) / 1000 : S64(duration) / 1000;
   // For a duration of 30000, an elapsed time of -2000 shows 30 and one of 12500 shows 17, from
   // 17500 / 1000. At exactly 0 the text is empty.
   if (GuiDropshadowText* countdown = mCountdownText)
      countdown->setText(elapsed == 0 ? std::string() : std::to_string(shown));
   if (!self)
      return;
   // Needs the new text in place, because the position depends on its width.
   centerCountdown();
   // 12500 of 30000 gives about 0.58. The share is not clamped: -3000 of 30000 gives 1.1, and a
   // time past the duration goes below 0. Dividing by a duration of 0 yields infinity or NaN,
   // which isfinite turns into 0.
   const F32 fraction = 1.0f - F32(elapsed) / F32(duration);
   mCountdownFraction = std::isfinite(fraction) ? fraction : 0.0f;
}

// The tooltip is cleared only on the change from shown to hidden, but the fraction is zeroed at
// every call, so repeated calls do no harm.
void GuiPlayerField::stopCountdown()
{
   if (GuiDropshadowText* countdown = mCountdownText; countdown && countdown->isVisible())
   {
      SimObjectPtr<GuiPlayerField> self = this;
      countdown->setVisible(false);
      if (!self)
         return;
      if (GuiBitmapWithTooltip* frame = mTimerFrame)
         frame->clearTooltip();
   }
   mCountdownFraction = 0.0f;
}

void GuiPlayerField::centerCountdown()
{
   GuiDropshadowText* countdown = mCountdownText;
   if (!countdown)
      return;
   const U32 textWidth = U32(PrecautionsText::widthIn(countdown, countdown->getText()));
   // With a field 400 wide and a text 40 wide, x is 200 - 20 - 73 = 107. The vertical position
   // stays as it was.
   const S32 x = getExtent().x / 2 - S32(textWidth / 2) - kCountdownShift;
   countdown->setPosition(Point2I(x, countdown->getPosition().y));
}

// Swaps the picture only; the countdown, sector and tooltip keep their state. No method of this
// class puts the normal frame back.
void GuiPlayerField::disableTimerFrame()
{
   if (GuiBitmapWithTooltip* frame = mTimerFrame)
      frame->setBitmap("vexa/client/gui/precautions/timer_frame_disabled");
}

// --- the log -------------------------------------------------------------------------------------

void GuiPlayerField::addLogEntry(const std::string& text, const std::string& largeIcon,
                                 const std::string& smallIcon)
{
   if (GuiPrecautionsLosses* log = mEventLog)
      log->addEntry(text, largeIcon, smallIcon);
}

// Affects the entries present now; one added later arrives in its normal colour.
void GuiPlayerField::greyOutLog()
{
   if (GuiPrecautionsLosses* log = mEventLog)
      log->greyOutEntries();
}

// --- drawing -------------------------------------------------------------------------------------

RectI GuiPlayerField::getSectorRect() const
{
   // From a frame at (12, 35) the sector covers 60 x 60 from (88, 41), and it moves along with the
   // frame.
   const Point2I frameAt = mTimerFrame ? mTimerFrame->getPosition() : Point2I(12, 35);
   return RectI(Point2I(frameAt.x + 76, frameAt.y + 6), Point2I(60, 60));
}

void GuiPlayerField::onRender(Point2I offset, const RectI& updateRect)
{
   RectI sector = getSectorRect();
   sector.point = sector.point + offset;
   // Drawn before the parent so that the timer frame and the seconds lie over the sector. The
   // rectangle is relative to the field until offset is added.
   drawRoundCooldownSweep(kSectorColor, sector, mCountdownFraction);
   Parent::onRender(offset, updateRect);
}
} // namespace Thaumarchs
