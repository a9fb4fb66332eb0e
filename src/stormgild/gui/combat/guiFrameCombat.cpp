/*
 * Builds, places and removes the battle display. Adding the frame runs a fixed chain of steps: the
 * children are made first, then laid out, then the fade starts. Registering a child can run
 * scripts that delete the frame, so the steps keep a safe pointer to it and test that before going
 * on. The layout works from the main panel's place and skips children that are gone, so it can run
 * again at any time after the building.
 */
#include "stormgild/gui/combat/guiFrameCombat.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gui/combat/guiSquadButton.h"
#include "stormgild/gui/fadeManager.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFrameCombat);

namespace
{
const char* const kDefaultProfile = "gui_profile_default";
// The layers over the battle view whose empty parts leave the mouse to the
// world under them: only their children take clicks.
const char* const kLayerProfile = "gui_profile_hud_layer";
const char* const kOverlayBitmap = "vexa/client/gui/combat/images/building_field_overlay";

constexpr S32 kChatHeight = 200;
const Point2I kChatTabOrigin(9, 9);
// The input line's place inside the chat window: in a chat 372 wide and 200 high it is 355 wide,
// starts 9 from the left and 174 from the top, and leaves 8 pixels free below its 18.
constexpr S32 kChatEntryInset = 9;
constexpr S32 kChatEntryNarrower = 17;
constexpr S32 kChatEntryHeight = 18;
constexpr S32 kChatEntryFromBottom = 26;

// Null when there is no match; callers test for it.
GameServer::Match* currentMatch()
{
   return GameServer::ServerCoupling::getInstance()->getMatch();
}

// The team colour of a match player; white for a player or patria the
// match does not hold.
// A player whose data the match lacks keeps the bar's own colour of that
// side (red for the local player, blue for the opponent), so the two sides
// stay apart.
ColorF playerColour(GameServer::Match& match, U16 playerNumber, const ColorF& missing)
{
   GameServer::MatchPlayer* player = match.getPlayer(playerNumber);
   GameServer::Patria* patria = player ? player->mPatria.getObject() : nullptr;
   return patria ? patria->mTeamColour : missing;
}

// Hands the control back, so that it can be sized within the call that registers it and has its
// extent before it is added.
template <class T> T* sized(T* control, const Point2I& extent)
{
   control->setExtent(extent);
   return control;
}
} // namespace

GuiFrameCombat* findCombatFrame()
{
   return GameServer::findScreen<GuiFrameCombat>(GuiFrameCombat::ObjectName);
}

// Asks the chat's own rule, so the frame and the chat cannot disagree on the width.
S32 GuiFrameCombat::chatWidth(S32 frameWidth)
{
   return GuiCombatChat::widthForScreen(frameWidth);
}

// --- building ------------------------------------------------------------------------------------

bool GuiFrameCombat::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Turns null when a step's scripts delete the frame; the loop tests it before each further
   // member call.
   SimObjectPtr<GuiFrameCombat> self = this;
   using Step = void (GuiFrameCombat::*)();
   // The order matters: the chat entry is given the chat made in the first step, and the layout
   // must follow every step that makes a child.
   for (Step step : {&GuiFrameCombat::buildCombatChat, &GuiFrameCombat::buildPanels,
                     &GuiFrameCombat::buildVictoryBar, &GuiFrameCombat::buildEventQueueAndHeroPanel,
                     &GuiFrameCombat::buildChatEntry, &GuiFrameCombat::buildWindows,
                     &GuiFrameCombat::correctToResolution, &GuiFrameCombat::startFadeIn})
   {
      // The add itself has succeeded, so a frame deleted by a script still reports true.
      if (!self)
         return true;
      (this->*step)();
   }
   // Uses no member, so it needs no test of the frame after the last step.
   Con::executef(1, "GUI_Destroy_Assembly");
   return true;
}

// The battle chat with the channels the chat connection has joined.
void GuiFrameCombat::buildCombatChat()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   auto* chat = sized(new CombatChatWindow, Point2I(chatWidth(getExtent().x), kChatHeight));
   chat->mTabRowOrigin = kChatTabOrigin;
   // Registered without a parent: the tabs are built before the chat joins the frame. The result
   // stays in a local, since the member can be written only while the frame is alive.
   SimObjectPtr<CombatChatWindow> made =
       buildScreenChild<CombatChatWindow>(nullptr, chat, "GUI_C_CombatChat", {{"profile", kLayerProfile}});
   if (made)
      made->buildTabsFromChat();
   if (made && self)
      addObject(made);
   if (self)
      mCombatChat = made;
}

void GuiFrameCombat::buildPanels()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   mMainPanel = buildScreenChild(this, sized(new GuiCombat, Point2I(800, 146)), GuiCombat::ObjectName,
                                 {{"profile", kDefaultProfile}});
   if (!self)
      return;
   mSquadField = buildScreenChild(this, sized(new GuiSquadField, Point2I(438, 500)),
                                  GuiSquadField::ObjectName, {{"profile", kLayerProfile}});
   if (!self)
      return;
   mBuildingField = buildScreenChild(this, sized(new GuiBuildingField, Point2I(198, 56)),
                                     "GUI_C_BuildingField", {{"profile", kDefaultProfile}});
   if (!self)
      return;
   mTrainingOverview = buildScreenChild(this, new GuiTrainingOverview, "GUI_C_TrainingOverview",
                                        {{"profile", kLayerProfile}});
   if (!self)
      return;
   // Starts hidden. The layout ties it to the building field's place, so it has to move whenever
   // that field does.
   auto* overlay = sized(new GuiBitmapCtrl, Point2I(40, 46));
   overlay->setBitmap(kOverlayBitmap);
   overlay->setVisible(false);
   mBuildingFieldOverlay = buildScreenChild(this, overlay, "GUI_C_BuildingField_overlay",
                                            {{"profile", kDefaultProfile}});
}

// Only in a match between players: the local player's points against the
// opponent's, in their team colours.
void GuiFrameCombat::buildVictoryBar()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   GameServer::Match* match = currentMatch();
   if (!match || match->isSinglePlayer())
      return;
   // Registering the bar can run scripts that end the match, so the match too is held by a safe
   // pointer and tested again after each such call.
   SimObjectPtr<GameServer::Match> keptMatch = match;
   auto* bar = sized(new GuiVictoryBar, Point2I(294, 44));
   bar->setPosition(Point2I(100, 0));
   SimObjectPtr<GuiVictoryBar> made =
       buildScreenChild<GuiVictoryBar>(nullptr, bar, "GUI_C_VictoryBar", {{"profile", kDefaultProfile}});
   if (!made || !keptMatch)
      return;
   GameServer::MatchSettings* settings = keptMatch->getSettings();
   // Without settings the bar gets 0 as the points to win.
   made->setPointsToWin(settings ? S32(settings->mVictoryPointsToWin) : 0);
   if (self)
      addObject(made);
   if (!self || !made || !keptMatch)
      return;
   GameServer::MatchPlayer* local = keptMatch->getPlayer(0);
   // The player got with 0 is taken as the local one, but its mId is the number used for the
   // colours; 1 stands in when there is none.
   const U16 localNumber = local ? local->mId : 1;
   // Local number 1 gives opponent 2, and local number 2 gives opponent 1.
   const U16 opponentNumber = localNumber == 1 ? 2 : U16(localNumber - 1);
   // The bar's present colours are the fallback, so a side without a patria keeps what it has.
   made->setColors(playerColour(*keptMatch, localNumber, made->getLeftColor()),
                   playerColour(*keptMatch, opponentNumber, made->getRightColor()));
   // Set last: in a mission, or after an early return, the member stays null and the layout passes
   // over the bar.
   mVictoryBar = made;
}

void GuiFrameCombat::buildEventQueueAndHeroPanel()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   mEventQueue = buildScreenChild(this, sized(new GuiEventQueue(GuiEventQueue::CombatLifetime), Point2I(512, 240)),
                                  "GUI_C_EventQueue", {{"profile", kLayerProfile}});
   if (!self)
      return;
   // Registered in every case but put on the screen only if the match shows the hero panel. The
   // member is set either way, so the layout still places a panel left out and onRemove still
   // deletes it.
   SimObjectPtr<GuiThaumarchPanel> panel = buildScreenChild<GuiThaumarchPanel>(
       nullptr, sized(new GuiThaumarchPanel, Point2I(500, 415)), "GUI_C_THPanel", {{"profile", kLayerProfile}});
   GameServer::Match* match = currentMatch();
   if (panel && self && match && match->mShowHeroPanel)
      addObject(panel);
   if (self)
      mThaumarchPanel = panel;
}

// Registered always; on the screen only once the chat is connected.
void GuiFrameCombat::buildChatEntry()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   auto* entry = new CombatChatEntry(mCombatChat);
   SimObjectPtr<CombatChatEntry> made = buildScreenChild<CombatChatEntry>(
       nullptr, entry, "GUI_C_ChatEntry",
       {{"profile", "gui_profile_textedit"}, {"maxLength", "1024"}, {"historySize", "10"}});
   if (made)
   {
      // The line starts hidden and without the keyboard, even when it is added below.
      made->makeFirstResponder(false);
      made->setVisible(false);
   }
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   // No connection counts as state 0; in states 0 and 1 the entry stays off the screen.
   const U32 state = connection ? connection->getState() : 0;
   if (made && self && state != 0 && state != 1)
      addObject(made);
   if (self)
      mChatEntry = made;
}

// The objectives box and the help window start hidden; the help window is opened later by
// toggleHelp.
void GuiFrameCombat::buildWindows()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   auto* objectives = new GuiObjectivesBox;
   objectives->setPosition(Point2I(50, 100));
   objectives->setExtent(Point2I(232, 200));
   objectives->setVisible(false);
   mObjectivesBox = buildScreenChild(this, objectives, "GUI_C_Objectives",
                                     {{"background", ""}, {"profile", "gui_profile_transparent_background"}});
   if (!self)
      return;
   mHelpWindow = buildScreenChild(this, sized(new GuiLobbyHelp, Point2I(400, 400)), "GUI_C_HelpWindow");
   if (GuiLobbyHelp* help = mHelpWindow)
      help->setVisible(false);
   if (!self)
      return;
   mSpeechBubbleFrame = buildScreenChild(this, new GuiSpeechBubbleFrame, "GUI_C_SpeechBubbleFrame",
                                         {{"profile", kLayerProfile}});
}

// The previous screen's last picture stays over the new one for a second,
// then fades out.
void GuiFrameCombat::startFadeIn()
{
   std::shared_ptr<FadeManager> fade = FadeManager::getInstance();
   if (!fade)
      return;
   // The picture must be taken before the fade starts, as it is what fades out.
   fade->captureScreen();
   fade->startFade();
}

// --- layout --------------------------------------------------------------------------------------

void GuiFrameCombat::correctToResolution()
{
   SimObjectPtr<GuiFrameCombat> self = this;
   const Point2I screen = currentScreenSize();
   setExtent(screen);
   // Without a main panel the screen's lower left corner stands in for its place, so the other
   // controls still get positions.
   Point2I panelAt(0, screen.y);
   if (GuiCombat* panel = mMainPanel)
   {
      const Point2I size = panel->getExtent();
      // Centred at the bottom edge: on a 1024 x 768 screen a panel of 800 x 146 goes to (112,
      // 622).
      panelAt = Point2I(screen.x / 2 - size.x / 2, screen.y - size.y);
      panel->setPosition(panelAt);
   }
   if (GuiSquadField* squads = mSquadField)
      squads->setPosition(panelAt + Point2I(119, -436));
   Point2I buildingsAt = panelAt + Point2I(138, 5);
   if (GuiBuildingField* buildings = mBuildingField)
   {
      buildings->setPosition(buildingsAt);
      // Read back, so the overlay follows the place the field really took, not the one asked for.
      buildingsAt = buildings->getPosition();
   }
   if (GuiTrainingOverview* training = mTrainingOverview)
      training->setPosition(Point2I(screen.x - training->getExtent().x - 96, 64));
   if (GuiBitmapCtrl* overlay = mBuildingFieldOverlay)
      overlay->setPosition(buildingsAt + Point2I(146, 4));
   const S32 chatW = chatWidth(getExtent().x);
   // These values serve the input line when the chat window is gone.
   Point2I chatAt(screen.x - chatW, panelAt.y - kChatHeight);
   Point2I chatSize(chatW, kChatHeight);
   if (CombatChatWindow* chat = mCombatChat)
   {
      chat->setExtent(Point2I(chatW, kChatHeight));
      // The chat's real size is read back before placing it, so it ends at the right edge and on
      // the panel's top even if it took another size than asked.
      chatSize = chat->getExtent();
      chatAt = Point2I(screen.x - chatSize.x, panelAt.y - chatSize.y);
      chat->setPosition(chatAt);
   }
   // Leaves 16 pixels between the queue's lower edge and the panel: with the panel at 622 and a
   // queue 240 high, y is 366.
   if (GuiEventQueue* queue = mEventQueue)
      queue->setPosition(Point2I(36, panelAt.y - queue->getExtent().y - 16));
   if (GuiThaumarchPanel* hero = mThaumarchPanel)
      hero->setPosition(Point2I(0, 0));
   if (CombatChatEntry* entry = mChatEntry)
   {
      entry->setExtent(Point2I(chatSize.x - kChatEntryNarrower, kChatEntryHeight));
      entry->setPosition(Point2I(chatAt.x + kChatEntryInset, chatAt.y + chatSize.y - kChatEntryFromBottom));
   }
   if (GuiVictoryBar* bar = mVictoryBar)
      bar->setPosition(Point2I(screen.x / 2 - bar->getExtent().x / 2, 0));
   if (GuiLobbyHelp* help = mHelpWindow)
      help->setPosition(Point2I(screen.x / 2 - help->getExtent().x / 2, screen.y / 2 - help->getExtent().y / 2));
   if (GuiSpeechBubbleFrame* bubbles = mSpeechBubbleFrame)
   {
      // The bubbles cover the screen above the main panel, or all of it when the panel is gone.
      const S32 panelHeight = mMainPanel ? mMainPanel->getExtent().y : 0;
      bubbles->setExtent(Point2I(screen.x, screen.y - panelHeight));
   }
   // Comes after all the moves, when the panel has its final place, and only if the frame is still
   // there.
   if (GuiCombat* panel = mMainPanel; panel && self)
      panel->buildExtensions();
}

// --- retreat and help ----------------------------------------------------------------------------

void GuiFrameCombat::retreat()
{
   // One question at a time: the safe pointer is null again once the box is deleted, and then
   // retreat can ask anew.
   if (mRetreatBox)
      return;
   SimObjectPtr<GuiFrameCombat> self = this;
   auto* box = new GuiMessageBox(screenPhrase("retreat_header"), screenPhrase("retreat_text"),
                                 GuiMessageBox::TypeQuestion, "", "");
   // Set before the box is registered, so a second call made by scripts meanwhile finds it and
   // returns.
   mRetreatBox = box;
   box->mYesCallback.bind(this, &GuiFrameCombat::onRetreatConfirmed);
   SimObjectPtr<GuiMessageBox> made = registerOrDelete(box);
   if (made && self)
      addObject(made);
}

// Only sends the message; the frame stays open and changes nothing by itself.
void GuiFrameCombat::onRetreatConfirmed()
{
   GameServer::ServerCoupling::getInstance()->sendMessage(
       GameServer::MatchStateMessage(GameServer::PveSurrenderMessage()));
}

void GuiFrameCombat::toggleHelp()
{
   GameServer::Match* match = currentMatch();
   GuiLobbyHelp* help = mHelpWindow;
   if (match && help)
      help->toggle(match->isSinglePlayer() ? MissionHelpPage : BattleHelpPage);
}

// --- removal -------------------------------------------------------------------------------------

void GuiFrameCombat::onRemove()
{
   SoundManager::getInstance()->stopAll();
   // Named one by one because the hero panel and the chat entry may be registered without being in
   // the control tree, where the parent's removal would not reach them.
   deleteParts(mMainPanel, mSquadField, mBuildingField, mTrainingOverview, mBuildingFieldOverlay,
               mVictoryBar, mCombatChat, mChatEntry, mEventQueue, mThaumarchPanel, mObjectivesBox,
               mHelpWindow, mSpeechBubbleFrame);
   Parent::onRemove();
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiFrameCombat, correctToResolution, void, 2, 2, "")
{
   object->correctToResolution();
}

ConsoleMethod(GuiFrameCombat, retreat, void, 2, 2, "") { object->retreat(); }
} // namespace Thaumarchs
