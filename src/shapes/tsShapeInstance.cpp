#include "shapes/tsShapeInstance.h"

#include "shapes/tsShape.h"

void TSShapeInstance::init()
{
   TSShape::initStatics();
}
