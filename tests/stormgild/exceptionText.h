// The text of the game exception a call throws, so that a test can assert
// that an input was refused with the right message.
#pragma once

#include "stormgild/utility/exception.h"

#include <string>

// What fn throws as a Thaumarchs::Exception, or "(nothing thrown)".
template <typename Fn>
std::string thrownText(Fn&& fn)
{
   try
   {
      fn();
   }
   catch (const Thaumarchs::Exception& e)
   {
      return e.what();
   }
   return "(nothing thrown)";
}
