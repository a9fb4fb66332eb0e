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
//   outcome:           loadCombatResolutionGui([outcome])  the result
//                      window, with its button back to the lobby;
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

// The looks of the splash and of the result window, made with the first of
// them (after the interface's own profiles).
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
   new GuiControlProfile(CombatResolutionPanelProfile)
   {
      modal = true;
      opaque = true;
      fillColor = "24 20 16 235";
      border = 1;
      borderColor = "255 232 160 255";
   };
   new GuiControlProfile(CombatResolutionTitleProfile)
   {
      modal = false;
      fontType = "Arial";
      fontSize = 28;
      fontColor = "255 232 160 255";
      justify = "center";
   };
   new GuiControlProfile(CombatResolutionTextProfile)
   {
      modal = false;
      fontType = "Arial";
      fontSize = 16;
      fontColor = "236 226 196 255";
      justify = "center";
   };
   new GuiControlProfile(CombatResolutionButtonProfile)
   {
      opaque = true;
      border = 1;
      canKeyFocus = true;
      fillColor = "92 70 40 255";
      fillColorHL = "140 108 60 255";
      fillColorNA = "60 60 60 255";
      borderColor = "255 232 160 255";
      borderColorHL = "255 255 255 255";
      borderColorNA = "128 128 128 255";
      fontType = "Arial";
      fontSize = 16;
      fontColor = "255 240 200 255";
      fontColorHL = "255 255 255 255";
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

function loadCombatResolutionGui(%outcome)
{
   makeBattleTextProfiles();
   %outcome = combatResolutionOutcome(%outcome);
   if (isObject(CombatResolutionGui))
      CombatResolutionGui.delete();
   %size = Canvas.getExtent();
   %x = mFloor((getWord(%size, 0) - 420) / 2);
   %y = mFloor((getWord(%size, 1) - 200) / 2);
   new GuiControl(CombatResolutionGui)
   {
      profile = gui_profile_messagebox_background;
      position = "0 0";
      extent = %size;
      horizSizing = "width";
      vertSizing = "height";
      outcome = %outcome;

      new GuiControl(CombatResolutionPanel)
      {
         profile = CombatResolutionPanelProfile;
         position = %x SPC %y;
         extent = "420 200";
         horizSizing = "center";
         vertSizing = "center";

         new GuiTextCtrl(CombatResolutionTitle)
         {
            profile = CombatResolutionTitleProfile;
            position = "10 24";
            extent = "400 36";
         };
         new GuiTextCtrl(CombatResolutionText)
         {
            profile = CombatResolutionTextProfile;
            position = "10 76";
            extent = "400 24";
         };
         new GuiButtonCtrl(CombatResolutionLobbyButton)
         {
            profile = CombatResolutionButtonProfile;
            position = "110 136";
            extent = "200 36";
            command = "leaveCombatResolution();";
         };
      };
   };
   CombatResolutionTitle.setText(LanguageParser::getPhrase("combatres_" @ %outcome));
   CombatResolutionText.setText(LanguageParser::getPhrase("combatres_" @ %outcome @ "_text"));
   CombatResolutionLobbyButton.setText(LanguageParser::getPhrase("combatres_tolobby"));
   Canvas.pushDialog(CombatResolutionGui);
   Canvas.setCursor(DefaultCursor);
   echo("Combat resolution: " @ %outcome);
}

// The opponent left before the battle had a result.
function opponentDisconnect()
{
   MessageBoxOk(LanguageParser::getPhrase("combatres_opponentleft"),
                LanguageParser::getPhrase("combatres_opponentleft_text"), "leaveCombatResolution();");
}

// Back to the lobby: the battle's objects, connection and view go.
function leaveCombatResolution()
{
   if (isObject(CombatResolutionGui))
      CombatResolutionGui.schedule(0, "delete");
   preMatchCleanup();
   $Battle::Outcome = "";
   loadStartMatchGui2(false);
   if (isObject(PlayGui))
      PlayGui.schedule(0, "delete");
}
