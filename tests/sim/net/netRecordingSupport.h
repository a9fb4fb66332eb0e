// Support of the recording and path tests: a local connection pair with the
// path managers, and little-endian byte writers and readers for fixtures
// written by hand from the recorded formats.
#pragma once

#include "handshakeSupport.h"

#include "platform/types.h"
#include "sim/pathManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The client (connection to the server) and the host's local client
// connection of one pair, with the path managers started.
class LocalPairTest : public testing::Test
{
protected:
   void SetUp() override
   {
      PathManager::init();
      client = new TestConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = NetConnection::getLocalClientConnection();
      ASSERT_TRUE(host);
   }
   void TearDown() override
   {
      if (host)
         host->deleteObject();
      if (client)
         client->deleteObject();
      PathManager::shutdown();
   }
   // Both ends may send what they have queued; a local pair delivers at once.
   void exchange(U32 rounds = 1)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
   }

   Wire wire;
   NetConnection* client = nullptr;
   NetConnection* host = nullptr;
};

inline void putU32(std::vector<U8>& out, U32 value)
{
   for (U32 i = 0; i < 4; ++i)
      out.push_back(U8(value >> (8 * i)));
}

inline void putF32(std::vector<U8>& out, F32 value)
{
   U32 bits;
   std::memcpy(&bits, &value, 4);
   putU32(out, bits);
}

inline U32 getU32(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 |
          U32(bytes[at + 3]) << 24;
}
