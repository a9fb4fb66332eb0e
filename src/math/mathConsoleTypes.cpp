// The nine math console types: each is one ConsoleBaseType over an entry of
// the math type table (MathTypes::getTypes), which holds its class text,
// element size and text conversions. Formats go into a block of
// MathTypes::FormatSize bytes from the console's return buffer.
#include "math/mathTypes.h"

#include "console/consoleTypes.h"
#include "platform/platformAssert.h"

namespace
{
// The table entry of typeName. The table is constant data, so this is safe
// during static construction.
const MathTypes::TypeInfo& typeInfo(const char* typeName)
{
   const MathTypes::TypeInfo* info = MathTypes::findType(typeName);
   AssertFatal(info, "A math console type without a table entry");
   return *info;
}

class MathConsoleType : public ConsoleBaseType
{
public:
   MathConsoleType(S32* typeId, const char* typeName) : MathConsoleType(typeInfo(typeName), typeId)
   {
   }

   void parseValue(void* storage, S32 argc, const char** argv, const EnumTable*, U32) override
   {
      mInfo.parse(storage, argc, argv);
   }
   const char* formatValue(void* storage, const EnumTable*, U32) override
   {
      char* buffer = Con::getReturnBuffer(MathTypes::FormatSize);
      mInfo.format(storage, buffer, MathTypes::FormatSize);
      return buffer;
   }
   const char* getTypeClassName() override { return mInfo.className; }

private:
   MathConsoleType(const MathTypes::TypeInfo& info, S32* typeId)
       : ConsoleBaseType(info.size, typeId, info.typeName), mInfo(info)
   {
   }

   const MathTypes::TypeInfo& mInfo;
};
} // namespace

#define MATH_CONSOLE_TYPE(typeName)                                                                \
   S32 typeName;                                                                                   \
   static MathConsoleType gMathConsoleType##typeName(&typeName, #typeName);

MATH_CONSOLE_TYPE(TypePoint2I)
MATH_CONSOLE_TYPE(TypePoint2F)
MATH_CONSOLE_TYPE(TypePoint3F)
MATH_CONSOLE_TYPE(TypePoint4F)
MATH_CONSOLE_TYPE(TypeRectI)
MATH_CONSOLE_TYPE(TypeRectF)
MATH_CONSOLE_TYPE(TypeMatrixPosition)
MATH_CONSOLE_TYPE(TypeMatrixRotation)
MATH_CONSOLE_TYPE(TypeBox3F)
#undef MATH_CONSOLE_TYPE
