// NetStringTable: tagged strings shared between the process and its connections.
#pragma once

namespace NetStringTable
{
void create();
void destroy();
bool exists();
} // namespace NetStringTable
