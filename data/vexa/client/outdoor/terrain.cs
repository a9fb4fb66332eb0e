// The legacy terrain's texture blender. A mission with a TerrainBlock runs
// this once the graphics device exists (the shader is compiled here): the
// block blends its materials into one texture per square group through it,
// each material weighted by its alpha map and the sum multiplied by the
// light map. Without it the terrain is drawn untextured.
new ShaderData(TerrainBlenderShader)
{
   DXVertexShaderFile = $Game::Path @ "/shaders/terrainBlenderV.hlsl";
   DXPixelShaderFile = $Game::Path @ "/shaders/terrainBlenderP.hlsl";
   pixVersion = 2.0;
};
