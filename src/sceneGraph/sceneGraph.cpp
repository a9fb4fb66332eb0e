#include "sceneGraph/sceneGraph.h"

#include "sim/sceneObject.h"

SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;

SceneGraph::~SceneGraph()
{
   for (SceneObject* object : mObjects)
      object->onSceneRemove();
}

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (!object || object->mSceneManager)
      return false;
   mObjects.push_back(object);
   return object->onSceneAdd(this);
}

void SceneGraph::removeObjectFromScene(SceneObject* object)
{
   if (!object || object->mSceneManager != this)
      return;
   object->onSceneRemove();
   S32 index = mObjects.find_next(object);
   if (index >= 0)
      mObjects.erase_fast(U32(index));
}

void SceneGraph::renderScene(U32 objectMask)
{
   // An object may leave the scene while drawing: walk a copy.
   Vector<SceneObject*> objects = mObjects;
   for (SceneObject* object : objects)
      if (object->getType() & objectMask)
         object->renderObject(nullptr, nullptr);
}
