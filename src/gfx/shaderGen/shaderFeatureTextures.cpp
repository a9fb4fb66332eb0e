// The features that sample a texture through their own coordinates: base
// texture, lightmap, normal lightmap, detail map and fog; and the exposure
// that scales what they made.
#include "gfx/shaderGen/shaderFeature.h"

#include <cstdio>

// --- BaseTexFeat -------------------------------------------------------------------------------

void BaseTexFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // The vertex program calls this outTexCoord because its input already uses the name texCoord.
   // The pixel program calls the connector texCoord; the two match by their place among the
   // connectors, not by name.
   Var* outTex = connector(*components.connectData, Program::Vertex, "outTexCoord", "float2", true);
   Var* inTex = findInTexCoord();
   if (features.passHas(FeatTexAnim) && inTex)
   {
      // Declared as float4, a stored pair arrives as (u, v, 0, 1), so a translation in the texture
      // matrix takes effect. Changing the type this late works because the input structure is
      // printed only after all features have emitted their code.
      inTex->setType("float4");
      mOutput = line("   @ = mul(@, @);\r\n", {outTex, uniform(ShaderUniforms::TexMat), inTex});
   }
   else
      mOutput = line("   @ = @;\r\n", {outTex, inTex});
}

void BaseTexFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   Var* texCoord = connector(*components.connectData, Program::Pixel, "texCoord", "float2", true);
   Var* diffuseMap = sampler("diffuseMap", "sampler2D");
   // With none of these features in the pass nobody needs the sample again, so it goes straight
   // into the output without a variable of its own.
   if (!features.passHas(FeatReflectCube) && !features.passHas(FeatPixelSpecular) &&
       !features.passHas(FeatDynamicLightDual))
   {
      mOutput = intoOutput(line("tex2D(@, @)", {diffuseMap, texCoord}));
      return;
   }
   // The reflection, the specular and the second light read the colour's alpha.
   MultiLine* code = new MultiLine;
   // The sample is kept apart from the output colour, so its alpha can still be read after other
   // features have changed the output.
   Var* diffuseColor = nullptr;
   code->addStatement(declaration(diffuseColor, "diffuseColor", "float4", "   @ = tex2D(@, @);\r\n",
                                  {diffuseMap, texCoord}));
   code->addStatement(intoOutput(diffuseColor));
   mOutput = code;
}

ShaderFeature::Resources BaseTexFeat::getResources(const ShaderFeatureSet&) const
{
   return {1, 1};
}

void BaseTexFeat::setTextureData(const MaterialStage& stage, const ShaderFeatureSet&,
                                 MaterialPass& pass, U32& texIndex) const
{
   addStageTexture(stage, FeatBaseTex, pass, texIndex);
}

// --- LightmapFeat ------------------------------------------------------------------------------

void LightmapFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet&)
{
   Var* inCoord = findVar("lmCoord"); // the input member, made first
   // The connector shares its name with the input member, so the input has to be looked up before
   // this call.
   Var* outCoord = connector(*components.connectData, Program::Vertex, "lmCoord", "float2", true);
   mOutput = line("   @ = @;\r\n", {outCoord, inCoord});
}

void LightmapFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   Var* lmCoord = connector(*components.connectData, Program::Pixel, "lmCoord", "float2", true);
   Var* lightMap = sampler("lightMap", "sampler2D");
   // There are three outcomes: a named colour left for the bump mapping, the plain lightmap, or
   // the lightmap combined with the vertex shading. A normal lightmap in the pass rules out the
   // first, even with bump mapping.
   if (features.passHas(FeatBump) && !features.passHas(FeatLightNormMap))
   {
      // The bump mapping lights with the lightmap's colour.
      Var* lmColor = nullptr;
      // This only declares the variable; the lightmap adds nothing to the output itself in this
      // case.
      mOutput =
          declaration(lmColor, "lmColor", "float4", "   @ = tex2D(@, @);\r\n", {lightMap, lmCoord});
      return;
   }
   if (!features.passHas(FeatVertLightColor))
   {
      mOutput = intoOutput(line("tex2D(@, @)", {lightMap, lmCoord}));
      return;
   }
   Var* ambient = uniform(ShaderUniforms::Ambient);
   Var* shading = connector(*components.connectData, Program::Pixel, "shading", "float4", false,
                            ConnectorStruct::Color);
   // The ambient light is added after the multiplication, so a dark lightmap cannot remove it: a
   // lightmap of 0.5, shading of 0.8 and ambient of 0.1 give 0.5. VertLightColor emits no pixel
   // code in such a pass and leaves the whole sum to this line.
   mOutput = intoOutput(line("tex2D(@, @) * @ + @", {lightMap, lmCoord, shading, ambient}));
}

ShaderFeature::Resources LightmapFeat::getResources(const ShaderFeatureSet&) const
{
   return {1, 1};
}

void LightmapFeat::setTextureData(const MaterialStage&, const ShaderFeatureSet&, MaterialPass& pass,
                                  U32& texIndex) const
{
   addPassTexture(pass, texIndex, nullptr, MaterialTexLightmap);
}

// --- LightNormMapFeat --------------------------------------------------------------------------

// Below pixel shader 2 every sampled texture has its own coordinate
// register; from 2 on the normal lightmap reads the lightmap's coordinate,
// which a pass without the lightmap does not have: it then takes its own
// too.
bool LightNormMapFeat::ownCoordinate(const ShaderFeatureSet& features)
{
   return pixelVersion() < 2.0f || !features.passHas(FeatLightmap);
}

void LightNormMapFeat::emitVertexCode(ShaderComponents& components,
                                      const ShaderFeatureSet& features)
{
   // Clearing first matters because the shared-coordinate case returns without output, and the
   // feature object may still hold a pointer from an earlier shader.
   mOutput = nullptr;
   if (!ownCoordinate(features))
      return;
   Var* lmCoord = findVar("lmCoord");
   Var* coord =
       connector(*components.connectData, Program::Vertex, "lightNormCoord", "float2", true);
   // The new connector carries the same value as the lightmap's coordinate; only the register
   // differs.
   mOutput = line("   @ = @;\r\n", {coord, lmCoord});
}

void LightNormMapFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // The shared case finds the connector that LightmapFeat made in this same pixel program, so the
   // lightmap must come before this feature in the feature order. The vertex and pixel code must
   // both decide through ownCoordinate, or one would use a connector the other lacks.
   Var* coord = ownCoordinate(features) ? connector(*components.connectData, Program::Pixel,
                                                    "lightNormCoord", "float2", true)
                                        : findVar("lmCoord");
   Var* lightNormMap = sampler("lightNormMap", "sampler2D");
   Var* lightmapNormal = nullptr;
   // Texture values of 0 to 1 are stretched to -1 to 1, so 0.5 becomes 0 and 0.25 becomes -0.5.
   // The normal is only declared here and does not touch the output.
   mOutput = declaration(lightmapNormal, "lightmapNormal", "float4",
                         "   @ = tex2D(@, @) * 2.0 - 1.0;\r\n", {lightNormMap, coord});
}

ShaderFeature::Resources LightNormMapFeat::getResources(const ShaderFeatureSet& passFeatures) const
{
   // The coordinate count follows the same test as the emitted code: one texture always, and no
   // coordinate when the lightmap's is shared.
   return {1, ownCoordinate(passFeatures) ? 1u : 0u};
}

void LightNormMapFeat::setTextureData(const MaterialStage&, const ShaderFeatureSet&,
                                      MaterialPass& pass, U32& texIndex) const
{
   addPassTexture(pass, texIndex, nullptr, MaterialTexNormalLightmap);
}

// --- DetailFeat --------------------------------------------------------------------------------

void DetailFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet&)
{
   Var* detailScale = uniform(ShaderUniforms::DetailScale);
   Var* detCoord = connector(*components.connectData, Program::Vertex, "detCoord", "float2", true);
   // The scale sets how often the detail repeats: a factor of 4 tiles it four times across one
   // span of the base texture. It starts from the input coordinate, not from outTexCoord, so the
   // matrix of an animated base texture does not move the detail.
   mOutput = line("   @ = @ * @;\r\n", {detCoord, findInTexCoord(), detailScale});
}

void DetailFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet&)
{
   Var* detCoord = connector(*components.connectData, Program::Pixel, "detCoord", "float2", true);
   Var* detailMap = sampler("detailMap", "sampler2D");
   mOutput = intoOutput(line("tex2D(@, @)", {detailMap, detCoord}));
}

ShaderFeature::Resources DetailFeat::getResources(const ShaderFeatureSet&) const
{
   return {1, 1};
}

void DetailFeat::setTextureData(const MaterialStage& stage, const ShaderFeatureSet&,
                                MaterialPass& pass, U32& texIndex) const
{
   addStageTexture(stage, FeatDetail, pass, texIndex);
}

// --- ExposureFeatureX2 / X4 --------------------------------------------------------------------

void ExposureFeatureX2::emitPixelCode(ShaderComponents&, const ShaderFeatureSet&)
{
   // With no colour made yet there is nothing to scale, and the feature then prints nothing. It
   // therefore has to follow the features whose result it should brighten.
   mOutput = nullptr;
   Var* col = findVar("col");
   if (!col)
      return;
   // The factor is written into the shader as a literal, and the @ stays in the text for GenOp to
   // fill with the colour. A factor of 2 gives "@ *= 2.000000;", which fits the buffer with room
   // to spare. The multiplication covers alpha as well as rgb.
   char format[32];
   std::snprintf(format, sizeof(format), "   @ *= %f;\r\n", mExposureFactor);
   mOutput = new GenOp(format, {col});
}

// --- FogFeat -----------------------------------------------------------------------------------

void FogFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet&)
{
   Var* fogCoord = connector(*components.connectData, Program::Vertex, "fogCoord", "float2", true);
   Var* eyePos = uniform(ShaderUniforms::EyePos);
   Var* position = findVar("position");
   Var* fogData = uniform(ShaderUniforms::FogData);
   Var* objTrans = uniform(ShaderUniforms::ObjTrans);
   MultiLine* code = new MultiLine;
   Var* transPos = nullptr;
   Var* transEyePos = nullptr;
   code->addStatement(declaration(transPos, "transPos", "float3",
                                  "\r\n   // fog setup\r\n   @ = mul( @, @ );\r\n",
                                  {objTrans, position}));
   code->addStatement(declaration(transEyePos, "transEyePos", "float3", "   @ = mul(@, @);\r\n",
                                  {objTrans, eyePos}));
   code->addStatement(line("   @.x = 1.0 - ( distance( @, @ ) / @.z );\r\n",
                           {fogCoord, position, transEyePos, fogData}));
   // The second coordinate is a height: the z of the transformed position above fogData.x, scaled
   // by fogData.y. A z of 30 with x = 10 and y = 0.02 gives 0.4.
   code->addStatement(
       line("   @.y = (@.z - @.x) * @.y;\r\n", {fogCoord, transPos, fogData, fogData}));
   mOutput = code;
}

void FogFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   Var* fogMap = sampler("fogMap", "sampler2D");
   Var* fogCoord = connector(*components.connectData, Program::Pixel, "fogCoord", "float2", true);
   MultiLine* code = new MultiLine;
   Var* fogColor = nullptr;
   code->addStatement(
       declaration(fogColor, "fogColor", "float4", "   @ = tex2D(@, @);\r\n", {fogMap, fogCoord}));
   // Fog works on whatever colour the earlier features have left, so it must come after them. With
   // no colour at all the fog sample becomes the output. In a light pass a fog alpha of 0.25 sets
   // the output alpha to 0.75, replacing the 1.0 from DynamicLightingFeature. Otherwise a colour
   // of 0.8 under fog of 0.4 with that alpha becomes 0.7, and the output's own alpha is kept.
   Var* col = findVar("col");
   if (!col)
      code->addStatement(intoOutput(fogColor));
   else if (features.passHas(FeatDynamicLight))
      // A light pass adds to what is drawn: fog takes the light away.
      code->addStatement(line("   @.a = 1.0 - @.a;\r\n", {col, fogColor}));
   else
      code->addStatement(line("   @.rgb = @;\r\n",
                              {col, line("lerp(@.rgb, @.rgb, @.a)", {col, fogColor, fogColor})}));
   mOutput = code;
}

ShaderFeature::Resources FogFeat::getResources(const ShaderFeatureSet&) const
{
   // Distance and height share one two-component coordinate, so fog needs a single register and a
   // single texture.
   return {1, 1};
}

void FogFeat::setTextureData(const MaterialStage&, const ShaderFeatureSet&, MaterialPass& pass,
                             U32& texIndex) const
{
   addPassTexture(pass, texIndex, nullptr, MaterialTexFog);
}
