// AIConnection: the stored move, its script methods and aiConnect.
#include "game/connection/aiConnection.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Lets scripts drive a game connection through one MoveRecord, written field by field and handed
// out unchanged whenever moves are asked for. The move starts as neutralMove. moveField turns a
// script name into a member of that record for both the setter and the getter, and tells axes from
// angles so that the setter knows which range applies. aiConnect must register the new object
// before it files it and calls its script callback.
IMPLEMENT_CONOBJECT(AIConnection);

AIConnection::AIConnection()
{
   mAIControlled = true;
   mMove = neutralMove;
}

U32 AIConnection::getMoveList(const MoveRecord** moves)
{
   *moves = &mMove;
   return 1;
}

// Looks the name up in a table of member pointers, so a new field needs just one more row here. A
// null name matches no row.
F32* AIConnection::moveField(const char* name, bool* angle)
{
   struct Field
   {
      const char* name;
      F32 MoveRecord::*member;
      bool angle;
   };
   static const Field fields[] = {
      {"x", &MoveRecord::x, false},         {"y", &MoveRecord::y, false},
      {"z", &MoveRecord::z, false},         {"yaw", &MoveRecord::yaw, true},
      {"pitch", &MoveRecord::pitch, true},  {"roll", &MoveRecord::roll, true},
   };
   for (const Field& field : fields)
      if (name && strCompareNoCase(name, field.name) == 0)
      {
         *angle = field.angle;
         return &(mMove.*field.member);
      }
   return nullptr;
}

bool AIConnection::setMoveField(const char* name, F32 value)
{
   bool angle = false;
   F32* field = moveField(name, &angle);
   // The finite test has to come before the clamps: std::clamp returns NaN unchanged, and an
   // infinity would quietly become a limit.
   if (!field || !std::isfinite(value))
      return false;
   if (!angle)
      *field = std::clamp(value, -1.0f, 1.0f);
   else
   {
      // Clamping comes before the wrap, so -4 first becomes -pi and is then stored as pi. Stored
      // angles are thus not negative.
      value = std::clamp(value, -M_PI_F, M_PI_F);
      *field = value < 0.0f ? value + M_2PI_F : value;
   }
   return true;
}

F32 AIConnection::getMoveField(const char* name) const
{
   bool angle = false;
   // The cast lets the getter share the lookup; moveField writes nothing to the move itself.
   const F32* field = const_cast<AIConnection*>(this)->moveField(name, &angle);
   return field ? *field : 0.0f;
}

bool AIConnection::setTrigger(S32 index, bool down)
{
   if (index < 0 || index >= S32(MoveRecord::TriggerCount))
      return false;
   mMove.trigger[index] = down;
   return true;
}

bool AIConnection::getTrigger(S32 index) const
{
   // The range tests stand first, so a bad index ends the expression before the array is read.
   return index >= 0 && index < S32(MoveRecord::TriggerCount) && mMove.trigger[index];
}

// --- script ------------------------------------------------------------------------------------

ConsoleFunction(aiConnect, S32, 2, 20, "(name, [args...])")
{
   auto* connection = new AIConnection;
   if (!connection->registerObject())
   {
      delete connection;
      Con::errorf("aiConnect - the AI connection could not be registered");
      return 0;
   }
   // The id is taken while the object surely exists. If "onConnect" deletes the connection, alive
   // turns null and the script gets 0.
   const S32 id = S32(connection->getId());
   SimObjectPtr<AIConnection> alive(connection);
   if (auto* clients = dynamic_cast<SimGroup*>(Sim::getStandardObject("ClientGroup")))
      clients->addObject(connection);
   // "onConnect" gets this function's arguments in order.
   std::vector<const char*> call = {"onConnect", nullptr};
   // Starts at 1 to skip the function's own name: aiConnect("Bob", 3) calls with "onConnect", the
   // null slot, "Bob" and "3", a count of 4.
   for (S32 i = 1; i < argc; ++i)
      call.push_back(argv[i]);
   Con::execute(connection, S32(call.size()), call.data());
   return alive ? id : 0;
}

ConsoleMethod(AIConnection, setMove, void, 4, 4, "(field, value)")
{
   const F32 value = strToFloat(argv[3]);
   // Tested here as well to report the bad text; an unknown field name stays silent, as
   // setMoveField's answer is dropped.
   if (!std::isfinite(value))
      Con::errorf("AIConnection::setMove - '%s' is no number", argv[3]);
   else
      object->setMoveField(argv[2], value);
}

ConsoleMethod(AIConnection, getMove, F32, 3, 3, "(field)")
{
   return object->getMoveField(argv[2]);
}

ConsoleMethod(AIConnection, setFreeLook, void, 3, 3, "(isFreeLook)")
{
   object->setFreeLook(strToBool(argv[2]));
}

ConsoleMethod(AIConnection, getFreeLook, bool, 2, 2, "()")
{
   return object->getFreeLook();
}

ConsoleMethod(AIConnection, setTrigger, void, 4, 4, "(index, isDown)")
{
   object->setTrigger(strToInt(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(AIConnection, getTrigger, bool, 4, 4, "(index, unused)")
{
   return object->getTrigger(strToInt(argv[2]));
}

ConsoleMethod(AIConnection, getAddress, const char*, 2, 2, "()")
{
   return "ai:local";
}
