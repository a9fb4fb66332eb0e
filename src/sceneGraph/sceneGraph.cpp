#include "sceneGraph/sceneGraph.h"

#include "sim/sceneObject.h"

SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;

SceneGraph::~SceneGraph()
{
   for (SceneObject* object : mObjects)
      object->mSceneManager = nullptr;
}

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (!object || object->mSceneManager)
      return false;
   object->mSceneManager = this;
   mObjects.push_back(object);
   return true;
}

void SceneGraph::removeObjectFromScene(SceneObject* object)
{
   if (!object || object->mSceneManager != this)
      return;
   object->mSceneManager = nullptr;
   S32 index = mObjects.find_next(object);
   if (index >= 0)
      mObjects.erase_fast(U32(index));
}

void SceneGraph::renderScene(U32 objectMask)
{
   // An object may leave the scene while drawing: walk a copy.
   Vector<SceneObject*> objects = mObjects;
   for (SceneObject* object : objects)
      if (object->mTypeMask & objectMask)
         object->renderObject(nullptr, nullptr);
}
