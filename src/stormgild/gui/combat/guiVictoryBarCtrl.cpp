/*
 * Draws a left-to-right colour gradient with a black marker over it, from colours and points that
 * scripts supply. Each script method only stores a value; onRender reads the stored fields afresh
 * at every frame and asks markerX for the marker's place, so the setters can come in any order and
 * nothing has to be recomputed when one is called.
 */
#include "stormgild/gui/combat/guiVictoryBarCtrl.h"

#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "platform/platformString.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiVictoryBarCtrl);

S32 GuiVictoryBarCtrl::markerX(S32 x) const
{
   const F32 width = F32(getExtent().x);
   // Returns early because the formula below would divide by zero.
   if (mMaxPoints == 0)
      return S32(F32(x) + width * 0.5f);
   const F32 lead = F32(mPointsRight) - F32(mPointsLeft) + F32(mMaxPoints);
   // The lead was shifted by mMaxPoints, so -max..+max becomes 0..2*max. With a maximum of 100, 20
   // points left, 70 right and a width of 200, lead is 150 and the marker lands at x + 150.
   return S32(F32(x) + width * lead / (2.0f * F32(mMaxPoints)));
}

void GuiVictoryBarCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setTexture(0, nullptr);

   const F32 x = F32(offset.x), y = F32(offset.y);
   const F32 right = x + F32(getExtent().x), bottom = y + F32(getExtent().y);
   const F32 m = F32(markerX(offset.x));
   // Two triangles for the gradient, then two for the marker; being later in the list, the marker
   // covers the gradient.
   GFX::primBegin(GFXTriangleList, 12);
   GFX::primColorF(mColorLeft);
   GFX::primVertex2f(x, y);
   GFX::primVertex2f(x, bottom);
   GFX::primColorF(mColorRight);
   GFX::primVertex2f(right, bottom);
   GFX::primVertex2f(right, bottom);
   GFX::primVertex2f(right, y);
   GFX::primColorF(mColorLeft);
   GFX::primVertex2f(x, y);
   GFX::primColor3i(0, 0, 0);
   GFX::primVertex2f(m - 2, y);
   GFX::primVertex2f(m - 2, bottom);
   GFX::primVertex2f(m + 2, bottom);
   GFX::primVertex2f(m + 2, bottom);
   GFX::primVertex2f(m + 2, y);
   GFX::primVertex2f(m - 2, y);
   GFX::primEnd();

   drawChildren(offset, updateRect);
}

// Three numbers of the text; those it does not give are 0.
ColorF readBarColor(const char* text, F32 alpha)
{
   F32 rgb[3] = {0.0f, 0.0f, 0.0f};
   strScan(text, "%f %f %f", &rgb[0], &rgb[1], &rgb[2]);
   return ColorF(rgb[0], rgb[1], rgb[2], alpha);
}

ConsoleMethod(GuiVictoryBarCtrl, setColorLeft, void, 3, 3, "(\"red green blue\")")
{
   object->mColorLeft = readBarColor(argv[2]);
}

ConsoleMethod(GuiVictoryBarCtrl, setColorRight, void, 3, 3, "(\"red green blue\")")
{
   object->mColorRight = readBarColor(argv[2]);
}

ConsoleMethod(GuiVictoryBarCtrl, setPointsLeft, void, 3, 3, "(points)")
{
   object->mPointsLeft = strToInt(argv[2]);
}

ConsoleMethod(GuiVictoryBarCtrl, setPointsRight, void, 3, 3, "(points)")
{
   object->mPointsRight = strToInt(argv[2]);
}

ConsoleMethod(GuiVictoryBarCtrl, setMaxPoints, void, 3, 3, "(points)")
{
   object->mMaxPoints = strToInt(argv[2]);
}
} // namespace Thaumarchs
