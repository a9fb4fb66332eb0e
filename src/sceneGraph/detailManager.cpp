#include "sceneGraph/detailManager.h"

namespace
{
DetailManager* gDetailManager = nullptr;
}

void DetailManager::init()
{
   if (!gDetailManager)
      gDetailManager = new DetailManager;
}

void DetailManager::shutdown()
{
   delete gDetailManager;
   gDetailManager = nullptr;
}

DetailManager* DetailManager::get()
{
   return gDetailManager;
}
