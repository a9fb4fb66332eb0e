// PathManager: the paths of the server and the client, sent to connections.
#pragma once

class PathManager
{
public:
   // Creates and destroys the server and client path managers.
   static void init();
   static void shutdown();
   static bool isInitialized();
};
