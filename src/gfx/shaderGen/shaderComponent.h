// The fixed parts of a generated program: the structures that carry values
// into and between the programs, and the two main signatures.
//
//   struct VertData                     ConnectData main( VertData IN,
//   {                                                     uniform float4x4 modelview ...
//      float2 texCoord        : TEXCOORD0;  )
//      ...                              {
//   };                                     ConnectData OUT;
//
// Main thread only.
#pragma once

#include "core/vector.h"
#include "gfx/shaderGen/langElement.h"

class Stream;

class ShaderComponent
{
public:
   ShaderComponent() = default;
   ShaderComponent(const ShaderComponent&) = delete;
   ShaderComponent& operator=(const ShaderComponent&) = delete;
   virtual ~ShaderComponent() = default;
   virtual void print(Stream& stream) = 0;
};

// A named HLSL structure. Its members are language elements: the element
// list owns them and the structure only lists them, so it must forget them
// (clearMembers) before the elements are deleted.
class ConnectorStruct : public ShaderComponent
{
public:
   // What a member carries, and so its semantic.
   enum ElementKind : U32
   {
      Position = 0, // POSITION
      Normal = 1,   // NORMAL
      TexCoord = 2, // TEXCOORDn, n counted per structure
      Color = 3,    // COLOR
   };

   explicit ConnectorStruct(const char* name);

   // A new member of the kind, or null for any other kind.
   Var* getElement(U32 kind);
   // "struct name", then a line "   type name : semantic;" per member.
   void print(Stream& stream) override;

   void clearMembers();
   // Numbers the TEXCOORD members again from 0, those that feed a sampler
   // first, each group in its order; they take the places the TEXCOORD
   // members held, the others stay where they are. (Shader model 1
   // samples texture n with coordinate register n.)
   void renumberForSamplers();

   const Vector<Var*>& getMembers() const { return mMembers; }
   const char* getName() const { return mName; }

private:
   Vector<Var*> mMembers; // borrowed from the element list
   U32 mNextTexCoord = 0;
   char mName[LangElement::NameSize];
};

// "ConnectData main( VertData IN" and the vertex program's uniforms.
class VertexMainDef : public ShaderComponent
{
public:
   void print(Stream& stream) override;
};

// "Fragout main( ConnectData IN" and the pixel program's uniforms and samplers.
class PixelMainDef : public ShaderComponent
{
public:
   void print(Stream& stream) override;
};

// What the features write into: the generator's components, in its order.
struct ShaderComponents
{
   ConnectorStruct* vertData = nullptr;    // the vertex input
   ConnectorStruct* connectData = nullptr; // from the vertex to the pixel program
   VertexMainDef* vertexMain = nullptr;
   PixelMainDef* pixelMain = nullptr;
};
