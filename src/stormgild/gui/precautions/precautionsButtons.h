// The precautions screen's square icon buttons. GuiPrecautionsButton draws a
// frame picture over the icon (bronze, gold or silver by how the precaution
// targets; a default frame after every wake) and keeps its active state and
// tooltip in step with the player's points. GuiYourPrecautionsButton is one
// of the player's unused precautions on a page; GuiEnemyTargetsButton one
// identified enemy target, whose frame holds a chance bar.
//
// The owner (the tab page) and the precaution or target are held by safe
// pointers: a disconnect may delete the match's precautions and records, or
// the page, while the screen is open; a button whose precaution is gone is
// inactive and has a name-less tooltip. A click may run scripts that delete
// the button, so nothing of it is used after the owner is told. Main thread
// only.
#pragma once

#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"

#include <string>

namespace Thaumarchs
{
class GuiPrecautionsButton : public GuiExBitmapButtonCtrl
{
public:
   typedef GuiExBitmapButtonCtrl Parent;

   explicit GuiPrecautionsButton(GuiControl* owner = nullptr);
   ~GuiPrecautionsButton() override;
   DECLARE_CONOBJECT(GuiPrecautionsButton);

   // Stores the precaution and loads the frame of its targeting (unchanged
   // for a targeting outside 1 to 3).
   void setPrecaution(GameServer::Precaution* precaution);
   GameServer::Precaution* getPrecaution() const { return mPrecaution; }
   GuiControl* getOwner() const { return mOwner; }

   // Active when the points pay the precaution's cost; the tooltip rebuilt.
   void refresh(U32 points, U32 maxPoints);
   // True when the cost lies below the points.
   bool costsLessThan(U32 points, U32 maxPoints) const;
   // The tooltip (null when none was set or it was cleared).
   ScheduledTooltip* getTooltip() const { return mCarrier.tooltip.get(); }
   // The frame picture last asked for (empty after a sleep).
   const std::string& getFramePicture() const { return mFramePicture; }

   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;

   static constexpr const char* DefaultFrame =
       "vexa/client/gui/precautions/precaution_button_frame_default";

protected:
   void loadFrame(const char* picture);

   SimObjectPtr<GuiControl> mOwner;
   GFXTexHandle mFrameTexture;
   std::string mFramePicture;
   SimObjectPtr<GameServer::Precaution> mPrecaution;
};

class GuiYourPrecautionsButton : public GuiPrecautionsButton
{
public:
   typedef GuiPrecautionsButton Parent;

   explicit GuiYourPrecautionsButton(GuiControl* owner = nullptr) : Parent(owner) {}
   DECLARE_CONOBJECT(GuiYourPrecautionsButton);

   // Toggles when active; then, active or not, tells the owning page.
   void onMouseUp(const GuiEventInfo& event) override;
};

class GuiEnemyTargetsButton : public GuiPrecautionsButton
{
public:
   typedef GuiPrecautionsButton Parent;

   explicit GuiEnemyTargetsButton(GuiControl* owner = nullptr) : Parent(owner) {}

   // The target (a UnitType, Ability or EquippedItem record), its kind
   // (PrecautionTargetKind) and the turn's value for it.
   void setTarget(SimObject* target, S32 kind, S32 value);
   SimObject* getTarget() const { return mTarget; }
   S32 getKind() const { return mKind; }
   S32 getValue() const { return mValue; }

   bool onWake() override;
   // Ignored while inactive; else toggles and tells the owning page.
   void onMouseUp(const GuiEventInfo& event) override;

   static constexpr const char* TargetFrame =
       "vexa/client/gui/precautions/precaution_button_frame_progress";

private:
   SimObjectPtr<SimObject> mTarget;
   S32 mKind = 0;
   S32 mValue = 0;
};

// A new button's look by its script fields: the icon, the kit's hover,
// inactive and pressed pictures, the precautions' latched picture, and
// "pressable".
void setPrecautionButtonLook(GuiPrecautionsButton* button, const std::string& icon);

// The tooltip of a precaution button: the name, and when affordable the
// targeting, effects and cost, else the cost and the cannot-afford line.
std::string precautionButtonTooltip(const GameServer::Precaution& precaution, bool affordable);
} // namespace Thaumarchs
