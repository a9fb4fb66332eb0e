#include "stormgild/gameserver/wire/openSsl.h"

#include "console/console.h"
#include "platform/lazyLibrary.h"

#include <atomic>
#include <iterator>

namespace Thaumarchs::GameServer
{
namespace
{
std::atomic<const OpenSsl*> gLoaded{nullptr};

struct Loaded
{
   OpenSsl entries;
   bool ok = false;
   std::string missing;
};

// Loaded once, by whichever thread asks first (the others wait for it).
const Loaded& loaded()
{
   static const Loaded state = [] {
      Loaded made;
      static LazyLibrary library("libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR));
      const LazyLibrary::Entry entries[] = {
#define THAUM_OPENSSL_BIND(name) {#name, reinterpret_cast<void**>(&made.entries.name)},
          THAUM_OPENSSL_ENTRIES(THAUM_OPENSSL_BIND)
#undef THAUM_OPENSSL_BIND
      };
      made.ok = library.load(entries, std::size(entries));
      if (made.ok)
         made.entries.OPENSSL_init_ssl(0, nullptr);
      else
      {
         made.missing = "OpenSSL is not available: " + library.error();
         Con::errorf("%s", made.missing.c_str());
      }
      return made;
   }();
   if (state.ok)
      gLoaded.store(&state.entries, std::memory_order_release);
   return state;
}
} // namespace

const OpenSsl* openSsl()
{
   return loaded().ok ? &loaded().entries : nullptr;
}

const OpenSsl* openSslIfLoaded()
{
   return gLoaded.load(std::memory_order_acquire);
}

const std::string& openSslMissing()
{
   return loaded().missing;
}
} // namespace Thaumarchs::GameServer
