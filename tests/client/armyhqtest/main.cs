// Runs beside the game's own scripts when armyHqClientTest.py starts the
// client with "-m:armyhqtest" against the stand-in servers: the title screen
// is shot (the test then types a login), the lobby is shot (the test then
// clicks the army tab), the army headquarters is shot with the hero
// selected (the test then clicks the first squad), then with the squad
// (the mod names where the first offer's purchase button is, and the test
// clicks it), the purchase box (the mod names its yes button) and, once the
// stand-in's answer has added the bought item, the headquarters again; then
// the client quits. Shots go to armyhqtest/shots/; lines starting with
// "check " are compared with what the test expects, lines starting with
// "aim " tell the test where to click.

exec("./steps.cs");
exec("./cursorReport.cs");
$Steps::settleMs = 500;

function armyTestShoot(%name)
{
   screenShot("armyhqtest/shots/" @ %name @ ".png");
}

// Whether the control and every control above it are visible: it is on
// screen.
function armyTestSeen(%control)
{
   for (%c = %control; isObject(%c); %c = %c.getParent())
      if (!%c.isVisible())
         return false;
   return isObject(%control);
}

// The first visible control of a class below %control, depth first.
function armyTestFind(%control, %class)
{
   for (%i = 0; %i < %control.getCount(); %i++)
   {
      %child = %control.getObject(%i);
      if (!%child.isVisible())
         continue;
      if (%child.getClassName() $= %class)
         return %child;
      %found = armyTestFind(%child, %class);
      if (%found !$= "")
         return %found;
   }
   return "";
}

// The market's tribute line: its text control that names the tribute.
function armyTestTribute()
{
   for (%i = 0; %i < GUI_L_Market.getCount(); %i++)
   {
      %child = GUI_L_Market.getObject(%i);
      if (%child.getClassName() $= "GuiMLTextCtrl" && strstr(%child.getText(), "Tribute") >= 0)
         return %child.getText();
   }
   return "(no tribute line)";
}

function armyTestTitle()
{
   armyTestShoot("title");
   stepWait("screenShows(GUI_Lobby)", "armyTestLobby");
}

function armyTestLobby()
{
   armyTestShoot("lobby");
   stepWait("armyTestSeen(GUI_L_Stockpile) && armyTestSeen(GUI_L_ArmyList)", "armyTestArmy");
}

function armyTestArmy()
{
   echo("check army " @ GUI_L_ArmyList.getPosition() SPC GUI_L_Stockpile.getPosition() SPC
        GUI_L_Market.getPosition());
   armyTestShoot("army");
   stepWait("armyTestSeen(GUI_L_EquipSquad)", "armyTestSquad");
}

function armyTestSquad()
{
   $ArmyTest::Stored = stepsCountShown(GUI_L_Stockpile, "GuiStockpileContainerObject");
   echo("check squad " @ armyTestTribute());
   armyTestShoot("squad");
   %offer = armyTestFind(GUI_L_Market, "GuiMarketContainerObject");
   $ArmyTest::Button = armyTestFind(%offer, "GuiCallbackButton");
   // A cell places its buttons when it is drawn: the purchase button sits
   // 43 pixels down the cell then.
   stepWait("firstWord(restWords($ArmyTest::Button.getPosition())) == 43", "armyTestAimPurchase");
}

function armyTestAimPurchase()
{
   echo("aim purchase " @ $ArmyTest::Button.getGlobalCenter());
   stepWait("isObject(GUI_MessageBox)", "armyTestBox");
}

// Whether the control's middle lies on the screen (a box lays its buttons
// out when it is first drawn; before that they wait off screen).
function armyTestOnScreen(%control)
{
   if (!isObject(%control))
      return false;
   %centre = %control.getGlobalCenter();
   %x = firstWord(%centre);
   %y = firstWord(restWords(%centre));
   %screen = Canvas.getExtent();
   return %x >= 0 && %y >= 0 && %x < firstWord(%screen) && %y < firstWord(restWords(%screen));
}

// A purchase asks once, or twice for an item the player cannot use yet:
// each box's yes is named ("aim yes1", "aim yes2"); the headquarters is shot
// again once the bought item is stored.
function armyTestBox()
{
   $ArmyTest::Boxes++;
   if ($ArmyTest::Boxes == 1)
      armyTestShoot("box");
   $ArmyTest::Box = GUI_MessageBox.getId();
   $ArmyTest::Yes = armyTestFind(GUI_MessageBox, "GuiCallbackButton");
   stepWait("armyTestOnScreen($ArmyTest::Yes)", "armyTestAimYes");
}

function armyTestAimYes()
{
   echo("aim yes" @ $ArmyTest::Boxes @ " " @ $ArmyTest::Yes.getGlobalCenter());
   stepWait("armyTestBoughtOrAsked()", "armyTestNext");
}

function armyTestBoughtOrAsked()
{
   if (isObject(GUI_MessageBox))
      return GUI_MessageBox.getId() != $ArmyTest::Box;
   return stepsCountShown(GUI_L_Stockpile, "GuiStockpileContainerObject") > $ArmyTest::Stored;
}

function armyTestNext()
{
   if (isObject(GUI_MessageBox))
      armyTestBox();
   else
      armyTestBought();
}

function armyTestBought()
{
   echo("check bought " @ armyTestTribute());
   armyTestShoot("bought");
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "armyTestTitle");
