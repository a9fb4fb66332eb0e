// The precipitation's shaders, for a PrecipitationData's dropShader and
// splashShader: drops and splashes share them. They read what the object
// sets: the object-to-screen transform in c0-c3, fadeDist and fadeDistEnd
// in c4, the camera position in c5 and the colour in c6.
new ShaderData(PrecipitationShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/precipitationV.hlsl";
   DXPixelShaderFile = "~/shaders/precipitationP.hlsl";
   pixVersion = 2.0;
};
