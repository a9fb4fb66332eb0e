// GuiTerrPreviewCtrl: the control a terraformer's preview methods draw into.
// It keeps a root (the preview's scroll position) and an origin (a pending
// offset) that the editor scripts read and set; "setRoot" folds the origin
// into the root. Both y coordinates are stored negated, so that scripts see
// the y they set while the stored point counts downwards as the screen does.
//
// A preview bitmap handed over by the terraformer replaces the previous one
// (the control owns it) and is drawn tiled, shifted by root plus origin, so
// that scrolling wraps around the register's edges. Children are drawn on
// top; the control draws no background or border of its own.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "math/mPoint.h"

#include <memory>

class GBitmap;

class GuiTerrPreviewCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTerrPreviewCtrl);

   GuiTerrPreviewCtrl();
   ~GuiTerrPreviewCtrl() override;

   // Points in script form (y as scripts see it).
   void reset();
   void setRoot();
   void setOrigin(F32 x, F32 y) { mOrigin.set(x, flip(y)); }
   Point2F getRoot() const { return Point2F(mRoot.x, flip(mRoot.y)); }
   Point2F getOrigin() const { return Point2F(mOrigin.x, flip(mOrigin.y)); }
   void setValue(const Point2F& root, const Point2F& origin);

   // Takes the bitmap (3 bytes per pixel); null forgets the current one.
   void setPreviewBitmap(std::unique_ptr<GBitmap> bitmap);
   const GBitmap* getPreviewBitmap() const { return mBitmap.get(); }
   // The pixel of the bitmap drawn at the control's top left corner.
   Point2I getDrawShift() const;

   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   // The sign change between script and stored y (0 stays 0, never -0).
   static F32 flip(F32 y) { return 0.0f - y; }

   Point2F mRoot;   // y stored negated
   Point2F mOrigin; // y stored negated
   std::unique_ptr<GBitmap> mBitmap;
   GFXTexHandle mTexture;
};
