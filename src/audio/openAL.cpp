// Binding of the OpenAL entry table: every entry starts at its fallback, a
// complete library replaces them all, and unloading puts the fallbacks back.
#include "audio/openAL.h"

#include "console/console.h"
#include "platform/platformLibrary.h"

#include <type_traits>

namespace
{
constexpr const char* kDefaultLibraryName = "libopenal.so.1";

// The fallback of an entry of type Fn: does nothing and answers Value (null
// for pointer results).
template <class Fn, auto Value>
struct Fallback;

template <class Result, class... Args, auto Value>
struct Fallback<Result (*)(Args...), Value>
{
   static Result call(Args...)
   {
      if constexpr (std::is_void_v<Result>)
         return;
      else if constexpr (std::is_pointer_v<Result>)
         return nullptr;
      else
         return Result(Value);
   }
};

DLibraryRef gLibrary;
const char* gLibraryName = kDefaultLibraryName;

// Binds one entry of the binding by its export name; false (reported) when
// the library lacks it.
template <class Fn>
bool bindCore(const DLibraryRef& library, Fn& entry, const char* name)
{
   void* address = library->bind(name);
   if (!address)
   {
      Con::errorf(" Missing OpenAL function '%s'", name);
      return false;
   }
   entry = reinterpret_cast<Fn>(address);
   return true;
}

// Binds an extension entry through the binding's own alGetProcAddress; a
// missing one stays null.
template <class Fn>
void bindExtension(const OpenAL::Binding& binding, Fn& entry, const char* name)
{
   entry = reinterpret_cast<Fn>(binding.alGetProcAddress(name));
   if (!entry)
      Con::warnf(" Missing OpenAL Extension function '%s'", name);
}

#define OPENAL_FALLBACK_OF(result, parameters, fallback)                                          \
   (&Fallback<result(*) parameters, fallback>::call)

void installFallbacks()
{
#define OPENAL_RESET_ENTRY(result, name, parameters, fallback)                                     \
   OpenAL::name = OPENAL_FALLBACK_OF(result, parameters, fallback);
   OPENAL_CORE_ENTRIES(OPENAL_RESET_ENTRY)
   OPENAL_EXTENSION_ENTRIES(OPENAL_RESET_ENTRY)
#undef OPENAL_RESET_ENTRY
}
} // namespace

namespace OpenAL
{
#define OPENAL_DEFINE_ENTRY(result, name, parameters, fallback)                                    \
   result(*name) parameters = OPENAL_FALLBACK_OF(result, parameters, fallback);
OPENAL_CORE_ENTRIES(OPENAL_DEFINE_ENTRY)
OPENAL_EXTENSION_ENTRIES(OPENAL_DEFINE_ENTRY)
#undef OPENAL_DEFINE_ENTRY

bool bind(Binding& binding)
{
   binding = Binding{};
   DLibraryRef library = Platform::openLibrary(gLibraryName);
   if (!library)
      return false;
   // Every entry is tried, so that all the missing ones are reported.
   bool complete = true;
#define OPENAL_BIND_CORE(result, name, parameters, fallback)                                       \
   complete &= bindCore(library, binding.name, #name);
   OPENAL_CORE_ENTRIES(OPENAL_BIND_CORE)
#undef OPENAL_BIND_CORE
   if (!complete)
   {
      binding = Binding{};
      return false;
   }
#define OPENAL_BIND_EXTENSION(result, name, parameters, fallback)                                  \
   bindExtension(binding, binding.name, #name);
   OPENAL_EXTENSION_ENTRIES(OPENAL_BIND_EXTENSION)
#undef OPENAL_BIND_EXTENSION
   binding.library = library;
   return true;
}

void install(Binding& binding)
{
   if (!binding.library)
      return;
   // A missing extension entry is null, as the library left it.
#define OPENAL_INSTALL_ENTRY(result, name, parameters, fallback) name = binding.name;
   OPENAL_CORE_ENTRIES(OPENAL_INSTALL_ENTRY)
   OPENAL_EXTENSION_ENTRIES(OPENAL_INSTALL_ENTRY)
#undef OPENAL_INSTALL_ENTRY
   gLibrary = binding.library;
   binding = Binding{};
}

bool load()
{
   unload();
   Binding binding;
   if (!bind(binding))
      return false;
   install(binding);
   return true;
}

void unload()
{
   installFallbacks();
   gLibrary = nullptr;
}

bool isLoaded()
{
   return bool(gLibrary);
}

void setLibraryName(const char* name)
{
   gLibraryName = name ? name : kDefaultLibraryName;
}

const char* getLibraryName()
{
   return gLibraryName;
}
} // namespace OpenAL
