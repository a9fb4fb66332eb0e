/*
 * Prints the fixed frame of a generated shader: the input and output structures and the opening of
 * each main function. ConnectorStruct creates its members as Var elements and hands them out for
 * the caller to name and type, then prints them as declarations. The main definitions read their
 * uniforms straight from the shared element list, so that list should hold only the current
 * program's elements when they print.
 */
#include "gfx/shaderGen/shaderComponent.h"

#include "core/stream.h"

#include <cstdio>
#include <cstring>

// --- ConnectorStruct ---------------------------------------------------------------------------

ConnectorStruct::ConnectorStruct(const char* name)
{
   std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
}

Var* ConnectorStruct::getElement(U32 kind)
{
   static const char* kSemantics[] = {"POSITION", "NORMAL", "TEXCOORD", "COLOR"};
   // The kind is checked before the Var is made, because a new Var joins the element list at once.
   if (kind > Color)
      return nullptr;
   Var* member = new Var;
   if (kind == TexCoord)
   {
      char semantic[LangElement::NameSize];
      std::snprintf(semantic, sizeof(semantic), "TEXCOORD%u", mNextTexCoord);
      member->setConnectName(semantic);
      // The register number and the semantic's number are kept equal: the first coordinate gets
      // TEXCOORD0 and constNum 0. The member still has its default name and type float4 until the
      // caller sets them.
      member->constNum = S32(mNextTexCoord++);
   }
   else
      member->setConnectName(kSemantics[kind]);
   mMembers.push_back(member);
   return member;
}

void ConnectorStruct::print(Stream& stream)
{
   char line[128];
   std::snprintf(line, sizeof(line), "struct %s\r\n{\r\n", mName);
   writeShaderText(stream, line);
   for (const Var* member : mMembers)
   {
      // Type, name and semantic are each at most 31 characters, so the longest line is 103
      // characters and fits the buffer.
      std::snprintf(line, sizeof(line), "   %s %-15s : %s;\r\n", member->type, member->getName(),
                    member->connectName);
      writeShaderText(stream, line);
   }
   writeShaderText(stream, "};\r\n\r\n\r\n");
}

void ConnectorStruct::clearMembers()
{
   // The pointers are dropped without deleting anything, and numbering starts again at TEXCOORD0.
   mMembers.clear();
   mNextTexCoord = 0;
}

void ConnectorStruct::renumberForSamplers()
{
   auto isTex = [](const Var* member)
   { return std::strstr(member->connectName, "TEX") != nullptr; };
   Vector<Var*> ordered;
   // Two passes keep each group in its order. If A, B and C hold TEXCOORD0 to 2 and only B and C
   // feed samplers, the result is B, C, A, numbered 0, 1, 2.
   for (bool sampled : {true, false})
      for (Var* member : mMembers)
         if (isTex(member) && member->mapsToSampler == sampled)
            ordered.push_back(member);
   U32 next = 0;
   // The reference lets the loop overwrite the slots of mMembers. The pointers were all gathered
   // in ordered first, so none is lost.
   for (Var*& member : mMembers)
   {
      if (!isTex(member))
         continue;
      member = ordered[next];
      char semantic[LangElement::NameSize];
      std::snprintf(semantic, sizeof(semantic), "TEXCOORD%u", next);
      member->setConnectName(semantic);
      member->constNum = S32(next++);
   }
}

// --- the main signatures -----------------------------------------------------------------------

namespace
{
// ",\r\n" and one uniform line for every uniform of the element list;
// format takes the indent, type, name and register.
void printMainUniforms(Stream& stream, const char* format)
{
   char line[160];
   for (LangElement* element : LangElement::getElements())
   {
      Var* var = dynamic_cast<Var*>(element);
      if (!var || !var->uniform)
         continue;
      char reg[LangElement::NameSize];
      // Samplers and constants use separate register sets: constNum 2 gives "register(S2)" for a
      // sampler and "register(C2)" otherwise.
      std::snprintf(reg, sizeof(reg), var->sampler ? "register(S%d)" : "register(C%d)",
                    var->constNum);
      std::snprintf(line, sizeof(line), format, var->type, var->getName(), reg);
      // The separator goes before each uniform because the signature so far ends in "IN" without a
      // comma; with no uniforms, none is written.
      writeShaderText(stream, ",\r\n");
      writeShaderText(stream, line);
   }
}
} // namespace

void VertexMainDef::print(Stream& stream)
{
   writeShaderText(stream, "ConnectData main( VertData IN");
   printMainUniforms(stream, "                  uniform %-8s %-15s : %s");
   // The function body is left open after OUT is declared, so the statements, the return and the
   // closing brace must be written after this.
   writeShaderText(stream, "\r\n)\r\n{\r\n   ConnectData OUT;\r\n\r\n");
}

void PixelMainDef::print(Stream& stream)
{
   writeShaderText(stream, "Fragout main( ConnectData IN");
   printMainUniforms(stream, "              uniform %-9s %-15s : %s");
   writeShaderText(stream, "\r\n)\r\n{\r\n   Fragout OUT;\r\n\r\n");
}
