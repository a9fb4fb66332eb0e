// The features that place the vertex and light the surface: position,
// vertex light colour, dynamic lights, self-illumination, bump mapping,
// cube-map reflection and per-pixel specular.
#include "gfx/shaderGen/shaderFeature.h"

// --- VertPosition ------------------------------------------------------------------------------

void VertPosition::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet&)
{
   // VertPosition runs before the flagged features of a vertex program, so DynamicLightingFeature
   // and FogFeat can look this variable up by the name "position". Renaming it or moving it later
   // would leave them with no position.
   Var* position = components.vertData->getElement(ConnectorStruct::Position);
   position->setName("position");
   position->setStructName("IN");
   Var* hpos = connector(*components.connectData, Program::Vertex, "hpos", "float4", false,
                         ConnectorStruct::Position);
   mOutput = line("   @ = mul(@, @);\r\n", {hpos, uniform(ShaderUniforms::ModelView), position});
}

// --- VertLightColor ----------------------------------------------------------------------------

void VertLightColor::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // The feature object lives in the shared table and still holds its output from the previous
   // shader, whose elements have been deleted. Without this clear, the early return would leave
   // that old pointer for printFeatureOutputs to print.
   mOutput = nullptr;
   if (!features.vertexLighting())
      return;
   Var* shading = connector(*components.connectData, Program::Vertex, "shading", "float4", false,
                            ConnectorStruct::Color);
   Var* inLightColor = uniform(ShaderUniforms::InLightColor);
   // The variable exists only when fillVertData was given vertex flags that include a normal, so a
   // null here is an ordinary case.
   Var* normal = findVar("normal");
   // The bump mapping lights per pixel; without a normal there is no
   // direction to light by: the light's colour alone.
   if (features.passHas(FeatBump) || !normal)
   {
      mOutput = line("   @ = @;\r\n", {shading, inLightColor});
      return;
   }
   Var* inLightVec = uniform(ShaderUniforms::InLightVec);
   MultiLine* code = new MultiLine;
   // InLightVec points from the light to the surface, hence the minus: a light vector of (0, 0,
   // -1) on a normal of (0, 0, 1) gives 1, full light, and surfaces turned away clamp to 0. The
   // single number fills all four components, so the next statement has to put w back to 1 before
   // the multiplication; the final alpha is then that of the light colour.
   code->addStatement(line("   @ = saturate( dot(-@, @) );\r\n", {shading, inLightVec, normal}));
   code->addStatement(line("   @.w = 1.0;\r\n", {shading}));
   code->addStatement(line("   @ *= @;\r\n", {shading, inLightColor}));
   mOutput = code;
}

void VertLightColor::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // In a lightmap pass LightmapFeat brings in the shading itself, so adding it here as well would
   // count it twice.
   mOutput = nullptr;
   if (features.passHas(FeatLightmap) || !features.vertexLighting())
      return;
   Var* ambient = uniform(ShaderUniforms::Ambient);
   Var* shading = connector(*components.connectData, Program::Pixel, "shading", "float4", false,
                            ConnectorStruct::Color);
   if (features.passHas(FeatBump))
      mOutput = new LangElement; // the bump mapping uses the shading
   else
      mOutput = intoOutput(line("@ + @", {shading, ambient}));
}

// --- DynamicLightingFeature --------------------------------------------------------------------

void DynamicLightingFeature::emitLightCoordinate(MultiLine& code, Var* coord, Var* objTrans,
                                                 Var* position, Var* lightPos,
                                                 const ShaderUniform& lightingMatrix)
{
   // Both points are moved by objTrans before subtracting, and lightPos.w scales the distance.
   // With w = 0.1, a vertex 5 units from the light along an axis gives 0.5.
   code.addStatement(line("   @ = ((mul(@, @.xyz) - mul(@, @.xyz)) * @.w);\r\n",
                          {coord, objTrans, position, objTrans, lightPos, lightPos}));
   // The offset moves the light itself to 0.5, the middle of the 3D texture. With an identity
   // lighting matrix, the 0.5 from the example above becomes 1.0, the texture's edge.
   code.addStatement(line("   @ = mul(@, @) + 0.5;\r\n", {coord, uniform(lightingMatrix), coord}));
}

void DynamicLightingFeature::emitVertexCode(ShaderComponents& components,
                                            const ShaderFeatureSet& features)
{
   Var* position = findVar("position");
   Var* coord = connector(*components.connectData, Program::Vertex, "dlightCoord", "float4", true);
   Var* lightPos = uniform(ShaderUniforms::LightPos);
   Var* objTrans = uniform(ShaderUniforms::ObjTrans);
   MultiLine* code = new MultiLine;
   emitLightCoordinate(*code, coord, objTrans, position, lightPos, ShaderUniforms::LightingMatrix);
   // The second coordinate is requested after the first, the order emitPixelCode follows too, so
   // that both programs agree on which register carries which light.
   if (features.passHas(FeatDynamicLightDual))
   {
      Var* coordSec =
          connector(*components.connectData, Program::Vertex, "dlightCoordSec", "float4", true);
      emitLightCoordinate(*code, coordSec, objTrans, position, uniform(ShaderUniforms::LightPosSec),
                          ShaderUniforms::LightingMatrixSec);
   }
   mOutput = code;
}

void DynamicLightingFeature::emitPixelCode(ShaderComponents& components,
                                           const ShaderFeatureSet& features)
{
   MultiLine* code = new MultiLine;
   // What the light adds is its attenuation times the colour below: a full alpha.
   code->addStatement(line("   @.a = 1.0;\r\n", {findVar("col")}));
   Var* coord = connector(*components.connectData, Program::Pixel, "dlightCoord", "float4", true);
   Var* dlightMap = sampler("dlightMap", "sampler3D");
   Var* lightColor = uniform(ShaderUniforms::LightColor);
   Var* attn = nullptr;
   // The variable is named rather than written inline because the mask below may still multiply it
   // before it reaches the output.
   code->addStatement(declaration(attn, "attn", "float4", "   @ = tex3D(@, @) * @;\r\n",
                                  {dlightMap, coord, lightColor}));
   // Two lights take precedence over a mask: with both flags set the mask is ignored here, and
   // getResources and setTextureData make the same choice.
   const bool dual = features.passHas(FeatDynamicLightDual);
   // Subtracting 0.5 turns the texture coordinate back into a direction from the light, with y and
   // z swapped for the cube map: (0.5, 0.5, 1.0) becomes (0, 0.5, 0).
   if (features.passHas(FeatDynamicLightMask) && !dual)
      code->addStatement(line("   @ *= texCUBE(@, (@.xzy - 0.5));\r\n",
                              {attn, sampler("dlightMask", "samplerCUBE"), coord}));
   if (!dual)
   {
      code->addStatement(intoOutput(attn));
      mOutput = code;
      return;
   }
   Var* coordSec =
       connector(*components.connectData, Program::Pixel, "dlightCoordSec", "float4", true);
   Var* dlightMapSec = sampler("dlightMapSec", "sampler3D");
   Var* attnSec = nullptr;
   // The second attenuation is declared in either case, but is added to the output here only when
   // the pass has no bump mapping.
   code->addStatement(
       declaration(attnSec, "attnsec", "float4", "   @ = tex3D(@, @) * @;\r\n",
                   {dlightMapSec, coordSec, uniform(ShaderUniforms::LightColorSec)}));
   // With bump mapping the second light is lit by the bump feature.
   if (features.passHas(FeatBump))
      code->addStatement(intoOutput(attn));
   else
      code->addStatement(intoOutput(line("(@ + @)", {attn, attnSec})));
   mOutput = code;
}

// The pair counts textures first, then texture coordinates. The mask costs a second texture but no
// second coordinate, because it derives its direction from dlightCoord.
ShaderFeature::Resources
DynamicLightingFeature::getResources(const ShaderFeatureSet& passFeatures) const
{
   if (passFeatures.passHas(FeatDynamicLightDual))
      return {2, 2};
   if (passFeatures.passHas(FeatDynamicLightMask))
      return {2, 1};
   return {1, 1};
}

// Textures must be added in the order in which emitPixelCode asks for its samplers, the light map
// first and then the second map or the mask, or a sampler would read the wrong texture.
void DynamicLightingFeature::setTextureData(const MaterialStage&,
                                            const ShaderFeatureSet& stageFeatures,
                                            MaterialPass& pass, U32& texIndex) const
{
   addPassTexture(pass, texIndex, nullptr, MaterialTexDynamicLight);
   if (stageFeatures.passHas(FeatDynamicLightDual))
      addPassTexture(pass, texIndex, nullptr, MaterialTexDynamicLightSecondary);
   else if (stageFeatures.passHas(FeatDynamicLightMask))
      addPassTexture(pass, texIndex, nullptr, MaterialTexDynamicLightMask);
}

// --- SelfIlluminationFeature -------------------------------------------------------------------

void SelfIlluminationFeature::emitPixelCode(ShaderComponents&, const ShaderFeatureSet&)
{
   // This is the same LightColor constant that scales the attenuation in DynamicLightingFeature,
   // here added with no falloff.
   mOutput = intoOutput(uniform(ShaderUniforms::LightColor));
}
