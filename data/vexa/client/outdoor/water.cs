// The outdoor scene's water materials. A mission with water blocks runs
// this once the graphics device exists (their shaders are compiled here),
// then names the materials in its blocks' surfMaterial slots.

// The water's five materials, for a water block's surfMaterial slots: 0 the
// surface with the planar reflection, 1 the surface seen from below, 2 the
// radial fog mesh, 3 the animated bump texture, 4 the surface without a
// reflection. Their shaders read what the block sets: the surface transform
// in c0-c3, the waves in c50-c59, the base colour in c6 and the clarity and
// Fresnel bias and power in c10 of the pixel program.
new ShaderData(WaterSurfaceShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/waterV.hlsl";
   DXPixelShaderFile = "~/shaders/waterReflectP.hlsl";
   pixVersion = 2.0;
};
new ShaderData(WaterUnderShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/waterV.hlsl";
   DXPixelShaderFile = "~/shaders/waterUnderP.hlsl";
   pixVersion = 2.0;
};
new ShaderData(WaterPlainShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/waterV.hlsl";
   DXPixelShaderFile = "~/shaders/waterPlainP.hlsl";
   pixVersion = 2.0;
};
new ShaderData(WaterFogShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/waterFogV.hlsl";
   DXPixelShaderFile = "~/shaders/waterFogP.hlsl";
   pixVersion = 2.0;
};
new ShaderData(WaterBumpShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/waterBumpV.hlsl";
   DXPixelShaderFile = "~/shaders/waterBumpP.hlsl";
   pixVersion = 2.0;
};

new CustomMaterial(WaterReflectMaterial)
{
   texture[0] = "./ripple";
   texture[1] = "$reflectbuff";
   shader = WaterSurfaceShader;
   version = 2.0;
};
new CustomMaterial(WaterUnderMaterial)
{
   texture[0] = "./ripple";
   shader = WaterUnderShader;
   version = 2.0;
};
new CustomMaterial(WaterFogMaterial)
{
   texture[0] = "$fog";
   shader = WaterFogShader;
   version = 2.0;
   translucent = true;
};
new CustomMaterial(WaterBumpMaterial)
{
   texture[0] = "./ripple";
   shader = WaterBumpShader;
   version = 2.0;
};
new CustomMaterial(WaterPlainMaterial)
{
   texture[0] = "$miscbuff";
   shader = WaterPlainShader;
   version = 2.0;
};
