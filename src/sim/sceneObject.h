// SceneObject: an object with a place in a scene graph and a spatial
// container. This first form holds only the links the start-up sets.
#pragma once

class SceneGraph;
class Container;

class SceneObject
{
public:
   virtual ~SceneObject() = default;

   // Renders the object's reflection (nothing in the base). Objects that
   // reflect put themselves into the set "reflectiveSet"; the canvas calls it
   // on them once per frame before the GUI is drawn.
   virtual void updateReflection() {}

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
