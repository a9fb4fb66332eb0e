/*
 * Shows one picture, either stretched over the control or repeated as tiles from a movable start
 * point. Setting a name loads the picture at once, awake or not; waking loads it again from the
 * stored name and sleeping releases it. The outline and then the children are drawn over the
 * picture. Two queries tell callers how far they can rely on what this drawing covers.
 */
#include "gui/controls/guiBitmapCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

IMPLEMENT_CONOBJECT(GuiBitmapCtrl);

namespace
{
// x into 0..255; negative values wrap (-1 is 255).
S32 wrapStart(S32 value)
{
   return value & 0xFF;
}
} // namespace

GuiBitmapCtrl::GuiBitmapCtrl()
{
   mBitmapName = StringTable::insert("");
}

GuiBitmapCtrl::~GuiBitmapCtrl() = default;

void GuiBitmapCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiBitmapCtrl));
   addField("wrap", TypeBool, Offset(mWrap, GuiBitmapCtrl));
   endGroup("Misc");
}

void GuiBitmapCtrl::setBitmap(const char* name, bool resize)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (!*mBitmapName)
      mTextureObject = nullptr;
   else if (mTextureObject.setFromFile(mBitmapName, &GFXDefaultGUIProfile) && resize)
   {
      // The parent's extent is passed below as both old and new, so sizing tied to the parent is
      // worked out again for a change of zero.
      setExtent(getBitmapExtent(mTextureObject));
      // Without a parent there is nothing to size against.
      if (GuiControl* parent = getParent())
         onParentResized(parent->getExtent(), parent->getExtent());
   }
   invalidate();
}

void GuiBitmapCtrl::setValue(S32 x, S32 y)
{
   // Half the picture's size is added: a 64 by 32 picture with (10, 10) starts at (42, 26).
   // Without a loaded picture the values go in as given, so the result depends on whether loading
   // came first.
   if (mTextureObject)
   {
      const Point2I size = getBitmapExtent(mTextureObject);
      x += size.x / 2;
      y += size.y / 2;
   }
   mStartPoint.set(wrapStart(x), wrapStart(y));
}

bool GuiBitmapCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   setActive(true);
   // No resize here, so waking keeps the extent the control was given.
   setBitmap(mBitmapName, false);
   return true;
}

void GuiBitmapCtrl::onSleep()
{
   mTextureObject = nullptr;
   Parent::onSleep();
}

void GuiBitmapCtrl::afterFieldEdit()
{
   SimObjectPtr<GuiControl> self = this; // waking again runs its onWake script
   Parent::afterFieldEdit();
   if (!self)
      return;
   // Tiles fill whatever extent there is, so only a stretched picture lends its size to a 0 by 0
   // control.
   if (!mWrap && mBounds.extent.x == 0 && mBounds.extent.y == 0 && mTextureObject)
      mBounds.extent = getBitmapExtent(mTextureObject);
}

// --- drawing -------------------------------------------------------------------------------------

void GuiBitmapCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   if (mTextureObject)
   {
      device->mBitmapModulation = kWhite;
      if (mWrap)
         drawTiles(offset, updateRect);
      else
         device->drawBitmapSubRect(mTextureObject, RectI(offset, mBounds.extent),
                                   RectI(Point2I(0, 0), getBitmapExtent(mTextureObject)));
   }
   // With no picture the outline is drawn whatever the profile says, which keeps an empty control
   // visible.
   if ((mProfile && mProfile->mBorder) || !mTextureObject)
      device->drawRectOutlineI(RectI(offset, mBounds.extent),
                               mProfile ? mProfile->mBorderColor : kWhite);
   drawChildren(offset, updateRect);
}

bool GuiBitmapCtrl::coversItsRectOpaquely() const
{
   // The exact type is required because a derived class may draw something else.
   if (typeid(*this) != typeid(GuiBitmapCtrl) || !mTextureObject || !mTextureObject->mOpaque)
      return false;
   const Point2I size = getBitmapExtent(mTextureObject);
   return size.x > 0 && size.y > 0;
}

bool GuiBitmapCtrl::drawsChildrenPlainly() const
{
   return typeid(*this) == typeid(GuiBitmapCtrl);
}

// The counts are real numbers (a tile for every whole number below them),
// so a picture wider than the control still gets a second column for the
// shifted start. Tiles outside the update rectangle are left out.
void GuiBitmapCtrl::drawTiles(const Point2I& offset, const RectI& updateRect)
{
   const Point2I size = getBitmapExtent(mTextureObject);
   // Also keeps the remainders and divisions below from dividing by zero.
   if (size.x <= 0 || size.y <= 0)
      return;
   // setValue keeps the start within 0 to 255, so the shift is not negative and stays below one
   // tile. For a start of 200, a picture 64 wide and a control 100 wide, the shift is 8 and the
   // count 2.56 rounds up to 3 tiles, covering -8 to 184.
   const S32 shiftX = mStartPoint.x % size.x, shiftY = mStartPoint.y % size.y;
   const F32 countX = F32(mBounds.extent.x) / F32(size.x) + 1.0f;
   const F32 countY = F32(mBounds.extent.y) / F32(size.y) + 1.0f;
   drawBitmapTiles(mTextureObject, Point2I(offset.x - shiftX, offset.y - shiftY),
                   std::max(0, S32(std::ceil(countX))), std::max(0, S32(std::ceil(countY))),
                   updateRect);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiBitmapCtrl, setValue, void, 4, 4, "(x, y)")
{
   object->setValue(strToInt(argv[2]), strToInt(argv[3]));
}

// The name is expanded against the running script ("~/", "./"); a name
// that does not expand releases the picture.
ConsoleMethod(GuiBitmapCtrl, setBitmap, void, 3, 4, "(file name, [resize])")
{
   std::string expanded(1024, '\0');
   if (!Con::expandScriptFilename(expanded.data(), U32(expanded.size()), argv[2]))
      expanded.clear();
   expanded.resize(std::strlen(expanded.c_str()));
   // Without the resize argument the control keeps its size.
   object->setBitmap(expanded.c_str(), argc > 3 && strToBool(argv[3]));
}
