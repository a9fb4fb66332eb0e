// TSShapeInstance: an instance of a loaded shape with its animation threads.
#pragma once

class TSShapeInstance
{
public:
   // Start-up of the shape system, at the end of the engine's library start-up.
   static void init();
};
