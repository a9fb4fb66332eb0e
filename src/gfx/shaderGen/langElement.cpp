/*
 * Builds shader text from small element objects and prints them to a stream. Each constructor adds
 * its object to one shared list, through which code finds variables by name and which
 * deleteElements empties. Compound elements keep plain pointers to others and print them in turn,
 * so the whole tree must be printed before the list is deleted. The sampler counter is separate
 * state and is reset by its own call.
 */
#include "gfx/shaderGen/langElement.h"

#include "core/stream.h"

#include <cstdio>
#include <cstring>

namespace
{
Vector<LangElement*> gLangElements;
U32 gLangTempNameCounter = 0;
S32 gLangNextSampler = 0;

// Copies text into a name field, cut to its 31 characters.
void copyElementName(char (&to)[LangElement::NameSize], const char* from)
{
   std::snprintf(to, sizeof(to), "%s", from ? from : "");
}
} // namespace

void writeShaderText(Stream& stream, const char* text)
{
   if (text && *text)
      stream.writeBytes(U32(std::strlen(text)), text);
}

// --- LangElement -------------------------------------------------------------------------------

LangElement::LangElement()
{
   // The counter is not reset by deleteElements, so default names do not repeat from one program
   // to the next.
   std::snprintf(mName, sizeof(mName), "tempName%u", gLangTempNameCounter++);
   gLangElements.push_back(this);
}

void LangElement::print(Stream&) {}

void LangElement::setName(const char* name)
{
   copyElementName(mName, name);
}

LangElement* LangElement::find(const char* name)
{
   // Names are compared as stored, after the cut to 31 characters, so a longer name passed here
   // matches nothing. setName does not check for duplicates; the oldest element wins.
   if (!name)
      return nullptr;
   for (LangElement* element : gLangElements)
      if (std::strcmp(element->mName, name) == 0)
         return element;
   return nullptr;
}

void LangElement::deleteElements()
{
   // Elements must come from new, since each one is deleted here. Every pointer borrowed from the
   // list, including those inside MultiLine and GenOp, is invalid afterwards.
   for (LangElement* element : gLangElements)
      delete element;
   gLangElements.clear();
}

U32 LangElement::getElementCount()
{
   return gLangElements.size();
}

const Vector<LangElement*>& LangElement::getElements()
{
   return gLangElements;
}

// --- Var ---------------------------------------------------------------------------------------

Var::Var()
{
   copyElementName(type, "float4");
   structName[0] = '\0';
   connectName[0] = '\0';
}

Var::Var(const char* name, const char* varType) : Var()
{
   setName(name);
   setType(varType);
}

void Var::print(Stream& stream)
{
   if (structName[0])
   {
      writeShaderText(stream, structName);
      writeShaderText(stream, ".");
   }
   writeShaderText(stream, getName());
}

void Var::setType(const char* varType)
{
   copyElementName(type, varType);
}

void Var::setStructName(const char* name)
{
   copyElementName(structName, name);
}

void Var::setConnectName(const char* name)
{
   copyElementName(connectName, name);
}

S32 Var::getNextSampler()
{
   return gLangNextSampler++;
}

void Var::resetSamplerCounter()
{
   gLangNextSampler = 0;
}

// --- operations --------------------------------------------------------------------------------

void MultiLine::addStatement(LangElement* element)
{
   if (element)
      mStatements.push_back(element);
}

void MultiLine::print(Stream& stream)
{
   for (LangElement* statement : mStatements)
      statement->print(stream);
}

void DecOp::print(Stream& stream)
{
   // The constructor accepts only a Var, so the cast holds.
   Var* var = static_cast<Var*>(mElement);
   writeShaderText(stream, var->type);
   writeShaderText(stream, " ");
   var->print(stream);
}

void EchoOp::print(Stream& stream)
{
   writeShaderText(stream, mText.c_str());
}

GenOp::GenOp(const char* format, std::initializer_list<LangElement*> arguments)
{
   build(format, arguments.begin(), U32(arguments.size()));
}

GenOp::GenOp(const char* format, const Vector<LangElement*>& arguments)
{
   build(format, arguments.begin(), arguments.size());
}

// Splits the format at each '@'. "@ = mul(@, @);" becomes argument 0, " = mul(", argument 1, ", ",
// argument 2 and ");". The EchoOps made for the literal runs register themselves like other
// elements and are deleted with the list.
void GenOp::build(const char* format, LangElement* const* arguments, U32 count)
{
   U32 next = 0;
   const char* run = format ? format : "";
   while (const char* mark = std::strchr(run, '@'))
   {
      // A mark at the start, or directly after another, has no text before it and adds no EchoOp.
      if (mark > run)
         mElements.push_back(new EchoOp(std::string(run, mark).c_str()));
      AssertFatal(next < count, "GenOp - more '@' than arguments");
      if (next < count)
         mElements.push_back(arguments[next++]);
      run = mark + 1;
   }
   if (*run)
      mElements.push_back(new EchoOp(run));
}

void GenOp::print(Stream& stream)
{
   // Null arguments keep their place in the list and print nothing, while the text around them
   // still appears.
   for (LangElement* element : mElements)
      if (element)
         element->print(stream);
}
