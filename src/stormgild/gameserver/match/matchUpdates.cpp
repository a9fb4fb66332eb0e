// The match updates of the battle's objectives, orders and screens: the
// precautions, the assembly, mind control, splashes, the hero panel and
// consumables.
#include "stormgild/gameserver/match/match.h"

#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"

namespace Thaumarchs::GameServer
{
// These come with their handlers.
void Match::handleObjectiveUpdateMessage(MatchUpdateMessage&) {}
void Match::handleMobOrderUpdateMessage(MatchUpdateMessage&) {}
void Match::handlePrecautionResultMessage(MatchUpdateMessage&) {}
void Match::handlePrecautionInitMessage(MatchUpdateMessage&) {}
void Match::handlePrecautionTurnInitMessage(MatchUpdateMessage&) {}
void Match::handlePrecautionStatusMessage(MatchUpdateMessage&) {}
void Match::handleAssemblyInitMessage(MatchUpdateMessage&) {}
void Match::handleMindControlMessage(MatchUpdateMessage&) {}
void Match::handleMindControlExpirationMessage(MatchUpdateMessage&) {}
void Match::handleSplashMessage(MatchUpdateMessage&) {}
void Match::handleThaumarchPanelMessage(MatchUpdateMessage&) {}
void Match::handleConsumableUseMessage(MatchUpdateMessage&) {}
} // namespace Thaumarchs::GameServer
