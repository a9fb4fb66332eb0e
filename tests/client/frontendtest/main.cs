// The front end at the size of the shipped preferences, 1024 x 768
// (frontEndShots.cs).
$FrontEnd::Mod = "frontendtest";
exec("./frontEndShots.cs");
