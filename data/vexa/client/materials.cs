// The engine's materials and render bins: run once the window (and with it
// the graphics device) exists.

// The map from texture names to materials. The engine makes it at start-up;
// a data root run without it gets one here.
if (!isObject(MaterialPropertyMap))
   new MaterialPropertyMap(MaterialPropertyMap);

// What a surface without a material draws with: a loud checker, lit by
// itself (so it shows in any light, and needs no dynamic-light passes).
new Material(WarningMaterial)
{
   baseTex[0] = "./materials/warning";
   emissive[0] = true;
};

// The battle's rings on the ground (selection, targets, aimed areas): each
// ring binds its own texture; the material puts them with the translucent
// draws, after the ground they lie on.
new Material(SelectionRingMaterial)
{
   translucent = true;
};

// The glow post-effect's blur shader and the glow buffer the scene uses.
new ShaderData(GlowBlurShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/glowBlurV.hlsl";
   DXPixelShaderFile = "~/shaders/glowBlurP.hlsl";
   pixVersion = 2.0;
};

new GlowBuffer(GlowBufferData)
{
   shader = GlowBlurShader;
};

// The dynamic-range lighting chain of every 3D view: the reductions, the
// bloom and the two composites (the lighting system finds them by name).
new ShaderData(DownSample4x4Shader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlDownSampleP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(DownSample4x4FinalShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlDownSampleFinalP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(DownSample4x4BloomClampShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlDownSampleBloomClampP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(BloomBlurShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlBloomBlurP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(DRLFullShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlFullP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(DRLOnlyBloomToneShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/drlQuadV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/drlOnlyBloomToneP.hlsl";
   pixVersion = 2.0;
};

// The streamed terrain: its clip-map pass for chunks drawn with 2, 3 or 4
// clip levels, its detail and fog passes, and the blended image cache's
// programs (one pass, or two passes on cards below pixel shader 2.0).
new ShaderData(AtlasShader2)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasClipMapV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasClipMap2P.hlsl";
   pixVersion = 2.0;
};

new ShaderData(AtlasShader3)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasClipMapV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasClipMap3P.hlsl";
   pixVersion = 2.0;
};

new ShaderData(AtlasShader4)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasClipMapV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasClipMap4P.hlsl";
   pixVersion = 2.0;
};

new ShaderData(AtlasShaderDetail)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasDetailV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasDetailP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(AtlasShaderFog)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasFogV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasFogP.hlsl";
   pixVersion = 2.0;
};

// The first-generation chunk terrain (AtlasInstance): each chunk drawn with
// its texture tile, the terrain's default material.
new ShaderData(AtlasChunkShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasChunkV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasChunkP.hlsl";
   pixVersion = 2.0;
};

new CustomMaterial(AtlasMaterial)
{
   shader = AtlasChunkShader;
   version = 2.0;
};

new ShaderData(AtlasBlender20Shader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasBlenderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasBlender20P.hlsl";
   pixVersion = 2.0;
};

new ShaderData(AtlasBlender11AShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasBlenderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasBlender11AP.hlsl";
   pixVersion = 1.1;
};

new ShaderData(AtlasBlender11BShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/atlasBlenderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/atlasBlender11BP.hlsl";
   pixVersion = 1.1;
};

initRenderInstManager();

// Shape shadows: the shadow texture drawn from the light (coverage, or depth
// for self-shadowing modes) and the receivers with it projected on them.
new ShaderData(ShadowBuilderShader_1_1)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/shadowBuilderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/shadowBuilder11P.hlsl";
   pixVersion = 1.1;
};

new ShaderData(ShadowBuilderShader_2_0)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/shadowBuilderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/shadowBuilder20P.hlsl";
   pixVersion = 2.0;
};

new ShaderData(ShadowShader_1_1)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/shadowV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/shadowP.hlsl";
   pixVersion = 1.1;
};

new ShaderData(ShadowShader_2_0)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/shadowV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/shadowP.hlsl";
   pixVersion = 2.0;
};

new ShaderData(ShadowShaderHigh_2_0)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/shadowV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/shadowHighP.hlsl";
   pixVersion = 2.0;
};
