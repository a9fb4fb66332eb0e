// The common mod: what every game on this engine shares. It runs first.

echo("Thaumarchs client " @ getVersionNumber() @ " (" @ getBuildString() @ " build of " @
     getCompileTimeString() @ ")");
