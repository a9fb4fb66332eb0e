// The script of a mob kind that has none of its own: squad creation runs
// "vexa/server/scripts/pve/ai/<kind>.cs" when that file exists and this one
// otherwise, and the host then calls <kind>::isActivated with the mob
// squad's id once the squad has joined the battle.
//
// A mob of the default kind carries out the orders and behaviours the game
// server gave it; besides, while it lives and has no target, every
// $DefaultAI::ThinkMs it looks for the closest enemy squad and, when that
// one stands within $DefaultAI::AggroRange, takes it onto its threat list,
// which makes it fight it (a passive mob ignores the threat).

$DefaultAI::ThinkMs = 2000;
$DefaultAI::AggroRange = 40;

function DefaultAI::isActivated(%squad)
{
   echo("Mob squad " @ %squad @ " is activated");
   defaultAIThink(%squad);
}

// A plain function name: the scheduler calls no namespace's functions.
function defaultAIThink(%squad)
{
   if (!isObject(%squad) || %squad.getUnitCount() == 0)
      return;
   if (!isObject(%squad.getTarget()))
   {
      %enemy = %squad.findClosestEnemySquad();
      if (isObject(%enemy) && DefaultAI::distance(%squad, %enemy) <= $DefaultAI::AggroRange)
         %squad.addThreat(%enemy, 1);
   }
   schedule($DefaultAI::ThinkMs, 0, "defaultAIThink", %squad);
}

// Between the squads' commanders (their first units when they have none).
function DefaultAI::distance(%squad, %other)
{
   %a = DefaultAI::leader(%squad);
   %b = DefaultAI::leader(%other);
   if (!isObject(%a) || !isObject(%b))
      return 1e9;
   return VectorDist(%a.getPosition(), %b.getPosition());
}

function DefaultAI::leader(%squad)
{
   %unit = %squad.getCommander();
   if (!isObject(%unit) && %squad.getCount() > 0)
      %unit = %squad.getObject(0);
   return %unit;
}
