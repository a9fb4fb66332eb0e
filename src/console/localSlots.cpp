// The local slots of running script code (see localSlots.h).
#include "console/localSlots.h"

#include <algorithm>

VariableEntry* LocalSlots::sSlots[Capacity];
VariableEntry LocalSlots::sStorage[Capacity];
U32 LocalSlots::sTop = 0;

void LocalSlots::forget(VariableEntry* entry)
{
   std::replace(sSlots, sSlots + sTop, entry, static_cast<VariableEntry*>(nullptr));
}
