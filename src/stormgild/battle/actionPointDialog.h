// APDialog: the action point of a mission's dialog (record type 15). Its
// splash is a message box instead of the battle display's splash: the
// record's heading as title, its splash text as message, one button with
// the record's button text (the phrase "gui_ok" when it has none), the
// speaker's picture and the record's voice. The splash text also goes to
// the combat chat when that is shown.
//
// Confirming the box (its button or its key) tells the game server that
// the player acknowledged the dialog: ActivationStateChangedMessage with
// reason 4 and value 0; the box then deletes itself. The box may outlive the location: it
// remembers the action point by id and finds the location through the
// current match when confirmed; a location gone by then sends nothing.
//
// Speaker pictures: "Captain" is the captain of the local player's race,
// "vexa/data/icons/units/square/<race word>Captain"; "None" (and a missing
// match) shows none; any other speaker text names the picture itself.
// Main thread only.
#pragma once

#include "stormgild/battle/actionPointLocation.h"

#include <string>

namespace Thaumarchs
{
class GuiMessageBox;

class APDialog : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APDialog);
   using ActionPointLocation::ActionPointLocation;

   // The reason of the acknowledgement in ActivationStateChangedMessage.
   static constexpr U32 AcknowledgedReason = 4;

   // Opens the dialog's box; nothing without a record.
   void showSplash() override;
   // The player's acknowledgement to the game server.
   void acknowledge();
   // The box showSplash opened last, while it is open.
   GuiMessageBox* getOpenBox() const;

private:
   SimObjectPtr<GuiMessageBox> mBox;
};

// The picture of a dialog's speaker (see above) for the speaker text and
// the local player's race word.
std::string dialogSpeakerPicture(const std::string& speaker, const std::string& raceWord);
} // namespace Thaumarchs
