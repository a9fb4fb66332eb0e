// A player of the battle chat's HUD run (battleChatClientTest.py; tests/
// client/common/hudRun.cs with a chat stand-in for each client). Every
// client logs what its battle tab holds each time the host relays a line:
//   battle line TEXT    the tab's text as shown (markup taken out, line
//                       ends as "|")
//   drawn N             the N-th relayed line has been drawn (three frames
//                       later)
// Player 2 (the watched one) also logs
//   chat ready          the combat display shows the closed chat and its
//                       input line is made
// and takes two keys: F8 picks the battle tab once the window stands open
// ("battle tab X Y W H": the window's box), F7 puts a red line of the display's own markup on
// the battle tab ("red drawn" three frames later).

exec("./steps.cs");
exec("./hudRun.cs");
exec("./port.cs");

$BattleChat::lines = 0;

package BattleChatTest
{
   function clientCmdBattleChatLine(%name, %text)
   {
      Parent::clientCmdBattleChatLine(%name, %text);
      %shown = isObject(GUI_C_CombatChat) ? GUI_C_CombatChat.getChannelText(8) : "";
      echo("battle line " @ strreplace(StripMLControlChars(%shown), "\n", "|"));
      $BattleChat::lines++;
      stepsAfterFrames(3, "battleChatDrawn", $BattleChat::lines);
   }
};
activatePackage(BattleChatTest);

function battleChatDrawn(%count)
{
   echo("drawn " @ %count);
}

function OnStart()
{
   hudRunStart($hudPlayer == 2 ? "battleChatAwait" : "");
}

function battleChatAwait()
{
   stepWait("isObject(GUI_C_CombatChat) && GUI_C_CombatChat.isAwake() && " @
            "!GUI_C_CombatChat.isOpen() && isObject(GUI_C_ChatEntry) && GUI_C_ChatEntry.isAwake()",
            "battleChatReady");
}

function battleChatReady()
{
   GlobalActionMap.bindCmd(keyboard, "f8", "battleChatPickBattleTab();", "");
   GlobalActionMap.bindCmd(keyboard, "f7", "battleChatPostRed();", "");
   echo("chat ready");
}

// The window at rest at its open place: the entry lies 174 pixels below
// that place's top, the window rests up to 2 pixels short of it.
function battleChatStandsOpen()
{
   %y = getWord(GUI_C_CombatChat.getPosition(), 1);
   return GUI_C_CombatChat.isOpen() && %y <= getWord(GUI_C_ChatEntry.getPosition(), 1) - 174 + 2;
}

function battleChatPickBattleTab()
{
   GUI_C_CombatChat.selectTab("game_chat_battle");
   stepWait("battleChatStandsOpen()", "battleChatTellBox");
}

function battleChatTellBox()
{
   echo("battle tab " @ GUI_C_CombatChat.getPosition() SPC GUI_C_CombatChat.getExtent());
}

function battleChatPostRed()
{
   GUI_C_CombatChat.receiveBattleMessage("<color:ff0000>xxxxxxxx\n");
   stepsAfterFrames(3, "battleChatRedDrawn");
}

function battleChatRedDrawn()
{
   echo("red drawn");
}
