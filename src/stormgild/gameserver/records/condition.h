// Condition: a condition word with a list of argument texts, for scripts.
// The client makes and fills none itself. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class Condition : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Condition);

   // The argument at index; empty outside the list.
   const std::string& getArgument(S32 index) const;

   std::string mCondition;
   std::vector<std::string> mArguments;
};
} // namespace Thaumarchs::GameServer
