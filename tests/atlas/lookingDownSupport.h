// Draws one frame of a terrain object from a camera looking straight down
// (x right, y up the screen), as the client's scene pass would: the
// device's view and frustum, a scene state, then the object's draw. World
// space is the object's space in these tests.
#pragma once

#include "gfx/gfxDevice.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

#include <cstring>

inline void renderLookingDown(GFXDevice* device, SceneObject* terrain, const Point3F& eye)
{
   MatrixF camera;
   // Looking along -z: the camera's y axis is -z.
   const F32 m[16] = {1, 0, 0, eye.x, 0, 0, 1, eye.y, 0, -1, 0, eye.z, 0, 0, 0, 1};
   std::memcpy(camera.m, m, sizeof(m));
   MatrixF view = camera;
   view.inverse();
   device->setWorldMatrix(view);
   device->setFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f);
   SceneState state(nullptr, 1, -0.1, 0.1, -0.075, 0.075, 0.1, 1000, RectI(0, 0, 64, 48), eye, view,
                    500.0f, 1000.0f, ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
   terrain->renderObject(&state, nullptr);
}
