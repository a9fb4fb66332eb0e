// The lobby frame's tabs, waking, tutorials, message boxes, feature locks
// and script methods.
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"

#include "console/console.h"
#include "platform/platformWindow.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/armyHqPanes.h"
#include "stormgild/gui/fadeManager.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
namespace
{
// Used for the fade-out and the fade-in alike, so the old sounds leave while the lobby music
// arrives.
constexpr S32 kMusicFadeMs = 1000;

// A missing map is skipped, so the result of findInstance can be passed in unchecked.
void showMap(GuiControl* map, bool shown)
{
   if (map)
      map->setVisible(shown);
}

void fadeFromPreviousScreen()
{
   // The shared pointer keeps the manager alive across both calls below, even if scripts drop it
   // meanwhile.
   std::shared_ptr<FadeManager> fade = FadeManager::getInstance();
   if (!fade)
      return;
   fade->captureScreen();
   fade->startFade();
}

void startLobbyMusic()
{
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   if (!sounds)
      return;
   // What was playing fades out whatever the preference says; an unset preference reads as 0 and
   // leaves the lobby silent.
   sounds->fadeOutAll(kMusicFadeMs);
   if (Con::getIntVariable("$pref::Audio::EnableLobbyMusic", 0) != 0)
      sounds->fadeIn("lobby_music", kMusicFadeMs, false);
}
} // namespace

// --- the tabs ------------------------------------------------------------------------------------

S32 GuiFrameLobby::getShownTab() const
{
   // The shown tab is stored nowhere: it is read from the panes, and the first visible one wins. A
   // tab whose pane is gone is passed over.
   for (size_t i = 0; i < mTabs.size(); ++i)
      if (mTabs[i].pane && mTabs[i].pane->isVisible())
         return S32(i);
   return -1;
}

// Showing and hiding panes, maps and buttons may run scripts that delete
// this frame: it stops as soon as it is gone.
void GuiFrameLobby::selectTab(GuiLobbyButton* button)
{
   SimObjectPtr<GuiFrameLobby> self = this;
   for (size_t i = 0; self && i < mTabs.size(); ++i)
   {
      // A null button must not match a tab whose own button was deleted, hence the first test.
      // With null, or a button of no tab, every pane is hidden and every tab button released.
      const bool shown = button && mTabs[i].button.getObject() == button;
      if (GuiControl* pane = mTabs[i].pane)
         pane->setVisible(shown);
      if (!self)
         return;
      if (GuiLobbyButton* tabButton = mTabs[i].button)
         tabButton->setPressed(shown);
   }
   if (!self)
      return;
   // Read back from the panes instead of derived from button, so a missing pane or a script that
   // changed the visibility counts.
   const S32 tab = getShownTab();
   const bool worldMap = tab == WorldTab;
   if (tab == PatriaTab || tab == WorldTab)
   {
      // The two map tabs share one info pane, which only changes its mode.
      if (GuiPatriaInfo* info = mPatriaInfo)
         worldMap ? info->showWorldMapMode() : info->showHomeIslandMode();
   }
   if (tab == PatriaTab || tab == WorldTab || tab == ArmyTab)
   {
      if (!self)
         return;
      // The maps are shown in turn, never both. ArmyTab leaves worldMap false, so it gets the same
      // map as PatriaTab; MedalsTab does not come here and leaves both maps as they were.
      showMap(GuiIslandCtrl::findInstance(), worldMap);
      if (!self)
         return;
      showMap(GuiPveIslandCtrl::findInstance(), !worldMap);
      if (!self)
         return;
   }
   switch (tab)
   {
   case PatriaTab:
   case WorldTab:
      Platform::lockMouse(true);
      setSidePanesVisible(true);
      break;
   case ArmyTab:
      Platform::lockMouse(false);
      refreshHeroPage();
      // Selecting the hero again may delete the frame, so self is tested before its panes are
      // touched.
      if (self)
         setSidePanesVisible(false);
      break;
   case MedalsTab:
      Platform::lockMouse(false);
      setSidePanesVisible(false);
      break;
   // With no tab shown (-1) the mouse lock and the side panes stay as they were.
   default:
      break;
   }
}

// A pane's scripts may delete this frame or the other panes.
void GuiFrameLobby::setSidePanesVisible(bool visible)
{
   SimObjectPtr<GuiFrameLobby> self = this;
   // Copied out of the members first: the loop can then go on after the frame is deleted, and a
   // pane deleted by an earlier one reads as null.
   const SimObjectPtr<GuiControl> panes[] = {mLobbyChat.getObject(), mChatEntry.getObject(),
                                             mOnlineWindow.getObject(), mPatriaInfo.getObject()};
   for (const SimObjectPtr<GuiControl>& pane : panes)
      if (pane)
         pane->setVisible(visible);
   if (!self)
      return;
   if (GuiLobbyChatEntry* entry = mChatEntry)
      entry->setFirstResponder();
}

// The hero's equipment page is built anew when the hero is the army list's
// selection.
void GuiFrameLobby::refreshHeroPage()
{
   auto* armyList = GameServer::findScreen<GuiArmyList>("GUI_L_ArmyList");
   if (armyList && armyList->isThaumarchSelected())
      armyList->selectThaumarch();
}

// --- the feature locks -------------------------------------------------------------------------

void GuiFrameLobby::setTabActive(S32 tab, bool active)
{
   // Tested as signed numbers, because -1 cast to size_t would become a huge index.
   if (tab < 0 || tab >= S32(mTabs.size()))
      return;
   if (GuiLobbyButton* button = mTabs[size_t(tab)].button)
      button->setActive(active);
}

// The home-island tab is never locked.
void GuiFrameLobby::applyFeatureLocks()
{
   // A set bit locks. With WorldLock and BrowserLock set, the world tab and the browser button go
   // inactive while the army and medals tabs are active. Both states are written, so a cleared bit
   // unlocks again.
   const U32 locks = GameServer::ServerCoupling::getInstance()->getLobbyFlags();
   setTabActive(WorldTab, (locks & WorldLock) == 0);
   setTabActive(ArmyTab, (locks & ArmyLock) == 0);
   setTabActive(MedalsTab, (locks & MedalsLock) == 0);
   if (auto* browser =
           GameServer::findScreen<GuiLobbyOpenBrowserButton>("GUI_L_OpenBrowserButton"))
      browser->setActive((locks & BrowserLock) == 0);
}

// --- waking --------------------------------------------------------------------------------------

bool GuiFrameLobby::onWake()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   // A frame deleted during the parent's wake counts as a failed wake; one deleted further down
   // still returns true.
   if (!Parent::onWake() || !self)
      return false;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   coupling->reloadPatriaMap();
   if (!self)
      return true;
   // The fade and the music run scripts that may delete the frame.
   fadeFromPreviousScreen();
   if (!self)
      return true;
   startLobbyMusic();
   if (!self)
      return true;
   // Collected before any is selected, because selectTab changes the pressed state of all tabs and
   // may delete the frame with mTabs. If tabs 0 and 2 are pressed, both are selected in turn and
   // tab 2 stays.
   std::vector<SimObjectPtr<GuiLobbyButton>> pressed;
   for (const LobbyTab& tab : mTabs)
      if (tab.button && tab.button->isPressed())
         pressed.push_back(tab.button);
   for (SimObjectPtr<GuiLobbyButton>& button : pressed)
      if (self && button)
         selectTab(button);
   const S32 tutorial = coupling->getTutorialStep();
   if (self && tutorial > 0)
   {
      // Cleared before showing, so the next wake does not repeat the tutorial. A step without a
      // tutorial, such as 3, is used up silently.
      coupling->setTutorialStep(0);
      showTutorial(tutorial);
   }
   return true;
}

// --- tutorials, help and message boxes -----------------------------------------------------------

void GuiFrameLobby::showTutorial(S32 number)
{
   // The running tutorial is dropped even when number names no new one.
   mTutorial.reset();
   if (number != 1 && number != 2)
      return;
   // Number 2 gives the phrases lobby_tutorial_2_p1 and lobby_tutorial_2_p2.
   const std::string prefix = "lobby_tutorial_" + std::to_string(number) + "_p";
   const std::string caption = screenPhrase("lobby_tutorial_caption");
   auto tutorial = std::make_shared<MessageBoxSequence>();
   tutorial->addPage(caption, screenPhrase((prefix + "1").c_str()));
   tutorial->addPage(caption, screenPhrase((prefix + "2").c_str()));
   // The member keeps the sequence alive after this returns; the local pointer keeps it alive
   // during start, should the frame go away.
   mTutorial = tutorial;
   tutorial->start();
}

void GuiFrameLobby::toggleHelp()
{
   // With no tab shown nothing is toggled, so a help window that is open stays open.
   const S32 shown = getShownTab();
   if (GuiLobbyHelp* help = mLobbyHelp; help && shown >= 0)
      help->toggle(shown);
}

// Gives null when registering fails or scripts delete the box, so callers must test the result.
GuiMessageBox* GuiFrameLobby::addMessageBox(const std::string& text, GuiControl* parent,
                                            const std::string& caption,
                                            const std::string& picture, const std::string& voice)
{
   SimObjectPtr<GuiControl> keepParent = parent;
   auto* box = new GuiMessageBox(caption, text, GuiMessageBox::TypeInformation, picture, voice);
   SimObjectPtr<GuiMessageBox> shown = registerOrDelete(box);
   // Registering may delete the parent; the box then stays registered without one, as it does for
   // a null parent.
   if (shown && keepParent)
      keepParent->addObject(shown);
   return shown;
}

// The counts of 3 include the method's name and the object, so the text is argv[2]. It is shown as
// given, while the caption is looked up as a phrase.
ConsoleMethod(GuiFrameLobby, cancelMatch, void, 3, 3, "(text)")
{
   object->addMessageBox(argv[2], object, screenPhrase("match_cancelled"));
}

// The 3D scenes of both island maps.
ConsoleFunction(clearLobbyModels, void, 1, 1, "()")
{
   // Works without a lobby frame and skips a map that does not exist.
   if (GuiPveIslandCtrl* island = GuiPveIslandCtrl::findInstance())
      island->clearScene();
   if (GuiIslandCtrl* world = GuiIslandCtrl::findInstance())
      world->clearScene();
}
} // namespace Thaumarchs
