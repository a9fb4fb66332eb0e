// A mod that shows the list controls inside the running client on its own
// Xvfb screen: a tree view three levels deep, a list box whose first item
// has a red swatch, a message view in a scroll control holding a line with
// a link. It takes a screenshot, which
// checkShot.py reads by pixel colours: the tree lines, the swatch and the
// link's underline in the view's matchColor.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   Canvas.setCursor(DefaultCursor);
   new GuiControlProfile(ListScreenProfile) { opaque = true; fillColor = "0 0 0 255"; };
   %screen = new GuiControl(ListScreen) { Profile = ListScreenProfile; Extent = "800 600"; };
   %screen.add(new GuiTreeViewCtrl(Tree) {
      Profile = GuiTreeViewProfile; Position = "20 20"; Extent = "200 200";
   });
   %screen.add(new GuiListBoxCtrl(List) {
      Profile = GuiListBoxProfile; Position = "260 20"; Extent = "200 100"; FitParentWidth = false;
   });
   %screen.add(new GuiScrollCtrl(MessageScroll) {
      Position = "500 20"; Extent = "280 150"; hScrollBar = "alwaysOff"; vScrollBar = "alwaysOn";
   });
   MessageScroll.add(new GuiMessageVectorCtrl(Messages) {
      Profile = GuiMessageVectorProfile; Extent = "250 20";
      allowedMatches[0] = "http"; matchColor = "0 255 0";
   });
   Canvas.setContent(%screen);

   %root = Tree.insertItem(0, "Root", "root");
   %middle = Tree.insertItem(%root, "Middle", "middle");
   Tree.insertItem(%middle, "Leaf", "leaf");
   Tree.insertItem(%middle, "Other leaf", "other");
   Tree.insertItem(%root, "Last", "last");
   Tree.expandItem(%root);
   Tree.expandItem(%middle);
   Tree.buildVisibleTree(true);
   echo("check tree " @ Tree.getTextToRoot(Tree.findItemByName("Leaf"), "/"));

   List.addItem("Red", "1 0 0");
   List.addItem("Plain");
   List.addItem("Broken", "1 0");
   echo("check list items " @ List.getItemCount());

   new MessageVector(Chat);
   Chat.pushBackLine("plain line", 1);
   Chat.pushBackLine("news at http://thaumarchs.example/news today", 2);
   echo("check attached " @ Messages.attach(Chat) SPC Chat.getNumLines());
   stepSettle(300, "takeShot", "guilisttest/shots/lists.png", "finish");
}

function takeShot(%file, %next)
{
   screenShot(%file);
   waitForFile(%file, %next);
}

function finish()
{
   echo("check shot " @ isFile("guilisttest/shots/lists.png"));
   quit();
}
