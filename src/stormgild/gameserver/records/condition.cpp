/*
 * Registers the condition type with the console and lets scripts read its word, its argument count
 * and single arguments by index.
 */
#include "stormgild/gameserver/records/condition.h"

#include "platform/platformString.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Condition);

const std::string& Condition::getArgument(S32 index) const
{
   // Static because the method returns a reference, which must outlive the call.
   static const std::string none;
   return index >= 0 && size_t(index) < mArguments.size() ? mArguments[index] : none;
}

THAUM_SCRIPT_TEXT(Condition, getCondition, object->mCondition)
THAUM_SCRIPT_VALUE(Condition, getNumArguments, S32, object->mArguments.size())
ConsoleMethod(Condition, getArgument, const char*, 3, 3, "(index)")
{
   return returnText(object->getArgument(strToInt(argv[2])));
}
} // namespace Thaumarchs::GameServer
