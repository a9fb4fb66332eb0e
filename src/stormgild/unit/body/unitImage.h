// UnitImage: one mounted-image record of a battle unit (RTSUnit keeps 32,
// one per slot, for its whole life). On a host a record only remembers the
// description it shows; on a client it also holds the description's shape
// instance and animation thread, its live particle emitters, the records of
// its sub-images and the names of the rings its sub-images filed on the
// unit. RTSUnit fills and clears records (rtsUnitImages.cpp). Main thread
// only.
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

class ParticleEmitter;
class TSShapeInstance;
class TSThread;
class UnitImageData;

namespace Thaumarchs
{

class UnitImage
{
public:
   // A live emitter of the record; the reference clears itself when the
   // emitter is deleted.
   struct ImageEmitter
   {
      S32 node = -1;     // node of the image shape it follows, -1 the image itself
      F32 time = 0.0f;   // negative: removed at the next update
      SimObjectPtr<ParticleEmitter> emitter;
   };

   UnitImage();
   ~UnitImage();
   UnitImage(const UnitImage&) = delete;
   UnitImage& operator=(const UnitImage&) = delete;

   // Empties the emitters and sub-images and clears the time-out.
   void reset();

   UnitImageData* data = nullptr;
   S32 mountNode = -1;
   S32 remainingTime = -1; // counts down on clients; 0 or less never expires
   std::unique_ptr<TSShapeInstance> shapeInstance;
   TSThread* thread = nullptr; // owned by the shape instance
   std::vector<std::shared_ptr<ImageEmitter>> emitters;
   std::vector<std::shared_ptr<UnitImage>> subImages;
   // Rings filed on the unit for sub-image names that named a ring entry;
   // removed with the record's content.
   std::vector<std::string> subRings;
};

} // namespace Thaumarchs
