// CameraShakeData and "shakeCamera".
#include "stormgild/battleview/cameraShake.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/cameraFXMgr.h"
#include "math/mathTypes.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/groundHeight.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <cstdio>
#include <memory>

namespace Thaumarchs
{
// Keeps a shake's settings as script fields, packs them for the network and turns them into a
// running camera effect. packData and unpackData handle the fields in the same order and scale, so
// a change to one needs the same change in the other. The script function only parses its
// arguments; shakeCameraAt then finds the followed object, scales the strength once by distance
// and gives the effect away.
IMPLEMENT_CO_DATABLOCK_V1(CameraShakeData);

void CameraShakeData::registerFields()
{
   Parent::registerFields();
   addField("duration", TypeF32, Offset(duration, CameraShakeData));
   addField("falloff", TypeF32, Offset(falloff, CameraShakeData));
   addField("maxdistance", TypeF32, Offset(maxdistance, CameraShakeData));
   addField("frequency", TypePoint3F, Offset(frequency, CameraShakeData));
   addField("amplitude", TypePoint3F, Offset(amplitude, CameraShakeData));
}

void CameraShakeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(duration);
   stream->write(falloff);
   stream->writePackedPoint(frequency, PointScale);
   stream->writePackedPoint(amplitude, PointScale);
}

void CameraShakeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   BattleGround::readFinite(stream, duration);
   BattleGround::readFinite(stream, falloff);
   stream->readPackedPoint(&frequency, PointScale);
   stream->readPackedPoint(&amplitude, PointScale);
}

bool shakeCameraAt(const Point3F& origin, const CameraShakeData& data)
{
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   auto* camera = server ? dynamic_cast<AdvancedCamera*>(server->getControlObject()) : nullptr;
   GameBase* followed = camera ? camera->getPlayerObject() : nullptr;
   // The division further down relies on maxdistance being above 0; the negated comparison turns
   // away NaN as well.
   if (!followed || !(data.maxdistance > 0.0f))
      return false;
   const F32 distanceSquared = (followed->getPosition() - origin).lenSquared();
   if (!(distanceSquared <= data.maxdistance * data.maxdistance))
      return false;
   // At 20 units with a maxdistance of 50 the factor is 1 - 20 / 50 = 0.6, so an amplitude of 2
   // starts at 1.2. At exactly maxdistance it is 0, yet the shake is still added and true
   // returned.
   const F32 factor = std::max(0.0f, 1.0f - std::sqrt(distanceSquared) / data.maxdistance);
   auto shake = std::make_unique<CameraShake>();
   shake->duration = data.duration;
   shake->frequency = data.frequency;
   shake->startAmplitude = data.amplitude * factor;
   shake->amplitude = shake->startAmplitude;
   shake->falloff = data.falloff;
   shake->init();
   gCameraFXList.addEffect(std::move(shake));
   return true;
}

ConsoleFunction(shakeCamera, void, 3, 3, "(\"x y z\", shakeData)")
{
   Point3F origin(0.0f, 0.0f, 0.0f);
   // Numbers missing from the text keep their 0, so "10 20" gives (10, 20, 0).
   std::sscanf(argv[1], "%f %f %f", &origin.x, &origin.y, &origin.z);
   if (auto* data = dynamic_cast<CameraShakeData*>(Sim::findObject(argv[2])))
      shakeCameraAt(origin, *data);
}
} // namespace Thaumarchs
