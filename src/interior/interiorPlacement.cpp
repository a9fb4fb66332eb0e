// The placement of placed interiors in their updates.
#include "interior/interiorPlacement.h"

#include "console/console.h"
#include "core/bitStream.h"

// Stores a transform followed by scale x, y and z, and reads them back; both functions must keep
// this order, since no tag marks a field.
void writePlacement(BitStream* stream, const MatrixF& transform, const Point3F& scale)
{
   stream->writeMatrixF(transform);
   stream->write(scale.x);
   stream->write(scale.y);
   stream->write(scale.z);
}

bool readPlacement(BitStream* stream, MatrixF& transform, Point3F& scale, const char* who)
{
   stream->readMatrixF(&transform);
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   if (stream->hasError())
      return false;
   // The outputs are already overwritten when this check refuses them.
   if (transform.isFinite() && scale.isFinite())
      return true;
   Con::errorf("%s::unpackUpdate: refused a transform or scale that is not finite", who);
   return false;
}
