// The common mod: what every game on this engine shares. It runs first.

// Keep "console.log" open for the whole run (truncated at start).
setLogMode(2);

echo("Thaumarchs client " @ getVersionNumber() @ " (" @ getBuildString() @ " build of " @
     getCompileTimeString() @ ")");
