// Shared by the controller's source files, not outside them.
#pragma once

#include "console/console.h"

#include <exception>

namespace Thaumarchs::GameServer
{
// Runs send; a failure is logged with failure (": %s" and the reason added
// for a runtime error, "." otherwise) and answers false.
template <class Send>
bool trySend(Send send, const char* failure)
{
   try
   {
      send();
      return true;
   }
   catch (const std::exception& error)
   {
      Con::errorf("%s: %s", failure, error.what());
   }
   catch (...)
   {
      Con::errorf("%s.", failure);
   }
   return false;
}
} // namespace Thaumarchs::GameServer
