/*
 * Provides a text edit with hover and focus highlights, and a framed field that wraps one. The
 * edit owns a ticking fader from onAdd to onRemove; mouse events restart it and flip mHovered, and
 * each render turns both into an alpha. The framed field draws its frame and error tint, then lets
 * its child edit draw on top. Its text, focus and activity calls all go to that child, so they
 * have no effect before onAdd has created it.
 */
#include "stormgild/gui/kit/guiExTextEditCtrl.h"

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiCursor.h"
#include "platform/platformInput.h"
#include "stormgild/gui/kit/kitDraw.h"

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
namespace
{
// Ticks of the highlight's rise after the mouse enters, and of its fall
// after it leaves.
constexpr S32 HoverInTicks = 7;
constexpr S32 HoverOutTicks = 5;

// drawRectFill takes the last pixel covered rather than the edge beyond it, hence the less one: a
// rectangle at x 5 and 10 wide runs from 5 to 14.
void fillRect(const RectI& rect, const ColorI& color)
{
   GFXDevice::getActive()->drawRectFill(
       rect.point, Point2I(rect.point.x + rect.extent.x - 1, rect.point.y + rect.extent.y - 1),
       color);
}
} // namespace

// --- the edit ----------------------------------------------------------------------------------

GuiExTextEditCtrl::GuiExTextEditCtrl(const ColorI& highlight) : mHighlight(highlight) {}

GuiExTextEditCtrl::~GuiExTextEditCtrl() = default;

bool GuiExTextEditCtrl::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // The zero-length fade leaves the fader at rest until the mouse first enters or leaves.
   mFader = std::make_shared<Fadable>();
   mFader->restartFade(0, 0);
   mFader->setTicking(true);
   return true;
}

void GuiExTextEditCtrl::onRemove()
{
   mFader.reset();
   Parent::onRemove();
}

// One fade value serves both directions: it is used as it stands after the mouse leaves and as its
// complement while hovering. With a highlight alpha of 194 and a fade of 0.25, the result is 145
// when hovered and 48 when not, fractions being cut off.
U8 GuiExTextEditCtrl::hoverAlpha() const
{
   const F32 fade = mFader ? mFader->mFade : 1.0f;
   return U8(S32((mHovered ? 1.0f - fade : fade) * F32(mHighlight.alpha)));
}

void GuiExTextEditCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   // Both fills go under the text, so they come before the parent's rendering. A focused edit
   // under the mouse gets the two layered.
   if (holdsFirstResponder())
      fillRect(updateRect, mHighlight);
   fillRect(updateRect, ColorI(mHighlight.red, mHighlight.green, mHighlight.blue, hoverAlpha()));
   Parent::onRender(offset, updateRect);
}

void GuiExTextEditCtrl::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
   if (mFader)
      mFader->restartFade(0, HoverInTicks);
   mHovered = true;
}

void GuiExTextEditCtrl::onMouseLeave(const GuiEventInfo& event)
{
   Parent::onMouseLeave(event);
   if (mFader)
      mFader->restartFade(0, HoverOutTicks);
   mHovered = false;
}

bool GuiExTextEditCtrl::onKeyDown(const GuiEventInfo& event)
{
   // mNextControl is a safe pointer: once the next control is deleted, Tab goes to the parent like
   // other keys.
   if (mNextControl && event.keyCode == KEY_TAB)
   {
      mNextControl->makeFirstResponder(true);
      return true;
   }
   return Parent::onKeyDown(event);
}

// --- the framed field ----------------------------------------------------------------------------

GuiDynamicTextEdit::~GuiDynamicTextEdit() = default;

bool GuiDynamicTextEdit::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mLeft.setFromFile("vexa/client/gui/images/editbox_l", &GFXDefaultGUIProfile);
   mMiddle.setFromFile("vexa/client/gui/images/editbox_m", &GFXDefaultGUIProfile);
   mRight.setFromFile("vexa/client/gui/images/editbox_r", &GFXDefaultGUIProfile);

   auto* edit = new GuiExTextEditCtrl(ColorI(75, 126, 155, 194));
   edit->setStaticField("profile", "gui_profile_textedit");
   edit->setStaticField("maxLength", "256");
   edit->setStaticField("historySize", "0");
   edit->setExtent(getExtent());
   edit->setPosition(Point2I(0, 0));
   mEdit = adoptChild(this, edit);
   // self comes first, so that mEdit is read only while this field exists.
   return !self || mEdit;
}

void GuiDynamicTextEdit::onRemove()
{
   mLeft = nullptr;
   mMiddle = nullptr;
   mRight = nullptr;
   if (mEdit)
      mEdit->deleteObject();
   Parent::onRemove();
}

void GuiDynamicTextEdit::onRender(Point2I offset, const RectI& updateRect)
{
   const S32 w = getExtent().x, h = getExtent().y;
   // The frame is drawn only with all three pictures present; the tint and the inner edit do not
   // depend on them.
   if (mLeft && mMiddle && mRight)
   {
      const S32 left = S32(mLeft.getWidth()), right = S32(mRight.getWidth());
      GFXDevice* device = GFXDevice::getActive();
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      device->drawBitmapInRect(mLeft, RectI(offset.x, offset.y, left, h));
      // The middle picture stretches over what the ends leave: with ends of 8 in a field of 200 it
      // is 184 wide.
      device->drawBitmapInRect(mMiddle, RectI(offset.x + left, offset.y, w - right - left, h));
      device->drawBitmapInRect(mRight, RectI(offset.x + w - right, offset.y, right, h));
   }
   if (mError)
   {
      GFXDevice::getActive()->setupFixedFunction2D();
      // Half-transparent red over the frame but beneath the edit's text, which the parent draws
      // next. Unlike fillRect, the quad takes its outer edges, so nothing is subtracted.
      drawBlendedQuad(F32(offset.x), F32(offset.y), F32(offset.x + w), F32(offset.y + h),
                      ColorF(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
   }
   Parent::onRender(offset, updateRect);
}

// The field passes focus on instead of taking it, and holdsFirstResponder asks the same inner
// edit.
void GuiDynamicTextEdit::makeFirstResponder(bool value)
{
   if (mEdit)
      mEdit->makeFirstResponder(value);
}

std::string GuiDynamicTextEdit::getText() const
{
   if (!mEdit)
      return std::string();
   char buffer[TextBufferSize] = {};
   mEdit->getText(buffer);
   return buffer;
}

void GuiDynamicTextEdit::setText(const std::string& text)
{
   if (mEdit)
      mEdit->setText(text.c_str());
}

void GuiDynamicTextEdit::setPassword()
{
   if (mEdit)
      mEdit->setPasswordMask("*");
}

void GuiDynamicTextEdit::setNextControl(GuiControl* next)
{
   if (mEdit)
      mEdit->setNextControl(next);
}

void GuiDynamicTextEdit::setActive(bool active)
{
   if (mEdit)
      mEdit->setActive(active);
}

bool GuiDynamicTextEdit::holdsFirstResponder() const
{
   return mEdit && mEdit->holdsFirstResponder();
}
} // namespace Thaumarchs
