// MaterialPropertyMap: maps texture names to material properties; one object
// named "MaterialPropertyMap" is created by the game start-up.
#pragma once

namespace MaterialPropertyMap
{
void create();
void destroy();
bool exists();
} // namespace MaterialPropertyMap
