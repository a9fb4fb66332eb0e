// The script methods of ActionMap and the function getCurrentActionMap.
// Registered counts include the name and the object.
#include "sim/actionMap.h"

#include "console/consoleObject.h"
#include "console/consoleTypes.h"

// Up to ten texts reach processBind, which reports a count that does not
// fit the flags.
ConsoleMethod(ActionMap, bind, void, 5, 10, "")
{
   object->processBind(argc - 2, argv + 2);
}

ConsoleMethod(ActionMap, bindCmd, void, 6, 6, "")
{
   object->processBindCmd(argv[2], argv[3], argv[4], argv[5]);
}

ConsoleMethod(ActionMap, unbind, void, 4, 4, "")
{
   object->processUnbind(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, save, void, 2, 4, "")
{
   object->dumpActionMap(argc > 2 ? argv[2] : nullptr, argc > 3 && strToBool(argv[3]));
}

ConsoleMethod(ActionMap, push, void, 2, 2, "")
{
   object->push();
}

ConsoleMethod(ActionMap, pop, void, 2, 2, "")
{
   object->pop();
}

ConsoleMethod(ActionMap, getBinding, const char*, 3, 3, "")
{
   return object->getBinding(argv[2]);
}

ConsoleMethod(ActionMap, getCommand, const char*, 4, 4, "")
{
   return object->getCommand(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, isInverted, bool, 4, 4, "")
{
   return object->isInverted(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, getScale, F32, 4, 4, "")
{
   return object->getScale(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, getDeadZone, const char*, 4, 4, "")
{
   return object->getDeadZone(argv[2], argv[3]);
}

ConsoleFunction(getCurrentActionMap, const char*, 1, 1, "")
{
   return getCurrentActionMapText();
}
