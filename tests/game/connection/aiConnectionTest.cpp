// AI connections: aiConnect and its callback, the stored move's fields as
// scripts set and read them, triggers, and a player an AI connection drives
// moving tick for tick as the player a client drives with the same move.
#include "hostedPlayerWorld.h"

#include "game/connection/aiConnection.h"
#include "math/mMathFn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
class AIConnectionTest : public HostedPlayerWorld
{
protected:
   AIConnection* connectBot()
   {
      const S32 id = std::atoi(eval("return aiConnect(\"Bot\", 7);").c_str());
      auto* bot = dynamic_cast<AIConnection*>(Sim::findObject(U32(id)));
      if (bot)
         keep(bot);
      return bot;
   }
};

TEST_F(AIConnectionTest, AiConnectFilesTheConnectionAsAClientAndCallsOnConnect)
{
   eval("function AIConnection::onConnect(%this, %name, %level) { $botArgs = %name @ \"/\" @ %level; }"
        "$botArgs = \"\";");
   AIConnection* bot = connectBot();
   ASSERT_TRUE(bot);
   EXPECT_EQ("Bot/7", eval("return $botArgs;"));
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   EXPECT_EQ(bot->getGroup(), clients);
   const std::string id = std::to_string(bot->getId());
   EXPECT_EQ("ai:local", eval("return " + id + ".getAddress();"));
   EXPECT_EQ("1", eval("return " + id + ".isAIControlled();"));
}

TEST_F(AIConnectionTest, SetMoveClampsAxesAndWrapsAngles)
{
   AIConnection* bot = connectBot();
   ASSERT_TRUE(bot);
   const std::string id = std::to_string(bot->getId());
   struct Case
   {
      const char* field;
      const char* value;
      const char* readAs; // the name getMove is asked with
      F32 stored;
   };
   const Case cases[] = {
      {"yaw", "-1", "yaw", M_2PI_F - 1.0f},
      {"yaw", "10", "yaw", M_PI_F},
      {"pitch", "-10", "pitch", M_PI_F},
      {"roll", "0.25", "ROLL", 0.25f},
      {"x", "3", "x", 1.0f},
      {"Y", "-0.5", "y", -0.5f},
      {"z", "-7", "z", -1.0f},
   };
   for (const Case& c : cases)
   {
      eval(id + ".setMove(\"" + c.field + "\", " + c.value + ");");
      EXPECT_NEAR(c.stored, std::atof(eval("return " + id + ".getMove(\"" + c.readAs + "\");").c_str()),
                  1e-5)
          << c.field << " " << c.value;
   }
   // An unknown name changes nothing and reads 0; the quantised fields
   // keep their neutral values.
   eval(id + ".setMove(\"speed\", 1);");
   EXPECT_EQ(0.0f, std::atof(eval("return " + id + ".getMove(\"speed\");").c_str()));
   const MoveRecord& move = bot->getMove();
   EXPECT_EQ(1.0f, move.x);
   EXPECT_EQ(-0.5f, move.y);
   EXPECT_EQ(16, move.px);
   EXPECT_EQ(16, move.py);
   EXPECT_EQ(0u, move.pyaw);
}

TEST_F(AIConnectionTest, TriggersZeroToFiveOnlyAndFreeLook)
{
   AIConnection* bot = connectBot();
   ASSERT_TRUE(bot);
   const std::string id = std::to_string(bot->getId());
   struct Case
   {
      int index;
      bool stored;
   };
   for (const Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{-1, false}})
   {
      eval(id + ".setTrigger(" + std::to_string(c.index) + ", true);");
      EXPECT_EQ(c.stored ? "1" : "0", eval("return " + id + ".getTrigger(" + std::to_string(c.index) + ", 0);"))
          << c.index;
   }
   U32 down = 0;
   for (bool trigger : bot->getMove().trigger)
      down += trigger ? 1 : 0;
   EXPECT_EQ(2u, down); // 6 and -1 changed nothing
   eval(id + ".setTrigger(5, false);");
   EXPECT_EQ("0", eval("return " + id + ".getTrigger(5, 0);"));
   EXPECT_EQ("0", eval("return " + id + ".getFreeLook();"));
   eval(id + ".setFreeLook(true);");
   EXPECT_EQ("1", eval("return " + id + ".getFreeLook();"));
}

// Two players start side by side at rest: the client's walks forward by
// its moves, the AI's by y = 1. From the tick each starts, their paths are
// the same.
TEST_F(AIConnectionTest, AnAiPlayerMovesAsAClientsPlayerWithTheSameMove)
{
   zeroMoveVariables();
   floor();
   connect(Point3F(0, 0, 0), 0);
   if (HasFatalFailure())
      return;
   AIConnection* bot = connectBot();
   ASSERT_TRUE(bot);
   Player* driven = makePlayer("WalkerData", Point3F(20, 0, 0));
   Sim::getRootGroup()->addObject(driven);
   bot->setControlObject(driven);
   for (int i = 0; i < 60; ++i)
      frame(); // both settle on the floor
   const Point3F clientStart = served->getPosition();
   const Point3F botStart = driven->getPosition();

   eval("$mvForwardAction = 1;");
   eval(std::to_string(bot->getId()) + ".setMove(\"y\", 1);");
   std::vector<Point3F> walked, botWalked;
   for (int i = 0; i < 60; ++i)
   {
      frame();
      const Point3F a = served->getPosition() - clientStart;
      const Point3F b = driven->getPosition() - botStart;
      if (!walked.empty() || a.len() > 0.0f)
         walked.push_back(a);
      if (!botWalked.empty() || b.len() > 0.0f)
         botWalked.push_back(b);
   }
   ASSERT_GE(walked.size(), 40u);
   ASSERT_GE(botWalked.size(), 40u);
   EXPECT_GT(walked[39].y, 5.0f); // it walked
   for (size_t i = 0; i < 40; ++i)
   {
      EXPECT_NEAR(walked[i].x, botWalked[i].x, 1e-4) << "tick " << i;
      EXPECT_NEAR(walked[i].y, botWalked[i].y, 1e-4) << "tick " << i;
      EXPECT_NEAR(walked[i].z, botWalked[i].z, 1e-4) << "tick " << i;
   }

   // The move stays in force until scripts change it.
   eval(std::to_string(bot->getId()) + ".setMove(\"y\", 0);");
   for (int i = 0; i < 60; ++i)
      frame();
   const Point3F stopped = driven->getPosition();
   frame();
   EXPECT_NEAR(0.0f, (driven->getPosition() - stopped).len(), 1e-4);
   bot->setControlObject(nullptr);
}
} // namespace
