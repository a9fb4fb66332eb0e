// The setting of the hero panel's tests: a window, a data root with the
// shipped phrases, a current match between players (local player 1) with its
// event log, and a connection controller whose game-server connection is a
// socket pair, so a test reads the frame bodies the panel sends. Consumables
// are TestConsumable, whose values a test sets.
#pragma once

#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gui/combat/guiThaumarchPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace heroPanelTest
{
using namespace Thaumarchs;
using namespace screenTest;
using GameServer::Match;

class TestConsumable : public GameServer::ConsumableInterface, public ArmyHq::InertItem
{
public:
   TestConsumable(S32 id, S32 category, S32 count, S32 cost, F32 reuseMs)
      : InertItem(ArmyHq::KindConsumable), mCategory(category), mCount(count), mCost(cost),
        mReuse(reuseMs)
   {
      mTypeId = id;
      mIconName = "potion_" + std::to_string(id);
      mDescription = "Potion " + std::to_string(id);
   }
#define THAUM_TEST_CONSUMABLE_GETTER(name)                                                         \
   F32 get##name(S32) const override { return 0.0f; }
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_TEST_CONSUMABLE_GETTER)
#undef THAUM_TEST_CONSUMABLE_GETTER

   void decrementCount() override { --mCount; }
   void incrementCount() override { ++mCount; }
   S32 getCost() const override { return mCost; }
   S32 getCount() const override { return mCount; }
   F32 getReuseTime() const override { return mReuse; }
   S32 getPanelPosition() const override { return mCategory; }
   bool isHostile() const override { return false; }
   bool isFriendly() const override { return true; }

   S32 mCategory;
   S32 mCount;
   S32 mCost;
   F32 mReuse;
};

inline std::shared_ptr<TestConsumable> consumable(S32 id, S32 category, S32 count = 1,
                                                  S32 cost = 10, F32 reuseMs = 3200.0f)
{
   return std::make_shared<TestConsumable>(id, category, count, cost, reuseMs);
}

// Hex bytes, two digits each, space between.
inline std::string hexBytes(const std::vector<U8>& bytes)
{
   static const char digits[] = "0123456789abcdef";
   std::string text;
   for (U8 byte : bytes)
      text += std::string(text.empty() ? "" : " ") + digits[byte >> 4] + digits[byte & 15];
   return text;
}

inline GuiEventInfo withModifier(U8 modifier)
{
   GuiEventInfo event;
   event.modifier = modifier;
   return event;
}

class HeroPanelTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>();
      coupling = GameServer::ServerCoupling::getInstance();
      mSocket = std::shared_ptr<GameServer::Socket>(mPeer.client.release());
      coupling->attachSocket(mSocket);
      match = new Match;
      EXPECT_TRUE(match->registerObject());
      coupling->setMatch(match);
      GameServer::MatchPlayer& me = match->addPlayer(1);
      me.mInfo = std::make_shared<GameServer::UserInfo>();
      match->mLocalPlayerId = 1;
      Con::setVariable("$activePotion", "0");
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& made : mMade)
         if (SimObject* object = made)
            object->deleteObject();
      coupling->setMatch(nullptr);
      GameServer::ServerCoupling::destroyInstance();
      window.reset();
      data.reset();
   }

   // Registers a control (under the name, if any), adds it to the canvas
   // and deletes it after the test.
   template <class T> T* show(T* control, const Point2I& extent, const char* name = nullptr)
   {
      return showOnCanvas(control, extent, name, mMade);
   }
   GuiThaumarchPanel* showPanel()
   {
      return show(new GuiThaumarchPanel, Point2I(63, 415), "GUI_C_THPanel");
   }

   // The bodies of the frames sent since the last call, one hex text each.
   std::vector<std::string> sentBodies()
   {
      std::vector<std::string> bodies;
      for (const auto& frame : mPeer.drainFrames())
         bodies.push_back(hexBytes(frame.second));
      return bodies;
   }
   // The texts of the events in the match's log, oldest first.
   std::vector<std::string> notices() const
   {
      std::vector<std::string> texts;
      for (const auto& event : match->getEventLog()->getEvents())
         texts.push_back(event->mText);
      return texts;
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   GameServer::ServerCoupling* coupling = nullptr;
   Match* match = nullptr;
   std::vector<SimObjectPtr<SimObject>> mMade;

private:
   SocketPair mPeer;
   std::shared_ptr<GameServer::Socket> mSocket;
};
} // namespace heroPanelTest
