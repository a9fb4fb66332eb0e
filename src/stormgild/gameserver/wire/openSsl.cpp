/*
 * Binds the OpenSSL functions at run time and hands out one shared table of them. The first call
 * to openSsl or openSslMissing does the loading, and its outcome, good or bad, is kept for the
 * life of the process, so a failure is not retried. openSslIfLoaded only looks at an atomic
 * pointer and never starts a load.
 */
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

// Loaded once, by whichever thread asks first (the others wait for it);
// gLoaded is set once, when the load succeeded.
const Loaded& loaded()
{
   static Loaded state;
   static const bool once = [] {
      // For major version 3 this names libssl.so.3. Static, so that the library object outlives
      // this lambda, as the bound pointers do.
      static LazyLibrary library("libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR));
      const LazyLibrary::Entry entries[] = {
#define THAUM_OPENSSL_BIND(name) {#name, reinterpret_cast<void**>(&state.entries.name)},
          THAUM_OPENSSL_ENTRIES(THAUM_OPENSSL_BIND)
#undef THAUM_OPENSSL_BIND
      };
      state.ok = library.load(entries, std::size(entries));
      if (state.ok)
      {
         state.entries.OPENSSL_init_ssl(0, nullptr);
         // Published after initialisation; the release pairs with the acquire in openSslIfLoaded,
         // so a thread that sees the pointer also sees the filled table.
         gLoaded.store(&state.entries, std::memory_order_release);
      }
      else
      {
         state.missing = "OpenSSL is not available: " + library.error();
         Con::errorf("%s", state.missing.c_str());
      }
      return true;
   }();
   (void)once;
   return state;
}
} // namespace

const OpenSsl* openSsl()
{
   const Loaded& state = loaded();
   return state.ok ? &state.entries : nullptr;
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
