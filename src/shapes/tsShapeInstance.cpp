#include "shapes/tsShapeInstance.h"

void TSShapeInstance::init() {}
