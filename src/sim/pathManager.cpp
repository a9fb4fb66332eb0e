#include "sim/pathManager.h"

namespace
{
bool gInitialized = false;
}

void PathManager::init()
{
   gInitialized = true;
}

void PathManager::shutdown()
{
   gInitialized = false;
}

bool PathManager::isInitialized()
{
   return gInitialized;
}
