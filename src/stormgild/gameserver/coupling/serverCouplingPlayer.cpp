// The controller's side of the player's data: the patria values the lobby
// shows, another player's information, the medals and the single-player
// lists (types 20, 22, 44, 45 and 19), and the single-player requests.
#include "console/console.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/serverCouplingInternal.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/gameserver/coupling/userInfo.h"

#include <string>

namespace Thaumarchs::GameServer
{
namespace
{
// The lobby's tab buttons 1 to 3 and the flag bit that switches each off.
constexpr U32 kTabFlags[] = {PatriaDataMessage::FirstTabOff, PatriaDataMessage::SecondTabOff,
                             PatriaDataMessage::ThirdTabOff};

// Shows the values on the top panel and the lobby; whether the lobby was
// there to take its tutorial step.
bool showPatriaValues(const PatriaDataMessage& data)
{
   if (auto* panel = findScreen<TopPanelScreen>("GUI_L_TopPanel"))
   {
      panel->setBonusText(std::to_string(data.mBonusCount));
      panel->setRatingText(std::to_string(data.mRating));
   }
   auto* lobby = findScreen<LobbyTabsScreen>("GUI_Lobby");
   if (!lobby)
      return false;
   for (S32 tab = 0; tab < 3; ++tab)
      lobby->setTabActive(tab + 1, (data.mLobbyFlags & kTabFlags[tab]) == 0);
   if (auto* browser = findScreen<BrowserButtonScreen>("GUI_L_OpenBrowserButton"))
      browser->setActive((data.mLobbyFlags & PatriaDataMessage::BrowserButtonOff) == 0);
   lobby->showTutorial(data.mTutorialStep);
   return true;
}

} // namespace

// --- handlers ----------------------------------------------------------------------------

void ServerCoupling::handlePatriaData(NetworkMessage& message)
{
   auto* data = dynamic_cast<PatriaDataMessage*>(&message);
   if (!data)
      return;
   mRating = data->mRating;
   mBonusCount = data->mBonusCount;
   mLobbyFlags = data->mLobbyFlags;
   mTutorialStep = data->mTutorialStep;
   mQuestTabHidden = data->mQuestTabHidden;
   Con::setIntVariable("$PlayerRaceId", S32(data->mRaceId));
   if (showPatriaValues(*data))
      mTutorialStep = 0;
   if (mRequiredQuest != 0)
      requestMission(U32(mRequiredQuest), SinglePlayerRequestMessage::QuestKind);
}

// The record's player is found in the chat by his user id; he is the local
// player when that chat user's name is the chat's own user name. Names in
// the record itself are not trusted for this: two players may share one.
void ServerCoupling::handlePlayerInfo(NetworkMessage& message)
{
   auto* info = dynamic_cast<PlayerInfoMessage*>(&message);
   if (!info || !info->mPlayer)
      return;
   std::shared_ptr<Chat::User> chatUser = getChatLink()->findUserById(info->mPlayer->userId);
   const std::string ownName = getChatLink()->getPlayerName();
   const bool localUser = chatUser && !ownName.empty() && chatUser->name == ownName;
   auto* pane = findScreen<PlayerInfoScreen>("GuiEventList");
   if (!pane)
      return;
   pane->showPlayerInfo(info->mPlayer, chatUser, localUser);
   pane->showPlayerHero(info->mHero);
   pane->showPlayerList(info->mMedals);
}

void ServerCoupling::handleSinglePlayerList(NetworkMessage& message)
{
   auto* list = dynamic_cast<SinglePlayerListMessage*>(&message);
   if (!list)
      return;
   Con::printf("SingleplayerList has been recieved");
   auto* pane = findScreen<PlayerInfoScreen>("GuiEventList");
   if (!pane)
      return;
   pane->showMissionInfo(list->mMissions);
   pane->showQuests(list->getQuestList());
}

void ServerCoupling::handleMedalData(NetworkMessage& message)
{
   auto* data = dynamic_cast<MedalDataMessage*>(&message);
   if (!data)
      return;
   for (const std::shared_ptr<Medal>& medal : data->mMedals)
   {
      if (mMedals.size() >= MaxMedals && !mMedals.count(medal->mId))
      {
         Con::warnf("Medal %u dropped: the medal table holds %u medals already.", medal->mId,
                    MaxMedals);
         continue;
      }
      mMedals.emplace(medal->mId, medal);
   }
}

void ServerCoupling::handleUserMedal(NetworkMessage& message)
{
   auto* medals = dynamic_cast<UserMedalMessage*>(&message);
   auto* frame = findScreen<MedalsScreen>("GUI_L_Medals");
   if (medals && frame)
      frame->showUserMedals(medals->mList, medals->mList.mCurrentEra);
}

std::shared_ptr<Medal> ServerCoupling::getMedal(U32 id) const
{
   auto found = mMedals.find(id);
   return found == mMedals.end() ? nullptr : found->second;
}

// --- requests ----------------------------------------------------------------------------

void ServerCoupling::onMatchRequested()
{
   Con::evaluate("ServerCoupling::onMatchRequested();");
}

void ServerCoupling::requestMission(U32 missionId, U32 kind)
{
   BusyScope busy(this);
   if (trySend([&] { sendOrThrow(SinglePlayerRequestMessage(missionId, kind)); },
               "Match request failed"))
      onMatchRequested();
}

void ServerCoupling::requestSinglePlayerList()
{
   trySend([&] { sendOrThrow(SinglePlayerListRequestMessage()); },
           "Singleplayer list request failed");
}

void ServerCoupling::requestSinglePlayerQuestList()
{
   trySend([&] { sendOrThrow(SinglePlayerQuestListRequestMessage()); },
           "Singleplayer quest list request failed");
}
} // namespace Thaumarchs::GameServer
