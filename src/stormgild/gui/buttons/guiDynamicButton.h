// GuiDynamicButton: the game's text button. Each of its five states (normal,
// hover, down, inactive, pressed) is drawn from three pieces, files
// name + "_l_n", "_m_n", "_r_n" and so on, and the button's width follows
// its caption: left cap + caption + right cap, as high as the normal left
// cap. The caption is a markup text child, "<color:ffffff>" + text while
// active and "<color:909090>" + text while not, centred on the button.
//
// Setting "bitmap" writes the bitmap button's own name (the first field of
// that name); wake hands it to setBitmap, which keeps it as the pieces'
// base name. Pieces load at wake, only into empty handles, and are released
// at sleep; a missing piece is simply not drawn.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiPressableButton.h"

#include <string>

namespace Thaumarchs
{
class GuiDynamicButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;

   GuiDynamicButton();
   ~GuiDynamicButton() override;
   DECLARE_CONOBJECT(GuiDynamicButton);
   static void registerFields();

   // Sets the caption and sizes the button to it.
   void setText(const char* text);
   // Activates the control and recolours the caption.
   void setActive(bool active);
   GuiMLTextCtrl* getTextCtrl() const { return mTextCtrl; }
   const ThreePieces& getPieces(KitDrawState state) const { return mPieces[state]; }

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void setBitmap(const char* name) override;

private:
   void releasePieces();

   ThreePieces mPieces[KitStateCount]; // in KitDrawState order
   SimObjectPtr<GuiMLTextCtrl> mTextCtrl;
   std::string mActiveTextPrefix;
   std::string mInactiveTextPrefix;
   StringTableEntry mPieceBitmapName = nullptr;
};
} // namespace Thaumarchs
