// The battle chat ("GUI_C_CombatChat", a GuiCombatChat) as the battle's
// scripts drive it:
//
//   Return:            GUI_C_CombatChat.onEnter();  opens the closed chat,
//                      else gives its input line the keyboard;
//   a typed line:      the battle tab's line reaches the host as the text
//                      argument of "messageSent" (never as script); the host
//                      relays it with its sender's name to every client,
//                      whose chat shows both as text (receiveBattleLine);
//   mission dialogue:  a splash with a speaker (clientCmdPrintSplash) is
//                      also a dialogue entry (receiveDialogue).
//
// Nothing a player typed is run as script or shown as markup. The combat
// display's root frame ("GUI_Combat") makes the window and its input line.

// Return opens the chat or focuses its line; while the line has the
// keyboard it takes Return itself (and sends).
function pushBattleChatKeys()
{
   if (isObject(BattleChatMap))
      BattleChatMap.delete();
   new ActionMap(BattleChatMap);
   BattleChatMap.bindCmd(keyboard, "return", "GUI_C_CombatChat.onEnter();", "");
   BattleChatMap.push();
}

// --- the host ------------------------------------------------------------------

// The sender's name as the match knows the connection's player.
function battleChatSenderName(%client)
{
   %player = %client.getPlayerId();
   %match = ServerCoupling::getMatch();
   %name = "";
   if (%player > 0 && isObject(%match))
      %name = %match.getPlayerName(%player);
   return %name !$= "" ? %name : "Player " @ %player;
}

// A battle line typed on a client: to every client with its sender's name,
// the text still an argument.
function serverCmdmessageSent(%client, %text)
{
   if (%text $= "" || !isObject(ClientGroup))
      return;
   %name = battleChatSenderName(%client);
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
      commandToClient(ClientGroup.getObject(%i), 'BattleChatLine', %name, %text);
}

// --- every client --------------------------------------------------------------

function clientCmdBattleChatLine(%name, %text)
{
   if (isObject(GUI_C_CombatChat))
      GUI_C_CombatChat.receiveBattleLine(%name, %text);
}

// A line a mission's speaker says, at the speaker's place "x y z".
function battleDialogue(%text, %speaker, %position)
{
   if (isObject(GUI_C_CombatChat))
      GUI_C_CombatChat.receiveDialogue(%text, %speaker, %position);
}
