// The resource manager's script functions: the mod paths and purging.
#include "console/consoleObject.h"
#include "core/resManager.h"

ConsoleFunction(setModPaths, void, 2, 2, "")
{
   ResourceScript::setModPaths(argv[1]);
}

// The manager's own text, valid until the mod paths change.
ConsoleFunction(getModPaths, const char*, 1, 1, "")
{
   return ResourceScript::getModPaths();
}

ConsoleFunction(purgeResources, void, 1, 1, "")
{
   ResourceScript::purgeResources();
}
