// SceneGraph: the scene traversal of the client or the server. The engine keeps
// one of each; the start-up creates them with their scene roots.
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

private:
   bool mIsClient;
   Vector<SceneObject*> mObjects;
};

extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
