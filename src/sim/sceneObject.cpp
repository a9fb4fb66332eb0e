#include "sim/sceneObject.h"

Container gClientContainer;
Container gServerContainer;

bool Container::addObject(SceneObject* object)
{
   if (!object || object->mContainer)
      return false;
   object->mContainer = this;
   return true;
}

void Container::removeObject(SceneObject* object)
{
   if (object && object->mContainer == this)
      object->mContainer = nullptr;
}

void SceneObject::renderObject(SceneState*, RenderInst*) {}
