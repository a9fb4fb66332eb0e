/*
 * Gives tests a box they can place in a scene, and a client and a server graph to hold such
 * objects. A box joins its scene when it is added to the simulation and leaves it again before the
 * parent class removes it. The graphs come as a pair, each with its own root, and only the
 * TestSceneGraphs that made them takes them down.
 */
#include "sceneTestSupport.h"

#include "collision/abstractPolyList.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneRoot.h"

IMPLEMENT_CONOBJECT(SceneBox);

void SceneBox::registerFields()
{
   Parent::registerFields();
   addField("box", TypeBox3F, Offset(mObjBox, SceneBox));
}

bool SceneBox::onAdd()
{
   if (!Parent::onAdd())
      return false;
   addToScene();
   return true;
}

void SceneBox::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool SceneBox::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   F32 t;
   Point3F normal;
   if (!mObjBox.collideLine(start, end, t, normal))
      return false;
   info->object = this;
   info->t = t;
   info->normal = normal;
   return true;
}

bool SceneBox::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   list->setObject(this);
   list->setTransform(&mObjToWorld, mObjScale);
   list->addBox(mObjBox);
   return true;
}

bool SceneBox::sampleLightMap(const RayInfo&, ColorF* colour)
{
   if (lightMap)
      *colour = lightColour;
   return lightMap;
}

TestSceneGraphs::TestSceneGraphs()
{
   // With either graph already present mMade stays false, so the destructor leaves the existing
   // graphs alone.
   if (gClientSceneGraph || gServerSceneGraph)
      return;
   gClientSceneGraph = new SceneGraph(true);
   gServerSceneGraph = new SceneGraph(false);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);
   mMade = true;
}

TestSceneGraphs::~TestSceneGraphs()
{
   if (!mMade)
      return;
   // The roots go first, while the graphs they were added to still exist.
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   gClientSceneRoot = gServerSceneRoot = nullptr;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   gClientSceneGraph = gServerSceneGraph = nullptr;
}
