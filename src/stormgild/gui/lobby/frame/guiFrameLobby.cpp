// The lobby frame's building, layout and taking apart; the tabs, waking,
// tutorials, message boxes and script methods are in guiFrameLobbyTabs.cpp.
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"

#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

#include <exception>

namespace Thaumarchs
{
// Builds the lobby as a fixed chain of steps run from onAdd, each leaving its parts in safe
// pointers for the later ones. Tabs come first, then the bar that takes their buttons, then the
// windows and the contents of the panes; layoutPanes places whatever exists, and only then is a
// tab selected. Since registering or adding a part can run scripts that delete the frame, steps
// hold a safe pointer to it and test that before touching members again. onRemove takes the parts
// down before the parent class finishes.
IMPLEMENT_CONOBJECT(GuiFrameLobby);

namespace
{
const char* const kLobbyImages = "vexa/client/gui/lobby/images/";
const Point2I kTabButtonExtent(46, 46);
const Point2I kHelpExtent(400, 400);
const Point2I kTabStripOrigin(9, 9);
constexpr S32 kPatriaInfoWidth = 230;
constexpr S32 kPatriaInfoTopGap = 60; // the window is this much lower than the screen
constexpr S32 kOnlineWindowWidth = 200;
constexpr S32 kChatEntryInset = 9;    // from the chat's left edge
constexpr S32 kChatEntryNarrower = 17;
constexpr S32 kChatEntryHeight = 18;
constexpr S32 kChatEntryFromBottom = 26;

// The look of each tab's button, in tab order.
struct TabLook
{
   const char* bitmap;
   Point2I position;
   const char* tooltipHeading;
   const char* tooltipText;
};
// Indexed by TabIndex, so the rows must keep the enum's order. The buttons stand 55 pixels apart,
// 46 of button and 9 of gap; the place at 175 is left empty before the medals.
const TabLook kTabLooks[GuiFrameLobby::TabCount] = {
    {"patria_button", {10, 12}, "lobby_tooltip_patriatab_h", "lobby_tooltip_patriatab"},
    {"world_button", {65, 12}, "lobby_tooltip_worldtab_h", "lobby_tooltip_worldtab"},
    {"army_button", {120, 12}, "lobby_tooltip_armyhq_h", "lobby_tooltip_armyhq"},
    {"medals_button", {230, 12}, "lobby_tooltip_medals_h", "lobby_tooltip_medals"},
};

// A send that fails ends only this request; the controller logged it.
template <class Request> void tryRequest(const char* what, Request request)
{
   // Keeps a failed world map request from stopping the home island's request or the rest of
   // onAdd. Only exceptions derived from std::exception are caught.
   try
   {
      request();
   }
   catch (const std::exception& error)
   {
      Con::errorf("Could not request the %s: %s", what, error.what());
   }
}

Point2I centredIn(const Point2I& screen, const Point2I& size)
{
   // A 400 x 400 window on a 1024 x 768 screen goes to (312, 184).
   return Point2I(screen.x / 2 - size.x / 2, screen.y / 2 - size.y / 2);
}
} // namespace

GuiFrameLobby* findLobby()
{
   return GameServer::findScreen<GuiFrameLobby>("GUI_Lobby");
}

GuiFrameLobby::GuiFrameLobby() = default;
GuiFrameLobby::~GuiFrameLobby() = default;

Point2I GuiFrameLobby::chatSize(const Point2I& screen)
{
   // The width has no jump at the threshold: 1024 less 430 is 594. An 800 x 600 screen gives 370 x
   // 200, a 1024 x 768 one 594 x 256.
   return Point2I(screen.x < 1024 ? screen.x - 430 : 594, screen.y < 768 ? 200 : 256);
}

GuiControl* GuiFrameLobby::tabPane(S32 index) const
{
   // Null for an index outside the tabs built so far, and for a pane that has been deleted, so
   // callers must test the result.
   return index >= 0 && index < S32(mTabs.size()) ? mTabs[size_t(index)].pane.getObject()
                                                  : nullptr;
}

// --- building ------------------------------------------------------------------------------------

bool GuiFrameLobby::onAdd()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   if (!Parent::onAdd())
      return false;
   using Step = void (GuiFrameLobby::*)();
   // The order is binding: buildTopPanel needs the buttons of buildTabs, buildSidePanes and
   // buildManagementFrame fill panes made there, and layoutPanes must find the parts already made.
   for (Step step : {&GuiFrameLobby::requestMaps, &GuiFrameLobby::buildTabs,
                     &GuiFrameLobby::buildTopPanel, &GuiFrameLobby::buildSidePanes,
                     &GuiFrameLobby::buildManagementFrame, &GuiFrameLobby::buildWindows,
                     &GuiFrameLobby::layoutPanes, &GuiFrameLobby::selectFirstTab,
                     &GuiFrameLobby::applyFeatureLocks, &GuiFrameLobby::centreCursor})
   {
      if (!self)
         break;
      (this->*step)();
   }
   // Reached also when a script deleted the frame, so no member may be used here; such a frame
   // still counts as added.
   return true;
}

// The controller shows a world map it holds again, or asks for it, and asks
// for the home island's map; both maps start hidden.
void GuiFrameLobby::requestMaps()
{
   // The island controls are only hidden here; buildSidePanes moves them into their tabs' panes.
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   tryRequest("world map", [coupling] { coupling->requestBattleMap(); });
   if (GuiIslandCtrl* world = GuiIslandCtrl::getInstance())
      world->setVisible(false);
   tryRequest("home island's map", [coupling] { coupling->requestPatriaMap(); });
   if (GuiPveIslandCtrl* island = GuiPveIslandCtrl::getInstance())
      island->setVisible(false);
}

void GuiFrameLobby::buildTabs()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   // The frame is tested before each tab, as the one before may have run a script that deleted it.
   for (S32 index = 0; index < TabCount && self; ++index)
      addTab(index);
}

// The button is registered here and joins the top bar later; the pane is
// the frame's child.
void GuiFrameLobby::addTab(S32 index)
{
   SimObjectPtr<GuiFrameLobby> self = this;
   const TabLook& look = kTabLooks[index];
   LobbyTab tab;
   auto* button = new GuiLobbyButton(this);
   button->setBitmap((std::string(kLobbyImages) + look.bitmap).c_str());
   button->resize(look.position, kTabButtonExtent);
   tab.button = buildScreenChild<GuiLobbyButton>(nullptr, button, nullptr, {{"Pressable", "false"}});
   if (GuiLobbyButton* added = tab.button)
      added->setTooltip(twoPartTooltip(look.tooltipHeading, look.tooltipText));
   if (!self)
      return;
   // The medals pane has its own class and a name, by which layoutPanes finds it again; the other
   // panes are plain containers filled later.
   GuiControl* pane = index == MedalsTab ? new GuiMedalsFrame : new GuiControl;
   tab.pane = buildScreenChild(this, pane, index == MedalsTab ? "GUI_L_Medals" : nullptr);
   // Added even when the button or the pane came back null, so that a tab's place in mTabs stays
   // equal to its TabIndex, on which tabPane relies.
   if (self)
      mTabs.push_back(tab);
}

void GuiFrameLobby::buildTopPanel()
{
   mTopPanel = buildScreenChild(this, new GuiTopPanel, "GUI_L_TopPanel",
                                {{"profile", "gui_profile_default"}});
   for (const LobbyTab& tab : mTabs)
      if (GuiTopPanel* panel = mTopPanel; panel && tab.button)
         panel->addObject(tab.button);
}

void GuiFrameLobby::buildSidePanes()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   const Point2I screen = currentScreenSize();
   const Point2I chat = chatSize(screen);
   if (GuiControl* worldPane = tabPane(WorldTab))
      if (GuiIslandCtrl* world = GuiIslandCtrl::getInstance())
         worldPane->addObject(world);
   if (!self)
      return;

   auto* patriaInfo = new GuiPatriaInfo;
   // Size and tab row origin are set before registration, so they are in place when the window's
   // onAdd runs. The later windows follow the same pattern.
   patriaInfo->setExtent(Point2I(kPatriaInfoWidth, screen.y - kPatriaInfoTopGap));
   patriaInfo->mTabRowOrigin = kTabStripOrigin;
   mPatriaInfo = buildScreenChild(this, patriaInfo, "GuiEventList");
   if (!self)
      return;

   auto* lobbyChat = new GuiLobbyChat;
   lobbyChat->setExtent(chat);
   lobbyChat->mTabRowOrigin = kTabStripOrigin;
   // Registered without a parent, so that the channel tabs can be made before the chat joins the
   // frame. Without a chat connection it joins with no tabs from here.
   mLobbyChat = buildScreenChild<GuiLobbyChat>(nullptr, lobbyChat, "GUI_L_LobbyChat",
                                               {{"profile", "gui_profile_default"}});
   if (Chat::ChatConnection* connection = Chat::ChatConnection::findInstance())
      if (GuiLobbyChat* held = mLobbyChat)
         held->createChannelTabs(connection->getChannels().getListText());
   // Both are tested: scripts run since the registration may have deleted the chat, the frame or
   // both.
   if (GuiLobbyChat* held = mLobbyChat; held && self)
      addObject(held);
   if (!self)
      return;

   auto* entry = new GuiLobbyChatEntry;
   // The entry gets its chat before it is registered; the pointer is null if the chat did not
   // survive.
   entry->setChat(mLobbyChat);
   mChatEntry = buildScreenChild(this, entry, "GUI_L_ChatEntry",
                                 {{"profile", "gui_profile_textedit"},
                                  {"maxLength", "1024"},
                                  {"historySize", "10"}});
   // Typing goes to the chat line from the start.
   if (GuiLobbyChatEntry* held = mChatEntry; held && self)
      held->setFirstResponder();
   if (!self)
      return;

   auto* online = new GuiOnlineWindow;
   // As tall as the chat, beside which layoutPanes puts it.
   online->setExtent(Point2I(kOnlineWindowWidth, chat.y));
   online->mTabRowOrigin = kTabStripOrigin;
   mOnlineWindow = buildScreenChild(this, online, "GUI_L_OnlineWindow",
                                    {{"profile", "gui_profile_default"}});
   if (!self)
      return;

   if (GuiControl* patriaPane = tabPane(PatriaTab))
   {
      // Hidden until selectFirstTab, which passes this tab's button to selectTab.
      patriaPane->setVisible(false);
      if (GuiPveIslandCtrl* island = GuiPveIslandCtrl::getInstance())
         patriaPane->addObject(island);
   }
}

// The army headquarters, filled at once from the controller's data; the
// controller's army results reach it by its name from now on.
void GuiFrameLobby::buildManagementFrame()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   // Installed before the frame is built and asks for its data below.
   GameServer::ServerCoupling::getInstance()->setArmyHqScreens(
       std::make_unique<ManagementFrame::ArmyHqRouter>());
   auto* frame = new ManagementFrame;
   frame->setExtent(currentScreenSize());
   // Kept in a local pointer until the end, because mManagementFrame may be written only if the
   // lobby itself survived the scripts run in between.
   SimObjectPtr<ManagementFrame> held = buildScreenChild<ManagementFrame>(
       nullptr, frame, "GUI_L_ManagementFrame",
       {{"profile", "gui_profile_default"}, {"ManagementType", "army"}});
   if (held)
      held->refreshFromArmyHq();
   // tabPane reads mTabs, so it is called only while the lobby still exists.
   GuiControl* armyPane = self ? tabPane(ArmyTab) : nullptr;
   if (held && armyPane)
      armyPane->addObject(held);
   if (self)
      mManagementFrame = held;
}

void GuiFrameLobby::buildWindows()
{
   SimObjectPtr<GuiFrameLobby> self = this;
   auto* matchStart = new GuiPvpMatchInit;
   // Hidden before it is registered, so its scripts already find it invisible; the help window
   // below is hidden only after registration.
   matchStart->setVisible(false);
   mMatchStartWindow = buildScreenChild(this, matchStart, "MatchStartWindow");
   if (!self)
      return;
   auto* help = new GuiLobbyHelp;
   help->setExtent(kHelpExtent);
   mLobbyHelp = buildScreenChild(this, help, nullptr);
   if (GuiLobbyHelp* held = mLobbyHelp)
      held->setVisible(false);
}

void GuiFrameLobby::selectFirstTab()
{
   // With no tabs there is no front element to read, and nothing is selected.
   if (!mTabs.empty())
      selectTab(mTabs.front().button);
}

void GuiFrameLobby::centreCursor()
{
   const Point2I screen = currentScreenSize();
   // Integer halves: an 800 x 600 screen gives (400, 300).
   if (Canvas)
      Canvas->setCursorPos(Point2F(F32(screen.x / 2), F32(screen.y / 2)));
}

// --- layout --------------------------------------------------------------------------------------

void GuiFrameLobby::layoutPanes()
{
   const Point2I screen = currentScreenSize();
   const Point2I chat = chatSize(screen);
   // The bar gets its new width here; its own layout call near the end depends on that.
   if (GuiTopPanel* panel = mTopPanel)
      panel->resize(Point2I(0, 0), Point2I(screen.x, GuiTopPanel::Height));
   for (const LobbyTab& tab : mTabs)
      if (GuiControl* pane = tab.pane)
      {
         setScreenField(pane, "Profile", "gui_profile_default");
         pane->resize(Point2I(0, 0), screen);
      }
   // The management frame sits inside the army pane, so resizing the panes above is not relied on
   // to size it.
   if (ManagementFrame* army = mManagementFrame)
      army->setExtent(screen);
   if (GuiPatriaInfo* info = mPatriaInfo)
   {
      info->setExtent(Point2I(kPatriaInfoWidth, screen.y - kPatriaInfoTopGap));
      // Placed from the extent read back, so its lower edge meets the screen's. At 1024 x 768 it
      // is 230 x 708 and starts at (0, 60).
      info->setPosition(Point2I(0, screen.y - info->getExtent().y));
      info->layout();
   }
   GuiLobbyChat* lobbyChat = mLobbyChat;
   if (lobbyChat)
   {
      lobbyChat->setExtent(chat);
      // Puts the lower right corner in the screen's corner: at 1024 x 768 the 594 x 256 chat
      // stands at (430, 512).
      lobbyChat->setPosition(screen - lobbyChat->getExtent());
   }
   // When the chat is gone, the place it would have had still guides the online window and the
   // chat entry.
   const Point2I chatAt = lobbyChat ? lobbyChat->getPosition() : screen - chat;
   const Point2I chatExtent = lobbyChat ? lobbyChat->getExtent() : chat;
   if (GuiOnlineWindow* online = mOnlineWindow)
   {
      online->setExtent(Point2I(online->getExtent().x, chat.y));
      // Right edge against the chat's left edge, lower edge on the screen's: at 1024 x 768 a 200
      // pixel wide window stands at (230, 512).
      online->setPosition(Point2I(chatAt.x - online->getExtent().x, screen.y - online->getExtent().y));
   }
   if (GuiLobbyChatEntry* entry = mChatEntry)
      entry->resize(Point2I(chatAt.x + kChatEntryInset, chatAt.y + chatExtent.y - kChatEntryFromBottom),
                    Point2I(chatExtent.x - kChatEntryNarrower, kChatEntryHeight));
   if (GuiPvpMatchInit* matchStart = mMatchStartWindow)
      matchStart->layout();
   GuiControl* maps[] = {GuiIslandCtrl::findInstance(), GuiPveIslandCtrl::findInstance()};
   for (GuiControl* map : maps)
      if (map)
      {
         // Positions count from the parent, and the panes start at (0, 0), so each map covers the
         // screen once it is inside its pane.
         map->setPosition(Point2I(0, 0));
         map->setExtent(screen);
      }
   if (GuiTopPanel* panel = mTopPanel)
      panel->layout();
   if (GuiLobbyHelp* help = mLobbyHelp)
      help->setPosition(centredIn(screen, help->getExtent()));
   // Found by name because mTabs knows this pane only as a plain GuiControl. Its size was set in
   // the tab loop above.
   if (auto* medals = GameServer::findScreen<GuiMedalsFrame>("GUI_L_Medals"))
      medals->layout();
}

// --- taking apart --------------------------------------------------------------------------------

void GuiFrameLobby::onRemove()
{
   // The bar goes first and takes the buttons it holds with it. The loop then passes over those
   // through their safe pointers and still deletes a button that never reached the bar.
   deleteScreenChild(mTopPanel);
   for (LobbyTab& tab : mTabs)
   {
      deleteScreenChild(tab.button);
      deleteScreenChild(tab.pane);
   }
   // From here tabPane answers null for every index, also to scripts run by the deletions that
   // follow.
   mTabs.clear();
   deleteScreenChild(mOnlineWindow);
   deleteScreenChild(mChatEntry);
   deleteScreenChild(mMatchStartWindow);
   deleteScreenChild(mPatriaInfo);
   // Let go while the frame is still registered, before the parent class finishes the removal.
   mTutorial.reset();
   Parent::onRemove();
}
} // namespace Thaumarchs
