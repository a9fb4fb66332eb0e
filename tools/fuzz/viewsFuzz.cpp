// libFuzzer target: ghost updates of the path camera, the mission area, the
// way point and the spawn sphere. The input is a list of records (an op
// byte picks the object, a length byte, then that many bytes of bit stream)
// read by client-side copies as ghosting reads them. After each update the
// object is used: the path camera evaluates its spline where the update
// left it and moves along it. Nothing may crash, read outside its buffers
// or hold more than twenty knots.
#include "core/bitStream.h"
#include "game/connection/gameConnection.h"
#include "game/objects/missionArea.h"
#include "game/objects/missionMarker.h"
#include "game/camera/pathCamera.h"
#include "netFuzzSupport.h"

#include <vector>

namespace
{
volatile F32 gSink;

template <class T>
class Ghost : public T
{
public:
   Ghost() { this->mNetFlags |= NetObject::IsGhost; }
};

// The client end of a local pair: the updates are read as its ghosts'.
GameConnection* clientConnection()
{
   initNetFuzzing();
   auto* client = new GameConnection;
   if (!client->registerObject() || *client->connectLocal())
      abort();
   return client;
}

void read(NetConnection* connection, NetObject& object, const uint8_t* bytes, size_t length)
{
   std::vector<U8> copy(bytes, bytes + length);
   BitStream stream(copy.data(), S32(copy.size()));
   NetConnection::clearPacketError();
   object.unpackUpdate(connection, &stream);
}

void useCamera(PathCamera& camera)
{
   if (camera.getKnotCount() > PathCamera::MaxKnots || camera.getSpline().size() > U32(PathCamera::MaxKnots))
      abort(); // a peer never grows the window past twenty knots
   if (camera.getSpline().isEmpty())
      return;
   MatrixF transform;
   camera.interpolateMatrix(camera.getPathPosition(), &transform);
   CameraSpline& spline = camera.getSpline();
   const F32 last = F32(spline.size() - 1);
   F32 sum = transform[3] + transform[7];
   for (F32 t : {0.0f, 0.49f, last * 0.5f, last, last + 3.0f, -2.0f})
   {
      CameraSpline::Knot knot;
      spline.value(t, &knot);
      sum += knot.position.x + knot.speed + spline.getDistance(t);
      sum += spline.advanceTime(t, 32) + spline.advanceDistance(t, -5.0f);
   }
   gSink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static GameConnection* const connection = clientConnection();
   Ghost<PathCamera> camera;
   Ghost<MissionArea> area;
   Ghost<WayPoint> point;
   Ghost<SpawnSphere> sphere;
   forEachRecord(data, size, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      switch (op % 4)
      {
      case 0:
         read(connection, camera, bytes, length);
         useCamera(camera);
         break;
      case 1:
         read(connection, area, bytes, length);
         gSink = F32(MissionArea::getGlobalArea().extent.x) + area.getFlightCeiling();
         break;
      case 2:
         read(connection, point, bytes, length);
         gSink = F32(point.getTeam()) + F32(point.getLabel() ? point.getLabel()[0] : 0);
         break;
      default:
         read(connection, sphere, bytes, length);
         gSink = sphere.getRadius() + sphere.getOutdoorWeight();
         break;
      }
   });
   NetConnection::clearPacketError();
   return 0;
}
