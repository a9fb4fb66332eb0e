// The ghost-always loader and file download together, through a local
// ghosting pair in a temporary data root with the mod path "common": a
// ghost-always object whose file the client lacks makes the client fetch it,
// and loads once it is saved; a script file is never asked for. Client and
// host share one disk, so the host's file exists only from the client's
// request until the host has opened it: what the client then finds can only
// have come over the connection.
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "handshakeSupport.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "sim/net/netObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A scope-always object whose ghost needs the file it names: the ghost's
// registration fails (and the resource manager logs the miss) while the
// file is not there.
class FileBoundObject : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(FileBoundObject);
   FileBoundObject() { mNetFlags |= Ghostable | ScopeAlways; }
   bool onAdd() override
   {
      if (isGhost() && !ResourceManager->lookup(file.c_str()))
         return false;
      return Parent::onAdd();
   }
   U32 packUpdate(NetConnection*, U32, BitStream* stream) override
   {
      stream->writeString(file.c_str());
      return 0;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      char text[256];
      stream->readString(text);
      file = text;
   }
   std::string file;
};
IMPLEMENT_CO_NETOBJECT_V1(FileBoundObject);

class NetGhostDownloadTest : public testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_FALSE(root.path().empty());
      fs::create_directories("common");
      writeFileText("common/readme.txt", "data root");
      ResManager::create();
      rescan();
      client = new GhostingConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GhostingConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
   }
   void TearDown() override
   {
      if (host) host->deleteObject();
      if (client) client->deleteObject();
      if (object) object->deleteObject();
      ResManager::destroy();
   }
   void rescan()
   {
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   void round()
   {
      Platform::advanceTime(200);
      wire.client.processClient();
      wire.host.processServer();
   }
   // Ghosts an object bound to file: the client has run its loader once
   // and queued what it asks for, not yet sent.
   void ghostObjectNeeding(const char* file)
   {
      object = new FileBoundObject;
      object->file = file;
      ASSERT_TRUE(object->registerObject());
      host->activateGhosting();
      round();
   }

   TempDir root;
   WorkingDirectory cwd{root.path()};
   Wire wire;
   GhostingConnection* client = nullptr;
   GhostingConnection* host = nullptr;
   FileBoundObject* object = nullptr;
};

TEST_F(NetGhostDownloadTest, AMissingDataFileIsFetchedAndTheObjectLoadsThen)
{
   const std::vector<U8> shape = {'D', 'T', 'S', 0, 1, 2, 3, 4, 5};
   ghostObjectNeeding("common/shapes/tower.dts");
   ASSERT_EQ(std::vector<std::string>{"common/shapes/tower.dts"}, client->mMissingFiles);
   EXPECT_FALSE(host->isGhosting());

   // The request is out; the host finds the file, opens it, and it is gone.
   fs::create_directories("common/shapes");
   writeFileBytes("common/shapes/tower.dts", shape);
   rescan();
   Platform::advanceTime(200);
   wire.client.processClient();
   fs::remove("common/shapes/tower.dts");
   wire.host.processServer();
   for (U32 i = 0; i < 20 && !host->isGhosting(); ++i)
      round();

   EXPECT_EQ(shape, readFileBytes("common/shapes/tower.dts"));
   EXPECT_TRUE(host->isGhosting());
   EXPECT_EQ(1u, client->getGhostsActive());
   auto* ghost = dynamic_cast<FileBoundObject*>(client->resolveGhost(4094));
   ASSERT_TRUE(ghost);
   EXPECT_EQ("common/shapes/tower.dts", ghost->file);
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(NetGhostDownloadTest, AScriptFileIsNeverAskedForAndTheLoadFails)
{
   ConsoleCapture capture;
   ghostObjectNeeding("common/scripts/evil.cs");
   for (U32 i = 0; i < 10; ++i)
      round();

   EXPECT_TRUE(client->mMissingFiles.empty());
   bool requested = false;
   for (const auto& line : capture.all())
      requested |= line.second.rfind("Sending request for file", 0) == 0;
   EXPECT_FALSE(requested);
   EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, client->errors);
   EXPECT_FALSE(host->isGhosting());
   EXPECT_EQ(0u, client->getGhostsActive());
}
} // namespace
