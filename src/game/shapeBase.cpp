// ShapeBase and ShapeBaseData: the control chain and the camera queries.
#include "game/shapeBase.h"

#include "core/bitStream.h"
#include "core/crc.h"
#include "math/mMatrix.h"

#include <algorithm>

// Carries camera limits from a datablock to its network copy and answers an object's camera and
// control questions from them. The datablock clamps its default field of view while packing, then
// sends each number only when it differs from the class default; unpacking reads the same sequence
// back. An object reaches its datablock through one checked cast. When that gives null, the
// numeric queries fall back to the shared defaults and the yes-or-no options answer false. The
// third-person view starts from the render eye and moves back by a share of the distance range.
IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseData);
IMPLEMENT_CO_NETOBJECT_V1(ShapeBase);

// --- ShapeBaseData ------------------------------------------------------------------------------

void ShapeBaseData::registerFields()
{
   Parent::registerFields();
   addGroup("Camera");
   addField("cameraMaxDist", TypeF32, Offset(cameraMaxDist, ShapeBaseData));
   addField("cameraMinDist", TypeF32, Offset(cameraMinDist, ShapeBaseData));
   addField("cameraDefaultFov", TypeF32, Offset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, Offset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, Offset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, Offset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, Offset(useEyePoint, ShapeBaseData));
   addField("observeThroughObject", TypeBool, Offset(observeThroughObject, ShapeBaseData));
   endGroup("Camera");
}

namespace
{
// Built from the member initialisers of the class, so the values left out of the stream and the
// fallbacks for an object without a datablock come from one place. Both ends must be built with
// the same initialisers.
const ShapeBaseData kDefaults;

void writeUnlessDefault(BitStream* stream, F32 value, F32 defaultValue)
{
   if (stream->writeFlag(value != defaultValue))
      stream->write(value);
}

// The default is stored first because a clear flag means that no value follows; without it a
// second unpack would keep the earlier number.
void readUnlessDefault(BitStream* stream, F32* value, F32 defaultValue)
{
   *value = defaultValue;
   if (stream->readFlag())
      stream->read(value);
}
} // namespace

void ShapeBaseData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // This changes the member itself, not just the sent value. The max comes last, so cameraMinFov
   // wins if the limits cross; 150 with limits 5 and 120 is sent as 120.
   cameraDefaultFov = std::max(std::min(cameraDefaultFov, cameraMaxFov), cameraMinFov);
   writeUnlessDefault(stream, cameraMaxDist, kDefaults.cameraMaxDist);
   writeUnlessDefault(stream, cameraMinDist, kDefaults.cameraMinDist);
   writeUnlessDefault(stream, cameraDefaultFov, kDefaults.cameraDefaultFov);
   writeUnlessDefault(stream, cameraMinFov, kDefaults.cameraMinFov);
   writeUnlessDefault(stream, cameraMaxFov, kDefaults.cameraMaxFov);
   stream->writeFlag(firstPersonOnly);
   stream->writeFlag(useEyePoint);
   stream->writeFlag(observeThroughObject);
}

void ShapeBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // The order must match packData exactly: the stream holds no names, so one swapped line would
   // misread everything after it.
   readUnlessDefault(stream, &cameraMaxDist, kDefaults.cameraMaxDist);
   readUnlessDefault(stream, &cameraMinDist, kDefaults.cameraMinDist);
   readUnlessDefault(stream, &cameraDefaultFov, kDefaults.cameraDefaultFov);
   readUnlessDefault(stream, &cameraMinFov, kDefaults.cameraMinFov);
   readUnlessDefault(stream, &cameraMaxFov, kDefaults.cameraMaxFov);
   firstPersonOnly = stream->readFlag();
   useEyePoint = stream->readFlag();
   observeThroughObject = stream->readFlag();
}

// --- ShapeBase ------------------------------------------------------------------------------------

ShapeBase::ShapeBase()
{
   mTypeMask |= ShapeBaseObjectType;
}

ShapeBaseData* ShapeBase::getShapeData() const
{
   return dynamic_cast<ShapeBaseData*>(mDataBlock);
}

bool ShapeBase::assignDataBlock(GameBaseData* dataBlock)
{
   // The type is tested before the parent is called, so a datablock of another kind is refused
   // while the current one stays in place.
   auto* shapeData = dynamic_cast<ShapeBaseData*>(dataBlock);
   if (!shapeData || !Parent::assignDataBlock(dataBlock))
      return false;
   mCameraFov = shapeData->cameraDefaultFov;
   return true;
}

void ShapeBase::setControllingObject(ShapeBase* object)
{
   // The former controller lets go before the link is replaced. Setting the same object again
   // skips this, or it would lose the control it is being given.
   if (mControllingObject && mControllingObject != object)
      mControllingObject->setControlObject(nullptr);
   mControllingObject = object;
}

void ShapeBase::getEyeTransform(MatrixF* out)
{
   *out = getTransform();
}

void ShapeBase::getRenderEyeTransform(MatrixF* out)
{
   *out = getRenderTransform();
}

void ShapeBase::getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation)
{
   ShapeBaseData* data = getShapeData();
   *min = data ? data->cameraMinDist : kDefaults.cameraMinDist;
   *max = data ? data->cameraMaxDist : kDefaults.cameraMaxDist;
   offset->set(0.0f, 0.0f, 0.0f);
   rotation->setIdentity();
}

// Behind the eye by the blend's share of the distance range, looking the
// eye's way.
void ShapeBase::getCameraTransform(F32* position, MatrixF* out)
{
   getRenderEyeTransform(out);
   if (*position == 0.0f)
      return;
   F32 min, max;
   Point3F offset;
   MatrixF rotation;
   getCameraParameters(&min, &max, &offset, &rotation);
   // A copy, because out is overwritten next while the eye's axes and position are still needed
   // below.
   MatrixF eye = *out;
   out->mul(eye, rotation);
   // With distances 2 and 10 a blend of 0.5 gives 4 units back along the eye's y axis.
   Point3F back(0.0f, -(max - min) * *position, 0.0f);
   eye.mulVectorInPlace(back);
   out->setPosition(eye.getPosition() + back + offset);
}

F32 ShapeBase::getDefaultCameraFov()
{
   ShapeBaseData* data = getShapeData();
   return data ? data->cameraDefaultFov : kDefaults.cameraDefaultFov;
}

void ShapeBase::setCameraFov(F32 fov)
{
   ShapeBaseData* data = getShapeData();
   const ShapeBaseData& limits = data ? *data : kDefaults;
   // The upper bound is raised to at least the lower one, since std::clamp is undefined when its
   // bounds are crossed.
   mCameraFov = std::clamp(fov, limits.cameraMinFov, std::max(limits.cameraMinFov, limits.cameraMaxFov));
}

bool ShapeBase::isValidCameraFov(F32 fov)
{
   ShapeBaseData* data = getShapeData();
   const ShapeBaseData& limits = data ? *data : kDefaults;
   return fov >= limits.cameraMinFov && fov <= limits.cameraMaxFov;
}

bool ShapeBase::useObjectsEyePoint() const
{
   ShapeBaseData* data = getShapeData();
   return data && data->useEyePoint;
}

bool ShapeBase::onlyFirstPerson() const
{
   ShapeBaseData* data = getShapeData();
   return data && data->firstPersonOnly;
}

U32 ShapeBase::getControlDataChecksum(NetConnection* connection)
{
   InfiniteBitStream data;
   writeControlData(connection, &data);
   return calculateCRC(data.getBuffer(), data.getPosition());
}
