/*
 * Turns a scripted dialogue line into a bubble that follows the speaking squad's leader across the
 * screen. createBubble cuts and parses the line, finds the speaker, fades the older bubbles and
 * appends a record; from then on the frame's onRender places the records before it draws the
 * children. Two clocks drive a bubble: tick lowers mLifetime, while advanceFrame runs the delay
 * and the fades. They meet in mLifetime, since a finished fade sets it to 0 and placeBubbles drops
 * a record whose lifetime is used up. Calls that create or delete controls can end the object
 * making them, so safe pointers are tested again after them.
 */
#include "stormgild/gui/combat/guiSpeechBubble.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "sim/container.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiSpeechBubble);
IMPLEMENT_CONOBJECT(GuiSpeechBubbleFrame);

namespace
{
constexpr const char* kArrowImage = "vexa/client/gui/combat/images/actionevent_victorycaptured";

// The frame pieces of the bubble's box, by field.
constexpr std::pair<const char*, const char*> kBoxPieces[] = {
   {"Corner_ll", "vexa/client/gui/images/dialogue_corner_ll"},
   {"Corner_lr", "vexa/client/gui/images/dialogue_corner_lr"},
   {"Corner_ur", "vexa/client/gui/images/dialogue_corner_ur"},
   {"Corner_ul", "vexa/client/gui/images/dialogue_corner_ul"},
   {"VertLine_l", "vexa/client/gui/images/dialogue_vert_l"},
   {"VertLine_r", "vexa/client/gui/images/dialogue_vert_r"},
   {"HorizLine_t", "vexa/client/gui/images/dialogue_horiz_t"},
   {"HorizLine_b", "vexa/client/gui/images/dialogue_horiz_b"},
};

// value kept within lo .. hi; lo when the range is empty.
S32 clampTo(S32 value, S32 lo, S32 hi)
{
   // The lower bound is applied last, so it wins when hi is below lo: clampTo(50, 0, -20) takes
   // -20 first and then returns 0. std::clamp is undefined for such a range, which arises when a
   // control is larger than the area it must stay in.
   return std::max(lo, std::min(value, hi));
}

bool isTrailingBlank(char c)
{
   return c == ' ' || c == '\n' || c == '\r';
}

// The world position of a squad's leader; (0, 0, 0) without one.
Point3F speakerPosition(const Squad* squad)
{
   // A missing squad and a squad without a leader both end at the origin, which placeBubble reads
   // as "no position".
   const Unit* leader = squad ? squad->getCommander() : nullptr;
   return leader ? leader->getPosition() : Point3F(0.0f, 0.0f, 0.0f);
}
} // namespace

// --- dialogue lines ------------------------------------------------------------------------

namespace Dialogue
{
S32 speakerId(const std::string& line)
{
   // For "[12] Hello" open is 0 and close is 3, so "12" is parsed. Without a "]" the whole rest is
   // handed to strtoll, which stops at the first character that is not part of a number.
   size_t open = line.find('[');
   if (open == std::string::npos)
      return 0;
   size_t close = line.find(']', open + 1);
   std::string number = line.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                           : close - open - 1);
   long long value = std::strtoll(number.c_str(), nullptr, 10);
   // strtoll saturates at the 64-bit limits, so clamping before the cast keeps a huge number at
   // the 32-bit edge instead of wrapping to some other squad's id.
   return S32(std::clamp<long long>(value, S32_MIN, S32_MAX));
}

std::string displayedText(const std::string& line)
{
   // "[12] Hold (he waves) the line" is copied up to the "(", the direction and the blank after it
   // are skipped, and the rest follows, giving "[12] Hold the line". Cutting the tag then leaves "
   // Hold the line", with the blank after the "]" still in front.
   std::string text;
   size_t at = 0;
   while (at < line.size())
   {
      size_t open = line.find('(', at);
      // The first ")" ends a direction, so nesting is not understood: "(a (b) c)" leaves "c)". A
      // "(" that is never closed is ordinary text and is kept with all that follows it.
      size_t close = open == std::string::npos ? open : line.find(')', open + 1);
      if (close == std::string::npos)
      {
         text.append(line, at, std::string::npos);
         break;
      }
      text.append(line, at, open - at);
      at = close + 1;
      while (at < line.size() && isTrailingBlank(line[at]))
         ++at;
   }
   // The tag is cut only after the directions are gone, so a line that opens with a direction,
   // such as "(softly) [12] Hi", loses its tag as well.
   if (!text.empty() && text.front() == '[')
      if (size_t close = text.find(']'); close != std::string::npos)
         text.erase(0, close + 1);
   return text;
}

S32 wordCount(const std::string& text)
{
   // Blanks are counted singly, so a double or leading blank adds a word. An empty text counts as
   // one word.
   return S32(std::count(text.begin(), text.end(), ' ')) + 1;
}

std::string capBytes(const std::string& text, size_t maxBytes)
{
   if (text.size() <= maxBytes)
      return text;
   // text[end] is the first byte to be dropped, and it exists because the text is longer than
   // maxBytes. With the bytes 61 C3 A9 and a limit of 2, A9 is a continuation byte, so end steps
   // back to 1 and only "a" remains.
   size_t end = maxBytes;
   // Back over continuation bytes to the start of the cut sequence.
   while (end > 0 && (U8(text[end]) & 0xC0) == 0x80)
      --end;
   return text.substr(0, end);
}
} // namespace Dialogue

// --- one bubble ----------------------------------------------------------------------------

bool GuiSpeechBubble::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setExtent(Point2I(300, 200));
   return true;
}

void GuiSpeechBubble::onRemove()
{
   deleteContent();
   Parent::onRemove();
}

void GuiSpeechBubble::deleteContent()
{
   deleteParts(mTail, mBox, mText);
}

Squad* GuiSpeechBubble::getSquad() const
{
   return mSquad;
}

void GuiSpeechBubble::setContent(const std::string& text, Squad* squad)
{
   // Deleting or adding controls may delete this bubble too. Members are touched after such a step
   // only once self has been found still set.
   SimObjectPtr<GuiSpeechBubble> self = this;
   deleteContent();
   if (!self)
      return;
   mSquad = squad;

   auto* tail = new GuiBitmapCtrl;
   setScreenField(tail, "profile", "gui_profile_default");
   tail->setExtent(Point2I(TailSize, TailSize));
   tail->setBitmap("vexa/client/gui/images/dialogue_point_b", false);
   // The tail is registered here but joins the bubble after the box, which puts it behind the box
   // in child order. mTail is tested again there because registration can fail.
   mTail = registerOrDelete(tail);

   auto* box = new GuiResizableBox;
   setScreenField(box, "profile", "gui_profile_default");
   for (const auto& [field, picture] : kBoxPieces)
      setScreenField(box, field, picture);
   box->setDataField(StringTable::insert("Background"), nullptr, "");
   mBox = adoptChild(this, box);
   if (!self)
      return;
   if (GuiBitmapCtrl* madeTail = mTail)
      addObject(madeTail);

   auto* line = new GuiMLTextCtrl;
   setScreenField(line, "profile", "gui_profile_dialogue_ml_text");
   // Only the width is fixed. The height comes from the reflow in layout, which sizes the bubble
   // around it.
   line->setExtent(Point2I(TextWidth, 0));
   std::string markup = "<just:center>" + text;
   line->setText(markup.c_str(), U32(markup.size()));
   mText = adoptChild(this, line);
   if (!self)
      return;

   // " Hold the line" has three blanks and counts as 4 words: 4 * 0.3 + 5 = 6.2 seconds. The
   // one-second delay and both fades are part of that time.
   mLifetime = F32(Dialogue::wordCount(text)) * SecondsPerWord + BaseLifetime;
   setTicking(true);
}

bool GuiSpeechBubble::layout()
{
   GuiMLTextCtrl* text = mText;
   GuiBitmapCtrl* tail = mTail;
   GuiResizableBox* box = mBox;
   if (!text || !text->isAwake() || !tail || !box)
      return false;
   // The reflow may cost the bubble or one of its parts, so all of them are tested again before
   // their extents are read.
   SimObjectPtr<GuiSpeechBubble> self = this;
   if (text->isDirty())
      text->reflow();
   if (!self || !mText || !mTail || !mBox)
      return false;
   const Point2I tailSize = tail->getExtent();
   const Point2I textSize = text->getExtent();
   // With a tail of 19 x 19 and a text of 250 x 40 the bubble becomes 301 x 91. The box is then
   // 271 x 61 at (15, 15), and the text lands at (25, 25), centred in the box.
   setExtent(Point2I(tailSize.x + textSize.x + Padding, tailSize.y + textSize.y + Padding));
   const Point2I size = getExtent();
   const Point2I boxSize(size.x - 2 * tailSize.x + 8, size.y - 2 * tailSize.y + 8);
   box->setExtent(boxSize);
   const Point2I boxAt((size.x - boxSize.x) / 2, (size.y - boxSize.y) / 2);
   box->setPosition(boxAt);
   text->setPosition(Point2I(boxAt.x + (boxSize.x - textSize.x) / 2,
                             boxAt.y + (boxSize.y - textSize.y) / 2));
   return true;
}

void GuiSpeechBubble::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiSpeechBubble> self = this;
   // layout runs even during the delay, so the frame already has the real extent for placing when
   // the bubble first shows. Its success also guarantees the tail used below.
   if (!layout() || !self || mDelay > 0.0f)
      return;
   const S32 tailWidth = mTail->getExtent().x;
   const S32 tailHeight = mTail->getExtent().y;
   const Point2I size = getExtent();
   // The dark backing goes under the children, so it must be drawn first. It lies inside the box's
   // border and reaches half opacity (128 of 255) at full alpha.
   if (GFXDevice* device = GFXDevice::getActive())
      device->drawRectFill(Point2I(offset.x + tailWidth + 3, offset.y + tailHeight + 3),
                           Point2I(offset.x + size.x - tailWidth - 3,
                                   offset.y + size.y - tailHeight - 3),
                           ColorI(0, 0, 0, U8(mAlpha * 128.0f)));
   drawChildren(offset, updateRect);
}

void GuiSpeechBubble::onMouseUp(const GuiEventInfo&)
{
   startFadeOut();
}

void GuiSpeechBubble::onRightMouseUp(const GuiEventInfo&)
{
   startFadeOut();
}

void GuiSpeechBubble::tick()
{
   if (GuiBitmapCtrl* tail = mTail)
   {
      // The speaker point is in screen pixels and the position relative to the frame, which agree
      // because the frame sits at (0, 0). For a 301 x 91 bubble placed above its speaker the tail
      // comes to x = 73, and y is clamped from 130 to 72, the bottom edge.
      const Point2I tailSize = tail->getExtent();
      const Point2I size = getExtent();
      const Point2I at = getPosition();
      tail->setPosition(Point2I(
          clampTo(mSpeakerPoint.x - (at.x + tailSize.x / 2 + 20), 0, size.x - tailSize.x),
          clampTo(mSpeakerPoint.y - at.y - tailSize.y / 2, 0, size.y - tailSize.y)));
   }
   mLifetime -= TickSec;
}

void GuiSpeechBubble::advanceFrame(F32 dt)
{
   // The delay holds back fade-outs too. A bubble told to fade before it has appeared still has a
   // fade clock of 0, so it finishes on the first step after the delay without being seen.
   mDelay -= dt;
   if (mDelay > 0.0f)
      return;
   if (mState == FadingIn)
   {
      // One clock serves both fades, rising here and falling in the fade-out. A bubble clicked at
      // 0.15 s of its 0.3 s fade-in therefore fades from half opacity, without a jump.
      mFadeClock += dt;
      mAlpha = mFadeClock / mFadeTime;
      if (mAlpha >= 1.0f)
      {
         mState = Shown;
         mFadeClock = mFadeTime;
         mAlpha = 1.0f;
      }
   }
   // The fade-out begins while one fade time of life is left, so the bubble is gone at about the
   // moment its lifetime ends. The check falls through, and fading starts in this same step.
   if (mState == Shown && !(mLifetime > mFadeTime))
      mState = FadingOut;
   if (mState == FadingOut)
   {
      mFadeClock -= dt;
      mAlpha = mFadeClock / mFadeTime;
      if (mAlpha <= 0.0f)
      {
         mFadeClock = 0.0f;
         mAlpha = 0.0f;
         // This tells placeBubbles to drop the record; the bubble does not delete itself.
         mLifetime = 0.0f;
         mState = Finished;
      }
   }
   if (mState == FadingIn || mState == FadingOut)
      applyAlpha();
}

void GuiSpeechBubble::applyAlpha()
{
   if (GuiResizableBox* box = mBox)
      box->mBoxColor = ColorI(255, 255, 255, U8(mAlpha * 255.0f));
   if (GuiMLTextCtrl* text = mText)
      text->mAlpha = mAlpha;
}

// --- the frame -----------------------------------------------------------------------------

SpeechBubble::~SpeechBubble()
{
   deleteParts(bubble, arrow);
}

bool GuiSpeechBubbleFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setPosition(Point2I(0, 0));
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // The size is taken once, when the frame is added. Without a device the extent stays as it
      // was.
      const GFXVideoMode& mode = device->getCurrentVideoMode();
      setExtent(Point2I(mode.width, mode.height));
   }
   return true;
}

void GuiSpeechBubbleFrame::onRemove()
{
   // The list is emptied before the records die, so code that runs while their controls are
   // deleted finds no half-destroyed record in mBubbles.
   std::list<std::shared_ptr<SpeechBubble>> bubbles;
   bubbles.swap(mBubbles);
   bubbles.clear();
   Parent::onRemove();
}

Squad* GuiSpeechBubbleFrame::findSpeaker(S32 id)
{
   Vector<SceneObject*> found;
   // The search box spans the whole world, so the type mask and the id alone decide. The cast
   // guards against an object that carries the mask but is not a Squad.
   const F32 far = F32_MAX;
   gClientContainer.findObjects(Box3F(Point3F(-far, -far, -far), Point3F(far, far, far)),
                                Squad::SquadObjectType, found);
   for (SceneObject* object : found)
      if (auto* squad = dynamic_cast<Squad*>(object); squad && squad->getSquadId() == id)
         return squad;
   return nullptr;
}

Point3F GuiSpeechBubbleFrame::createBubble(const std::string& rawLine)
{
   const std::string line = Dialogue::capBytes(rawLine, MaxLineBytes);
   Squad* squad = findSpeaker(Dialogue::speakerId(line));
   // This comes before the older bubbles are faded, so a line without a speaker leaves them as
   // they are.
   if (!squad || !squad->getCommander())
      return Point3F(0.0f, 0.0f, 0.0f);
   const Point3F position = speakerPosition(squad);
   SimObjectPtr<Squad> speaker = squad;
   SimObjectPtr<GuiSpeechBubbleFrame> self = this;
   for (const std::shared_ptr<SpeechBubble>& record : mBubbles)
      if (GuiSpeechBubble* bubble = record->bubble)
         bubble->startFadeOut();

   // The record owns its controls from the moment they are stored in it. An early return below
   // destroys it, and its destructor deletes whatever was already made.
   auto record = std::make_shared<SpeechBubble>();
   auto* bubble = new GuiSpeechBubble;
   setScreenField(bubble, "profile", "gui_profile_default_modal");
   record->bubble = registerOrDelete(bubble);
   if (GuiSpeechBubble* made = record->bubble)
   {
      // Filling the bubble may delete it or the speaker, so the squad is passed through its safe
      // pointer and the bubble is tested again before it becomes a child.
      made->setContent(Dialogue::capBytes(Dialogue::displayedText(line), MaxTextBytes), speaker);
      if (self && record->bubble)
         addObject(made);
   }
   if (!self)
      return position;

   auto* arrow = new GuiBitmapCtrl;
   setScreenField(arrow, "profile", "gui_profile_default");
   arrow->setBitmap(kArrowImage, false);
   arrow->setExtent(Point2I(ArrowSize, ArrowSize));
   arrow->setVisible(false);
   record->arrow = adoptChild(this, arrow);
   if (!self)
      return position;

   mBubbles.push_back(record);
   // A ninth record pushes out the first, whose destructor deletes its bubble and arrow at once,
   // without a fade.
   while (mBubbles.size() > MaxBubbles)
      mBubbles.pop_front();
   return position;
}

GuiSpeechBubbleFrame::Projection GuiSpeechBubbleFrame::project(const Point3F& world) const
{
   Projection result;
   auto* view = dynamic_cast<GuiRTSTSCtrl*>(Sim::findObject("PlayGui"));
   if (!view || !GFXDevice::getActive())
      return result;
   Point3F screen;
   result.inFront = static_cast<const GuiTSCtrl*>(view)->project(world, screen);
   // A point near the camera's plane lands arbitrarily far away (or nowhere):
   // far points are kept within ScreenReach, and a point that lands nowhere
   // shows nothing.
   if (!std::isfinite(screen.x) || !std::isfinite(screen.y))
      return result;
   // Converting a float outside the S32 range is undefined, so the clamp must precede the cast.
   // The reach also leaves ample room for the offsets placeBubble adds.
   result.point = Point2I(S32(std::clamp(screen.x, -ScreenReach, ScreenReach)),
                          S32(std::clamp(screen.y, -ScreenReach, ScreenReach)));
   result.valid = true;
   return result;
}

const char* GuiSpeechBubbleFrame::arrowImage(S32 horizontal, S32 vertical)
{
   // By horizontal side, then vertical side (-1, 0, +1 each).
   static const char* const kImages[3][3] = {
      {"vexa/client/gui/images/dialogue_ul", "vexa/client/gui/images/dialogue_hl",
       "vexa/client/gui/images/dialogue_ll"},
      {"vexa/client/gui/images/dialogue_u", nullptr, "vexa/client/gui/images/dialogue_l"},
      {"vexa/client/gui/images/dialogue_ur", "vexa/client/gui/images/dialogue_hr",
       "vexa/client/gui/images/dialogue_lr"},
   };
   if (horizontal < -1 || horizontal > 1 || vertical < -1 || vertical > 1)
      return nullptr;
   // Adding 1 turns a side into an index: right and top (1, -1) picks [2][0], the "ur" picture.
   return kImages[horizontal + 1][vertical + 1];
}

void GuiSpeechBubbleFrame::hideBoth(SpeechBubble& record)
{
   if (GuiSpeechBubble* bubble = record.bubble)
      bubble->setVisible(false);
   if (GuiBitmapCtrl* arrow = record.arrow)
      arrow->setVisible(false);
}

bool GuiSpeechBubbleFrame::placeBubble(SpeechBubble& record)
{
   // The caller has already checked that the bubble exists.
   GuiSpeechBubble* bubble = record.bubble;
   const Point3F position = speakerPosition(bubble->getSquad());
   if (position == Point3F(0.0f, 0.0f, 0.0f))
   {
      bubble->startFadeOut();
      hideBoth(record);
      return false;
   }
   const Projection projected = project(position);
   if (!projected.valid)
   {
      // Only the view is lacking, not the speaker, so the bubble keeps its state and can show
      // again on a later frame.
      hideBoth(record);
      return true;
   }
   const Point2I size = getExtent();
   const Point2I bubbleSize = bubble->getExtent();
   // A 301 x 91 bubble for a speaker at (400, 300) starts at x = 250, y = 161. The sides are
   // judged from these values, and the shift to x = 298 follows afterwards.
   S32 x = projected.point.x - bubbleSize.x / 2;
   S32 y = projected.point.y - bubbleSize.y - SpeakerGap;
   if (!projected.inFront)
      x = size.x - x;
   // A side counts only when the bubble is wholly past that edge; one that is partly visible is
   // still shown. In a 1024 wide frame x = 1030 gives 1.
   const S32 horizontal = x >= size.x ? 1 : (x <= -bubbleSize.x ? -1 : 0);
   S32 vertical = y >= size.y ? 1 : (y <= -bubbleSize.y ? -1 : 0);
   if (!projected.inFront)
   {
      // A speaker behind the camera is treated as below the screen, whatever his projected height,
      // so the arrow sits at the bottom edge. His x was mirrored above.
      y = size.y + 1;
      vertical = 1;
   }
   const bool offScreen = horizontal != 0 || vertical != 0;
   GuiBitmapCtrl* arrow = record.arrow;
   if (arrow)
   {
      arrow->setVisible(offScreen);
      // The picture is loaded only when the side changes, not every frame.
      const char* image = offScreen ? arrowImage(horizontal, vertical) : nullptr;
      // Interned strings are equal exactly when their pointers are, so this compares names without
      // reading them.
      if (image && StringTable::insert(image) != arrow->getBitmapName())
         arrow->setBitmap(image, false);
   }
   bubble->setVisible(!offScreen);
   x += SpeakerGap;
   bubble->setPosition(Point2I(x, y));
   bubble->setSpeakerPoint(projected.point);
   // The arrow takes the bubble's place, pulled back to the nearest edge: x = 1078 in a 1024 wide
   // frame becomes 1024 - 39 = 985.
   if (arrow)
      arrow->setPosition(Point2I(clampTo(x, 0, size.x - arrow->getExtent().x),
                                 clampTo(y, 0, size.y - arrow->getExtent().y)));
   return true;
}

void GuiSpeechBubbleFrame::placeBubbles()
{
   for (auto it = mBubbles.begin(); it != mBubbles.end(); ++it)
   {
      GuiSpeechBubble* bubble = (*it)->bubble;
      if (!bubble || !(bubble->getLifetime() > 0.0f))
      {
         // Erasing invalidates the iterator and deletes controls, so the walk stops here. At most
         // one record is dropped per frame, and the ones after it wait for the next.
         mBubbles.erase(it);
         return;
      }
      if (!placeBubble(**it))
         return;
   }
}

void GuiSpeechBubbleFrame::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiSpeechBubbleFrame> self = this;
   placeBubbles();
   if (self)
      drawChildren(offset, updateRect);
}

// A diagnostic for the client tests: the bubble's fade state (0 finished,
// 1 fading in, 2 shown, 3 fading out) and 1 once its delay has passed (it
// is drawn), else 0.
ConsoleMethod(GuiSpeechBubble, getFadeState, const char*, 2, 2, "() \"STATE DRAWN\"")
{
   char* buffer = Con::getReturnBuffer(32);
   std::snprintf(buffer, 32, "%d %d", object->getState(), object->getDelay() > 0.0f ? 0 : 1);
   return buffer;
}

ConsoleMethod(GuiSpeechBubbleFrame, createBubble, const char*, 3, 3,
              "(line) A bubble over the line's speaker; his position \"x y z\".")
{
   const Point3F at = object->createBubble(argv[2]);
   char* buffer = Con::getReturnBuffer(96);
   // Six significant digits are written, so 1234.567 reaches the script as 1234.57. A line without
   // a speaker gives "0 0 0".
   std::snprintf(buffer, 96, "%g %g %g", at.x, at.y, at.z);
   return buffer;
}
} // namespace Thaumarchs
