/*
 * Builds a collapsible section from nine bitmap pieces, a toggle button and a title, and sizes it
 * to its children. onAdd loads the pieces, creates the button before the title that is placed
 * beside it, then enters the expanded state and measures. Later toggle and updateHeight change the
 * height through setExtent, which also keeps the title's width in step. Button, title and owner
 * are held by safe pointers, because scripts run by these calls may delete any of them.
 */
#include "stormgild/gui/kit/guiCollapseCtrl.h"

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
namespace
{
S32 widthOf(const GFXTexHandle& texture)
{
   return S32(texture.getWidth());
}
S32 heightOf(const GFXTexHandle& texture)
{
   return S32(texture.getHeight());
}
} // namespace

bool GuiCollapseCtrl::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd() || mHeaderImageBase.empty())
      return false;
   if (!self)
      return true;
   // Listed in the order of the Piece enum, which indexes mPieces; a name moved here would load
   // into the wrong piece.
   const std::string names[PieceCount] = {
       mHeaderImageBase + "_left",           mHeaderImageBase + "_right",
       mHeaderImageBase + "_middle",         mFrameImageBase + "_border_vert_l",
       mFrameImageBase + "_border_vert_r",   mFrameImageBase + "_border_horiz_b",
       mFrameImageBase + "_corner_ll",       mFrameImageBase + "_corner_lr",
       mBackgroundName,
   };
   // The load results are not checked, so a missing picture doesn't stop the section from being
   // added.
   for (U32 i = 0; i < PieceCount; ++i)
      mPieces[i].setFromFile(names[i].c_str(), &GFXDefaultGUIProfile);
   // The children's scripts may delete the section: then it is added and done.
   const bool button = makeToggleButton();
   if (!self)
      return true;
   // makeTitle reads the button's extent, so it runs only when the button exists.
   const bool title = button && makeTitle();
   if (!self)
      return true;
   if (!title)
      return false;
   // Set before measuring: in any other state updateHeight would take the button's height instead
   // of the content's.
   mState = Expanded;
   updateHeight();
   return true;
}

bool GuiCollapseCtrl::makeToggleButton()
{
   // The button calls toggle on this section when it fires.
   auto* button = new GuiCallbackBitmapButton(this, &GuiCollapseCtrl::toggle);
   button->setBitmap("vexa/client/gui/images/dropdown_button");
   button->setExtent(Point2I(31, 29));
   button->setPosition(Point2I(0, 0));
   mToggleButton = adoptChild(this, button);
   return mToggleButton;
}

bool GuiCollapseCtrl::makeTitle()
{
   auto* title = new GuiMLTextCtrl;
   title->setStaticField("Text", "My text");
   // Starts 8 pixels right of the button: 31 + 8 = 39 with the size set above.
   title->setPosition(Point2I(mToggleButton->getExtent().x + 8, 8));
   title->setExtent(Point2I(getExtent().x - 16, 16));
   mTitle = adoptChild(this, title);
   return mTitle;
}

void GuiCollapseCtrl::updateHeight()
{
   S32 height = -1;
   if (mState == Expanded)
   {
      // Takes the lowest bottom edge, not a sum. The button (0 + 29) and title (8 + 16) alone give
      // 29; content 100 high at y 29 raises it to 129.
      for (const auto& child : childSnapshot())
         if (child)
            height = std::max(height, child->getPosition().y + child->getExtent().y);
   }
   else if (mToggleButton)
      height = mToggleButton->getExtent().y;
   SimObjectPtr<GuiCollapseCtrl> self = this; // a resized child's script may delete the section
   setExtent(Point2I(getExtent().x, height));
   // Told after the resize, so the owner can read the new height.
   if (self && mOwner)
      mOwner->onChildResized(this);
}

void GuiCollapseCtrl::toggle()
{
   // An Unset section, not yet through onAdd, ignores the toggle.
   if (mState == Expanded)
   {
      mState = Collapsed;
      // Only the height shrinks; the children stay in place and are not hidden. A section whose
      // button is gone collapses to 0.
      setExtent(Point2I(getExtent().x, mToggleButton ? mToggleButton->getExtent().y : 0));
   }
   else if (mState == Collapsed)
   {
      mState = Expanded;
      // Measured anew instead of restoring an old height, so content changed while collapsed is
      // counted.
      updateHeight();
   }
}

void GuiCollapseCtrl::setTitle(const std::string& text)
{
   if (mTitle)
      mTitle->setText(text.c_str(), U32(text.size()));
}

void GuiCollapseCtrl::addContent(GuiControl* control)
{
   if (!control)
      return;
   // Every control gets the same place under the header; several added this way overlap unless the
   // caller moves them. Null is ignored.
   control->setPosition(Point2I(0, heightOf(mPieces[HeaderLeft])));
   addObject(control);
}

void GuiCollapseCtrl::setBackground(const std::string& name)
{
   // mBackgroundName stays as it was, and onAdd loads from that name, so a background set here
   // before the section is added is replaced.
   mPieces[Background].setFromFile(name.c_str(), &GFXDefaultGUIProfile);
}

void GuiCollapseCtrl::setExtent(const Point2I& extent)
{
   SimObjectPtr<GuiCollapseCtrl> self = this; // a resized child's script may delete the section
   Parent::setExtent(extent);
   // The title is always 16 high and 16 narrower than the section: a width of 300 gives 284.
   if (self && mTitle)
      mTitle->setExtent(Point2I(extent.x - 16, 16));
}

void GuiCollapseCtrl::drawBody(const Point2I& o)
{
   const S32 w = getExtent().x, h = getExtent().y;
   const GFXTexHandle* p = mPieces;
   // Painted from back to front: background, then edges, then the corners over the ends of the
   // edges.
   drawWholeBitmap(p[Background], RectI(o.x, o.y + heightOf(p[HeaderLeft]), w, h));
   // The side edges start halfway down the header, whose end pieces are drawn later and cover
   // their tops.
   drawWholeBitmap(p[EdgeLeft],
                   RectI(o.x, o.y + heightOf(p[HeaderLeft]) / 2, widthOf(p[EdgeLeft]), h));
   drawWholeBitmap(p[EdgeRight], RectI(o.x + w - widthOf(p[EdgeRight]),
                                       o.y + heightOf(p[HeaderRight]) / 2, widthOf(p[EdgeRight]), h));
   // Measured up from the bottom: in a section 200 high, an edge 6 high starts at 194.
   drawWholeBitmap(p[EdgeBottom],
                   RectI(o.x, o.y + h - heightOf(p[EdgeBottom]), w, heightOf(p[EdgeBottom])));
   drawWholeBitmap(p[CornerLL], RectI(o.x, o.y + h - heightOf(p[CornerLL]), widthOf(p[CornerLL]),
                                      heightOf(p[CornerLL])));
   drawWholeBitmap(p[CornerLR],
                   RectI(o.x + w - widthOf(p[CornerLR]), o.y + h - heightOf(p[CornerLR]),
                         widthOf(p[CornerLR]), heightOf(p[CornerLR])));
}

void GuiCollapseCtrl::drawHeader(const Point2I& o)
{
   const S32 w = getExtent().x;
   const GFXTexHandle* p = mPieces;
   const S32 left = widthOf(p[HeaderLeft]), right = widthOf(p[HeaderRight]);
   drawWholeBitmap(p[HeaderLeft], RectI(o.x, o.y, left, heightOf(p[HeaderLeft])));
   // The end pieces keep their own width and the middle fills what is left: 300 wide with ends of
   // 10 and 12 leaves 278.
   drawWholeBitmap(p[HeaderMiddle],
                   RectI(o.x + left, o.y, w - right - left, heightOf(p[HeaderMiddle])));
   drawWholeBitmap(p[HeaderRight], RectI(o.x + w - right, o.y, right, heightOf(p[HeaderRight])));
}

void GuiCollapseCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   // Tests for Collapsed, so an Unset section draws its body too.
   if (mState != Collapsed)
      drawBody(offset);
   // Must follow drawBody to cover the tops of the side edges, and precede the children so that
   // the button and title show on it.
   drawHeader(offset);
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs
