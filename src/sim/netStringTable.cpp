/*
 * Keeps one flag that create sets, destroy clears and exists reports.
 */
#include "sim/netStringTable.h"

namespace
{
bool gExists = false;
}

void NetStringTable::create()
{
   gExists = true;
}

void NetStringTable::destroy()
{
   gExists = false;
}

bool NetStringTable::exists()
{
   return gExists;
}
