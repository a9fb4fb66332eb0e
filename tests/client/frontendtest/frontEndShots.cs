// The front end's screens shot as a new user first sees them, beside the
// game's own scripts: once the title screen is up, it and the account form
// are shot (<mod>/shots/<screen>.png, $FrontEnd::Mod naming the mod), and
// the client quits. checkShot.py looks at the pixels. A screen fades in
// under the picture before it, a dialog over the content: shots wait until
// the screen is there and the canvas holds the content alone. The account
// form is made once the update check has found nothing.

// No update server answers here; port 1 refuses at once.
$Pref::UpdateServer::IP = "127.0.0.1";
$Pref::UpdateServer::Port = 1;

// Frames come at the machine's pace: everything is polled every 100 ms.
function frontEndWaitForTitle(%tries)
{
   if (isObject(GUI_Mainmenu) && Canvas.getContent() == GUI_Mainmenu.getId())
      return schedule(100, 0, "frontEndWhenSettled", "title", 300);
   if (%tries > 0)
      schedule(100, 0, "frontEndWaitForTitle", %tries - 1);
   else
      quit();
}

function frontEndWhenSettled(%screen, %tries)
{
   if (Canvas.getCount() > 1 && %tries > 0)
      return schedule(100, 0, "frontEndWhenSettled", %screen, %tries - 1);
   schedule(300, 0, "frontEndShoot", %screen);
}

// The shot is taken when the next frame is drawn: the screen stays as it is
// until its file is there.
function frontEndShoot(%screen)
{
   %file = $FrontEnd::Mod @ "/shots/" @ %screen @ ".png";
   screenShot(%file);
   echo("check shot " @ %screen @ " " @ Canvas.getExtent());
   schedule(100, 0, "frontEndWhenShot", %screen, %file, 300);
}

function frontEndWhenShot(%screen, %file, %tries)
{
   if (!isFile(%file) && %tries > 0)
      return schedule(100, 0, "frontEndWhenShot", %screen, %file, %tries - 1);
   if (%screen !$= "title")
      return quit();
   GUI_Mainmenu.showCreateAccount();
   schedule(100, 0, "frontEndWaitForAccount", 300);
}

function frontEndWaitForAccount(%tries)
{
   if (isObject(GUI_M_CreateAccount) && GUI_M_CreateAccount.isVisible())
      return frontEndWhenSettled("account", 300);
   if (%tries > 0)
      schedule(100, 0, "frontEndWaitForAccount", %tries - 1);
   else
      quit();
}

schedule(100, 0, "frontEndWaitForTitle", 600);
