// Markers on the battlefield, client-only objects that are never ghosted.
//
// WaypointMarker: one rally flag shape drawn at every point of its list (a
// protection location's rally point, a squad's path). Its owner decides when
// it shows (setVisible; hidden after adding). Its box is huge so that the
// scene never culls it; the flags are drawn once per render pass.
//
// MoveMarker: a shape the scripts place on the ground and start with
// "playAnimation"; it plays the shape's first sequence once and hides itself
// at its end. A shape without sequences stays shown. Main thread only.
#pragma once

#include "game/objects/tsStatic.h"
#include "platform/iTickable.h"
#include "sim/sceneObject.h"

#include <memory>
#include <vector>

class TSShape;
class TSShapeInstance;
class TSThread;

namespace Thaumarchs
{
class WaypointMarker : public SceneObject
{
public:
   typedef SceneObject Parent;

   static constexpr const char* FlagShapeFile = "vexa/data/NewShapes/World/rally_flag/rally_flag.dts";

   WaypointMarker();
   ~WaypointMarker() override;

   // Fails for an object that is not client-only or when the flag shape
   // does not load.
   bool onAdd() override;
   void onRemove() override;

   void setVisible(bool visible) { mVisible = visible; }
   bool isVisible() const { return mVisible; }
   void clearFlags() { mFlagPoints.clear(); }
   // A flag standing on the client's ground at (p.x, p.y), raised by p.z.
   void addFlag(const Point3F& p);
   const std::vector<Point3F>& getFlagPoints() const { return mFlagPoints; }

   void getRenderDescriptor(RenderDescriptor*) override {}
   // Once per pass, while visible and seen (reflection passes excepted).
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   // Draws the shape at every flag point under the render transform's
   // rotation and the scale; lit and animated when asked.
   void renderFlags(bool lit);

private:
   Resource<TSShape> mShape;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   bool mVisible = false;
   std::vector<Point3F> mFlagPoints;
};

class MoveMarker : public TSStatic, public virtual ITickable
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(MoveMarker);

   MoveMarker();

   bool onAdd() override;
   void onRemove() override;
   // Shows the marker and starts its sequence from the beginning.
   void playAnimation();
   TSThread* getThread() const { return mThread; }

   void interpolate(F32) override {}
   void tick() override {}
   // Advances the sequence; at its end the marker hides.
   void advanceFrame(F32 seconds) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;

private:
   TSThread* mThread = nullptr; // owned by the shape instance
};
} // namespace Thaumarchs
