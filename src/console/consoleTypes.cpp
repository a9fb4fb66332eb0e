// The type registry and the standard console types.
#include "console/consoleTypes.h"

#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/stringTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// --- registry ------------------------------------------------------------------------

ConsoleBaseType* ConsoleBaseType::smListHead = nullptr;
S32 ConsoleBaseType::smConsoleTypeCount = 0;

namespace
{
Vector<ConsoleBaseType*>& typeTable()
{
   static Vector<ConsoleBaseType*> table;
   return table;
}
} // namespace

ConsoleBaseType::ConsoleBaseType(U32 elementSize, S32* typeId, const char* typeName)
   : mListNext(smListHead), mTypeID(smConsoleTypeCount++), mTypeSize(elementSize),
     mTypeName(typeName)
{
   *typeId = mTypeID;
   smListHead = this;
}

const char* ConsoleBaseType::preprocessValue(const char* data, char*, U32)
{
   return data;
}

void ConsoleBaseType::initialize()
{
   Vector<ConsoleBaseType*>& table = typeTable();
   table.setSize(U32(smConsoleTypeCount + 1));
   for (ConsoleBaseType*& slot : table)
      slot = nullptr;
   for (ConsoleBaseType* type = smListHead; type; type = type->mListNext)
      table[U32(type->mTypeID)] = type;
}

ConsoleBaseType* ConsoleBaseType::getType(S32 typeId)
{
   if (typeTable().size() != U32(smConsoleTypeCount + 1))
      initialize(); // used before Con::init (bound variables of the start-up)
   return typeId >= 0 && typeId < smConsoleTypeCount ? typeTable()[U32(typeId)] : nullptr;
}

namespace
{
char* formatInto(U32 size, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* formatInto(U32 size, const char* format, ...)
{
   char* buffer = Con::getReturnBuffer(size);
   va_list args;
   va_start(args, format);
   std::vsnprintf(buffer, size, format, args);
   va_end(args);
   return buffer;
}

// Sets a one-text value, or prints the type's error for any other count.
bool oneArg(S32 argc, const char* error)
{
   if (argc == 1)
      return true;
   Con::printf("%s", error);
   return false;
}
} // namespace

// --- strings -------------------------------------------------------------------------

ConsoleType(TypeString, sizeof(const char*), "string");
ConsoleSetType(TypeString)
{
   if (oneArg(argc, "(TypeString) Cannot set multiple args to a single string."))
      *static_cast<const char**>(dptr) = Con::internName(argv[0]);
}
namespace
{
// The text a string-like type stores (interned, or null for none).
const char* storedText(void* storage)
{
   const char* text = *static_cast<const char**>(storage);
   return text ? text : "";
}
} // namespace

ConsoleGetType(TypeString)
{
   return storedText(dptr);
}

ConsoleType(TypeCaseString, sizeof(const char*), "caseString");
ConsoleSetType(TypeCaseString)
{
   if (oneArg(argc, "(TypeCaseString) Cannot set multiple args to a single string."))
      *static_cast<const char**>(dptr) = StringTable::insert(argv[0], true);
}
ConsoleGetType(TypeCaseString)
{
   return storedText(dptr);
}

// File names are expanded ("~/", "./") against the executing script.
S32 TypeFilename;
namespace
{
class ConsoleTypeTypeFilename : public ConsoleBaseType
{
public:
   ConsoleTypeTypeFilename() : ConsoleBaseType(sizeof(const char*), &TypeFilename, "TypeFilename")
   {
   }
   void parseValue(void* dptr, S32 argc, const char** argv, const EnumTable*, U32) override
   {
      if (!oneArg(argc, "(TypeFilename) Cannot set multiple args to a single filename."))
         return;
      char buffer[1024];
      if (Con::expandScriptFilename(buffer, sizeof(buffer), argv[0]))
         *static_cast<const char**>(dptr) = StringTable::insert(buffer);
      else
         Con::warnf("(TypeFilename) illegal filename detected: %s", argv[0]);
   }
   const char* formatValue(void* dptr, const EnumTable*, U32) override { return storedText(dptr); }
   const char* getTypeClassName() override { return "filename"; }
   const char* preprocessValue(const char* data, char* buffer, U32 size) override
   {
      if (Con::expandScriptFilename(buffer, size, data))
         return buffer;
      Con::warnf("(TypeFilename) illegal filename detected: %s", data);
      return data;
   }
};
ConsoleTypeTypeFilename gConsoleTypeTypeFilenameInstance;
} // namespace

// --- numbers -------------------------------------------------------------------------

ConsoleType(TypeS8, sizeof(U8), "char");
ConsoleSetType(TypeS8)
{
   if (oneArg(argc, "(TypeU8) Cannot set multiple args to a single S32."))
      *static_cast<U8*>(dptr) = U8(std::atoi(argv[0]));
}
ConsoleGetType(TypeS8)
{
   return formatInto(16, "%d", *static_cast<U8*>(dptr));
}

ConsoleType(TypeS32, sizeof(S32), "int");
ConsoleSetType(TypeS32)
{
   if (oneArg(argc, "(TypeS32) Cannot set multiple args to a single S32."))
      *static_cast<S32*>(dptr) = std::atoi(argv[0]);
}
ConsoleGetType(TypeS32)
{
   return formatInto(16, "%d", *static_cast<S32*>(dptr));
}

ConsoleType(TypeF32, sizeof(F32), "float");
ConsoleSetType(TypeF32)
{
   if (oneArg(argc, "(TypeF32) Cannot set multiple args to a single F32."))
      *static_cast<F32*>(dptr) = strToFloat(argv[0]);
}
ConsoleGetType(TypeF32)
{
   return formatInto(32, "%g", double(*static_cast<F32*>(dptr)));
}

ConsoleType(TypeBool, sizeof(bool), "bool");
ConsoleSetType(TypeBool)
{
   if (oneArg(argc, "(TypeBool) Cannot set multiple args to a single bool."))
      *static_cast<bool*>(dptr) = strToBool(argv[0]);
}
ConsoleGetType(TypeBool)
{
   return *static_cast<bool*>(dptr) ? "1" : "0";
}

// --- lists -------------------------------------------------------------------------------

namespace
{
// The list rule: one text is read as blank-separated values (stopping at the
// first that cannot be read); several texts are converted one by one.
template <class T, class Convert>
void parseList(Vector<T>& list, S32 argc, const char** argv, const char* scanFormat,
               Convert convert, const char* error)
{
   list.clear();
   if (argc == 0)
   {
      Con::printf("%s", error);
      return;
   }
   if (argc > 1)
   {
      for (S32 i = 0; i < argc; ++i)
         list.push_back(convert(argv[i]));
      return;
   }
   for (const char* text = argv[0]; text;)
   {
      T value;
      if (std::sscanf(text, scanFormat, &value) != 1)
         break;
      list.push_back(value);
      text = std::strchr(text + std::strspn(text, " "), ' ');
   }
}

template <class T, class Format>
const char* formatList(const Vector<T>& list, Format format)
{
   U32 size = list.size() * 24 + 1;
   char* buffer = Con::getReturnBuffer(size);
   U32 length = 0;
   buffer[0] = 0;
   for (const T& value : list)
      length += format(buffer + length, size - length, value);
   if (length)
      buffer[length - 1] = 0; // the trailing blank
   return buffer;
}

const char* const kS32ListError = "Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\"";
const char* const kF32ListError = "Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\"";
const char* const kBoolListError = "Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\"";
} // namespace

ConsoleType(TypeS32Vector, sizeof(Vector<S32>), "intList");
ConsoleSetType(TypeS32Vector)
{
   parseList(*static_cast<Vector<S32>*>(dptr), argc, argv, "%d",
             [](const char* t) { return S32(std::atoi(t)); }, kS32ListError);
}
ConsoleGetType(TypeS32Vector)
{
   return formatList(*static_cast<Vector<S32>*>(dptr), [](char* out, U32 room, S32 v) {
      return U32(std::snprintf(out, room, "%d ", v));
   });
}

ConsoleType(TypeF32Vector, sizeof(Vector<F32>), "floatList");
ConsoleSetType(TypeF32Vector)
{
   parseList(*static_cast<Vector<F32>*>(dptr), argc, argv, "%g", &strToFloat, kF32ListError);
}
ConsoleGetType(TypeF32Vector)
{
   return formatList(*static_cast<Vector<F32>*>(dptr), [](char* out, U32 room, F32 v) {
      return U32(std::snprintf(out, room, "%g ", double(v)));
   });
}

ConsoleType(TypeBoolVector, sizeof(Vector<bool>), "boolList");
ConsoleSetType(TypeBoolVector)
{
   Vector<bool>& list = *static_cast<Vector<bool>*>(dptr);
   if (argc != 1)
   {
      parseList(list, argc, argv, "%d", &strToBool, kBoolListError);
      return;
   }
   Vector<S32> values; // one text: read as integers, non-zero is true
   parseList(values, argc, argv, "%d", [](const char* t) { return S32(std::atoi(t)); },
             kBoolListError);
   list.clear();
   for (S32 v : values)
      list.push_back(v != 0);
}
ConsoleGetType(TypeBoolVector)
{
   const Vector<bool>& list = *static_cast<Vector<bool>*>(dptr);
   char* buffer = Con::getReturnBuffer(1024);
   U32 length = 0;
   for (U32 i = 0; i < list.size() && length + 2 < 1024; ++i, length += 2)
      std::memcpy(buffer + length, list[i] ? "1 " : "0 ", 2);
   buffer[length ? length - 1 : 0] = 0;
   return buffer;
}

// --- enumerations and flags ------------------------------------------------------------

ConsoleType(TypeEnum, sizeof(S32), "enumval");
ConsoleSetType(TypeEnum)
{
   if (argc != 1 || !tbl)
      return;
   S32 value = 0;
   for (S32 i = 0; i < tbl->size; ++i)
      if (strcasecmp(argv[0], tbl->table[i].label) == 0)
      {
         value = tbl->table[i].index;
         break;
      }
   *static_cast<S32*>(dptr) = value;
}
ConsoleGetType(TypeEnum)
{
   S32 value = *static_cast<S32*>(dptr);
   for (S32 i = 0; tbl && i < tbl->size; ++i)
      if (tbl->table[i].index == value)
         return tbl->table[i].label;
   return "";
}

ConsoleType(TypeFlag, sizeof(S32), "flag");
ConsoleSetType(TypeFlag)
{
   // A wrong count is reported and sets the bits.
   bool on = true;
   if (argc != 1)
      Con::printf("flag must be true or false");
   else
      on = strToBool(argv[0]);
   S32& bits = *static_cast<S32*>(dptr);
   bits = on ? bits | S32(flag) : bits & ~S32(flag);
}
ConsoleGetType(TypeFlag)
{
   return (*static_cast<S32*>(dptr) & S32(flag)) ? "true" : "false";
}

// --- colours ------------------------------------------------------------------------------

namespace
{
const char* const kColorError = "Color must be set as { r, g, b [,a] }";

// The colour rule: one text gives up to four values (alpha only with four),
// three or four texts give the components; other counts are refused.
template <class C, class T, class Convert>
void parseColor(C& color, S32 argc, const char** argv, const char* scanFormat, Convert convert,
                T defaultAlpha)
{
   T c[4] = {0, 0, 0, defaultAlpha};
   if (argc == 1)
   {
      T read[4] = {0, 0, 0, defaultAlpha};
      S32 count = std::sscanf(argv[0], scanFormat, &read[0], &read[1], &read[2], &read[3]);
      for (S32 i = 0; i < 3; ++i)
         c[i] = read[i];
      if (count == 4)
         c[3] = read[3];
   }
   else if (argc == 3 || argc == 4)
   {
      for (S32 i = 0; i < argc; ++i)
         c[i] = convert(argv[i]);
   }
   else
   {
      Con::printf("%s", kColorError);
      return;
   }
   color = C(c[0], c[1], c[2], c[3]);
}
} // namespace

ConsoleType(TypeColorF, sizeof(ColorF), "ColorF");
ConsoleSetType(TypeColorF)
{
   parseColor(*static_cast<ColorF*>(dptr), argc, argv, "%g %g %g %g", &strToFloat, 1.0f);
}
ConsoleGetType(TypeColorF)
{
   const ColorF& c = *static_cast<ColorF*>(dptr);
   return formatInto(64, "%g %g %g %g", double(c.red), double(c.green), double(c.blue),
                     double(c.alpha));
}

ConsoleType(TypeColorI, sizeof(ColorI), "ColorI");
namespace
{
// ColorI parsed through S32 components, so that each keeps its low 8 bits.
struct IntColor
{
   S32 r, g, b, a;
   IntColor(S32 r0, S32 g0, S32 b0, S32 a0) : r(r0), g(g0), b(b0), a(a0) {}
};
} // namespace

ConsoleSetType(TypeColorI)
{
   ColorI& color = *static_cast<ColorI*>(dptr);
   IntColor ints(color.red, color.green, color.blue, color.alpha);
   parseColor(ints, argc, argv, "%d %d %d %d", [](const char* t) { return S32(std::atoi(t)); },
              S32(255));
   color = ColorI(U8(ints.r), U8(ints.g), U8(ints.b), U8(ints.a));
}
ConsoleGetType(TypeColorI)
{
   const ColorI& c = *static_cast<ColorI*>(dptr);
   return formatInto(64, "%d %d %d %d", c.red, c.green, c.blue, c.alpha);
}

// --- object references -------------------------------------------------------------------

ConsoleType(TypeSimObjectPtr, sizeof(SimObject*), "SimObjectPtr");
ConsoleSetType(TypeSimObjectPtr)
{
   if (oneArg(argc, "(TypeSimObjectPtr) Cannot set multiple args to a single S32."))
      *static_cast<SimObject**>(dptr) = Sim::findObject(argv[0]);
}
ConsoleGetType(TypeSimObjectPtr)
{
   SimObject* object = *static_cast<SimObject**>(dptr);
   if (!object)
      return "";
   return object->getName() ? object->getName() : formatInto(16, "%d", S32(object->getId()));
}

ConsoleType(TypeSimObjectName, sizeof(SimObject*), "SimObjectPtr");
ConsoleSetType(TypeSimObjectName)
{
   if (oneArg(argc, "(TypeSimObjectName) Cannot set multiple args to a single S32."))
      *static_cast<SimObject**>(dptr) = Sim::findObject(argv[0]);
}
ConsoleGetType(TypeSimObjectName)
{
   SimObject* object = *static_cast<SimObject**>(dptr);
   return object && object->getName() ? formatInto(128, "%s", object->getName()) : "";
}
