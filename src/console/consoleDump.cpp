// dumpConsoleFunctions and dumpConsoleClasses: the global namespace and every
// class namespace printed as documentation headers (C++-like declarations
// with their usage texts and fields as doc comments).
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
// Both commands walk linked lists of namespace entries and print through Con::printf. Functions
// pass from printFunctions to printFunction, which has splitUsage cut the usage text into an
// argument list and a description. For classes, dumpNamespace calls itself on the parent before it
// prints, and one set carried through the whole walk keeps a namespace from being printed twice.
// Fields follow the functions, in the order of the class's field list.
const char* const kKindWords[] = {"Script", "string", "int", "float", "void", "bool"};

// The argument list from the usage text: the part in parentheses when the
// usage begins with '(' or holds the name followed by '('; rest is the
// remaining text.
void splitUsage(const char* name, const char* usage, std::string& args, std::string& rest)
{
   // Stands when no argument list is found: args stays empty and the whole usage is the
   // description. For the name "echo", the usage "echo(string text) Prints text." gives args
   // "string text" and rest "Prints text.".
   rest = usage;
   const char* at = std::strstr(usage, name);
   const char* open = usage[0] == '(' ? usage : nullptr;
   if (!open && at && at[std::strlen(name)] == '(') open = at + std::strlen(name);
   const char* close = open ? std::strchr(open, ')') : nullptr;
   if (!close) return;
   args.assign(open + 1, close);
   rest = close + 1 + std::strspn(close + 1, " ");
}

void printFunction(NamespaceEntry* entry, bool method)
{
   // Must come before kKindWords is read: mType is the index into it, and markers lie below
   // ScriptFunctionType.
   if (entry->mType < NamespaceEntry::ScriptFunctionType) return; // markers
   std::string args, rest;
   splitUsage(entry->mFunctionName, entry->mUsage ? entry->mUsage : "", args, rest);
   // A usage such as "foo(int a);" leaves just ";" as the rest, which is no description and is not
   // printed.
   if (!rest.empty() && rest[0] != ';') Con::printf("   /*! %s */", rest.c_str());
   Con::printf("   %s%s %s(%s) {}", method ? "virtual " : "", kKindWords[entry->mType],
               entry->mFunctionName, args.c_str());
}

void printFunctions(Namespace* ns, bool method)
{
   for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
      printFunction(entry, method);
}

void printDoc(const char* docs)
{
   if (!docs || !*docs) return;
   Con::printf("   /*!");
   Con::printf("   %s", docs);
   Con::printf("    */");
}

void printField(const FieldDescriptor& field)
{
   switch (field.type)
   {
   case FieldDescriptor::StartGroupFieldType:
      Con::printf("   /*! @name %s", field.pGroupname ? field.pGroupname : field.pFieldname);
      if (field.pFieldDocs) Con::printf("   %s", field.pFieldDocs);
      Con::printf("   @{ */");
      return;
   case FieldDescriptor::EndGroupFieldType:
      Con::printf("   /// @}");
      return;
   case FieldDescriptor::DeprecatedFieldType:
      Con::printf("   /*!");
      Con::printf("   @deprecated This member is deprecated, which means that its value is "
                  "always undefined.");
      Con::printf("    */");
      Con::printf("   <deprecated> %s;", field.pFieldname);
      return;
   default:
      break;
   }
   printDoc(field.pFieldDocs);
   // Here the type is no marker but a console type id; one that getType does not know still prints
   // its field.
   ConsoleBaseType* type = ConsoleBaseType::getType(field.type);
   Con::printf("   %s %s;", type ? type->getTypeClassName() : "<unknown>", field.pFieldname);
}

void printClassLine(Namespace* ns)
{
   if (ns->mParent && ns->mParent->mName)
      Con::printf("class  %s : public %s {", ns->mName, ns->mParent->mName);
   else
      Con::printf("class  %s {", ns->mName);
}

// Parents first; each namespace once.
void dumpNamespace(Namespace* ns, std::set<Namespace*>& done)
{
   // The insert is the last test, so it records just the namespaces that go on. It precedes the
   // recursion, so a loop of parents would end too.
   if (!ns || !ns->mName || ns->mPackage || !done.insert(ns).second) return;
   dumpNamespace(ns->mParent, done);
   if (!ns->mEntryList && !ns->mClassRep)
   {
      // An empty namespace without a parent prints nothing; with one, the stub keeps the
      // inheritance chain whole for classes derived from it.
      if (!ns->mParent) return;
      Con::printf("/// Stub class");
      Con::printf("/// ");
      Con::printf("/// @note This is a stub class to ensure a proper class hierarchy. No ");
      Con::printf("///       information was available for this class.");
      printClassLine(ns);
      Con::printf("};");
      return;
   }
   printClassLine(ns);
   Con::printf("  public:");
   printFunctions(ns, true);
   if (ns->mClassRep)
      for (const FieldDescriptor& field : ns->mClassRep->mFieldList)
         printField(field);
   Con::printf("};");
}
} // namespace

ConsoleFunction(dumpConsoleFunctions, void, 1, 1, "()")
{
   Con::printf("namespace Global {");
   if (Namespace* global = Namespace::global()) printFunctions(global, false);
   Con::printf("};");
}

ConsoleFunction(dumpConsoleClasses, void, 1, 1, "()")
{
   std::set<Namespace*> done;
   for (Namespace* ns = Namespace::getNamespaceList(); ns; ns = ns->mNext)
      dumpNamespace(ns, done);
}
