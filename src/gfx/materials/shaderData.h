// ShaderData: a script object naming a hand-written vertex and pixel shader
// (HLSL files; the OpenGL device compiles them through its HLSL path) and
// the pixel shader version to build them for. The shader is made when the
// object registers and kept; "reload" makes it again from the files.
//
//   new ShaderData(BlurShader) {
//      DXVertexShaderFile = "shaders/blurV.hlsl";
//      DXPixelShaderFile = "shaders/blurP.hlsl";
//      pixVersion = 2.0;
//   };
#pragma once

#include "console/simObjects/simObject.h"

class GFXShader;

class ShaderData : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ShaderData);

   ShaderData();
   static void registerFields();
   bool onAdd() override;

   // Makes the shader unless it exists; false when the device cannot.
   bool initShader();
   void destroyShader();
   bool reload();
   GFXShader* getShader() const { return mShader; }

   bool mUseDevicePixVersion = false;
   F32 mPixVersion = 1.0f;
   StringTableEntry mDXVertexShaderName = nullptr;
   StringTableEntry mDXPixelShaderName = nullptr;
   StringTableEntry mOGLVertexShaderName = nullptr;
   StringTableEntry mOGLPixelShaderName = nullptr;

private:
   GFXShader* mShader = nullptr; // owned by the device's shader manager
};
