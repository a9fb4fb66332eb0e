/*
 * Finds a script function by its name, with or without a namespace, and runs it with an argument
 * array built from the caller's texts.
 */
#include "stormgild/utility/scriptCall.h"

#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

namespace Thaumarchs
{
const char* callScriptFunction(const std::string& name, const std::vector<std::string>& arguments)
{
   // Splitting at the last "::" keeps nested names whole: "A::B::f" gives space "A::B" and
   // function "f".
   size_t split = name.rfind("::");
   std::string space = split == std::string::npos ? std::string() : name.substr(0, split);
   std::string function = split == std::string::npos ? name : name.substr(split + 2);
   Namespace* ns = Con::lookupNamespace(space.empty() ? nullptr : space.c_str());
   NamespaceEntry* entry = ns ? ns->lookup(StringTable::insert(function.c_str())) : nullptr;
   // A namespace's look-up falls back to its parents; a namespaced name
   // means only that namespace's own function.
   if (entry && !space.empty() && entry->mNamespace != ns)
      entry = nullptr;
   if (!entry)
   {
      Con::warnf("%s: Unknown command.", name.c_str());
      return "";
   }
   // The first slot holds the function's name, as in a console call. The others point into the
   // caller's strings, which must stay unchanged during the call.
   std::vector<const char*> argv{entry->mFunctionName};
   for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
   return entry->execute(S32(argv.size()), argv.data(), nullptr);
}
} // namespace Thaumarchs
