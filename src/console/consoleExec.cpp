// The console's calls into scripts: evaluation, calls of functions and
// methods by name (also from other threads), variables by name, namespaces,
// script file names, the parser registry and the result buffers.
#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "platform/platformThread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace
{
// Native code reaches the script interpreter here. A call by name interns the name, looks it up in
// a namespace and runs the entry found; a global call made off the main thread is posted as an
// event and waited for instead. Variables go to the global dictionary in evalState, or along a
// dotted path through object fields. Result and argument buffers come from a per-thread ring, so a
// caller must copy what it wants to keep. The evaluator and the parser list are process-wide
// state.
Con::Evaluator gEvaluator = nullptr;
// Newest parser first. The nodes are owned by this list and freed by removeScriptParsers;
// gDefaultParser points at one of them or is null.
Con::ScriptParser* gParserList = nullptr;
Con::ScriptParser* gDefaultParser = nullptr;

// A ring of result buffers per thread; each is reused after 64 requests.
// All are made with the ring, at a size most results fit: a buffer is then
// replaced only when a longer result needs it.
struct BufferRing
{
   enum
   {
      Count = 64,
      FirstSize = 256
   };
   std::unique_ptr<char[]> buffers[Count];
   U32 sizes[Count] = {};
   U32 next = 0;

   BufferRing()
   {
      for (U32 i = 0; i < Count; i++)
      {
         buffers[i].reset(new char[FirstSize]);
         sizes[i] = FirstSize;
      }
   }

   char* take(U32 size)
   {
      // The counter may overflow to 0 without harm to the order: 2^32 is a multiple of 64, so slot
      // 63 is still followed by slot 0.
      U32 index = next++ % Count;
      // Growing drops the old text without copying it, and a pointer still held from 64 requests
      // ago dangles from here on.
      if (sizes[index] < size)
      {
         buffers[index].reset(new char[size]);
         sizes[index] = size;
      }
      // A reused buffer still holds an older result; this makes it read as empty until the caller
      // writes.
      buffers[index][0] = 0;
      return buffers[index].get();
   }
};

char* copyToReturnBuffer(const char* text)
{
   size_t length = std::strlen(text);
   char* buffer = Con::getReturnBuffer(U32(length + 1));
   std::memcpy(buffer, text, length + 1);
   return buffer;
}

// Off the main thread: post the call to the main thread and wait for the
// result it copies into the hand-back.
const char* executeOnMainThread(S32 argc, const char* argv[])
{
   // The count starts at 0, so acquire blocks until the call is signalled as done. The event holds
   // the address of this stack object, so the function must not return before that.
   ConsoleThreadHandBack handBack = {Semaphore::create(0), nullptr};
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleThreadExecEvent(argc, argv, &handBack),
                  Sim::getCurrentTime());
   Semaphore::acquire(handBack.semaphore);
   Semaphore::destroy(handBack.semaphore);
   // The result is a heap array that this function has to free. It is copied into the calling
   // thread's own ring first, as the returned pointer must outlive the delete.
   const char* result = copyToReturnBuffer(handBack.result ? handBack.result : "");
   delete[] handBack.result;
   return result;
}
} // namespace

namespace Con
{
namespace
{
// Callers name functions, methods, namespaces and objects mostly by literals
// or by texts already interned, so a text seen before at the same address is
// found by one comparison in place of a string table look-up. A slot is
// trusted only while its text still reads the same and the string table it
// came from still exists.
StringTableEntry cachedName(const char* text, bool insert)
{
   struct Slot
   {
      const char* text;
      StringTableEntry name;
      U32 generation;
   };
   enum
   {
      SlotCount = 128
   };
   if (!text)
      return insert ? StringTable::insert(text) : nullptr;
   // One table per thread, so slots are read and written without a lock. An unused slot has a null
   // text and cannot match, since null was handled above.
   thread_local Slot slots[SlotCount] = {};
   // Compared before slot.name is read: after a change of generation that pointer may refer to a
   // string table that is gone.
   const U32 generation = StringTable::generation();
   // The low three address bits are dropped. Address 0x1008 gives 513 and so slot 1; 0x1408 gives
   // 641 and also slot 1, so those two texts replace each other.
   Slot& slot = slots[(uintptr_t(text) >> 3) % SlotCount];
   // A text that is the interned name itself needs no comparison.
   if (slot.text == text && slot.generation == generation &&
       (text == slot.name || std::strcmp(slot.name, text) == 0))
      return slot.name;
   StringTableEntry name = insert ? StringTable::insert(text) : StringTable::lookup(text);
   // A failed look-up is not kept: the name may be interned later, and the strcmp above relies on
   // a matching slot having a name.
   if (name)
      slot = {text, name, generation};
   return name;
}
} // namespace

// Adds the text to the string table if it is new; use findName to ask without adding.
StringTableEntry internName(const char* text)
{
   return cachedName(text, true);
}

// Gives null for a text that was never interned, and leaves the string table as it is.
StringTableEntry findName(const char* text)
{
   return cachedName(text, false);
}

char* getReturnBuffer(U32 size)
{
   // The buffer stays valid until the same thread has made 64 more requests; other threads have
   // rings of their own.
   thread_local BufferRing ring;
   return ring.take(size ? size : 1);
}

// Arguments come from the same ring as results, so both count towards the 64 requests before
// reuse.
char* getArgBuffer(U32 size)
{
   return getReturnBuffer(size);
}

// --- evaluation ----------------------------------------------------------------------------

void setEvaluator(Evaluator evaluator)
{
   // Null brings back the built-in path through CodeBlock in evaluate.
   gEvaluator = evaluator;
}

const char* evaluate(const char* text, bool echo, const char* fileName)
{
   if (echo)
      Con::printf("%s%s", getVariable("$Con::Prompt"), text);
   StringTableEntry name = fileName ? StringTable::insert(fileName) : nullptr;
   if (gEvaluator)
      return gEvaluator(text, name);
   // A named text runs in a new frame; unnamed text shares the variables of
   // the innermost running script function.
   return (new CodeBlock)->compileExec(name, text, false, name ? -1 : 0);
}

const char* evaluatef(const char* format, ...)
{
   char buffer[4096];
   va_list args;
   va_start(args, format);
   // At most 4095 characters are kept; vsnprintf cuts a longer text and still ends it with a null.
   std::vsnprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   return evaluate(buffer);
}

// --- calls by name ----------------------------------------------------------------------------

const char* executeGlobal(S32 argc, const char* argv[])
{
   // Tested before anything reads argv[0], here or on the main thread.
   if (argc < 1)
      return "";
   if (!isMainThread())
      return executeOnMainThread(argc, argv);
   Namespace* global = Namespace::global();
   NamespaceEntry* entry = global ? global->lookup(internName(argv[0])) : nullptr;
   if (!entry)
   {
      warnfWithCategory(Script, "%s: Unknown command.", argv[0]);
      return "";
   }
   // The current object is passed on unchanged, so a global function called from within a method
   // still sees that method's object.
   return entry->execute(argc, argv, evalState().thisObject);
}

const char* execute(S32 argc, const char* argv[])
{
   return executeGlobal(argc, argv);
}

const char* execute(SimObject* object, S32 argc, const char* argv[])
{
   // argv[0] is the method's name and argv[1] a slot the caller leaves free for the object's id,
   // so even a call without arguments needs two entries.
   if (argc < 2 || !object)
      return "";
   if (!object->getNamespace())
   {
      warnfWithCategory(Script, "Con::execute - %d has no namespace: %s", S32(object->getId()),
                        argv[0]);
      return "";
   }
   // An object without the method (most objects and their onAdd and onRemove)
   // costs only the look-up.
   NamespaceEntry* entry = object->getNamespace()->lookup(internName(argv[0]));
   if (!entry)
      return "";
   // Sixteen bytes hold the longest 32-bit value, "-2147483648", which takes 11 characters and the
   // null.
   char* id = getArgBuffer(16);
   Compiler::formatInt(id, S32(object->getId()));
   argv[1] = id;
   // Method calls nest: a script method may call one on another object, and the outer method must
   // find its own object again when the inner one returns.
   SimObjectPtr<SimObject> saved = evalState().thisObject;
   evalState().thisObject = object;
   const char* result = entry->execute(argc, argv, object);
   evalState().thisObject = saved;
   return result;
}

const char* executef(S32 argc, ...)
{
   const char* argv[128];
   // Bounded by the size of argv; arguments past the 128th are not read. The caller must pass at
   // least argc strings.
   argc = argc < 0 ? 0 : argc > 128 ? 128 : argc;
   va_list args;
   va_start(args, argc);
   for (S32 i = 0; i < argc; ++i)
      argv[i] = va_arg(args, const char*);
   va_end(args);
   return executeGlobal(argc, argv);
}

const char* executefObject(SimObject* object, S32 argc, ...)
{
   const char* argv[128];
   // One less than the array holds, because the object's id takes a slot of its own.
   argc = argc < 0 ? 0 : argc > 127 ? 127 : argc;
   va_list args;
   va_start(args, argc);
   for (S32 i = 0; i < argc; ++i)
      argv[i + 1] = va_arg(args, const char*);
   va_end(args);
   if (argc < 1)
      return "";
   // The arguments were stored one place up, so the name moves to the front and argv[1] is free
   // for the id. With "onHit" and "5" the array is "onHit", "onHit", "5", and execute turns it
   // into "onHit", id, "5" with a count of 3.
   argv[0] = argv[1];
   return execute(object, argc + 1, argv);
}

// --- variables -----------------------------------------------------------------------------

void setVariable(const char* name, const char* value)
{
   evalState().globalVars.setVariable(prependSigil(name, '$'), value);
}

namespace
{
// Object.field.field...: the object by name or id, then each field of the
// object named by the previous field's value.
const char* getObjectPathVariable(const char* name)
{
   // A copy, because the path is cut into parts in place by writing nulls over its dots.
   std::string path = name;
   // Not tested for null: getVariable comes here just for names that hold a dot.
   char* dot = std::strchr(path.data(), '.');
   *dot = 0;
   SimObject* object = Sim::findObject(path.c_str());
   const char* value = "";
   // For "Player.mount.name", the field mount of Player is read first, its value is looked up as
   // the next object, and the field name of that one is the result. An object that is not found
   // ends the walk with an empty text.
   for (char* part = dot + 1; part; object = Sim::findObject(value))
   {
      if (!object)
         return "";
      char* next = std::strchr(part, '.');
      if (next)
         *next++ = 0;
      value = object->getDataField(StringTable::insert(part), nullptr);
      part = next;
   }
   return value;
}
} // namespace

const char* getVariable(const char* name)
{
   // A leading '$' settles it, so "$a.b" is one global variable and no path. A dotted name that is
   // also a function's name is read as a global too.
   if (name[0] == '$' || !std::strchr(name, '.') || isFunction(name))
      return evalState().globalVars.getVariable(prependSigil(name, '$'));
   return getObjectPathVariable(name);
}

void setIntVariable(const char* name, S32 value)
{
   char buffer[32];
   std::snprintf(buffer, sizeof(buffer), "%d", value);
   setVariable(name, buffer);
}

void setFloatVariable(const char* name, F32 value)
{
   char buffer[32];
   // "%g" keeps six significant digits: 0.1234567 is stored as "0.123457", so a value read back
   // can differ slightly.
   std::snprintf(buffer, sizeof(buffer), "%g", double(value));
   setVariable(name, buffer);
}

void setBoolVariable(const char* name, bool value)
{
   setVariable(name, value ? "1" : "0");
}

S32 getIntVariable(const char* name, S32 def)
{
   const char* value = getVariable(name);
   // The default stands in for an empty value. A text that does not begin with a number is not
   // empty and gives 0 from atoi.
   return *value ? std::atoi(value) : def;
}

F32 getFloatVariable(const char* name, F32 def)
{
   const char* value = getVariable(name);
   return *value ? F32(std::atof(value)) : def;
}

bool getBoolVariable(const char* name, bool def)
{
   const char* value = getVariable(name);
   return *value ? strToBool(value) : def;
}

bool addVariable(const char* name, S32 typeId, void* storage)
{
   evalState().globalVars.addVariable(name, typeId, storage);
   return true;
}

bool addVariable(const char* name, S32* value) { return addVariable(name, TypeS32, value); }
bool addVariable(const char* name, F32* value) { return addVariable(name, TypeF32, value); }
bool addVariable(const char* name, bool* value) { return addVariable(name, TypeBool, value); }

bool removeVariable(const char* name)
{
   StringTableEntry key = prependSigil(name, '$');
   // Looked up first so that the caller learns whether there was a variable to remove.
   if (!evalState().globalVars.lookup(key))
      return false;
   evalState().globalVars.remove(key);
   return true;
}

void setData(S32 typeId, void* storage, S32 index, S32 argc, const char** argv,
             const EnumTable* table, U32 flag)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   AssertFatal(type && index >= 0, "Con::setData - unknown type or bad index");
   // The storage is the start of an array and the index counts elements: index 3 of a 4-byte type
   // lies 12 bytes in. getData finds its element the same way.
   type->parseValue(static_cast<U8*>(storage) + U32(index) * type->getTypeSize(), argc, argv,
                    table, flag);
}

const char* getData(S32 typeId, void* storage, S32 index, const EnumTable* table, U32 flag)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   AssertFatal(type && index >= 0, "Con::getData - unknown type or bad index");
   return type->formatValue(static_cast<U8*>(storage) + U32(index) * type->getTypeSize(), table,
                            flag);
}

// --- namespaces and functions -----------------------------------------------------------

Namespace* lookupNamespace(const char* name)
{
   // A null name stands for the global namespace, so addCommand and the link functions accept null
   // for it as well.
   if (!name)
      return Namespace::global();
   return Namespace::find(internName(name));
}

// The overloads differ just in the callback's type. The name is interned because later look-ups in
// a namespace are made with interned names.
#define CON_ADD_COMMAND(CallbackType)                                                              \
   void addCommand(const char* nsName, const char* name, CallbackType cb, const char* usage,      \
                   S32 minArgs, S32 maxArgs)                                                       \
   {                                                                                               \
      if (Namespace* ns = lookupNamespace(nsName))                                                 \
         ns->addCommand(StringTable::insert(name), cb, usage, minArgs, maxArgs);                  \
   }
CON_ADD_COMMAND(StringCallback)
CON_ADD_COMMAND(IntCallback)
CON_ADD_COMMAND(FloatCallback)
CON_ADD_COMMAND(VoidCallback)
CON_ADD_COMMAND(BoolCallback)
#undef CON_ADD_COMMAND

void markCommandGroup(const char* nsName, const char* group, const char* usage)
{
   if (Namespace* ns = lookupNamespace(nsName))
      ns->markGroup(group, usage);
}

void addOverload(const char* nsName, const char* name, const char* usage)
{
   if (Namespace* ns = lookupNamespace(nsName))
      ns->addOverload(name, usage);
}

bool isFunction(const char* name)
{
   // Looks up without inserting, so that asking about a name does not add it to the string table.
   // A name that was never interned cannot be a function, as addCommand interns each name it
   // registers.
   StringTableEntry interned = StringTable::lookup(name);
   Namespace* global = Namespace::global();
   return interned && global && global->lookup(interned);
}

bool classLinkNamespaces(Namespace* parent, Namespace* child)
{
   return parent && child && child->setParent(parent);
}

bool linkNamespaces(const char* parentName, const char* childName)
{
   return classLinkNamespaces(lookupNamespace(parentName), lookupNamespace(childName));
}

bool unlinkNamespaces(const char* parentName, const char* childName)
{
   Namespace* parent = lookupNamespace(parentName);
   Namespace* child = lookupNamespace(childName);
   return parent && child && child->unlinkParent(parent);
}

// --- file names and parsers ---------------------------------------------------------------

namespace
{
// The executing file's name up to its first ('~') or last ('.') '/'.
bool scriptPrefix(const char* current, char kind, const char*& end)
{
   // For the running file "game/scripts/ui/main.cs", '~' ends the prefix after "game" and '.' ends
   // it after "game/scripts/ui". A file name without any '/' has no prefix and fails.
   end = kind == '~' ? std::strchr(current, '/') : std::strrchr(current, '/');
   if (end)
      return true;
   Con::errorf("Illegal CodeBlock path detected (no mod directory): %s", current);
   return false;
}
} // namespace

bool expandScriptFilename(char* out, U32 outSize, const char* fileName)
{
   const char* current = evalState().currentFile;
   const char* prefixEnd = nullptr;
   // Both characters must match, so "../a.cs" is not taken as relative and is copied unchanged, as
   // is any name while no script file is running.
   bool relative = current && (fileName[0] == '~' || fileName[0] == '.') && fileName[1] == '/';
   if (relative && !scriptPrefix(current, fileName[0], prefixEnd))
   {
      if (outSize)
         out[0] = 0;
      return false;
   }
   size_t prefix = relative ? size_t(prefixEnd - current) : 0;
   // Just the '~' or '.' is skipped. The '/' stays and joins the two parts: "~/data/a.cs" becomes
   // "game" and "/data/a.cs".
   const char* rest = relative ? fileName + 1 : fileName;
   // The 1 is for the null: "game" and "/data/a.cs" need 4 + 10 + 1 = 15 bytes. On failure out is
   // left empty, if it has room for even that.
   if (prefix + std::strlen(rest) + 1 > outSize)
   {
      Con::errorf("Buffer overflow attempting to expand filename: %s", fileName);
      if (outSize)
         out[0] = 0;
      return false;
   }
   // The prefix is copied without a null; the strcpy after it ends the string.
   if (prefix)
      std::memcpy(out, current, prefix);
   std::strcpy(out + prefix, rest);
   return true;
}

bool addScriptParser(const char* extension, const char* (*getCurrentFile)(),
                     S32 (*getCurrentLine)(), S32 (*parse)(), void (*restart)(void*),
                     void (*setScanBuffer)(const char*, const char*), bool isDefault)
{
   // Put at the head of the list, so a parser added later is found before an older one with the
   // same extension.
   ScriptParser* parser = new ScriptParser{gParserList, extension, getCurrentFile,
                                           getCurrentLine, parse, restart, setScanBuffer};
   gParserList = parser;
   // The latest parser added as default replaces the one before.
   if (isDefault)
      gDefaultParser = parser;
   return true;
}

void removeScriptParsers()
{
   while (ScriptParser* parser = gParserList)
   {
      // The head moves on before the node is deleted, as next is read from that node.
      gParserList = parser->next;
      delete parser;
   }
   // It pointed into the list just freed. Pointers obtained earlier from getParserForFile are
   // invalid now too.
   gDefaultParser = nullptr;
}

ScriptParser* getParserForFile(const char* fileName)
{
   // Extensions are registered without the dot and compared without regard to case, so "main.CS"
   // finds "cs". A null name, a name without a dot or an unknown extension gives the default
   // parser, which may be null.
   const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
   for (ScriptParser* parser = gParserList; dot && parser; parser = parser->next)
      if (strcasecmp(dot + 1, parser->extension) == 0)
         return parser;
   return gDefaultParser;
}
} // namespace Con
