// PatriaObjectData: one object placed on a zone of the single-player island
// map (a tree, a ruin, a banner), as the zone record carries it.
//
// Record (field encodings of bufferStream.h):
//   string type name   f32 x   f32 y   f32 z   f32 rotation   f32 scale
//   u16 (read and ignored)
//
// The type name becomes a model name through the object named "ModelMap".
// The reader runs on the connection thread, where the simulation's names and
// the model table must not be read, so the reader keeps the type name and
// resolveModelName does the look-up once the map reaches the main thread.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class PatriaObjectData
{
public:
   // The smallest record: an empty type name.
   static constexpr U32 MinRecordBytes = 2 + 5 * 4 + 2;

   virtual ~PatriaObjectData() = default;
   virtual void unpack(NetworkStream& stream);

   // Main thread: modelName from the model table, the type name itself when
   // the table has no entry or does not exist.
   void resolveModelName();

   std::string typeName;
   std::string modelName = "uninitialized";
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 rotation = 0.0f;
   F32 scaleX = 1.0f;
   F32 scaleY = 1.0f;
   F32 scaleZ = 1.0f;
};
} // namespace Thaumarchs::GameServer
