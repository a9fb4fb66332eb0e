// SceneObject: an object with a place in a scene graph and a spatial
// container. This first form holds only the links the start-up sets.
#pragma once

#include "platform/types.h"

class SceneGraph;
class SceneState;
class Container;
struct RenderInst;

class SceneObject
{
public:
   virtual ~SceneObject() = default;

   // Draws the object for a render instance (nothing in the base). The scene
   // graph's renderScene calls it with neither a state nor an instance.
   virtual void renderObject(SceneState* state, RenderInst* inst);

   // The kinds of object this is (the type-mask bits the scene queries test).
   U32 mTypeMask = 0;

   SceneGraph* getSceneManager() const { return mSceneManager; }
   Container* getContainer() const { return mContainer; }

protected:
   friend class SceneGraph;
   friend class Container;
   SceneGraph* mSceneManager = nullptr;
   Container* mContainer = nullptr;
};

// The spatial container of the client or the server scene.
class Container
{
public:
   bool addObject(SceneObject* object);
   void removeObject(SceneObject* object);
};

extern Container gClientContainer;
extern Container gServerContainer;
