// SceneGraph: the scene traversal of the client or the server. The engine keeps
// one of each; the start-up creates them with their scene roots. This first
// form keeps its objects and lets each draw itself (renderScene); culling,
// zones and the render bins come with the scene graph itself.
#pragma once

#include "core/vector.h"

class SceneObject;

class SceneGraph
{
public:
   explicit SceneGraph(bool isClient) : mIsClient(isClient) {}
   ~SceneGraph();

   bool isClient() const { return mIsClient; }
   bool addObjectToScene(SceneObject* object);
   void removeObjectFromScene(SceneObject* object);
   U32 getObjectCount() const { return mObjects.size(); }

   // Renders the scene from the device's current world, view and projection
   // into the current render target: every object whose type mask meets the
   // mask draws itself, in the order they were added.
   void renderScene(U32 objectMask);
   // Set while a mirrored reflection pass (a dynamic cube map's faces) draws.
   bool isReflectPass() const { return mReflectPass; }
   void setReflectPass(bool reflectPass) { mReflectPass = reflectPass; }
   // How far the scene is drawn; the 3D view sets its far plane every frame.
   // A change marks the distance changed until clearVisibleDistanceChanged.
   void setVisibleDistance(F32 distance)
   {
      mVisibleDistanceChanged = mVisibleDistanceChanged || distance != mVisibleDistance;
      mVisibleDistance = distance;
   }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   bool isVisibleDistanceChanged() const { return mVisibleDistanceChanged; }
   void clearVisibleDistanceChanged() { mVisibleDistanceChanged = false; }

private:
   bool mIsClient;
   bool mReflectPass = false;
   F32 mVisibleDistance = 500.0f;
   bool mVisibleDistanceChanged = false;
   Vector<SceneObject*> mObjects;
};

extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
