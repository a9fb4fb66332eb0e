/*
 * Carries out work that was queued as simulation events: driving the server coupling, running
 * script text or calls, and finishing a firewall check. Each run() ignores the object it is given
 * and works from the event's own fields or the singletons. The coupling is looked up when the
 * event runs, so events that outlive it do nothing.
 */
#include "stormgild/gameserver/coupling/serverCouplingEvents.h"

#include "console/console.h"
#include "console/simObjects/simObject.h"
#include "stormgild/gameserver/coupling/gameServerUDP.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

namespace Thaumarchs::GameServer
{
void ServerCouplingEvent::run(SimObject*)
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   if (!coupling)
      return;
   // Only a retry uses mValue; every other kind leads to a poll.
   if (mKind == HolePunchRetryKind)
      coupling->retryHolePunching(U32(mValue));
   else
      coupling->poll();
}

void EvaluateEvent::run(SimObject*)
{
   Con::evaluate(mText.c_str());
}

void ExecuteEvent::run(SimObject*)
{
   if (mArguments.empty())
      return;
   std::vector<const char*> argv;
   // By reference, since argv keeps pointers into mArguments.
   for (const std::string& argument : mArguments)
      argv.push_back(argument.c_str());
   // An empty name and an object that no longer exists both lead to the global call below.
   SimObject* object = mObjectName.empty() ? nullptr : Sim::findObject(mObjectName.c_str());
   if (object)
   {
      // A method call's argv[1] is the object; the console fills it in.
      argv.insert(argv.begin() + 1, "");
      Con::execute(object, S32(argv.size()), argv.data());
   }
   else
      Con::executeGlobal(S32(argv.size()), argv.data());
}

void DisconnectedFromGameServerEvent::run(SimObject*)
{
   Con::evaluate("LoginGui::disconnected();");
}

void ConnectionLostEvent::run(SimObject*)
{
   if (ServerCoupling* coupling = ServerCoupling::findInstance())
      coupling->onConnectionLost(mConnection);
}

void FirewallCheckFinishedEvent::run(SimObject*)
{
   GameServerUDP::getInstance().finishCheck(mCheck);
}
} // namespace Thaumarchs::GameServer
