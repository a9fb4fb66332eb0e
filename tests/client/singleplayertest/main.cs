// A client hosting the single-player mission Glade for itself
// (singlePlayerClientTest.py drives it): the stand-in game server offers a
// single-player match and its data, initSingleplayer hosts the mission and
// "PlayGui" is the battle view; loadAssembly shows the assembly, whose
// start button the test clicks through the X server: the army's set-up
// goes and the assembly closes. Once the host's own battle connection has
// its camera, the host spawns two squads as the match's squad creation
// does, through its script calls (each unit's datablock the one the
// match's unit type made, "<connection>.squads.add( <squad> );" and, for
// every client connection, "<connection>.sendUnitSquad( <unit>, <squad> );"),
// has this client play interface sounds ("PlayInterfaceSoundMe",
// "PlayInterfaceSoundLeader"), waits until this client's copies of the
// units know their squads, and has the player's squad fire its bolt at a
// foe; the bolt flies and explodes.
// The mission's sun is then taken away: the battle's default sun lights
// the scene in its place, and the view is left for the test's shot ("view
// ready", the camera looking down at the squads on bare ground). The test sends the match's outcome: the
// result window shows, its button's centre is told ("where button x y"),
// and the test clicks it; the lobby follows ("lobby shown").

exec("./gladeHost.cs");
exec("vexa/client/ui/lobby/lobby.cs");

function OnStart()
{
   hostGlade("spawnSquads");
}

function ProjectileData::onClientExplode(%this, %projectile, %position, %fade)
{
   if (%this.getName() $= "BattleBolt")
      $boltExploded = %projectile;
}

// --- the host ------------------------------------------------------------------------------

// The squad creation's script side for one squad of %count units.
function spawnSquad(%name, %connection, %player, %team, %x, %y, %count)
{
   %squad = new Squad(%name) { dataBlock = SquadDataBlock; };
   %squad.setPlayerId(%player);
   MissionCleanup.add(%squad);
   if (isObject(%connection))
      eval(%connection @ ".squads.add( " @ %squad @ " );");
   for (%i = 0; %i < %count; %i++)
   {
      %unit = new Unit() { dataBlock = UnitDataBlock1; position = (%x + 3 * %i) SPC %y SPC 10; };
      %squad.add(%unit);
      %unit.setSquad(%squad);
      %unit.setTeam(%team);
      MissionCleanup.add(%unit);
      for (%c = 0; %c < ClientGroup.getCount(); %c++)
         eval(ClientGroup.getObject(%c) @ ".sendUnitSquad( " @ %unit @ ", " @ %squad @ " );");
   }
   return %squad;
}

function spawnSquads()
{
   %match = ServerCoupling::getMatch();
   echo("check single-player mission hosted " @ (%match.isSinglePlayer() && $Battle::SinglePlayer && $Battle::Hosting));
   echo("check unit datablock made " @ isObject(UnitDataBlock1));
   // The assembly: the test clicks its start and sees the set-up arrive.
   loadAssembly();
   awaitAssembly("spawnArmies");
}

function spawnArmies()
{
   %connection = ThaumarchsConnection::getConnectionFromPlayerId(1);
   spawnSquad(Guards, %connection, 1, 0, -6, -62, 3);
   spawnSquad(Foes, 0, 2, 1, -6, -40, 2);
   echo("check squads of the player " @ %connection.squads.getCount() SPC (%connection.squads.getObject(0) == Guards.getId()));
   // The interface sounds the host has clients play: one for this
   // connection, a leader's for every client, then a refused name.
   PlayInterfaceSoundMe("button_click", %connection);
   stepWait("$Battle::LastInterfaceSound $= \"button_click\"", "soundLeader");
}

function soundLeader()
{
   // The refused name comes after the leader's: had it been played, the
   // last sound would be it.
   PlayInterfaceSoundLeader(1, 4);
   PlayInterfaceSoundMe("bad name;", ThaumarchsConnection::getConnectionFromPlayerId(1));
   stepWait("$Battle::LastInterfaceSound !$= \"button_click\"", "soundsHeard");
}

function soundsHeard()
{
   echo("check interface sounds " @ $Battle::LastInterfaceSound);
   stepWait("squadsKnown(Guards) && squadsKnown(Foes)", "fireBolt");
}

// The client's copy of a host object (0 until it is there).
function ghostOf(%object)
{
   %index = ThaumarchsConnection::getConnectionFromPlayerId(1).getGhostID(%object);
   if (%index < 0)
      return 0;
   %ghost = ServerConnection.resolveGhostID(%index);
   return isObject(%ghost) ? %ghost : 0;
}

// Every unit's copy on this client knows the copy of its squad.
function squadsKnown(%squad)
{
   %ghost = ghostOf(%squad);
   if (!%ghost)
      return false;
   for (%i = 0; %i < %squad.getCount(); %i++)
   {
      %unit = ghostOf(%squad.getObject(%i));
      if (!%unit || %unit.squad != %ghost || $ClientSquadOf[%unit] != %ghost)
         return false;
   }
   return true;
}

function fireBolt()
{
   echo("check units know their squads 1");
   $bolt = Guards.fireAbilityProjectile(0, Foes.getObject(0));
   echo("check bolt made " @ (isObject($bolt) && $bolt.getClassName() $= "RTSProjectile" &&
                              $bolt.getDataBlock().getName() $= "BattleBolt"));
   stepWait("isObject($boltExploded) && $boltExploded == $bolt", "showGround");
}

// The mission's own sun goes: the battle's default one lights the scene
// in its place. The camera looks down at the squads.
function showGround()
{
   echo("check bolt exploded 1");
   GladeSun.delete();
   ensureBattleSun();
   echo("check default sun " @ (isObject(BattleSun) && BattleSun.getGroup() == MissionCleanup.getId()));
   %camera = ServerConnection.getControlObject();
   %camera.setOrbitDistance(30);
   %camera.setPitchAngle(80);
   %camera.setCameraPosition(-6, -50);
   stepWait("!isObject(BattleSun) || ghostOf(BattleSun)", "tellReady");
}

function tellReady()
{
   stepWait("isObject(GUI_Combat)", "hideCombatDisplay");
}

// The shot is of the lit scene: the combat display over it goes, and the
// fade from the assembly (gone 48 ticks after the display came) has ended.
function hideCombatDisplay()
{
   GUI_Combat.setVisible(false);
   stepSettle(2000, "tellViewReady");
}

function tellViewReady()
{
   echo("view ready");
   stepWait("isObject(GUI_CombatRes) && GUI_CombatRes.isAwake() && GUI_CombatRes.getFrameCount() > 0",
            "showResult");
}

// The result screen's frames: the gains, then the mission's resurrection.
// The fade from the battle ends before the pointer goes to a button.
function showResult()
{
   echo("check result window " @ GUI_CombatRes.getCurrentFrame().getClassName() SPC
        GUI_CombatRes.getFrameCount() SPC GUI_CombatRes.getFrameTitle().getText());
   Canvas.cursorOn();
   stepSettle(2000, "pointAtNext");
}

function whereNextButton(%label)
{
   %button = GUI_CombatRes.getNextButton();
   %at = %button.getGlobalPosition();
   %size = %button.getExtent();
   echo("where " @ %label SPC (getWord(%at, 0) + mFloor(getWord(%size, 0) / 2)) SPC
        (getWord(%at, 1) + mFloor(getWord(%size, 1) / 2)));
}

function pointAtNext()
{
   $resultFirstFrame = GUI_CombatRes.getCurrentFrame();
   whereNextButton("next");
   stepWait("GUI_CombatRes.getCurrentFrame() != $resultFirstFrame", "pointAtDone");
}

function pointAtDone()
{
   echo("check result frame " @ GUI_CombatRes.getCurrentFrame().getClassName());
   whereNextButton("done");
   stepWait("isObject(GUI_Lobby) && Canvas.getContent() == GUI_Lobby.getId()", "lobbyShown");
}

function lobbyShown()
{
   echo("check back in the lobby " @ !isObject(GUI_CombatRes) @ " " @ !isObject(ServerConnection));
   echo("lobby shown");
}
