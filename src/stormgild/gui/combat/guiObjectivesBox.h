// GuiObjectivesBox: the battle's fading list of mission objectives, the
// box named "GUI_C_Objectives". One GuiObjectivesObjective row per
// objective (an 18 x 18 status icon and a wrapped line of text), stacked
// from the top in ascending objective id; the box grows upwards, its bottom
// edge 150 pixels above the bottom of the screen.
//
// The match adds a row when an objective is announced and changes its icon
// when the objective is completed or failed (the ObjectivesScreen interface
// it finds the box by). The objectives button ("GUI_C_ObjectivesButton", a
// GuiPressableButton) fades the box in when pressed and out when released
// (startFade); while the box is not fading in, a new objective makes that
// button flash, and fading in stops the flash. The button is looked up by
// name at each use: a missing one only skips the flashing.
//
// The fade runs over 8 ticks of 32 ms (the Fadable mix-in); the box hides
// itself at the end of a fade-out. The rows are the box's children and go
// with it.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/kit/fadable.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <map>
#include <string>

namespace Thaumarchs
{
class GuiObjectivesBox;

// One objective: its status icon at the top left and its text beside it.
// The row's height follows the text (text height + 8).
class GuiObjectivesObjective : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiObjectivesObjective);

   static constexpr S32 IconSize = 18;
   // The text's place in the row and how much narrower than the row it is.
   static constexpr S32 TextX = 24;
   static constexpr S32 TextY = 2;
   static constexpr S32 TextMargin = 48;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The text and the status icon's picture; the row takes the text's
   // height + 8.
   void setContent(const char* text, const char* iconPath);
   void setCompleted();
   void setFailed();

   GuiMLTextCtrl* getTextCtrl() const { return mText; }
   GFXTextureObject* getIcon() const { return mIcon; }
   const std::string& getIconPath() const { return mIconPath; }

private:
   void setIcon(const char* iconPath);
   GuiObjectivesBox* getBox() const;

   SimObjectPtr<GuiMLTextCtrl> mText;
   GFXTexHandle mIcon;
   std::string mIconPath;
};

class GuiObjectivesBox : public GuiResizableBox,
                         public Fadable,
                         public GameServer::ObjectivesScreen
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiObjectivesBox);

   // Ticks of a fade in either direction.
   static constexpr S32 FadeTicks = 8;
   // Where the rows start, and the space below the last one.
   static constexpr S32 RowsLeft = 12;
   static constexpr S32 RowsTop = 12;
   static constexpr S32 RowsBottom = 16;
   // The box's bottom edge above the screen's bottom.
   static constexpr S32 BottomGap = 150;

   static const char* const IconNew;
   static const char* const IconCompleted;
   static const char* const IconFailed;
   static const char* const ButtonName;
   static const char* const FlashProfile;

   bool onWake() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void addObjective(const char* text, U32 objectiveId, const char* iconPath);
   // False (and nothing changed) for an id without a row.
   bool setObjectiveCompleted(U32 objectiveId);
   bool setObjectiveFailed(U32 objectiveId);
   // The objectives button's new pressed state: true fades in, false out.
   void startFade(bool fadeIn);
   void layoutRows();

   bool isFadingIn() const { return mFadingIn; }
   // The alpha the box and its rows draw with now (0..255).
   U8 getDrawAlpha() const;
   // The fade value as the rows' texts take it (1 is opaque).
   F32 getTextAlpha() const;
   // The row of an id, or null.
   GuiObjectivesObjective* findRow(U32 objectiveId) const;
   U32 getRowCount() const { return U32(mObjectives.size()); }

   // The match's side (ObjectivesScreen).
   bool acceptFailed(Objectives& objective) override;
   bool acceptCompleted(Objectives& objective) override;
   void showNotice(const std::string& icon, const std::string& text, S32 objectId) override;

private:
   // The rows in ascending id order; the rows are children of the box.
   std::map<U32, SimObjectPtr<GuiObjectivesObjective>> mObjectives;
   bool mFadingIn = false;
};
} // namespace Thaumarchs
