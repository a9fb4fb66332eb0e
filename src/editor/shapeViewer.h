// The shape viewer: a developer tool that loads ".dts" files into the
// running client and shows them from a camera of its own.
//
// Scripts load shapes with the global "show..." functions; each becomes a
// client-only scene object, ShowTSShape, with its own animation threads,
// kept in the root group and in the set "showSet". ShowTSCtrl is the 3D
// view: it draws the client scene from the viewer's camera, which flies
// freely or orbits the current shape (the last one added). The movement
// variables ("$showForwardAction" ... "$showYaw") are bound to the viewer's
// state; key bindings set them. The screen's controls are looked up by
// name each time they are needed and a missing one skips its part:
// "threadList", "sequenceList" (text lists), "showDetailSlider",
// "threadPosition", "transitionPosition", "transitionSignal",
// "showScaleValue", "emapAlpha" and the colour sliders "ambH", "ambS",
// "ambV", "diffH", "diffS", "diffV".
//
// Scripts beside a shape ("<name>.cs" and the directory's "materials.cs")
// run through the console's "exec", so only what exec accepts from the
// resource tree runs. Sequences are added through a TSShapeConstructor
// whose fields are set directly: no name is formatted into script text.
//
// All state is process-wide and main-thread only. The client's frame
// processing calls ShapeViewer::advance with the elapsed milliseconds.
#pragma once

#include "gui/core/guiTSCtrl.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "sim/sceneObject.h"

#include <memory>
#include <string>
#include <vector>

class TSShapeInstance;
class TSThread;

class ShowTSShape : public SceneObject
{
public:
   typedef SceneObject Parent;

   // Runs the shape's scripts and loads it; getInstance() is null when the
   // file did not give a shape.
   explicit ShowTSShape(const char* shapeName);
   ~ShowTSShape() override;

   bool onAdd() override;
   void onRemove() override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;

   // The point's z follows the terrain while the shape sticks to it.
   void setPosition(const Point3F& point);
   // The rotation acts in the shape's own frame.
   void transformBy(const MatrixF& matrix);
   // The frame's animation: threads, ground motion, nodes.
   void advance(U32 elapsedMs);

   // Nothing for a shape without sequences.
   void newThread();
   // Nothing for an index out of range.
   void deleteThread(S32 index);
   bool isValidThread(S32 index) const { return index >= 0 && index < S32(mThreads.size()); }
   U32 threadCount() const { return U32(mThreads.size()); }
   TSThread* getThread(S32 index) const { return mThreads[size_t(index)]; }
   bool isPlaying(S32 index) const { return mPlay[size_t(index)]; }
   void setPlaying(S32 index, bool play) { mPlay[size_t(index)] = play; }
   F32 getTimeScale(S32 index) const { return mTimeScales[size_t(index)]; }
   void setTimeScale(S32 index, F32 scale) { mTimeScales[size_t(index)] = scale; }

   TSShapeInstance* getInstance() const { return mInstance.get(); }
   const char* getShapeName() const { return mShapeName.c_str(); }
   const Point3F& getCentre() const { return mCentre; }
   const MatrixF& getShapeTransform() const { return mTransform; }
   F32 getRadius() const;
   void toggleAnimateGround() { mAnimateGround = !mAnimateGround; }
   void toggleStickToTerrain() { mStickToTerrain = !mStickToTerrain; }
   bool getAnimateGround() const { return mAnimateGround; }
   bool getStickToTerrain() const { return mStickToTerrain; }

private:
   void drawShape(SceneState* state);
   // The detail from "$showAutoDetail" and the "showDetailSlider".
   void chooseDetail();

   std::string mShapeName;
   std::unique_ptr<TSShapeInstance> mInstance;
   std::vector<TSThread*> mThreads; // owned by the instance
   std::vector<bool> mPlay;
   std::vector<F32> mTimeScales;
   MatrixF mTransform;
   Point3F mCentre{0, 0, 0};
   F32 mTimeMultiplier = 1.0f;
   bool mAnimateGround = false;
   bool mStickToTerrain = true;
   SceneState* mLastState = nullptr;
   S32 mLastPass = -1;
};

class ShowTSCtrl : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(ShowTSCtrl);

   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;
};

namespace ShapeViewer
{
// The viewer's process-wide state.
struct State
{
   ShowTSShape* current = nullptr; // cleared by the shape's removal
   Point3F cameraPos{10, 10, 10};
   MatrixF cameraMatrix;
   F32 forward = 0, backward = 0, up = 0, down = 0, left = 0, right = 0;
   F32 movementSpeed = 1.0f;
   F32 pitch = 0, yaw = 0;
   F32 turnLeft = 0, turnRight = 0;
   bool keyboardMode = false;
   const Point3F* orbitPoint = nullptr; // a shape's centre; null = free flight
   F32 orbitDist = 10.0f;
   F32 minOrbitDist = 1.0f;
   F32 maxAngleStep = 0.2f;
   Point3F lightVector{0.57f, 0.57f, -0.57f};
   Point3F lightColour{0.9f, 0.9f, 0.9f};
   Point3F ambientColour{0.2f, 0.2f, 0.2f};
   F32 emapAlpha = 0.0f;
   bool glowSetUp = false;
   bool colourControlsSetUp = false;
};

State& state();
// Binds the movement variables and resets the state (start-up).
void init();
// The frame step.
void advance(U32 elapsedMs);
// The camera matrix from pitch, yaw and position, stored and returned.
const MatrixF& cameraMatrix();
// Orbit the point; without keepDistance the distance is the point's depth
// in front of the camera. Never nearer than the minimum orbit distance.
void setOrbit(const Point3F& point, bool keepDistance);
void orbitCurrent();
void updateThreadControls();
void setDetailSlider();

// Standard HSV: hue in degrees, the rest in 0..1, channels red, green, blue.
Point3F hsvToRgb(const Point3F& hsv);
Point3F rgbToHsv(const Point3F& rgb);
} // namespace ShapeViewer

void registerShapeViewerFunctions();
