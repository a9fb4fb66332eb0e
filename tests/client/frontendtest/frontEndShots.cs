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

exec("./steps.cs");

function frontEndTitleShows()
{
   return isObject(GUI_Mainmenu) && Canvas.getContent() == GUI_Mainmenu.getId();
}

// Once the canvas holds the screen alone, then settled, the screen is shot.
function frontEndWhenSettled(%screen)
{
   stepWaitSettle("Canvas.getCount() == 1", 300, "frontEndShoot", %screen);
}

// The shot is taken when the next frame is drawn: the screen stays as it is
// until its file is there.
function frontEndShoot(%screen)
{
   %file = $FrontEnd::Mod @ "/shots/" @ %screen @ ".png";
   screenShot(%file);
   echo("check shot " @ %screen @ " " @ Canvas.getExtent());
   waitForFile(%file, "frontEndWhenShot", %screen);
}

function frontEndWhenShot(%screen)
{
   if (%screen !$= "title")
      return quit();
   GUI_Mainmenu.showCreateAccount();
   stepWaitSettle("isObject(GUI_M_CreateAccount) && GUI_M_CreateAccount.isVisible()", 0,
                  "frontEndWhenSettled", "account");
}

stepWaitSettle("frontEndTitleShows()", 100, "frontEndWhenSettled", "title");
