// GFXShader: a vertex and pixel program pair the device can draw with
// (setShader). Made and owned by the device's shader manager; a back end
// derives its own.
#pragma once

class GFXShader
{
public:
   GFXShader() = default;
   GFXShader(const GFXShader&) = delete;
   GFXShader& operator=(const GFXShader&) = delete;
   virtual ~GFXShader() = default;
};
