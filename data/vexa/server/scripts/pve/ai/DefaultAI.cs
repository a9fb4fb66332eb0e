// The script of a mob kind that has none of its own: squad creation runs
// "vexa/server/scripts/pve/ai/<kind>.cs" when that file exists and this one
// otherwise, and the host then calls <kind>::isActivated with the mob
// squad's id once the squad has joined the battle.
//
// A mob of the default kind carries out the orders and behaviours the game
// server gave it and nothing more; it only tells the console it woke.
function DefaultAI::isActivated(%squad)
{
   echo("Mob squad " @ %squad @ " is activated");
}
