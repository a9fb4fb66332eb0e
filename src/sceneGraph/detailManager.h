// DetailManager: chooses the detail levels of shapes each frame. Created by
// the game start-up with its two lists empty, deleted by the shutdown.
#pragma once

#include "core/vector.h"

class DetailManager
{
public:
   static void init();
   static void shutdown();
   static DetailManager* get();

private:
   Vector<void*> mDetailData;
   Vector<void*> mBumpData;
};
