// The model viewer: a developer tool inside the client ("--models") that
// shows one unit model of the model table, repeated in two rows, on an
// optional textured ground square under a fixed sun, with the lobby's orbit
// camera. Panels at the top choose the model, its animation, scale and
// spacing (ModelCtrl), mount unit images on the models (ImagesCtrl) and show
// the scripts' frame-rate and particle statistics (StatisticsCtrl).
//
// Before it builds its scene the viewer runs a fixed list of scripts (the
// model table, the mission's client functions, effect datablocks, metrics);
// one that is missing is reported and skipped. Every model and every script
// call is reached through a safe pointer: a script may delete the viewer, a
// panel or any model, and the viewer then stops where it is.
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "math/mPoint.h"

#include <memory>
#include <string>
#include <vector>

class Sun;

namespace Thaumarchs
{
class CallbackTimer;
class GuiCallbackCheckBox;
class LobbyRenderWindow;
class Unit;

namespace Viewer
{
class Grid;
class ImagesCtrl;
class ModelCtrl;
class StatisticsCtrl;

class GuiModelViewer : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiModelViewer);

   // The scripts the set-up runs, in order.
   static const std::vector<std::string>& setupScripts();
   static constexpr const char* GroundTexture = "vexa/data/viewer/test_ground.png";
   // Fixed parts of the scene.
   static constexpr S32 PanLimit = 50;
   static constexpr F32 MaxDistance = 100.0f;
   static constexpr F32 MinDistance = 5.0f;
   static constexpr F32 PanSpeed = 5.0f;

   GuiModelViewer();
   ~GuiModelViewer() override;

   bool onAdd() override;
   void onRemove() override;

   // Replaces the shown models by numModels new units of the model.
   void setModel(const std::string& name);
   void setModelScale(F32 scale);
   void setAnimation(const std::string& name);
   // Mounts the unit image of that name in the slot of every model;
   // an unknown name mounts nothing.
   void addImage(const std::string& name, S32 slot);
   void removeImage(S32 slot);
   // Every frame: the models' animations and mounted effects.
   void advanceModels(F32 seconds);
   void onDisplayGround(bool on);
   // The check box set to on through its action path, then onDisplayGround.
   void showGround(bool on);

   // Where the model of that index stands: two rows (y = -s/2 and +s/2),
   // two models a column, the columns s apart and centred on x = 0 for an
   // even count (n models, spread s).
   Point3F getModelPosition(S32 index) const;
   void setNumModels(S32 count) { mNumModels = count; }
   void setSpread(F32 spread) { mSpread = spread; }
   S32 getNumModels() const { return mNumModels; }
   F32 getSpread() const { return mSpread; }

   // The models shown that still exist, in creation order.
   std::vector<Unit*> getModels() const;
   LobbyRenderWindow* getView() const;
   Grid* getGrid() const;
   ModelCtrl* getModelCtrl() const;
   ImagesCtrl* getImagesCtrl() const;
   StatisticsCtrl* getStatisticsCtrl() const;
   GuiCallbackCheckBox* getGroundCheckBox() const;

   // The viewer that holds control as a child, or null.
   static GuiModelViewer* ofChild(const GuiControl* control);

private:
   void runSetupScripts();
   bool makeView(const Point2I& screen);
   void makeSun();
   void makeGrid();
   bool makePanels();
   bool makeGroundCheckBox(const Point2I& screen);
   void startTimer();
   void deleteModels();
   Unit* makeModel(const std::string& name, S32 index);

   SimObjectPtr<LobbyRenderWindow> mView;
   SimObjectPtr<Sun> mSun;
   std::vector<SimObjectPtr<Unit>> mModels;
   S32 mNumModels = 1;
   F32 mSpread = 2.0f;
   SimObjectPtr<Grid> mGrid;
   SimObjectPtr<ModelCtrl> mModelCtrl;
   SimObjectPtr<ImagesCtrl> mImagesCtrl;
   SimObjectPtr<StatisticsCtrl> mStatisticsCtrl;
   SimObjectPtr<GuiCallbackCheckBox> mGroundCheckBox;
   std::shared_ptr<CallbackTimer> mTimer;
};
} // namespace Viewer
} // namespace Thaumarchs
