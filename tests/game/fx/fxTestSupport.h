// The effects tests' fixture: the console and simulation, a
// "ClientMissionCleanup" group for emitters, a local connection whose
// client side is the connection to the server (explosions and debris join
// it), the random generators seeded the same way for every test, and the
// byte fixtures of tests/fixtures/game/fx/makeEffectBits.py.
#pragma once

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../gameTestSupport.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "math/mRandom.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<U8> fxFixture(const char* name)
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/fx/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes a stream wrote, its last byte's unused bits cleared.
inline std::vector<U8> fxWritten(BitStream& stream, const U8* bytes)
{
   const U32 bits = U32(stream.getCurPos());
   std::vector<U8> out(bytes, bytes + (bits + 7) / 8);
   if (bits % 8)
      out.back() &= U8((1u << (bits % 8)) - 1);
   return out;
}

inline std::string fxEval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

class EffectsTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      Platform::randomGenerator().setSeed(1234);
      NetConnection::clearPacketError();
      Con::setVariable("$pref::video::enableparticles", "");
      ParticleEmitter::windVelocity.set(0, 0, 0);
      auto* cleanup = new SimGroup;
      ASSERT_TRUE(cleanup->registerObject("ClientMissionCleanup"));
      keep(cleanup);
   }
   void TearDown() override
   {
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      made.clear();
      NetConnection::clearPacketError();
   }

   // Makes this process's connection to the server (and its host side).
   void connectToServer()
   {
      auto* client = new FakeGameConnection;
      ASSERT_TRUE(client->registerObject());
      keep(client);
      ASSERT_STREQ("", client->connectLocal());
      keep(NetConnection::getLocalClientConnection());
      server = client;
   }

   template <class T> T* keep(T* object)
   {
      made.push_back(object);
      return object;
   }
   template <class T> T* find(const char* name)
   {
      T* object = nullptr;
      Sim::findObject(name, object);
      return object;
   }

   FakeGameConnection* server = nullptr;
   std::vector<SimObjectPtr<SimObject>> made;
};
