/*
 * Shows an action point's dialogue as a message box and reports its confirmation to the match.
 * showSplash copies the texts out of the point's record, opens the box and repeats the splash text
 * in the combat chat. Confirming the box looks the point up again by id in the current match and
 * calls acknowledge, which sends the report. Opening the box can run scripts that delete the point
 * or the box, so both are held by safe pointers and checked before use.
 */
#include "stormgild/battle/actionPointDialog.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/guiGameChat.h"
#include "stormgild/gui/guiMessageBox.h"

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(APDialog);

using GameServer::ActionPoint;
using GameServer::Match;
using GameServer::ServerCoupling;

// Turns a speaker into a picture path. "None" gives no picture, "Captain" with the race word "Elf"
// gives "vexa/data/icons/units/square/ElfCaptain", and other text is taken as the path itself.
std::string dialogSpeakerPicture(const std::string& speaker, const std::string& raceWord)
{
   if (speaker == "None")
      return "";
   if (speaker == "Captain")
      return "vexa/data/icons/units/square/" + raceWord + "Captain";
   return speaker;
}

namespace
{
Match* currentMatch()
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// The splash text as a line of the combat chat's shown channel, when the
// combat chat is there; its markup shows as text.
void addChatLine(const std::string& text)
{
   auto* chat = GameServer::findScreen<GuiGameChat>("GUI_C_CombatChat");
   if (!chat)
      return;
   const std::string channel = chat->getSelectedTabKey();
   if (!channel.empty())
      chat->appendToChannel(channel, neutraliseMLText(text) + "\n", false);
}
} // namespace

void APDialog::showSplash()
{
   ActionPoint* record = getRecord();
   if (!record)
      return;
   std::string picture;
   if (Match* match = currentMatch())
   {
      // Player 0 is taken as the local one, and its race picks the captain's picture. Without a
      // match the box opens with no picture at all.
      const GameServer::MatchPlayer* local = match->getPlayer(0);
      picture = dialogSpeakerPicture(record->getSpeakerText(), local ? local->getRaceName() : "");
   }
   // The record goes with the location, which the box's scripts may delete:
   // what the box needs is copied first.
   const std::string buttonText = record->getButtonText();
   const std::string splashText = record->mSplashText;
   const S32 id = getActionPointId();
   auto* box = new GuiMessageBox(record->mDialogHeading, splashText, GuiMessageBox::TypeInformation,
                                 picture, record->mVoiceText);
   // Called once: the box deletes itself after it.
   box->mDialogToConfirm = [id] {
      // The callback captures the id and not the point, since the box can outlive both the point
      // and the match. If either has gone by then, the confirmation ends in the error below.
      Match* match = currentMatch();
      ActionPointLocation* location = match ? match->findActionPointLocation(U32(id)) : nullptr;
      if (auto* dialog = dynamic_cast<APDialog*>(location))
         dialog->acknowledge();
      else
         Con::errorf("Error, could not find actionpoint %d", id);
   };
   SimObjectPtr<APDialog> self = this;
   SimObjectPtr<GuiMessageBox> held = openMessageBox(box);
   // The box may already be gone when openMessageBox returns, and the button text is then dropped.
   if (held)
      held->setOkText(buttonText);
   if (self)
      mBox = held;
   // Uses the local copy and no member, so the line reaches the chat even if the point was deleted
   // meanwhile.
   addChatLine(splashText);
}

void APDialog::acknowledge()
{
   // Sends a report and changes no state here; the box needs no closing, as it deletes itself
   // after the callback.
   report(GameServer::ActivationStateChangedMessage(U32(getActionPointId()), AcknowledgedReason, 0));
}

GuiMessageBox* APDialog::getOpenBox() const
{
   return mBox;
}
} // namespace Thaumarchs
