// UnitImage: the mounted-image record.
#include "stormgild/unit/body/unitImage.h"

#include "game/fx/particleEmitter.h"
#include "shapes/tsShapeInstance.h"

namespace Thaumarchs
{

UnitImage::UnitImage() = default;
// Defined here, where TSShapeInstance is complete, so that the unique_ptr can delete it.
UnitImage::~UnitImage() = default;

// Leaves data, mountNode, shapeInstance, thread and subRings as they are.
void UnitImage::reset()
{
   emitters.clear();
   subImages.clear();
   remainingTime = -1;
}

} // namespace Thaumarchs
