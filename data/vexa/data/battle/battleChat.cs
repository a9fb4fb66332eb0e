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
// Nothing a player typed is run as script or shown as markup.

// The chat and its input line at the combat display's places, right above
// the main panel at the right edge, until the display's root frame makes
// them itself.
function createBattleChat()
{
   if (isObject(GUI_C_CombatChat))
      return;
   %width = getWord(PlayGui.getExtent(), 0);
   %height = getWord(PlayGui.getExtent(), 1);
   %chatWidth = GuiCombatChat::widthForScreen(%width);
   %chat = new GuiCombatChat(GUI_C_CombatChat)
   {
      profile = "gui_profile_default";
      extent = %chatWidth SPC 200;
   };
   %chat.buildTabsFromChat();
   PlayGui.add(%chat);
   %chat.setPosition(%width - %chatWidth, %height - 146 - 200);
   %entry = new GuiCombatChatEntry(GUI_C_ChatEntry)
   {
      profile = "gui_profile_textedit";
      maxLength = 1024;
      historySize = 10;
      position = (%width - %chatWidth + 9) SPC (%height - 146 - 26);
      extent = (%chatWidth - 17) SPC 18;
      visible = false;
   };
   %entry.bindToChat(%chat);
   PlayGui.add(%entry);
}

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
