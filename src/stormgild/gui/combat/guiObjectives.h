// GuiObjectives: one row of the battle's objectives list, the status icon
// of a mission objective and its text beside it. The row follows the
// objective every frame (its text and status may change while it shows)
// and sizes itself to icon and text. The three icons are shared by all rows
// and live while at least one row exists.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/unit/objectives.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"


namespace Thaumarchs
{

class GuiObjectives : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiObjectives);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GuiMLTextCtrl* getTextCtrl() const;
   // The shared icon of a status, null for Inactive or when not loaded.
   static GFXTextureObject* iconFor(S32 status);

private:
   void uncount();

   SimObjectPtr<GuiMLTextCtrl> mTextCtrl;
   SimObjectPtr<Objectives> mObjective;
   S32 mObjectiveId = 0;
   bool mCounted = false;
};
} // namespace Thaumarchs
