// The feature base and the helpers every feature builds its code with.
#include "gfx/shaderGen/shaderFeature.h"

#include "gfx/gfxDevice.h"
#include "platform/platformAssert.h"

#include <cstring>

// --- helpers -----------------------------------------------------------------------------------

F32 ShaderFeature::pixelVersion()
{
   const GFXDevice* device = GFXDevice::getActive();
   // Without a device the version is 0, so tests such as pixelVersion() < 2.0f take the oldest
   // shader path.
   return device ? device->getPixelShaderVersion() : 0.0f;
}

Var* ShaderFeature::findVar(const char* name)
{
   return dynamic_cast<Var*>(LangElement::find(name));
}

Var* ShaderFeature::connector(ConnectorStruct& connectData, Program program, const char* name,
                              const char* type, bool feedsSampler, U32 kind)
{
   // The two programs may name one member differently (outLightVec and lightVec), so the name does
   // not pair them. BumpFeat, for one, requests its members in the same order in both programs.
   Var* member = connectData.getElement(kind);
   member->setName(name);
   member->setStructName(program == Program::Vertex ? "OUT" : "IN");
   member->setType(type);
   member->mapsToSampler = feedsSampler;
   return member;
}

Var* ShaderFeature::uniform(const ShaderUniform& def)
{
   // The name alone is compared, not the type or register. ShaderUniforms has two entries called
   // lightPos, float4 and float3, both at register 23; whichever is declared first sets the type
   // for both.
   for (LangElement* element : LangElement::getElements())
   {
      Var* var = dynamic_cast<Var*>(element);
      if (var && var->uniform && !var->sampler && std::strcmp(var->getName(), def.name) == 0)
         return var;
   }
   Var* var = new Var(def.name, def.type);
   var->uniform = true;
   var->constNum = def.reg;
   return var;
}

Var* ShaderFeature::sampler(const char* name, const char* type)
{
   Var* var = new Var(name, type);
   var->uniform = true;
   var->sampler = true;
   // Unlike uniform(), this looks for no existing variable: two calls take two registers, in call
   // order. A feature's calls must follow the order in which its setTextureData fills the texture
   // units.
   var->constNum = Var::getNextSampler();
   return var;
}

static bool allArgumentsPresent(std::initializer_list<LangElement*> arguments)
{
   for (const LangElement* argument : arguments)
      if (!argument)
         return false;
   return true;
}

GenOp* ShaderFeature::line(const char* format, std::initializer_list<LangElement*> arguments)
{
   // Arguments built inside the braces, such as a nested uniform(), already exist by the time of
   // this check, even when the line is then dropped.
   return allArgumentsPresent(arguments) ? new GenOp(format, arguments) : nullptr;
}

GenOp* ShaderFeature::declaration(Var*& var, const char* name, const char* type, const char* format,
                                  std::initializer_list<LangElement*> arguments)
{
   var = nullptr;
   if (!allArgumentsPresent(arguments))
      return nullptr;
   var = new Var(name, type);
   // The declaration takes the first '@'; the arguments follow it.
   Vector<LangElement*> all;
   all.push_back(new DecOp(var));
   for (LangElement* argument : arguments)
      all.push_back(argument);
   return new GenOp(format, all);
}

GenOp* ShaderFeature::intoOutput(LangElement* element, bool add)
{
   return line("   @;\r\n", {ShaderFeature::assignToOutput(element, add)});
}

bool ShaderFeature::addPassTexture(MaterialPass& pass, U32& texIndex, GFXTextureObject* texture,
                                   MaterialTexType type)
{
   // A full pass stays unchanged, texIndex included, so the caller can carry on.
   if (texIndex >= MaterialPass::MaxTextures)
   {
      AssertWarn(false, "ShaderFeature::setTextureData - the pass has no texture unit left");
      return false;
   }
   pass.textures[texIndex] = texture;
   pass.texTypes[texIndex] = type;
   ++texIndex;
   return true;
}

void ShaderFeature::addStageTexture(const MaterialStage& stage, U32 feature, MaterialPass& pass,
                                    U32& texIndex)
{
   if (GFXTextureObject* texture = stage.getTex(feature))
      addPassTexture(pass, texIndex, texture, MaterialTexStandard);
}

// --- ShaderFeature -----------------------------------------------------------------------------

void ShaderFeature::emitVertexCode(ShaderComponents&, const ShaderFeatureSet&)
{
   // The feature object outlives the element list, so a pointer left from an earlier program has
   // to be cleared.
   mOutput = nullptr;
}

void ShaderFeature::emitPixelCode(ShaderComponents&, const ShaderFeatureSet&)
{
   mOutput = nullptr;
}

ShaderFeature::Resources ShaderFeature::getResources(const ShaderFeatureSet&) const
{
   return {};
}

void ShaderFeature::setTextureData(const MaterialStage&, const ShaderFeatureSet&, MaterialPass&,
                                   U32&) const
{
}

GenOp* ShaderFeature::assignToOutput(LangElement* element, bool add)
{
   if (!element)
      return nullptr;
   // The add flag matters from the second contribution on; the first creates col, whatever the
   // flag. The text has no semicolon, which must come from the element or from the caller's
   // format.
   if (Var* col = findVar("col"))
      return new GenOp(add ? "@ += @" : "@ *= @", {col, element});
   Var* col = new Var("col", "fragout");
   col->setStructName("OUT");
   return new GenOp("@ = @", {col, element});
}

Var* ShaderFeature::findInTexCoord()
{
   // A search by name alone would not do: the vertex output can also have a member called texCoord
   // (structure OUT), and BumpFeat creates it before it searches here.
   for (LangElement* element : LangElement::getElements())
   {
      Var* var = dynamic_cast<Var*>(element);
      if (var && std::strcmp(var->getName(), "texCoord") == 0 &&
          std::strcmp(var->structName, "IN") == 0)
         return var;
   }
   return nullptr;
}

MultiLine* ShaderFeature::buildTangentSpace(Var*& tangentSpace)
{
   MultiLine* code = new MultiLine;
   tangentSpace = new Var("objToTangentSpace", "float3x3");
   code->addStatement(new GenOp("\r\n", {}));
   code->addStatement(new GenOp("   @;\r\n", {new DecOp(tangentSpace)}));
   // The axes become rows, so mul(matrix, v) gives the dot products of v with T, B and N. With
   // unit axes at right angles, N itself becomes (0, 0, 1).
   code->addStatement(line("   @[0] = @;\r\n", {tangentSpace, findVar("T")}));
   code->addStatement(line("   @[1] = @;\r\n", {tangentSpace, findVar("B")}));
   code->addStatement(line("   @[2] = @;\r\n\n", {tangentSpace, findVar("N")}));
   return code;
}
