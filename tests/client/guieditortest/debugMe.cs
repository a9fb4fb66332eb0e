// A script the debugger pane shows; every line holds text.
function debugMeCount(%n)
{
   %count = 0;
   for (%i = 0; %i < %n; %i++)
      %count += %i;
   return %count;
}
