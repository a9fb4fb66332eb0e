// The model viewer's panels along the top of its screen, each a collapsible
// section ("Models", "Unit images", "Stats") holding a plain container with
// its controls:
//   ModelCtrl       the model and animation menus, the Scale, Num models and
//                   Spread fields and the "Set model" and "Set animation"
//                   buttons;
//   ImagesCtrl      the unit image menu, "Set image" and the list of mounted
//                   images, one row (ImageInstance) a slot 0..9 with its
//                   "remove image" button;
//   StatisticsCtrl  the texts of the scripts' metrics functions, every tick.
// A panel finds the viewer as its parent control and does nothing when the
// parent is none. Buttons run the viewer's operations, which may run scripts
// that delete the panel: every handler holds itself by a safe pointer.
// Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "gui/core/guiControl.h"
#include "platform/iTickable.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"

#include <map>
#include <string>
#include <vector>

namespace Thaumarchs
{
class Unit;

namespace Viewer
{
class GuiModelViewer;

// The name the three menus share (a look-up finds the last registered).
constexpr const char* MenuName = "GUI_I_Modelview_ModelNames";

// A number read like C's atoi and atof, in the "C" locale whatever the
// client's language.
S32 readInteger(const std::string& text);
F32 readFloat(const std::string& text);

class ModelCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(ModelCtrl);

   static constexpr S32 Width = 230;
   static constexpr S32 Height = 240;

   bool onAdd() override;
   void onRemove() override;

   // The animation menu becomes every sequence name of the unit's shape.
   void listAnimations(Unit* unit);
   void onSetModel();
   void onSetAnimation();

   const std::vector<std::string>& getModelNames() const { return mModelNames; }
   const std::vector<std::string>& getAnimationNames() const { return mAnimationNames; }
   GuiPopUpMenuCtrl* getModelMenu() const { return mModelMenu; }
   GuiPopUpMenuCtrl* getAnimationMenu() const { return mAnimationMenu; }
   GuiDynamicTextEdit* getScaleField() const { return mScale; }
   GuiDynamicTextEdit* getNumModelsField() const { return mNumModels; }
   GuiDynamicTextEdit* getSpreadField() const { return mSpread; }

private:
   bool fillContainer(GuiControl* container);
   void listModels();

   SimObjectPtr<GuiPopUpMenuCtrl> mModelMenu;
   SimObjectPtr<GuiCallbackButton> mSetModel;
   SimObjectPtr<GuiDynamicTextEdit> mScale;
   SimObjectPtr<GuiDynamicTextEdit> mNumModels;
   SimObjectPtr<GuiDynamicTextEdit> mSpread;
   SimObjectPtr<GuiMLTextCtrl> mLabel;
   SimObjectPtr<GuiPopUpMenuCtrl> mAnimationMenu;
   SimObjectPtr<GuiCallbackButton> mSetAnimation;
   SimObjectPtr<GuiCollapseCtrl> mSection;
   std::vector<std::string> mModelNames;
   std::vector<std::string> mAnimationNames;
};

class ImagesCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(ImagesCtrl);

   static constexpr S32 Width = 230;
   static constexpr S32 Height = 480;
   static constexpr S32 Slots = 10;
   static constexpr S32 RowHeight = 29;

   // One mounted image's row of the list.
   class ImageInstance : public GuiControl
   {
   public:
      typedef GuiControl Parent;
      DECLARE_CONOBJECT(ImageInstance);
      ImageInstance() = default;
      ImageInstance(ImagesCtrl* owner, S32 slot) : mSlot(slot), mOwner(owner) {}
      ~ImageInstance() override;

      // Fills the row with the name field and the "remove image" button.
      bool build(const std::string& name);
      void onRemoveImage();
      void deleteParts();

      S32 getSlot() const { return mSlot; }
      GuiDynamicTextEdit* getNameField() const { return mName; }
      GuiCallbackButton* getRemoveButton() const { return mRemove; }

   private:
      S32 mSlot = -1;
      SimObjectPtr<GuiDynamicTextEdit> mName;
      SimObjectPtr<GuiCallbackButton> mRemove;
      SimObjectPtr<ImagesCtrl> mOwner;
   };

   bool onAdd() override;
   void onRemove() override;

   // Mounts the image in the lowest free slot and lists it; nothing when
   // all ten slots are taken.
   void addImage(const std::string& name);
   void removeImage(S32 slot);
   void onSetImage();

   // The lowest slot the table does not hold, or -1.
   S32 freeSlot() const;
   std::vector<S32> getSlots() const;
   ImageInstance* getRow(S32 slot) const;
   const std::vector<std::string>& getImageNames() const { return mImageNames; }
   GuiPopUpMenuCtrl* getImageMenu() const { return mImageMenu; }
   GuiExScrollDummy* getList() const { return mList; }

private:
   bool fillContainer(GuiControl* container);
   void fitToList();

   SimObjectPtr<GuiPopUpMenuCtrl> mImageMenu;
   SimObjectPtr<GuiCallbackButton> mSetImage;
   SimObjectPtr<GuiCollapseCtrl> mSection;
   SimObjectPtr<GuiControl> mContainer;
   std::vector<std::string> mImageNames;
   SimObjectPtr<GuiExScrollDummy> mList;
   std::map<S32, SimObjectPtr<ImageInstance>> mRows;
};

class StatisticsCtrl : public GuiControl, public virtual ITickable
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(StatisticsCtrl);

   static constexpr S32 Width = 200;
   static constexpr S32 Height = 130;

   bool onAdd() override;
   void onRemove() override;

   void interpolate(F32) override {}
   // The metrics functions' texts, one a line.
   void tick() override;
   void advanceFrame(F32) override {}

   GuiMLTextCtrl* getText() const { return mText; }

private:
   SimObjectPtr<GuiCollapseCtrl> mSection;
   SimObjectPtr<GuiMLTextCtrl> mText;
};
} // namespace Viewer
} // namespace Thaumarchs
