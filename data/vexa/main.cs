// The game's main script: opens the window once the engine has started.

echo("Game scripts from " @ $Game::Path);

function OnStart()
{
   createCanvas("Thaumarchs");
}

function onExit()
{
   echo("Thaumarchs shutting down.");
}
