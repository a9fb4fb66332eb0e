/*
 * Registers the makers of the world-map messages by type number and holds the installed server and
 * screens as plain pointers, which it does not own.
 */
#include "stormgild/gameserver/worldMapLinks.h"

#include "stormgild/gameserver/battleMapMessage.h"
#include "stormgild/gameserver/patriaMapMessage.h"

namespace Thaumarchs::GameServer
{
namespace
{
WorldMapServer* gServer = nullptr;
WorldMapScreens* gScreens = nullptr;

template <class T> std::unique_ptr<NetworkMessage> make()
{
   return std::make_unique<T>();
}
} // namespace

void registerWorldMapMessages()
{
   NetworkMessage::registerType(U8(BattleMapMessage::Type), make<BattleMapMessage>);
   NetworkMessage::registerType(U8(PatriaMapMessage::Type), make<PatriaMapMessage>);
   NetworkMessage::registerType(U8(PatriaSpecialMissionMessage::Type),
                                make<PatriaSpecialMissionMessage>);
}

void setWorldMapServer(WorldMapServer* server)
{
   gServer = server;
}

WorldMapServer* getWorldMapServer()
{
   // Null until a server is installed, unlike the screens below.
   return gServer;
}

void setWorldMapScreens(WorldMapScreens* screens)
{
   gScreens = screens;
}

WorldMapScreens& getWorldMapScreens()
{
   // Made on the first call and kept until the program ends, so the returned reference stays
   // valid.
   static WorldMapScreens none;
   return gScreens ? *gScreens : none;
}
} // namespace Thaumarchs::GameServer
