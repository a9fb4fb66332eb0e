// CustomizeFrame ("CustomizationFrame"): the left pane of the management
// frame's customisation mode, where a new player chooses the hero's look
// before the first login completes: gender (two radio buttons), pattern
// (two browse buttons, inactive on this screen), the soul colour (a palette
// of up to sixteen variations of the pattern), the hero's name and buttons
// that turn the model. Both gender models stand on a floor in a small scene
// with a sky and a sun; the preview window ("CustomizeWindow") looks at the
// chosen one. Every change is applied to both models; sendCustomization
// hands the choice to the game-server connection, which sends it with its
// next login.
//
// Choices step cyclically; a list without entries (no heads, no patterns,
// a pattern without variations) does not step. The turn buttons, the name
// entry and its label are placed beside the frame (in its parent) at the
// first wake and kept, with the typed name, through later wakes.
//
// Main thread only; scripts run by registrations may delete anything: the
// frame holds itself by safe pointers around them.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "platform/iTickable.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/utility/customizationCatalogue.h"

#include <memory>
#include <string>
#include <vector>

class GuiMLTextCtrl;
class TSStatic;
class Sun;

namespace Thaumarchs
{
class GuiDropshadowText;
class GuiDynamicTextEdit;
class Unit;
class UnitCustomizeData;

// The pictures a gender or colour button draws over its icon.
class CustomizeChoiceButton : public GuiButtonBaseCtrl
{
public:
   typedef GuiButtonBaseCtrl Parent;

   bool onAdd() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void setRadioState(bool on) { mStateOn = on; }

protected:
   // The icon's and frame's picture names.
   virtual std::string iconPath() const = 0;
   virtual const char* framePath() const = 0;
   // Whether the icon fills the button (else drawn at its own size).
   virtual bool stretchesIcon() const = 0;

   GFXTexHandle mIcon;
   GFXTexHandle mHover;
   GFXTexHandle mPressed;
   GFXTexHandle mFrame;
};

class GenderButton : public CustomizeChoiceButton
{
public:
   typedef CustomizeChoiceButton Parent;
   DECLARE_CONOBJECT(GenderButton);

   bool onAdd() override;
   void onMouseUp(const GuiEventInfo& event) override;

   bool mFemale = false;

protected:
   std::string iconPath() const override;
   const char* framePath() const override;
   bool stretchesIcon() const override { return true; }
};

class ColorButton : public CustomizeChoiceButton
{
public:
   typedef CustomizeChoiceButton Parent;
   DECLARE_CONOBJECT(ColorButton);

   void onMouseUp(const GuiEventInfo& event) override;

   S32 mIndex = 0;
   std::string mIconPath;

protected:
   std::string iconPath() const override { return mIconPath; }
   const char* framePath() const override;
   bool stretchesIcon() const override { return false; }
};

// Steps one choice of the frame (its option) forward or backward.
class CustomizeButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(CustomizeButton);

   void onMouseUp(const GuiEventInfo& event) override;

   bool mForward = false;
   S32 mOption = -1;
};

// Turns the customisation's model while held (0 right, 1 left, 2 reset).
class RotationButton : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(RotationButton);

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;

   S32 mRotation = 0;
};

class CustomizeFrame : public GuiResizableBox, public virtual ITickable
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(CustomizeFrame);

   static constexpr S32 PaletteSize = 16;
   static constexpr const char* EmptyColour = "vexa/client/gui/lobby/images/armyhq/color_empty.png";
   // The choices stepOption moves.
   enum Option : S32
   {
      OptionHead = 1,
      OptionPattern = 6,
      OptionColour = 7,
      OptionPatternAlso = 8,
   };
   using enum HeroTurnMode;

   CustomizeFrame();
   ~CustomizeFrame() override;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32 seconds) override;

   void sendCustomization();
   void selectGender(bool female);
   void stepOption(S32 option, bool forward);
   void loadCatalogue();
   void applyCustomization();
   void buildPalette();

   // The management frame shows the name entry only for a new hero.
   void showNameEntry(bool shown);
   bool isNameEntryShown() const { return mNameEntryShown; }

   bool isFemaleCurrent() const;
   Unit* getMaleModel() const;
   Unit* getFemaleModel() const;
   Unit* getCurrentModel() const;
   Unit* getGround() const;
   TSStatic* getSky() const;
   Sun* getSun() const;
   const std::shared_ptr<UnitCustomizeData>& getCustomization() const { return mCustomization; }
   const std::vector<SimObjectPtr<ColorButton>>& getColourButtons() const { return mColourButtons; }
   GenderButton* getFemaleButton() const { return mFemaleButton; }
   GenderButton* getMaleButton() const { return mMaleButton; }
   CustomizeButton* getPatternLeft() const { return mPatternLeft; }
   CustomizeButton* getPatternRight() const { return mPatternRight; }
   GuiDynamicTextEdit* getNameEdit() const;
   GuiDropshadowText* getNameLabel() const;
   RotationButton* getReset() const { return mReset; }

   S32 mPatternIndex = 0;
   S32 mVariationCount = 0;
   S32 mColourIndex = 0;
   S32 mHeadIndex = 0;
   S32 mRotationMode = ResetTurn;

private:
   void createSun();
   void buildWakeControls();
   Unit* makeModel(S32 unitId, const char* model, const char* prefix, const Point3F& position);
   // The variation count of the chosen pattern; 0 without one.
   S32 chosenVariations() const;

   CustomizationCatalogue mCatalogue;
   std::vector<CustomizationCatalogue::Pattern> mPatterns;
   std::vector<std::string> mHeads;
   std::shared_ptr<UnitCustomizeData> mCustomization;
   SimObjectPtr<SimObject> mMaleModel;
   SimObjectPtr<SimObject> mFemaleModel;
   SimObjectPtr<SimObject> mCurrentModel;
   SimObjectPtr<SimObject> mGround;
   SimObjectPtr<SimObject> mSky;
   SimObjectPtr<SimObject> mSun;
   SimObjectPtr<GenderButton> mFemaleButton;
   SimObjectPtr<GenderButton> mMaleButton;
   SimObjectPtr<CustomizeButton> mPatternLeft;
   SimObjectPtr<CustomizeButton> mPatternRight;
   std::vector<SimObjectPtr<ColorButton>> mColourButtons;
   SimObjectPtr<GuiMLTextCtrl> mGenderLabel;
   SimObjectPtr<GuiMLTextCtrl> mPatternLabel;
   SimObjectPtr<GuiMLTextCtrl> mColourLabel;
   SimObjectPtr<RotationButton> mTurnLeft;
   SimObjectPtr<RotationButton> mTurnRight;
   SimObjectPtr<RotationButton> mReset;
   SimObjectPtr<GuiControl> mNameEdit;
   SimObjectPtr<GuiControl> mNameLabel;
   bool mNameEntryShown = false;
};
} // namespace Thaumarchs
