/*
 * Draws a bitmap as an endlessly wrapping map, scrolled by the sum of two points, the root and the
 * origin. Scripts set the points, and each render turns their sum into a shift within one bitmap
 * and tiles from there. The texture is a cache of the bitmap: a render makes it when it is
 * missing, and it is dropped when the bitmap changes or the control sleeps.
 */
#include "editor/guiTerrPreviewCtrl.h"

#include "console/console.h"
#include "core/color.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformString.h"

#include <cmath>

IMPLEMENT_CONOBJECT(GuiTerrPreviewCtrl);

GuiTerrPreviewCtrl::GuiTerrPreviewCtrl() = default;
// Defined here, where GBitmap is a complete type, because unique_ptr needs that to delete it.
GuiTerrPreviewCtrl::~GuiTerrPreviewCtrl() = default;

void GuiTerrPreviewCtrl::reset()
{
   mRoot.set(0.0f, 0.0f);
   mOrigin.set(0.0f, 0.0f);
}

void GuiTerrPreviewCtrl::setRoot()
{
   // Both stored points carry the negated y, so they add directly. Stored root (10, -5) and origin
   // (3, -2) become (13, -7) and (0, 0); the sum, and so the picture, stays the same.
   mRoot = mRoot + mOrigin;
   mOrigin.set(0.0f, 0.0f);
}

void GuiTerrPreviewCtrl::setValue(const Point2F& root, const Point2F& origin)
{
   mRoot.set(root.x, flip(root.y));
   mOrigin.set(origin.x, flip(origin.y));
}

void GuiTerrPreviewCtrl::setPreviewBitmap(std::unique_ptr<GBitmap> bitmap)
{
   mTexture = nullptr;
   mBitmap = std::move(bitmap);
}

namespace
{
// x mod n in 0..n-1, for a float shift that may be negative or huge.
S32 wrapShift(F32 x, S32 n)
{
   // fmod keeps the sign: -3 with n 256 gives -3, then 253. Reducing before the conversion brings
   // huge values into range, and an infinite or NaN shift gives 0.
   const F64 m = std::fmod(F64(x), F64(n));
   const S32 r = std::isfinite(m) ? S32(m) : 0;
   return r < 0 ? r + n : r;
}
} // namespace

Point2I GuiTerrPreviewCtrl::getDrawShift() const
{
   if (!mBitmap || mBitmap->getWidth() == 0 || mBitmap->getHeight() == 0)
      return Point2I(0, 0);
   const Point2F shift = mRoot + mOrigin;
   return Point2I(wrapShift(shift.x, S32(mBitmap->getWidth())), wrapShift(shift.y, S32(mBitmap->getHeight())));
}

void GuiTerrPreviewCtrl::onSleep()
{
   mTexture = nullptr;
   Parent::onSleep();
}

void GuiTerrPreviewCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mBitmap)
   {
      if (!mTexture)
         mTexture = GFXTexHandle(mBitmap.get(), &GFXDefaultStaticDiffuseProfile, false);
      if (mTexture)
      {
         const Point2I shift = getDrawShift();
         const S32 w = S32(mBitmap->getWidth()), h = S32(mBitmap->getHeight());
         device->mBitmapModulation = kWhite;
         // Tiling starts up to one tile before the corner, so two tiles are added: for a width of
         // 300 and a 256-pixel bitmap, 3 tiles cover 768, and at least 513 remain after the
         // largest shift of 255.
         drawBitmapTiles(mTexture, Point2I(offset.x - shift.x, offset.y - shift.y),
                         mBounds.extent.x / w + 2, mBounds.extent.y / h + 2, updateRect);
      }
   }
   drawChildren(offset, updateRect);
}

// --- script methods ----------------------------------------------------------------------------

namespace
{
const char* formatPoint(const Point2F& p)
{
   char* buffer = Con::getReturnBuffer(64);
   strFormat(buffer, 64, "%g %g", p.x, p.y);
   return buffer;
}
} // namespace

ConsoleMethod(GuiTerrPreviewCtrl, reset, void, 2, 2, "()")
{
   object->reset();
}

ConsoleMethod(GuiTerrPreviewCtrl, setRoot, void, 2, 2, "()")
{
   object->setRoot();
}

ConsoleMethod(GuiTerrPreviewCtrl, getRoot, const char*, 2, 2, "()")
{
   return formatPoint(object->getRoot());
}

ConsoleMethod(GuiTerrPreviewCtrl, setOrigin, void, 4, 4, "(x, y)")
{
   object->setOrigin(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(GuiTerrPreviewCtrl, getOrigin, const char*, 2, 2, "()")
{
   return formatPoint(object->getOrigin());
}

ConsoleMethod(GuiTerrPreviewCtrl, getValue, const char*, 2, 2, "()")
{
   const Point2F root = object->getRoot(), origin = object->getOrigin();
   char* buffer = Con::getReturnBuffer(128);
   strFormat(buffer, 128, "%g %g %g %g", root.x, root.y, origin.x, origin.y);
   return buffer;
}

// Four numbers: root x, root y, origin x, origin y; missing ones read as 0.
ConsoleMethod(GuiTerrPreviewCtrl, setValue, void, 3, 3, "(\"rootX rootY originX originY\")")
{
   F32 v[4] = {};
   strScan(argv[2], "%g %g %g %g", &v[0], &v[1], &v[2], &v[3]);
   object->setValue(Point2F(v[0], v[1]), Point2F(v[2], v[3]));
}
