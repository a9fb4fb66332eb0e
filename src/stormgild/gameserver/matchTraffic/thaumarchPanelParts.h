// The hero panel's match parts: the server's ThaumarchPanelMessage
// (match-update part 33) carries one hero-panel record (thaumarchPanel.h);
// the client's ThaumarchPanelRequest (match-state part 24) asks for the
// panel's state or uses a consumable.
//
//   ThaumarchPanelMessage:  u8 panel kind, then the record of that kind:
//                           1 ThaumarchPanelInit, 2 ThaumarchSpawnStatus,
//                           3 ConsumableUseResult; any other kind: nothing
//                           more, and the part holds no record
//   ThaumarchPanelRequest:  u8 request kind: 1 the panel's state (nothing
//                           more), 2 a consumable use, followed by its
//                           ConsumableUseRequest:
//                             u32 item id   u32 squad id (0: none)
//                             u8 untargeted (1 without a target squad)
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class ThaumarchPanelMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U8 mPanelKind = 0;
   std::shared_ptr<ThaumarchPanelMessageData> mData;

   // The record when it is a T, else null.
   template <class T>
   T* getDataAs() const
   {
      return dynamic_cast<T*>(mData.get());
   }
};

class ConsumableUseRequest : public ThaumarchPanelMessageData
{
public:
   ConsumableUseRequest(U32 itemId, U32 squadId, bool untargeted)
      : mItemId(itemId), mSquadId(squadId), mUntargeted(untargeted)
   {
   }
   void pack(BufferStream& body) const override;
   // Only the client sends it.
   void unpack(NetworkStream&) override {}

   U32 mItemId;
   U32 mSquadId;
   bool mUntargeted;
};

class ThaumarchPanelRequest : public ActionDataMessage
{
public:
   static constexpr U32 StateKind = 24;
   enum Kind : U8
   {
      PanelState = 1,
      UseConsumable = 2,
   };

   // Asks for the panel's state.
   ThaumarchPanelRequest() = default;
   // Uses a consumable.
   explicit ThaumarchPanelRequest(const ConsumableUseRequest& use) : mKind(UseConsumable), mUse(use)
   {
   }

   void pack(BufferStream& body) const override;
   U32 getSizeFigure() const override { return mKind == UseConsumable ? 10 : 1; }

private:
   Kind mKind = PanelState;
   ConsumableUseRequest mUse{0, 0, false};
};
} // namespace Thaumarchs::GameServer
