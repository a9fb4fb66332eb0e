// The features that work with surface normals: bump mapping (lighting in
// tangent space), per-pixel specular and cube-map reflection.
#include "gfx/shaderGen/shaderFeature.h"

// --- BumpFeat: vertex --------------------------------------------------------------------------

void BumpFeat::emitVertexCoordinate(ShaderComponents& components, const ShaderFeatureSet& features,
                                    MultiLine& code)
{
   // The choice made here must match the coordinate emitPixelCode looks for: bumpCoord below pixel
   // shader 2, otherwise texCoord, which is shared with the base texture when the pass has one.
   ConnectorStruct& connectData = *components.connectData;
   if (features.passHas(FeatBaseTex))
   {
      // From pixel shader 2 on the bump map reads the base texture's coordinate.
      if (pixelVersion() < 2.0f)
      {
         // The base texture's output coordinate is copied into a second member. If no earlier
         // feature left an outTexCoord, the copy is dropped while the member stays requested.
         Var* outTexCoord = findVar("outTexCoord");
         Var* bumpCoord = connector(connectData, Program::Vertex, "bumpCoord", "float2", true);
         code.addStatement(line("   @ = @;\r\n", {bumpCoord, outTexCoord}));
      }
      return;
   }
   // The bump map is alone in this pass, so it has to supply the coordinate itself, including the
   // texture animation the base texture would otherwise have applied.
   Var* texCoord = connector(connectData, Program::Vertex, "texCoord", "float2", true);
   Var* inTex = findInTexCoord();
   if (features.passHas(FeatTexAnim) && inTex)
   {
      // The input is widened because texMat is a 4x4 matrix and mul needs a four-component vector;
      // the assignment to the float2 output keeps x and y.
      inTex->setType("float4");
      code.addStatement(
          line("   @ = mul(@, @);\r\n", {texCoord, uniform(ShaderUniforms::TexMat), inTex}));
   }
   else
      code.addStatement(line("   @ = @;", {texCoord, inTex}));
}

// Works in object space and so has to run before emitVertexCode turns lightVec into tangent space:
// the back-face term compares lightVec with the untransformed N. Without a position or light
// position nothing is written, neither the vector nor the coordinate's w.
void BumpFeat::emitDynamicLightVector(MultiLine& code, const ShaderFeatureSet& features,
                                      Var* lightVec, Var* lightPos, Var* lightCoord)
{
   Var* position = findVar("position");
   if (!position || !lightPos)
      return;
   code.addStatement(
       line("   @.xyz = normalize(@.xyz - @.xyz);\r\n", {lightVec, lightPos, position}));
   // The factor 4 makes a short fade at the edge of the lit side: a dot product of 0.25 or more
   // gives 1, 0.1 gives 0.4, and 0 or less gives 0. Without the back-face feature w is set to 1,
   // which leaves the product in emitPixelBumpDot unchanged.
   Var* normal = findVar("N");
   if (features.passHas(FeatDynamicLightBackFace) && lightCoord && normal)
      code.addStatement(
          line("   @.w = saturate(dot(@, @) * 4.0);\r\n", {lightCoord, lightVec, normal}));
   else
      code.addStatement(line("   @.w = 1.0;\r\n", {lightCoord}));
}

// Chooses one source for the light vector, the first match winning: dynamic light,
// self-illumination, vertex lighting, then a light position. The result is in object space and
// reaches emitVertexCode through the name outLightVec, not through a return value.
void BumpFeat::emitVertexLightVector(ShaderComponents& components, const ShaderFeatureSet& features,
                                     MultiLine& code)
{
   ConnectorStruct& connectData = *components.connectData;
   Var* lightVec = connector(connectData, Program::Vertex, "outLightVec", "float3", false);
   if (features.passHas(FeatDynamicLight))
   {
      // The light positions and coordinates are looked up, not declared, so an earlier feature has
      // to have left them. A missing lightPos makes the helper write nothing; a missing
      // dlightCoord drops just the w line.
      emitDynamicLightVector(code, features, lightVec, findVar("lightPos"), findVar("dlightCoord"));
      if (features.passHas(FeatDynamicLightDual))
      {
         // The second light gets a member of its own, requested after the first one;
         // emitPixelBumpDot requests lightVecSec in the same place.
         Var* lightVecSec =
             connector(connectData, Program::Vertex, "outLightVecSec", "float3", false);
         emitDynamicLightVector(code, features, lightVecSec, findVar("lightPosSec"),
                                findVar("dlightCoordSec"));
      }
   }
   else if (features.passHas(FeatSelfIllumination))
      code.addStatement(line("   @.xyz = @;\r\n", {lightVec, findVar("N")}));
   else if (features.vertexLighting())
      code.addStatement(
          line("   @.xyz = -@;\r\n", {lightVec, uniform(ShaderUniforms::InLightVec)}));
   else
      code.addStatement(
          line("   @.xyz = normalize(@ - @.xyz);\r\n",
               {lightVec, uniform(ShaderUniforms::LightPosBump), findVar("position")}));
}

void BumpFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // The output is set before the code is filled in, so the early return below still hands over
   // the coordinate lines.
   MultiLine* code = new MultiLine;
   mOutput = code;
   emitVertexCoordinate(components, features, *code);
   // With a normal lightmap the light's direction comes from it.
   if (features.passHas(FeatLightNormMap))
      return;
   Var* tangentSpace = nullptr;
   // The matrix has to be declared before the light vectors are multiplied by it. PixelSpecular
   // later finds it as objToTangentSpace and uses it again.
   code->addStatement(buildTangentSpace(tangentSpace));
   emitVertexLightVector(components, features, *code);
   const char* toTangentSpace = "   @.xyz = mul(@, @);\r\n";
   Var* lightVec = findVar("outLightVec");
   // The vector is overwritten in place, through .xyz alone, because PixelSpecular may later widen
   // this same variable to float4 and put its own term in w.
   code->addStatement(line(toTangentSpace, {lightVec, tangentSpace, lightVec}));
   if (features.passHas(FeatDynamicLightDual))
      if (Var* lightVecSec = findVar("outLightVecSec"))
         code->addStatement(line(toTangentSpace, {lightVecSec, tangentSpace, lightVecSec}));
   // Shader model 1 passes the vector as a colour (0..1).
   if (pixelVersion() < 2.0f && !features.passHas(FeatDynamicLight))
      code->addStatement(line("   @ = @ / 2.0 + 0.5;\r\n\n", {lightVec, lightVec}));
}

// --- BumpFeat: pixel ---------------------------------------------------------------------------

Var* BumpFeat::emitPixelBumpDot(ShaderComponents& components, const ShaderFeatureSet& features,
                                Var* bumpNormal, LangElement* lightVec, MultiLine& code)
{
   // Stays null when the normal or the light vector is missing, because declaration() then makes
   // nothing; emitPixelOutput in turn drops the lines that use it.
   Var* bumpDot = nullptr;
   const bool dynamicLight = features.passHas(FeatDynamicLight);
   // The short form serves old shader models and lights that are not dynamic. In the latter case
   // the interpolated light vector is used as it arrives, without being normalised again.
   if (pixelVersion() < 2.0f || !dynamicLight)
   {
      // The cube's texels hold components in 0..1, hence the same * 2.0 - 1.0 as for the normal.
      // Its sampler is created after bumpMap, matching the order in setTextureData.
      if (dynamicLight) // a normalisation cube stands in for normalize()
         code.addStatement(declaration(
             bumpDot, "bumpDot", "float4",
             "   @ = saturate( dot(@.xyz * 2.0 - 1.0, texCUBE(@, @).xyz * 2.0 - 1.0) );\r\n",
             {bumpNormal, sampler("normcube", "samplerCUBE"), lightVec}));
      else
         code.addStatement(declaration(bumpDot, "bumpDot", "float4",
                                       "   @ = saturate( dot(@.xyz * 2.0 - 1.0, @.xyz) );\r\n",
                                       {bumpNormal, lightVec}));
      return bumpDot;
   }
   // The coordinate's w carries the back-face attenuation from emitDynamicLightVector. A dot
   // product of 0.8 with w = 0.4, for example, gives a bumpDot of 0.32.
   if (Var* lightCoord = findVar("dlightCoord"))
      code.addStatement(
          declaration(bumpDot, "bumpDot", "float4",
                      "   @ = saturate( dot(@.xyz * 2.0 - 1.0, normalize(@.xyz)) * @.w );\r\n",
                      {bumpNormal, lightVec, lightCoord}));
   else
      code.addStatement(
          declaration(bumpDot, "bumpDot", "float4",
                      "   @ = saturate( dot(@.xyz * 2.0 - 1.0, normalize(@.xyz)) );\r\n",
                      {bumpNormal, lightVec}));
   if (features.passHas(FeatDynamicLightDual))
   {
      // The second light does not enter bumpDot. Its term is multiplied into attnsec, so the
      // returned value describes the first light alone.
      Var* lightVecSec =
          connector(*components.connectData, Program::Pixel, "lightVecSec", "float3", false);
      code.addStatement(
          line("   @ *= saturate( dot(@.xyz * 2.0 - 1.0, normalize(@.xyz)) * @.w );\r\n",
               {findVar("attnsec"), bumpNormal, lightVecSec, findVar("dlightCoordSec")}));
   }
   return bumpDot;
}

void BumpFeat::emitPixelOutput(const ShaderFeatureSet& features, Var* bumpDot, MultiLine& code)
{
   // Here the bump term scales the colour by itself; returning early also keeps the ambient
   // uniform from being requested for this case.
   if (features.passHas(FeatLightNormMap))
   {
      code.addStatement(intoOutput(bumpDot));
      return;
   }
   Var* ambient = uniform(ShaderUniforms::Ambient);
   // This format has no semicolon because the inner expressions passed to assignToOutput bring
   // their own. The forms that go through intoOutput must not end in one, since that helper adds
   // it.
   const char* statement = "   @\r\n";
   // The first matching case decides how the light is combined, and the whole sum multiplies an
   // existing col. With shading 0.5, bumpDot 0.8 and ambient 0.2 the factor is 0.5 * 0.8 + 0.2 =
   // 0.6. If an operand is missing, the inner line is null and assignToOutput returns before it
   // could declare col.
   if (Var* shading = findVar("shading"))
      code.addStatement(
          line(statement, {assignToOutput(line("(@ * @) + @;", {shading, bumpDot, ambient}))}));
   else if (features.passHas(FeatLightmap))
      code.addStatement(line(
          statement, {assignToOutput(line("@ * @ + @;", {bumpDot, findVar("lmColor"), ambient}))}));
   else if (features.passHas(FeatDynamicLight))
      code.addStatement(intoOutput(bumpDot));
   else
   {
      // Without shading, lightmap or dynamic light, ambient is added to the bump term, so a
      // surface turned away from the light (bumpDot 0) still keeps the ambient share of its
      // colour.
      code.addStatement(line(statement, {assignToOutput(line("@ + @;", {bumpDot, ambient}))}));
      if (features.passHas(FeatDynamicLightDual))
         code.addStatement(
             intoOutput(line("(@ * @)", {findVar("attnsec"), findVar("diffuseColor")}), true));
   }
}

void BumpFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   // Members are requested in the order coordinate, light vector, second light vector, as in the
   // vertex code. Keep both sides in step when adding one.
   ConnectorStruct& connectData = *components.connectData;
   MultiLine* code = new MultiLine;
   mOutput = code;
   Var* coord = nullptr;
   // From pixel shader 2 on, a texCoord already requested by an earlier feature is shared. When
   // there is none, the bump map is alone and requests the one emitVertexCoordinate wrote.
   if (pixelVersion() >= 2.0f)
      coord = findVar("texCoord");
   if (!coord)
      coord = connector(connectData, Program::Pixel,
                        pixelVersion() < 2.0f ? "bumpCoord" : "texCoord", "float2", true);
   Var* bumpMap = sampler("bumpMap", "sampler2D");
   Var* bumpNormal = nullptr;
   // The texel is kept as sampled, with components in 0..1, and its users expand it with * 2.0 -
   // 1.0. Its alpha stays available as a gloss value for reflection and specular.
   code->addStatement(declaration(bumpNormal, "bumpNormal", "float4", "   @ = @;\r\n",
                                  {line("tex2D(@, @)", {bumpMap, coord})}));
   LangElement* lightVec = nullptr;
   // The normal lightmap supplies the direction as a variable of this program. If it is not found,
   // lightVec is null and the bump term disappears with it.
   if (features.passHas(FeatLightNormMap))
      lightVec = findVar("lightmapNormal");
   else
   {
      code->addStatement(new GenOp("\r\n", {}));
      // Below pixel shader 2 a light that is not dynamic arrives packed by the vertex code as v /
      // 2 + 0.5, so -1 travels as 0 and 0 as 0.5, and is expanded again here. A dynamic light's
      // vector is not packed, since it is used directly as a cube lookup direction.
      lightVec = connector(connectData, Program::Pixel, "lightVec", "float3", false);
      if (pixelVersion() < 2.0f && !features.passHas(FeatDynamicLight))
         code->addStatement(line("   @ = @ * 2.0 - 1.0;\r\n", {lightVec, lightVec}));
   }
   Var* bumpDot = emitPixelBumpDot(components, features, bumpNormal, lightVec, *code);
   emitPixelOutput(features, bumpDot, *code);
}

ShaderFeature::Resources BumpFeat::getResources(const ShaderFeatureSet& passFeatures) const
{
   const bool oldModel = pixelVersion() < 2.0f;
   Resources resources;
   // The second texture is the normalisation cube, counted under the same condition under which
   // setTextureData adds it.
   resources.numTex = 1 + (oldModel && passFeatures.passHas(FeatDynamicLight) ? 1 : 0);
   // One register for a coordinate that is not shared, one for the light vector unless a normal
   // lightmap replaces it. With a base texture and no normal lightmap this gives 2 below pixel
   // shader 2 and 1 from there on.
   resources.numTexReg = (oldModel || !passFeatures.passHas(FeatBaseTex) ? 1 : 0) +
                         (passFeatures.passHas(FeatLightNormMap) ? 0 : 1);
   return resources;
}

void BumpFeat::setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                              MaterialPass& pass, U32& texIndex) const
{
   // The bump map goes in before the cube, because emitPixelCode creates the bumpMap sampler
   // before normcube. The cube is entered as a type without a texture.
   addStageTexture(stage, FeatBump, pass, texIndex);
   if (stageFeatures.passHas(FeatDynamicLight) && pixelVersion() < 2.0f)
      addPassTexture(pass, texIndex, nullptr, MaterialTexNormalizationCube);
}

// --- ReflectCubeFeat ---------------------------------------------------------------------------

bool ReflectCubeFeat::hasGlossSource(const ShaderFeatureSet& features)
{
   return features.passHas(FeatBaseTex) || features.passHas(FeatBump);
}

// Looks at both halves of the feature set: the pass has no gloss source of its own, but the stage
// does. The vertex and pixel code both test this, so the extra coordinate is written exactly when
// it is read.
bool ReflectCubeFeat::needsGlossMap(const ShaderFeatureSet& features)
{
   return !hasGlossSource(features) &&
          (features.stageHas(FeatBaseTex) || features.stageHas(FeatBump));
}

void ReflectCubeFeat::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   ConnectorStruct& connectData = *components.connectData;
   MultiLine* code = new MultiLine;
   mOutput = code;
   // The gloss coordinate is requested before reflectVec, as in the pixel code.
   if (needsGlossMap(features))
   {
      Var* texCoord = connector(connectData, Program::Vertex, "texCoord", "float2", true);
      code->addStatement(line("   @ = @;\r\n", {texCoord, findInTexCoord()}));
   }
   // A 3x3 matrix cannot translate, so the vertex ends up rotated or scaled about the object's
   // origin, and cubeEyePos has to be given in that same space for the subtraction below to make
   // sense.
   Var* cubeTrans = uniform(ShaderUniforms::CubeTrans);
   Var* cubeEyePos = uniform(ShaderUniforms::CubeEyePos);
   Var* normal = findVar("normal");
   Var* cubeVertPos = nullptr;
   Var* cubeNormal = nullptr;
   Var* eyeToVert = nullptr;
   // These declarations form a chain: without a position, cubeVertPos is null, then eyeToVert, and
   // finally the reflect line is left out too.
   code->addStatement(declaration(cubeVertPos, "cubeVertPos", "float3", "   @ = mul(@, @).xyz;\r\n",
                                  {cubeTrans, findVar("position")}));
   code->addStatement(declaration(cubeNormal, "cubeNormal", "float3",
                                  "   @ = normalize( mul(@, @).xyz );\r\n", {cubeTrans, normal}));
   // The vector runs from the eye to the vertex because reflect() expects the incoming direction.
   // For (1, -1, 0) and a normal of (0, 1, 0) it returns (1, 1, 0).
   code->addStatement(declaration(eyeToVert, "eyeToVert", "float3", "   @ = @ - @;\r\n",
                                  {cubeVertPos, cubeEyePos}));
   Var* reflectVec = connector(connectData, Program::Vertex, "reflectVec", "float3", true);
   code->addStatement(line("   @ = reflect(@, @);\r\n", {reflectVec, eyeToVert, cubeNormal}));
}

void ReflectCubeFeat::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   ConnectorStruct& connectData = *components.connectData;
   MultiLine* code = new MultiLine;
   mOutput = code;
   Var* gloss = nullptr;
   // With both sources in the pass the base texture's alpha wins over the bump map's. If the
   // expected variable was not declared, gloss stays null and the reflection is added at full
   // strength.
   if (hasGlossSource(features))
      gloss = findVar(features.passHas(FeatBaseTex) ? "diffuseColor" : "bumpNormal");
   else if (needsGlossMap(features))
   {
      Var* texCoord = connector(connectData, Program::Pixel, "texCoord", "float2", true);
      // glossMap has to take its sampler register before cubeMap does, since setTextureData puts
      // the gloss texture into the pass first.
      Var* glossMap = sampler("glossMap", "sampler2D");
      code->addStatement(declaration(gloss, "diffuseColor", "float4", "   @ = tex2D( @, @ );\r\n",
                                     {glossMap, texCoord}));
   }
   Var* reflectVec = connector(connectData, Program::Pixel, "reflectVec", "float3", true);
   Var* cubeMap = sampler("cubeMap", "samplerCUBE");
   // The test asks about the stage, not the pass, and the lookup then settles whether this program
   // really has an attenuation.
   Var* attn = features.stageHas(FeatDynamicLight) ? findVar("attn") : nullptr;
   GenOp* reflection = nullptr;
   // Attenuation and gloss are independent factors, so there is one form for each combination.
   // With attn.x 0.5 and a gloss alpha of 0.4, a fifth of the cube's colour is added.
   if (attn && gloss)
      reflection = line("@.x * @.a * texCUBE(@, @)", {attn, gloss, cubeMap, reflectVec});
   else if (gloss)
      reflection = line("@.a * texCUBE(@, @)", {gloss, cubeMap, reflectVec});
   else if (attn)
      reflection = line("@.x * texCUBE(@, @)", {attn, cubeMap, reflectVec});
   else
      reflection = line("texCUBE(@, @)", {cubeMap, reflectVec});
   code->addStatement(intoOutput(reflection, true));
}

ShaderFeature::Resources ReflectCubeFeat::getResources(const ShaderFeatureSet& passFeatures) const
{
   // The order is textures, then registers. Without a gloss source in the pass the larger need is
   // reported, gloss map and cube, because the stage's features cannot be seen from here; the
   // emitted code may use just one of each.
   if (hasGlossSource(passFeatures))
      return {1, 1};
   return {2, 2};
}

void ReflectCubeFeat::setTextureData(const MaterialStage& stage,
                                     const ShaderFeatureSet& stageFeatures, MaterialPass& pass,
                                     U32& texIndex) const
{
   // The two sets are read differently: pass.features tells what this pass already holds, while
   // stageFeatures has the stage's features in the bytes that passHas() reads. The base texture is
   // preferred, and the bump map steps in when the base texture is not loaded.
   if (!hasGlossSource(pass.features))
   {
      GFXTextureObject* gloss = nullptr;
      if (stageFeatures.passHas(FeatBaseTex))
         gloss = stage.getTex(FeatBaseTex);
      if (!gloss && stageFeatures.passHas(FeatBump))
         gloss = stage.getTex(FeatBump);
      if (gloss)
         addPassTexture(pass, texIndex, gloss, MaterialTexStandard);
   }
   if (stage.cubemap)
   {
      // The cube map travels in pass.cubemap, not in the texture slot, and is set only when a unit
      // was obtained. A stage without one gets the scene's cube type instead.
      if (addPassTexture(pass, texIndex, nullptr, MaterialTexCube))
         pass.cubemap = stage.cubemap;
   }
   else
      addPassTexture(pass, texIndex, nullptr, MaterialTexSceneCube);
}

// --- PixelSpecular: vertex ---------------------------------------------------------------------

void PixelSpecular::emitVertexLightVector(ShaderComponents& components,
                                          const ShaderFeatureSet& features, MultiLine& code)
{
   // The light's direction: the self-illumination's normal as it is,
   // otherwise the light vector negated.
   const bool negate = !features.passHas(FeatSelfIllumination);
   // This is the object-space direction. It is kept apart from lightVec, which BumpFeat may
   // already have turned into tangent space, because the facing test below needs it in the same
   // space as the normal.
   Var* light = negate ? uniform(ShaderUniforms::InLightVec) : findVar("N");
   Var* lightVec = findVar("outLightVec");
   // BumpFeat's vector is shared if it exists: its xyz stays as written and the wider type makes
   // room for w. Otherwise the vector is requested here and its xyz filled in.
   if (lightVec)
      lightVec->setType("float4");
   else
   {
      lightVec =
          connector(*components.connectData, Program::Vertex, "outLightVec", "float4", false);
      code.addStatement(
          line(negate ? "   @.xyz = -@;\r\n" : "   @.xyz = @;\r\n", {lightVec, light}));
   }
   // step() gives 1 for a dot product of 0 or more and 0 below: 0.3 gives 1, -0.1 gives 0. The
   // pixel code multiplies by this w, so highlights do not appear on the side facing away from the
   // light.
   code.addStatement(
       line(negate ? "   @.w = step( 0.0, dot( -@, @ ) );" : "   @.w = step( 0.0, dot( @, @ ) );",
            {lightVec, light, findVar("normal")}));
}

void PixelSpecular::emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   ConnectorStruct& connectData = *components.connectData;
   MultiLine* code = new MultiLine;
   mOutput = code;
   const bool bump = features.passHas(FeatBump);
   const bool normalLightmap = features.passHas(FeatLightNormMap);
   Var* tangentSpace = nullptr;
   // With bump mapping or a normal lightmap the matrix is expected from an earlier feature;
   // building it again would declare the same name twice.
   if (bump || normalLightmap)
      tangentSpace = findVar("objToTangentSpace");
   else
      code->addStatement(buildTangentSpace(tangentSpace));
   Var* eyePos = uniform(ShaderUniforms::EyePos);
   // With bump mapping the pixel code takes its normal from the bump map, so no normal is passed
   // on. With a normal lightmap the vertex normal is turned into tangent space, as the positions
   // are.
   if (!bump)
   {
      code->addStatement(new GenOp("\r\n", {}));
      Var* normal = findVar("normal");
      Var* outNormal = connector(connectData, Program::Vertex, "outNormal", "float3", false);
      if (normalLightmap)
         code->addStatement(line("   @ = mul( @, @ );\r\n", {outNormal, tangentSpace, normal}));
      else
         code->addStatement(line("   @ = @;\r\n", {outNormal, normal}));
   }
   // In tangent space, positions shrink a hundredfold (both ends alike).
   Var* position = findVar("position");
   // The pixel code uses these two positions solely through normalize(eyePos - pixPos), so a
   // common scale cancels out: a difference of (100, 0, 0) and one of (1, 0, 0) give the same
   // direction. Changing the scale of one alone would bend the eye vector.
   Var* pos = connector(connectData, Program::Vertex, "pos", "float3", false);
   Var* outEyePos = connector(connectData, Program::Vertex, "outEyePos", "float3", false);
   const bool tangent = bump || normalLightmap;
   const char* scaled = "mul(@, @.xyz / 100.0);";
   code->addStatement(line("   @ = @;\r\n", {pos, tangent ? line(scaled, {tangentSpace, position})
                                                          : line("@.xyz", {position})}));
   code->addStatement(
       line("   @.xyz = @;\r\n",
            {outEyePos, tangent ? line(scaled, {tangentSpace, eyePos}) : line("@.xyz", {eyePos})}));
   // With a normal lightmap the pixel code reads the direction from lightmapNormal, so no light
   // vector member is requested on either side.
   if (!normalLightmap)
      emitVertexLightVector(components, features, *code);
}

// --- PixelSpecular: pixel ----------------------------------------------------------------------

// The specular colour times the specular value, lit as the pass is lit.
LangElement* PixelSpecular::pixelSpecularTerm(const ShaderFeatureSet& features,
                                              Var* specularColor, Var* specular)
{
   // Factors are wrapped around the term one at a time. A null factor makes the result null, so a
   // missing lmColor source or gloss variable drops the whole highlight; the attenuation is the
   // exception, being tested first.
   GenOp* term = line("@ * @", {specularColor, specular});
   if (features.passHas(FeatLightmap))
   {
      // If no earlier feature left the sampled lightmap colour, the lightmap is sampled here from
      // its variables.
      LangElement* light = findVar("lmColor");
      if (!light)
         light = line("tex2D(@, @)", {findVar("lightMap"), findVar("lmCoord")});
      term = line("@ * @", {term, light});
   }
   else if (features.passHas(FeatDynamicLight) && findVar("attn"))
      term = line("@ * @", {term, findVar("attn")});
   // The gloss comes from one alpha, the base texture's before the bump map's. A highlight of 0.5
   // under a light of 0.8 with alpha 0.5 ends up at 0.2.
   if (features.passHas(FeatBaseTex))
      term = line("@ * @.a", {term, findVar("diffuseColor")});
   else if (features.passHas(FeatBump))
      term = line("@ * @.a", {term, findVar("bumpNormal")});
   return term;
}

void PixelSpecular::emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features)
{
   ConnectorStruct& connectData = *components.connectData;
   MultiLine* code = new MultiLine;
   mOutput = code;
   const bool bump = features.passHas(FeatBump);
   const bool normalLightmap = features.passHas(FeatLightNormMap);
   // The order normal, position, eye position, light vector is that of the vertex code, and the
   // normal is left out under the same condition there.
   Var* normal = bump ? findVar("bumpNormal")
                      : connector(connectData, Program::Pixel, "normal", "float3", false);
   Var* pixPos = connector(connectData, Program::Pixel, "pixPos", "float3", false);
   Var* eyePos = connector(connectData, Program::Pixel, "eyePos", "float3", false);
   code->addStatement(new GenOp("\r\n", {}));
   Var* lightVec = nullptr;
   // This local copy is a float3 without a w, which is why the specular formulas for a normal
   // lightmap below have no facing factor.
   if (normalLightmap)
      code->addStatement(declaration(lightVec, "lightVec", "float3", "   @ = @.xyz;\r\n",
                                     {findVar("lightmapNormal")}));
   else
   {
      // A member already requested by BumpFeat is shared and widened to float4, matching what
      // emitVertexLightVector did to outLightVec.
      lightVec = findVar("lightVec");
      if (!lightVec)
         lightVec = connector(connectData, Program::Pixel, "lightVec", "float3", false);
      lightVec->setType("float4");
   }
   Var* eyeVec = nullptr;
   Var* halfAng = nullptr;
   code->addStatement(declaration(eyeVec, "eyeVec", "float3", "   @ = @;\r\n",
                                  {line("normalize(@ - @)", {eyePos, pixPos})}));
   // The half vector lies between the eye and light directions: (0, 0, 1) and (1, 0, 0) give about
   // (0.71, 0, 0.71). The eye vector is normalised first so that distance does not tilt the result
   // towards the eye.
   code->addStatement(declaration(halfAng, "halfAng", "float3", "   @ = @;\r\n",
                                  {line("normalize(@ + @.xyz)", {eyeVec, lightVec})}));
   Var* specular = nullptr;
   // Two choices make four forms: a bump map normal has to be expanded from 0..1 while an
   // interpolated one is already signed, and the facing factor w exists only without a normal
   // lightmap.
   if (normalLightmap)
      code->addStatement(declaration(specular, "specular", "float",
                                     bump ? "   @ = saturate( dot(@.xyz * 2.0 - 1.0, @) );\r\n"
                                          : "   @ = saturate( dot(@.xyz, @) );\r\n",
                                     {normal, halfAng}));
   else
      code->addStatement(declaration(specular, "specular", "float",
                                     bump
                                         ? "   @ = saturate( dot(@.xyz * 2.0 - 1.0, @) ) * @.w;\r\n"
                                         : "   @ = saturate( dot(@.xyz, @) ) * @.w;\r\n",
                                     {normal, halfAng, lightVec}));
   Var* specularColor = uniform(ShaderUniforms::SpecularColor);
   Var* specularPower = uniform(ShaderUniforms::SpecularPower);
   // The value was clamped to 0..1 before, which matters because pow() is not defined for a
   // negative base. A higher power narrows the highlight: 0.9 to the power 16 is about 0.19.
   code->addStatement(line("   @ = pow(@, @);\r\n", {specular, specular, specularPower}));
   // The highlight is added, not multiplied, so it stays visible on a dark surface colour.
   code->addStatement(intoOutput(pixelSpecularTerm(features, specularColor, specular), true));
}

ShaderFeature::Resources PixelSpecular::getResources(const ShaderFeatureSet& passFeatures) const
{
   // No textures of its own. Two registers carry the surface and eye positions, one more the
   // normal without bump mapping, and one the light vector without a normal lightmap: 4 with
   // neither feature, 3 with bump mapping alone.
   return {0, 2 + (passFeatures.passHas(FeatBump) ? 0u : 1u) +
                  (passFeatures.passHas(FeatLightNormMap) ? 0u : 1u)};
}
