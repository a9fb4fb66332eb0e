/*
 * The tooltip box lays out one markup text child and sizes itself around it, then draws two
 * background pictures below its frame and text. setText drives the sizing: it measures the text,
 * caps the width, lets an awake child lay itself out and fits the box to the result. Showing or
 * hiding restarts the fade, and onRender turns the fade value into one opacity for text and
 * pictures. Scripts may delete the box or its child at several steps, so safe pointers are tested
 * after each of them.
 */
#include "stormgild/gui/tooltips/guiTooltip.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTooltip);

namespace
{
const char* const kTilePicture = "vexa/client/gui/images/tooltip_tile";
const char* const kStretchPicture = "vexa/client/gui/images/tooltip_stretch";

// The markup's line-break tag, as it stands between "<" and ">".
bool isLineBreakTag(const std::string& tag)
{
   // The match ignores case but is exact in length: "BR" ends a line, "br/" does not. The U8 cast
   // is needed because tolower is undefined for negative char values.
   return tag.size() == 2 && std::tolower(U8(tag[0])) == 'b' && std::tolower(U8(tag[1])) == 'r';
}
} // namespace

GuiTooltip::GuiTooltip() = default;
GuiTooltip::~GuiTooltip() = default;

void GuiTooltip::registerFields()
{
   Parent::registerFields();
   addField("textprofile", TypeString, Offset(mTextProfile, GuiTooltip));
}

bool GuiTooltip::onAdd()
{
   // An object its onAdd script deleted still counts as added (its creator
   // tells by a safe pointer); nothing more may touch it.
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* text = new GuiMLTextCtrl;
   GuiControlProfile* profile = nullptr;
   // An empty name is skipped silently and an unknown one only warns; in both cases the text child
   // keeps the profile it was created with.
   if (mTextProfile && *mTextProfile && !Sim::findObject(mTextProfile, profile))
      Con::warnf("GuiTooltip: text profile \"%s\" not found", mTextProfile);
   if (profile)
      text->setProfile(profile);
   text->storePosition(Point2I(mMargin, mMargin));
   text->setExtent(Point2I(10, 10));
   mTextCtrl = adoptChild(this, text); // cleared should a script delete it
   if (!self)
      return true;
   mTileTexture.setFromFile(kTilePicture, &GFXDefaultGUIProfile);
   mStretchTexture.setFromFile(kStretchPicture, &GFXDefaultGUIProfile);
   setTicking(true);
   return true;
}

void GuiTooltip::onRemove()
{
   // Ticking stops first, so that no tick reaches a box whose text child is already gone.
   setTicking(false);
   if (mTextCtrl)
      mTextCtrl->deleteObject();
   Parent::onRemove();
}

void GuiTooltip::setVisible(bool visible)
{
   Parent::setVisible(visible);
   restartFade(0, FadeTicks);
}

// --- text ----------------------------------------------------------------------------------------

void GuiTooltip::setText(const char* text)
{
   if (!mTextCtrl)
      return;
   text = text ? text : "";
   mTextCtrl->setText(text, U32(std::strlen(text)));
   Point2I size = measureText(text);
   // Only the width is capped. A text measured at 260 x 28 gets an extent of 200 x 28, and the
   // layout below then corrects the height for wrapped lines. While the child sleeps that layout
   // is skipped and the measured height stands.
   size.x = std::min(size.x, MaxTextWidth);
   mTextCtrl->setExtent(size);
   // Laying the text out sets its height and runs its onResize script,
   // which may delete the text or this box.
   SimObjectPtr<GuiTooltip> self = this;
   if (mTextCtrl->isAwake())
      mTextCtrl->onPreRender();
   if (self && mTextCtrl)
      fitToText();
}

void GuiTooltip::fitToText()
{
   // With the margin of 8, a text of 200 x 28 gives a box of 216 x 44.
   if (mTextCtrl)
      setExtent(mTextCtrl->getExtent() + Point2I(2 * mMargin, 2 * mMargin));
}

// A small scanner collects visible characters line by line and drops whatever stands between "<"
// and ">". "Hi<br>there" gives 2 lines and measures "there". Lines are compared by character
// count, not by pixels, and the earlier one wins a tie. An unclosed "<" swallows the rest of the
// text.
Point2I GuiTooltip::measureText(const char* text) const
{
   std::string line, longest, tag;
   U32 lines = 1;
   bool inTag = false;
   const auto endLine = [&]
   {
      ++lines;
      if (line.size() > longest.size())
         longest = line;
      line.clear();
   };
   for (const char* c = text ? text : ""; *c; ++c)
   {
      if (inTag)
      {
         if (*c != '>')
            tag += *c;
         else
         {
            inTag = false;
            if (isLineBreakTag(tag))
               endLine();
         }
      }
      else if (*c == '<')
      {
         inTag = true;
         tag.clear();
      }
      else if (*c == '\n')
         endLine();
      else
         line += *c;
   }
   // The last line has no terminator, so endLine never saw it.
   if (line.size() > longest.size())
      longest = line;
   GuiControlProfile* profile = mTextCtrl ? mTextCtrl->getControlProfile() : nullptr;
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   // Without a font only the fixed 20 pixels of width remain, and no height.
   if (!font)
      return Point2I(20, 0);
   return Point2I(S32(font->getStrWidth(longest.c_str())) + 20, S32(font->getHeight() * lines));
}

// --- drawing -------------------------------------------------------------------------------------

void GuiTooltip::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // A fade of 0.25 gives an opacity of 0.75 and a box alpha of 191 (191.25 cut off).
   const F32 opacity = 1.0f - mFade;
   if (mTextCtrl)
      mTextCtrl->mAlpha = opacity;
   mBoxColor = ColorI(255, 255, 255, U8(opacity * 255.0f));
   if (mTileTexture)
   {
      device->mBitmapModulation = mBoxColor;
      drawTiles(offset, updateRect);
   }
   if (mStretchTexture)
      device->drawBitmapSubRect(mStretchTexture, RectI(offset, mBounds.extent),
                                RectI(Point2I(0, 0), getBitmapExtent(mStretchTexture)));
   // The parent draws last, so that the frame and text lie over both pictures.
   Parent::onRender(offset, updateRect);
}

// Whole tiles from the top-left corner until they cover the box; only those
// meeting the update rectangle are drawn.
void GuiTooltip::drawTiles(const Point2I& offset, const RectI& updateRect)
{
   const Point2I tile = getBitmapExtent(mTileTexture);
   // Guards the divisions below against a tile without a size.
   if (tile.x <= 0 || tile.y <= 0)
      return;
   // Rounds up: a length of 216 with tiles of 64 gives 215 / 64 + 1 = 4, while exactly 128 gives
   // 2.
   const auto count = [](S32 length, S32 size) { return length > 0 ? (length - 1) / size + 1 : 0; };
   drawBitmapTiles(mTileTexture, offset, count(mBounds.extent.x, tile.x),
                   count(mBounds.extent.y, tile.y), updateRect);
}
} // namespace Thaumarchs
