// The shader generator's code model: small objects that print HLSL text.
//
// Every element registers itself, when it is made, in one process-wide list
// (creation order); the list owns it. The generator deletes the whole list
// after writing each program (LangElement::deleteElements), so an element
// lives for one program at most and pointers to elements are borrowed.
// Features meet through the list: a later feature finds by name a variable
// an earlier one declared (LangElement::find).
//
//   Var       a variable; prints "IN.name" / "OUT.name" for structure members
//   MultiLine elements printed one after another
//   DecOp     a declaration: "type name"
//   EchoOp    literal text
//   GenOp     a format whose '@' marks take argument elements in order:
//             GenOp("   @ = mul(@, @);\r\n", {hpos, modelview, position})
//
// Main thread only.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

#include <initializer_list>
#include <string>

class Stream;

class LangElement
{
public:
   static constexpr U32 NameSize = 32; // 31 characters and the terminator

   // Named "tempName%d" by a counter that only grows; joins the list.
   LangElement();
   LangElement(const LangElement&) = delete;
   LangElement& operator=(const LangElement&) = delete;
   virtual ~LangElement() = default;

   virtual void print(Stream& stream);

   const char* getName() const { return mName; }
   void setName(const char* name);

   // The first element of the list with exactly this name, or null.
   static LangElement* find(const char* name);
   // Deletes every element; the list is empty afterwards.
   static void deleteElements();
   static U32 getElementCount();
   // The list, oldest first.
   static const Vector<LangElement*>& getElements();

private:
   char mName[NameSize];
};

class Var : public LangElement
{
public:
   Var();
   Var(const char* name, const char* type);

   // "structure.name", or the name alone.
   void print(Stream& stream) override;

   void setType(const char* type);
   void setStructName(const char* structName);
   void setConnectName(const char* connectName);

   // The next sampler register, counted per shader pair.
   static S32 getNextSampler();
   static void resetSamplerCounter();

   char type[NameSize];
   char structName[NameSize];  // "IN" or "OUT" for structure members
   char connectName[NameSize]; // the semantic of a structure member
   S32 constNum = 0;           // constant, sampler or texture-coordinate register
   bool uniform = false;
   bool sampler = false;
   bool mapsToSampler = false; // a connector member whose coordinate feeds a sampler
};

class MultiLine : public LangElement
{
public:
   // Null elements are left out (what depends on an element that was not
   // found emits nothing).
   void addStatement(LangElement* element);
   void print(Stream& stream) override;
   bool isEmpty() const { return mStatements.empty(); }

private:
   Vector<LangElement*> mStatements; // borrowed from the list
};

class ShaderOp : public LangElement
{
public:
   explicit ShaderOp(LangElement* element = nullptr, S32 value = 0)
       : mElement(element), mValue(value)
   {
   }

protected:
   LangElement* mElement; // borrowed
   S32 mValue;
};

class DecOp : public ShaderOp
{
public:
   explicit DecOp(Var* var) : ShaderOp(var) {}
   // "type name"
   void print(Stream& stream) override;
};

class EchoOp : public ShaderOp
{
public:
   explicit EchoOp(const char* text) : mText(text ? text : "") {}
   void print(Stream& stream) override;

private:
   std::string mText;
};

class GenOp : public ShaderOp
{
public:
   // One argument for each '@' of the format; the format's literal runs
   // become EchoOps between them.
   GenOp(const char* format, std::initializer_list<LangElement*> arguments);
   GenOp(const char* format, const Vector<LangElement*>& arguments);
   void print(Stream& stream) override;

private:
   void build(const char* format, LangElement* const* arguments, U32 count);

   Vector<LangElement*> mElements; // borrowed from the list
};

// Writes text to a stream without its terminator.
void writeShaderText(Stream& stream, const char* text);
