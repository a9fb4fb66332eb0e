/*
 * Builds a shader from the files named in script fields and holds the pointer while the device
 * owns the shader. onAdd makes it once the fields are set, and reload destroys it and builds it
 * again through initShader.
 */
#include "gfx/materials/shaderData.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"

IMPLEMENT_CONOBJECT(ShaderData);

ShaderData::ShaderData() = default;

void ShaderData::registerFields()
{
   Parent::registerFields();
   addField("DXVertexShaderFile", TypeString, Offset(mDXVertexShaderName, ShaderData));
   addField("DXPixelShaderFile", TypeFilename, Offset(mDXPixelShaderName, ShaderData));
   addField("OGLVertexShaderFile", TypeString, Offset(mOGLVertexShaderName, ShaderData));
   addField("OGLPixelShaderFile", TypeFilename, Offset(mOGLPixelShaderName, ShaderData));
   addField("useDevicePixVersion", TypeBool, Offset(mUseDevicePixVersion, ShaderData));
   addField("pixVersion", TypeF32, Offset(mPixVersion, ShaderData));
}

bool ShaderData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The result is ignored, so the object registers even when no shader could be made.
   initShader();
   return true;
}

bool ShaderData::initShader()
{
   if (mShader)
      return true;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return false;
   F32 version = mPixVersion;
   // The device's version can only raise the requested one: with 2.0 asked for, a 3.0 device gives
   // 3.0 and a 1.4 device leaves 2.0.
   if (mUseDevicePixVersion && device->getPixelShaderVersion() >= version)
      version = device->getPixelShaderVersion();
   if (device->reservedQuery() != 1)
      return false;
   mShader = device->createShader(mDXVertexShaderName, mDXPixelShaderName, version);
   return true;
}

void ShaderData::destroyShader()
{
   if (!mShader)
      return;
   if (GFXDevice* device = GFXDevice::getActive())
      device->destroyShader(mShader);
   mShader = nullptr;
}

bool ShaderData::reload()
{
   if (!mShader)
      return false;
   // After this, pointers taken earlier from getShader are stale and must be fetched again.
   destroyShader();
   return initShader();
}

ConsoleMethod(ShaderData, reload, bool, 2, 2, "() Rebuilds the shader from its files.")
{
   return object->reload();
}
