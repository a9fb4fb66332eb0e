// What the match has the battle's scripts do as the game server drives it:
//
//   assembly init:     loadAssembly()  the assembly screen (the management
//                      frame's assembly mode), whose start button sends the
//                      army's set-up; it goes with that start
//                      (onAssemblyStart()) or as the match starts;
//   mission start:     handleMatchStart()  (single-player);
//   splash:            clientCmdPrintSplash(text, option[, speaker, "x y z"])
//                      a line over the battle for a few seconds; "END:VICTORY"
//                      and "END:DEFEAT" are the mission's outcome;
//   outcome:           loadCombatResolutionGui([outcome])  the combat
//                      result screen, which the battle's results fill; when
//                      the player is done with it, endGame() and
//                      loadStartMatchGui2() lead back to the lobby;
//   opponent gone:     opponentDisconnect()  the battle ends without one.
//
// Every text shown is a phrase of the locale files; nothing the game server
// sent is run as script.

$Battle::SplashMs = 5000;

function setMissionDescription(%text)
{
   $Battle::MissionDescription = %text;
}

// A single-player mission's host learns the player's gnosis as the
// player's battle connection is accepted.
function setGnosis(%gnosis)
{
   $Battle::Gnosis = %gnosis;
}

function loadAssembly()
{
   openAssembly();
   Canvas.cursorOn();
}

// The player's start sent the army's set-up: the assembly goes.
function onAssemblyStart()
{
   leaveAssembly();
}

// The match has left the assembly: its screen goes, and the battle view
// takes the canvas (with the combat display) when it is there already.
function leaveAssembly()
{
   if (!isObject(GUI_Assembly))
      return;
   GUI_Destroy_Assembly();
   if (isObject(PlayGui))
   {
      Canvas.setContent(PlayGui);
      showCombatDisplay();
   }
}

function handleMatchStart()
{
   leaveAssembly();
   $Game::Running = true;
   $Match::Finished = false;
   $Battle::Outcome = "";
   echo("The mission starts.");
}

// --- splashes ----------------------------------------------------------------------------------------

// The look of the splash, made with the first one (after the interface's
// own profiles).
function makeBattleTextProfiles()
{
   if (isObject(BattleSplashProfile))
      return;
   new GuiControlProfile(BattleSplashProfile)
   {
      modal = false;
      opaque = true;
      fillColor = "0 0 0 160";
      fontType = "Arial";
      fontSize = 22;
      fontColor = "255 232 160 255";
      justify = "center";
   };
}

function clientCmdPrintSplash(%text, %option, %speaker, %position)
{
   makeBattleTextProfiles();
   if (%text $= "END:VICTORY" || %text $= "END:DEFEAT")
   {
      $Battle::Outcome = %text $= "END:VICTORY" ? "victory" : "defeat";
      %text = LanguageParser::getPhrase("splash_" @ $Battle::Outcome);
   }
   // A dialogue line "[<squad id>] words" also gets its speech bubble over
   // the speaking squad.
   if (getSubStr(%text, 0, 1) $= "[" && isObject(GUI_C_SpeechBubbleFrame))
      GUI_C_SpeechBubbleFrame.createBubble(%text);
   if (%speaker !$= "")
   {
      battleDialogue(%text, %speaker, %position);
      %text = %speaker @ ": " @ %text;
   }
   if (isObject(BattleSplash))
      BattleSplash.delete();
   %width = getWord(Canvas.getExtent(), 0);
   new GuiTextCtrl(BattleSplash)
   {
      profile = BattleSplashProfile;
      position = "0 40";
      extent = %width SPC 36;
      horizSizing = "width";
   };
   BattleSplash.setText(%text);
   %parent = isObject(PlayGui) ? PlayGui : Canvas.getContent();
   if (isObject(%parent))
      %parent.add(BattleSplash);
   $Battle::LastSplash = %text;
   BattleSplash.schedule($Battle::SplashMs, "delete");
}

// --- the end of the battle -----------------------------------------------------------------------------

// The outcome: "victory", "defeat" or "retreat" when the caller names it,
// else what the mission's last splash said, else only that the battle is
// over.
function combatResolutionOutcome(%outcome)
{
   if (%outcome $= "victory" || %outcome $= "defeat" || %outcome $= "retreat")
      return %outcome;
   if ($Battle::Outcome $= "victory" || $Battle::Outcome $= "defeat")
      return $Battle::Outcome;
   return "over";
}

// The combat result screen: empty (its background) until the game server
// sends the battle's results, which the match hands to it.
function loadCombatResolutionGui(%outcome)
{
   %outcome = combatResolutionOutcome(%outcome);
   if (!isObject(gui_profile_halflarge_text))
      exec("vexa/client/gui/combatResProfiles.cs");
   if (isObject(GUI_CombatRes))
      GUI_CombatRes.delete();
   new GuiFrameCombatRes(GUI_CombatRes)
   {
      profile = gui_profile_default;
      position = "0 0";
      extent = Canvas.getExtent();
      horizSizing = "width";
      vertSizing = "height";
      outcome = %outcome;
   };
   Canvas.setContent(GUI_CombatRes);
   Canvas.setCursor(DefaultCursor);
   echo("Combat resolution: " @ %outcome);
}

// The result screen has sent the player's choices: it goes, and with it the
// battle's objects, connection and view (the lobby follows).
function endGame()
{
   if (isObject(GUI_CombatRes))
      GUI_CombatRes.schedule(0, "delete");
   preMatchCleanup();
   $Battle::Outcome = "";
   if (isObject(PlayGui))
      PlayGui.schedule(0, "delete");
}

// The opponent left before the battle had a result.
function opponentDisconnect()
{
   MessageBoxOk(LanguageParser::getPhrase("combatres_opponentleft"),
                LanguageParser::getPhrase("combatres_opponentleft_text"), "leaveCombatResolution();");
}

// Back to the lobby when the opponent left: the battle's objects,
// connection and view go.
function leaveCombatResolution()
{
   endGame();
   loadStartMatchGui2(false);
}
