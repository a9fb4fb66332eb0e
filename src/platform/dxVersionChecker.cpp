/*
 * Both answers are constants; neither function consults or changes any state.
 */
#include "platform/dxVersionChecker.h"

bool DXVersionChecker::check()
{
   return true;
}

bool Platform::setVerticalSync(bool)
{
   return false;
}
