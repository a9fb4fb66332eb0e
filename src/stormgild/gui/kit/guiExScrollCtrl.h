// GuiExScrollCtrl: the game's scroll container. It scrolls as the engine's
// does but draws only its vertical bar and its content: no profile border,
// no horizontal bar and no bar corner, even when the content is wider.
#pragma once

#include "gui/controls/guiScrollCtrl.h"

namespace Thaumarchs
{
class GuiExScrollCtrl : public GuiScrollCtrl
{
public:
   typedef GuiScrollCtrl Parent;
   DECLARE_CONOBJECT(GuiExScrollCtrl);

   void onRender(Point2I offset, const RectI& updateRect) override;
};
} // namespace Thaumarchs
