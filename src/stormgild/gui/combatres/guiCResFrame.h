// GuiCResFrame: the base of every frame of the combat result screen
// (guiFrameCombatRes.h): an 800 x 600 page with a background (red after a
// defeat, blue after a victory), a top banner, a heading, the quoted result
// message, a subtitle, three column headings over the rows, a hidden note
// (such as the empty-list text), the scrolled rows ("GUI_CR_Gains",
// guiCResRows.h) and the next button, which calls onCombatResNext. Each
// frame class fills itself from the combat resolution in setResolution and
// records the player's choices in mChoices. The first time a frame is shown
// it adds mExtraTime to the screen's count-down, never again. Children are
// held by safe pointers; main thread only.
#pragma once

#include <cstddef>

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/combatres/combatResChoices.h"

namespace Thaumarchs::GameServer
{
class CombatResolutionInit;
struct MatchPlayer;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs
{
class GuiCResObjectContainer;

class GuiCResFrame : public GuiControl
{
public:
   typedef GuiControl Parent;

   // The frame's fixed size.
   static constexpr S32 Width = 800;
   static constexpr S32 Height = 600;
   // The most rows a frame lists (unit types, looted items); the server's
   // further entries are left out, so that a flood of them cannot stall the
   // screen.
   static constexpr size_t MaxRows = 100;

   // defeated: 1 when the local player lost, 0 when they won.
   explicit GuiCResFrame(S32 defeated);

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Fills the frame from the combat resolution and the local player's
   // record (either may be null).
   virtual void setResolution(const GameServer::CombatResolutionInit* resolution,
                              GameServer::MatchPlayer* player) = 0;

   const CombatResChoices& getChoices() const { return mChoices; }
   CombatResChoices& getChoices() { return mChoices; }
   S32 getExtraTime() const { return mExtraTime; }
   bool wasShown() const { return mShown; }
   S32 isDefeated() const { return mDefeated; }
   GuiMLTextCtrl* getTitle() const { return mTitle; }
   GuiMLTextCtrl* getMessage() const { return mMessage; }
   GuiMLTextCtrl* getSubtitle() const { return mSubtitle; }
   GuiMLTextCtrl* getColumnText(U32 index) const
   {
      return index < 3 ? mColumnTexts[index].getObject() : nullptr;
   }
   GuiMLTextCtrl* getNote() const { return mNote; }
   GuiCallbackButton* getNextButton() const { return mNextButton; }
   GuiCResObjectContainer* getRows() const { return mRows; }
   // The next button's action: onCombatResNext.
   void onNextPressed();

protected:
   // Releases the frame's textures and deletes its own controls (without
   // the GuiControl removal), for subclasses that remove in their own order.
   void removeFrameControls();

   S32 mDefeated = 0;
   SimObjectPtr<GuiMLTextCtrl> mTitle;
   SimObjectPtr<GuiMLTextCtrl> mMessage;
   SimObjectPtr<GuiMLTextCtrl> mSubtitle;
   SimObjectPtr<GuiMLTextCtrl> mColumnTexts[3];
   SimObjectPtr<GuiMLTextCtrl> mNote;
   SimObjectPtr<GuiCallbackButton> mNextButton;
   SimObjectPtr<GuiCResObjectContainer> mRows;
   CombatResChoices mChoices;
   S32 mExtraTime = 0; // milliseconds
   GFXTexHandle mBackground;
   GFXTexHandle mBanner;
   bool mShown = false;
};
} // namespace Thaumarchs
