/*
 * Gives scripts read access to a condition's name and arguments.
 */
#include "stormgild/gameserver/condition.h"

#include "platform/platformString.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Condition);

const std::string& Condition::getArgument(S32 index) const
{
   // Static, because the method returns a reference that must outlive the call.
   static const std::string none;
   // The sign is tested before the cast; with two arguments, -1 and 2 both give the empty text.
   return index >= 0 && size_t(index) < mArguments.size() ? mArguments[index] : none;
}

ConsoleMethod(Condition, getCondition, const char*, 2, 2, "")
{
   return returnText(object->mCondition);
}
ConsoleMethod(Condition, getNumArguments, S32, 2, 2, "")
{
   return S32(object->mArguments.size());
}
ConsoleMethod(Condition, getArgument, const char*, 3, 3, "(index)")
{
   return returnText(object->getArgument(strToInt(argv[2])));
}
} // namespace Thaumarchs::GameServer
