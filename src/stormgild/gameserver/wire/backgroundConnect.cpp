/*
 * The constructor starts the thread; run leaves either a connected mSocket or a text in mError and
 * then sets mDone, which takeSocket checks before it looks at either.
 */
#include "stormgild/gameserver/wire/backgroundConnect.h"

#include "stormgild/gameserver/wire/socket.h"

namespace Thaumarchs::GameServer
{
BackgroundConnect::BackgroundConnect(std::shared_ptr<Socket> socket, const std::string& host,
                                     U16 port)
   : Thread(nullptr, nullptr, false), mSocket(std::move(socket)), mHost(host), mPort(port)
{
   start();
}

BackgroundConnect::~BackgroundConnect()
{
   if (!isDone() && mSocket)
      mSocket->shutdown();
   // The thread uses this object's members, so it must end before they are destroyed.
   join();
}

std::shared_ptr<Socket> BackgroundConnect::takeSocket()
{
   if (!isDone() || !mError.empty())
      return nullptr;
   return std::move(mSocket);
}

S32 BackgroundConnect::run(void*)
{
   try
   {
      mSocket->connect(resolveAddress(mHost, mPort));
   }
   catch (const std::exception& error)
   {
      mError = *error.what() ? error.what() : "Connection Failed";
   }
   catch (...)
   {
      mError = "Unknown error";
   }
   // Set last: the release store pairs with isDone's acquire load, making mError visible first.
   mDone.store(true, std::memory_order_release);
   return 0;
}
} // namespace Thaumarchs::GameServer
