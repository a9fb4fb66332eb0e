// One listener for every scene object whose transform is set, or whose
// body changed size another way (Player::setBaseBox): a spatial index kept
// outside the container (the battle roster's neighbour grid) learns of each
// move there, whichever subclass path set the transform. The listener runs
// after the object holds its new transform and world box, and must not set
// transforms itself. Main thread only.
#pragma once

class SceneObject;

typedef void (*SceneObjectMovedListener)(SceneObject* object);

// Replaces the listener (null: none).
void setSceneObjectMovedListener(SceneObjectMovedListener listener);
// Calls the listener, if any, for object.
void notifySceneObjectMoved(SceneObject* object);
