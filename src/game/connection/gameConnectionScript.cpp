// The script methods of GameConnection.
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "game/connection/gameConnection.h"
#include "game/connection/gameConnectionEvents.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mAngAxis.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>

namespace
{
// "px py pz ax ay az angle"; missing values: position 0, axis 0 0 1, angle 0.
MatrixF scanTransform(const char* text)
{
   Point3F position(0.0f, 0.0f, 0.0f);
   AxisAngleF rotation(Point3F(0.0f, 0.0f, 1.0f), 0.0f);
   strScan(text, "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
           &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF transform;
   rotation.toMatrix(transform);
   // The position goes in last, so whatever toMatrix writes into the matrix cannot overwrite it.
   transform.setPosition(position);
   return transform;
}

// The success flag of the lookup is ignored: callers test the pointer, which starts out null.
const AudioProfile* findProfile(const char* text)
{
   AudioProfile* profile = nullptr;
   Sim::findObject(text, profile);
   return profile;
}
} // namespace

ConsoleMethod(GameConnection, setJoinPassword, void, 3, 3, "(password)")
{
   object->setJoinPassword(argv[2]);
}

ConsoleMethod(GameConnection, setConnectArgs, void, 3, 17, "(arg1, ..., arg16)")
{
   // argv[0] and argv[1] are the method name and the connection, so the script's own arguments
   // start at argv[2]. With argc 5, three arguments are passed on.
   object->setConnectArgs(U32(argc - 2), argv + 2);
}

ConsoleMethod(GameConnection, activateGhosting, void, 2, 2, "()")
{
   object->activateGhosting();
}

ConsoleMethod(GameConnection, resetGhosting, void, 2, 2, "()")
{
   object->resetGhosting();
}

ConsoleMethod(GameConnection, setControlObject, bool, 3, 3, "(object)")
{
   ShapeBase* shape = nullptr;
   // If no ShapeBase is found the method returns before touching the connection, so a bad id
   // leaves the present control object in place.
   if (!Sim::findObject(argv[2], shape))
      return false;
   object->setControlObject(shape);
   return true;
}

ConsoleMethod(GameConnection, getControlObject, S32, 2, 2, "()")
{
   ShapeBase* control = object->getControlShape();
   // Scripts get 0 for no control object.
   return control ? S32(control->getId()) : 0;
}

ConsoleMethod(GameConnection, isAIControlled, bool, 2, 2, "()")
{
   return object->isAIControlled();
}

ConsoleMethod(GameConnection, chaseCam, bool, 3, 3, "(frames)")
{
   const S32 frames = strToInt(argv[2]);
   // Negative values are raised to 0 before the cast, since -1 as a U32 would be 4294967295. The
   // setting is made through the class, not through object, so it does not belong to the
   // connection the script named.
   return GameConnection::setChaseFrames(U32(std::max(frames, 0)));
}

ConsoleMethod(GameConnection, setControlCameraFov, void, 3, 3, "(degrees)")
{
   // The text is read as an integer first, so fractions of a degree never reach the connection.
   object->setControlCameraFov(F32(strToInt(argv[2])));
}

ConsoleMethod(GameConnection, getControlCameraFov, F32, 2, 2, "()")
{
   F32 fov = 0.0f;
   // A false result means there is no field of view to report, and the script then sees 0.
   return object->getControlCameraFov(&fov) ? fov : 0.0f;
}

ConsoleMethod(GameConnection, setBlackOut, void, 4, 4, "(fadeToBlack, milliseconds)")
{
   object->setBlackOut(strToBool(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(GameConnection, delete, void, 2, 3, "([reason])")
{
   // The reason has to be stored before deleteObject, because object must not be used after that
   // call.
   if (argc == 3)
      object->setDisconnectReason(argv[2]);
   object->deleteObject();
}

ConsoleMethod(GameConnection, transmitDataBlocks, void, 3, 3, "(sequence)")
{
   object->transmitDataBlocks(U32(strToInt(argv[2])));
}

ConsoleMethod(GameConnection, play2D, bool, 3, 3, "(profile)")
{
   const AudioProfile* profile = findProfile(argv[2]);
   // An unknown profile ends the expression early: no event is created and the script gets false.
   // Otherwise the result is that of queueEvent.
   return profile && object->queueEvent(new Sim2DAudioEvent(profile));
}

ConsoleMethod(GameConnection, play3D, bool, 4, 4, "(profile, transform)")
{
   const AudioProfile* profile = findProfile(argv[2]);
   // The transform text is parsed only once the profile is found. "10 20 5" places the sound at
   // (10, 20, 5) without rotation.
   return profile && object->queueEvent(new Sim3DAudioEvent(profile, scanTransform(argv[3])));
}

ConsoleMethod(GameConnection, setMissionCRC, void, 3, 3, "(crc)")
{
   // On a connection to a server the call does nothing and reports nothing; the checksum travels
   // only from host to client.
   if (!object->isConnectionToServer())
      object->queueEvent(new SetMissionCRCEvent(strToInt(argv[2])));
}

ConsoleMethod(GameConnection, listClassIDs, void, 2, 2, "()")
{
   Con::printf("--------------- Class ID Listing ----------------");
   Con::printf(" id    |   name");
   // Class ids are numbered per group, so the listing covers the group this connection uses.
   const U32 group = object->getNetClassGroup();
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
   {
      // A class is listed only with a non-negative id in the group and the group's bit in its
      // mask. For group 2 the bit tested is 4.
      if (rep->getClassId(group) < 0 || !(rep->mClassGroupMask & (1 << group)))
         continue;
      // The instance only shows that the class can be created; it is deleted at once, but its
      // constructor and destructor do run.
      ConsoleObject* instance = rep->createInstance();
      if (!instance)
         continue;
      delete instance;
      // Ids are padded with zeros to seven digits, so 12 prints as 0000012.
      Con::printf("%7.7d| %s", rep->getClassId(group), rep->getClassName());
   }
}

ConsoleMethod(GameConnection, getServerConnection, S32, 2, 2, "()")
{
   // The answer is the process's connection to a server, whichever connection the script calls
   // this on. Failure gives -1, unlike the object getters here, which give 0.
   if (GameConnection* server = GameConnection::getConnectionToServer())
      return S32(server->getId());
   Con::errorf("GameConnection::getServerConnection - no connection available.");
   return -1;
}

ConsoleMethod(GameConnection, setCameraObject, S32, 3, 3, "(object)")
{
   ShapeBase* shape = nullptr;
   // A failed lookup keeps the present camera object; removing it takes clearCameraObject, which
   // passes null.
   if (!Sim::findObject(argv[2], shape))
      return 0;
   object->setCameraObject(shape);
   return 1;
}

ConsoleMethod(GameConnection, getCameraObject, S32, 2, 2, "()")
{
   ShapeBase* camera = object->getCameraObject();
   return camera ? S32(camera->getId()) : 0;
}

ConsoleMethod(GameConnection, clearCameraObject, void, 2, 2, "()")
{
   object->setCameraObject(nullptr);
}

ConsoleMethod(GameConnection, isFirstPerson, bool, 2, 2, "()")
{
   return object->isFirstPerson();
}

ConsoleMethod(GameConnection, setFirstPerson, void, 3, 3, "(firstPerson)")
{
   object->setFirstPerson(strToBool(argv[2]));
}
