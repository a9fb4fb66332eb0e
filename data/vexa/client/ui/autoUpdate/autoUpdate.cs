// The update screen: when the update server lists patches before a login,
// the client fetches them and this screen shows which file comes and how
// much of it has arrived; once a patch starts, it takes over and the client
// quits. The update client drives the screen: AutoUpdateGui.init() and
// Canvas.setContent(AutoUpdateGui) when patches exist, AutoUpdateGui.update()
// after each piece ($BytesToDownload, $BytesDownloaded),
// setPatchDownloadMessage(text) as each download starts and
// onPatchingFailed(text) when no patch could be fetched or started.

if (!isObject(AutoUpdateGui))
   new GuiControl(AutoUpdateGui)
   {
      profile = "gui_profile_default";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();

      new GuiLoadingBar(AutoUpdateGuiBar)
      {
         profile = "gui_profile_small_ml_text";
         bitmap = "vexa/client/gui/images/loadingbar";
         position = "200 290";
      };
   };

// A new update: nothing has arrived yet; the bar sits in the middle of the
// screen.
function AutoUpdateGui::init(%this)
{
   $BytesToDownload = 0;
   $BytesDownloaded = 0;
   %size = Canvas.getExtent();
   %this.resize(0, 0, getWord(%size, 0), getWord(%size, 1));
   %bar = AutoUpdateGuiBar.getExtent();
   AutoUpdateGuiBar.position = (getWord(%size, 0) - getWord(%bar, 0)) / 2 SPC
                               (getWord(%size, 1) - getWord(%bar, 1)) / 2;
   AutoUpdateGuiBar.setText(LanguageParser::getPhrase("autoupdate_checking"));
   AutoUpdateGuiBar.setProgressValue(0);
}

// The share of the current patch that has arrived.
function AutoUpdateGui::update(%this)
{
   %fraction = 0;
   if ($BytesToDownload > 0)
      %fraction = $BytesDownloaded / $BytesToDownload;
   AutoUpdateGuiBar.setProgressValue(%fraction);
}

// A patch download begins: its phrase names the file.
function setPatchDownloadMessage(%text)
{
   AutoUpdateGuiBar.setText(%text);
}

// Nothing could be fetched or started: back to the title screen, which says
// why (a new login starts without the update).
function onPatchingFailed(%text)
{
   loadLoginGui();
   onLoginFailed(LanguageParser::getPhrase("autoupdate_failed"), %text);
}
