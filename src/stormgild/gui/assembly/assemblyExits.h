// The two ways out of the assembly and what goes before the start: the
// retreat (leaving the game server when a quest is required, else giving
// the match request up), the log-off to the login screen that the lobby's
// log-off button and the customisation's back button share, and the log of
// the squads' changed equipment the start writes before the set-up goes.
// Main thread only; each runs scripts that may delete any screen.
#pragma once

namespace Thaumarchs
{
namespace GameServer
{
class Match;
}

// " GUI_Destroy_Lobby(); ", "endGameDisconnect2", the chat and game-server
// log-outs, then "loadLoginGui".
void leaveGameServer();
// With a required quest: leaveGameServer; otherwise the chat status
// becomes 1 and the match request is cancelled.
void retreatFromAssembly();
// One line per squad of the match's local unit pool in squad-id order,
// then one per equipment place the player changed.
void logItemChanges(GameServer::Match* match);
// The start without deployed units to place: without a match the retreat;
// otherwise the item changes logged and the match's set-up sent as its
// waves stand. Answers whether the set-up went.
bool startFromAssembly();
} // namespace Thaumarchs
