// ActionNetEvent: the battle host's notice to one player of a happening at a
// stronghold or a location that concerns that player (your stronghold is
// under attack, you captured a tactical location, the enemy took a victory
// objective, ...). On the receiving client it becomes an event of the
// current match's event log (actionEventManager.h), with the kind's text and
// icon; a second notice of the same location within ten seconds is held back
// there.
//
// Wire form, in the battle connection's event stream after the class index:
//   4 bits kind (0-12)   32 bits x, y, z (IEEE single, little-endian)
//   32 bits key (signed; the location object's id), little-endian
// Kinds 13-15 fit the field but name no notice: they are read and dropped.
#pragma once

#include "math/mPoint.h"
#include "sim/net/netEvent.h"

#include <string>

namespace Thaumarchs::GameServer
{
class ActionNetEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(ActionNetEvent);

   static constexpr S32 KindCount = 13;

   ActionNetEvent() = default;
   ActionNetEvent(S32 kind, const Point3F& position, S32 key)
      : mKind(kind), mPosition(position), mKey(key)
   {
   }

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   // Adds the notice to the current match's event log; without a match, or
   // for a kind without a notice, nothing happens.
   void onReceived(NetConnection* connection) override;

   // The localised text and the icon path of a kind (0-12).
   static const std::string& getKindText(S32 kind);
   static const char* getKindIcon(S32 kind);

   S32 mKind = 2;
   Point3F mPosition{0.0f, 0.0f, 0.0f};
   S32 mKey = 0;
};
} // namespace Thaumarchs::GameServer
