// SceneRenderData: the scene's side of one draw through a material
// instance: the textures the scene supplies (dynamic lights, lightmaps, fog,
// back buffer, reflection, misc), two lights, fog, camera and object
// transform, the dynamic cube map and which kind of scene pass is drawn. It
// is copied into a material instance as the template that steers feature
// selection and handed to every setupPass.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "lighting/sceneLight.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class GFXCubemap;

struct SceneRenderData
{
   GFXTexHandle dynamicLight;
   GFXTexHandle dynamicLightSecondary;
   GFXTexHandle lightmap;
   GFXTexHandle normLightmap;
   GFXTexHandle fogTex;
   GFXTexHandle backBufferTex;
   GFXTexHandle reflectTex;
   GFXTexHandle miscTex; // also the current frame of an animated texture list

   SceneLight light;
   SceneLight lightSecondary;

   bool useLightDir = false; // the mesh carries per-vertex light colour
   F32 fogData[3] = {};
   bool useFog = false;
   Point3F camPos = Point3F(0, 0, 0);
   MatrixF objTrans;
   GFXCubemap* cubemap = nullptr; // the scene's dynamic reflection cube

   bool glowPass = false;
   bool refractPass = false;
};
