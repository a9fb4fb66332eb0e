// The front end at 800 x 600 (prepare.sh sets the size in the player's
// preferences; frontEndShots.cs comes from frontendtest).
$FrontEnd::Mod = "frontend800test";
exec("./frontEndShots.cs");
