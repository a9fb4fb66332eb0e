#include "math/mMath.h"

void Math::init(U32) {}
