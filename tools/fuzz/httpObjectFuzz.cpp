// Fuzz target: HTTP responses into an HTTPObject, as the socket layer hands
// them over (runs of at most 1500 bytes), then the peer's close. Status line,
// headers, chunk sizes and bodies are all arbitrary. The script's line
// callback deletes the object when a line reads "del", so deletion in the
// middle of a receive, a chunk or the disconnect is reached too. Nothing may
// crash, hang, leak or touch memory outside its buffers.
//
// The first byte sets the size of the runs (1 + 6 * byte, at most 1500); the
// rest is the response.
#include "console/console.h"
#include "console/sim.h"
#include "fuzzSupport.h"
#include "game/net/httpObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   Con::evaluate("function HTTPObject::onLine(%this, %line) {"
                 "  $fzLines++; if (%line $= \"del\") %this.delete(); }");
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size < 1)
      return 0;
   const size_t run = std::min<size_t>(1 + 6 * size_t(data[0]), 1500);
   SimObjectPtr<HTTPObject> object = registerOrDelete(new HTTPObject);
   for (size_t at = 1; at < size && object; at += run)
      object->processReceived(data + at, U32(std::min(run, size - at)));
   if (object)
   {
      object->onDisconnect();
      if (object)
         object->deleteObject();
   }
   return 0;
}
