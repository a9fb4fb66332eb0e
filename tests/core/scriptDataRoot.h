// A data root (resTestSupport.h) with the console and the simulation running
// for the whole suite, so that tests can call registered script functions and
// methods of registered objects.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "resTestSupport.h"

#include <string>
#include <vector>

class ScriptDataRoot : public DataRoot
{
protected:
   static void SetUpTestSuite()
   {
      Con::init();
      Sim::init();
   }
   static void TearDownTestSuite()
   {
      Sim::shutdown();
      Con::shutdown();
   }

   // Sets the mod paths as the start-up does.
   void scanModPaths()
   {
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
   }
};
