#include "stormgild/gui/kit/guiDropshadowText.h"

#include "console/consoleTypes.h"

#include "stormgild/gui/kit/kitChildren.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiDropshadowText);
IMPLEMENT_CONOBJECT(GuiPurchaseText);
IMPLEMENT_CONOBJECT(GuiChatText);

namespace
{
// Where the shadows lie: above, below, left, right.
const Point2I kShadowPlaces[4] = {{1, 0}, {1, 2}, {0, 1}, {2, 1}};
// The tooltip shows this long after the mouse enters.
constexpr S32 TooltipDelayMs = 200;
} // namespace

GuiDropshadowText::GuiDropshadowText()
{
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiDropshadowText::onTimerTick);
   mTimer->setTicking(true);
}

void GuiDropshadowText::onTimerTick()
{
   tickTooltip(mTooltip);
}

void GuiDropshadowText::registerFields()
{
   Parent::registerFields();
   addField("textprofile", TypeFilename, Offset(mTextProfile, GuiDropshadowText));
   addField("shadowprofile", TypeFilename, Offset(mShadowProfile, GuiDropshadowText));
}

GuiMLTextCtrl* GuiDropshadowText::makeText(const Point2I& position, StringTableEntry profile)
{
   auto* text = new GuiMLTextCtrl;
   text->setPosition(position);
   text->setExtent(getExtent());
   if (profile && *profile)
      text->setStaticField("profile", profile);
   return adoptChild(this, text);
}

bool GuiDropshadowText::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // Added in drawing order: the shadows, then the front. Their scripts may
   // delete this caption: then it is added and done.
   for (U32 i = 0; i < 4 && self; ++i)
      mShadows[i] = makeText(kShadowPlaces[i], mShadowProfile);
   if (self)
      mFront = makeText(Point2I(1, 1), mTextProfile);
   return true;
}

void GuiDropshadowText::onRemove()
{
   for (auto& shadow : mShadows)
      if (shadow)
         shadow->deleteObject();
   if (mFront)
      mFront->deleteObject();
   mTooltip.reset();
   mTimer.reset();
   Parent::onRemove();
}

std::string GuiDropshadowText::shadowText(const std::string& text)
{
   if (text.find("<color:") == std::string::npos)
      return text;
   std::string bare;
   for (size_t at = 0; at < text.size(); ++at)
   {
      if (text[at] != '<')
      {
         bare += text[at];
         continue;
      }
      const size_t close = text.find('>', at);
      if (close == std::string::npos)
         break;
      at = close;
   }
   return bare;
}

void GuiDropshadowText::setText(const std::string& text)
{
   const std::string shadow = shadowText(text);
   if (mFront)
      mFront->setText(text.c_str(), U32(text.size()));
   for (auto& each : mShadows)
      if (each)
         each->setText(shadow.c_str(), U32(shadow.size()));
}

S32 GuiDropshadowText::layOut(S32 width, S32 minHeight)
{
   // The texts lie one pixel in, their copies one pixel around, and a
   // line's last glyph may reach a pixel past its advance: lines three
   // pixels narrower than the caption keep all of it inside.
   const S32 lineWidth = std::max(1, width - 3);
   for (auto& shadow : mShadows)
      if (shadow)
      {
         shadow->setExtent(Point2I(lineWidth, shadow->getExtent().y));
         shadow->mDirty = true;
      }
   SimObjectPtr<GuiDropshadowText> self = this;
   S32 lines = 0;
   if (GuiMLTextCtrl* front = mFront)
   {
      front->setExtent(Point2I(lineWidth, front->getExtent().y));
      front->reflow();
      if (!self)
         return 0;
      if (mFront)
         lines = mFront->getExtent().y + 2;
   }
   setExtent(Point2I(width, std::max(minHeight, lines)));
   return lines;
}

std::string GuiDropshadowText::getText() const
{
   if (!mFront)
      return std::string();
   const std::string text = mFront->getText();
   // Cut after the 64th character, never inside a UTF-8 sequence.
   U32 characters = 0;
   for (size_t at = 0; at < text.size(); ++at)
      if ((U8(text[at]) & 0xC0) != 0x80 && characters++ == MaxTextLength)
         return text.substr(0, at);
   return text;
}

void GuiDropshadowText::setTooltip(const std::string& text)
{
   mTooltip = std::make_shared<ScheduledTooltip>(text);
}

void GuiDropshadowText::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
   scheduleTooltip(mTooltip, TooltipDelayMs, true, event.mousePoint);
}

void GuiDropshadowText::onMouseLeave(const GuiEventInfo& event)
{
   Parent::onMouseLeave(event);
   scheduleTooltip(mTooltip, 0, false, Point2I(0, 0));
}

void GuiDropshadowText::setVisible(bool visible)
{
   SimObjectPtr<GuiControl> self = this; // the box's onRemove script may delete the caption
   if (!visible)
      scheduleTooltip(mTooltip, 0, false, Point2I(0, 0));
   if (self)
      Parent::setVisible(visible);
}

bool GuiPurchaseText::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   restartFade(OpaqueTicks, ClearTicks);
   setTicking(true);
   return true;
}

void GuiPurchaseText::onRender(Point2I offset, const RectI& updateRect)
{
   mAlpha = mFade;
   Parent::onRender(offset, updateRect);
}
} // namespace Thaumarchs
