// What the army headquarters' panes share: finding a pane by its name,
// sending a request to the game server, the item pictures and texts, the
// stockpile page of an item and the army data as the panes read it (a
// unit's class, whether it may be trained, its counts and costs). Main
// thread only.
#pragma once

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqMessageData.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/utility/languageParser.h"

#include <initializer_list>
#include <string>

namespace Thaumarchs::ArmyHqPanes
{
using ArmyHq::ItemInterface;
using ArmyHq::ItemPtr;

// One filter button of the stockpile's or the market's filter rows.
struct FilterButtonSpec
{
   S32 filter;
   Point2I position;
   const char* picture;
   const char* tooltip;
   bool radio; // one of a radio group
};

// A radio filter was pressed: every other button of its row is released.
template <class Buttons> void releaseOtherFilters(const Buttons& buttons, S32 pressed)
{
   for (S32 other = 0; other < S32(buttons.size()); ++other)
      if (other != pressed)
         if (GuiCallbackBitmapButton* button = buttons[other])
            button->setPressed(false);
}

template <class Pane> Pane* findPane(const char* name)
{
   return GameServer::findScreen<Pane>(name);
}

// The pictures of the army headquarters: "vexa/client/gui/lobby/images/armyhq/" + name.
std::string armyHqPicture(const char* name);
// Whether a name from the game server may be joined to a picture folder:
// a plain relative name, no "..", no leading "/" or "\", no drive, no
// control characters.
bool isPlainPictureName(const std::string& name);
// "vexa/data/icons/items/" + the item's icon name; "" for a refused name.
std::string itemIconPicture(const ItemInterface& item);
// "vexa/data/icons/units/square/" + icon; "" for a refused name.
std::string unitIconPicture(const std::string& icon);
// Under a folder of the game's own; "" for a refused name.
std::string pictureUnder(const char* folder, const std::string& name);

// Sends one army headquarters message holding the entries (none: a message
// without entries) to the game server; nothing without a connection.
void sendArmyHqEntries(std::initializer_list<ArmyHq::ArmyHqEntryPtr> entries);

// The phrase of the key with its arguments filled in.
struct PhraseArg
{
   enum Kind { Text, Int, Float } kind;
   std::string text;
   S32 integer = 0;
   F32 real = 0.0f;
   PhraseArg(const std::string& value) : kind(Text), text(value) {}
   PhraseArg(const char* value) : kind(Text), text(value) {}
   PhraseArg(S32 value) : kind(Int), integer(value) {}
   PhraseArg(F32 value) : kind(Float), real(value) {}
};
std::string formatPhrase(const char* key, std::initializer_list<PhraseArg> args);

// The body-slot line's phrase key of an item's hero slot (1 head .. 9
// ring; 11 weapon only when withWeapon); null for any other.
const char* bodySlotPhraseKey(S32 bodySlot, bool withWeapon);

// The stockpile's pages, in the order they are searched.
enum StockpilePage : S32
{
   PageArmor = 0,
   PageTomes = 1,
   PagePotions = 2,
   PageMisc = 3,
   PageCount = 4,
   PageNone = -1,
};
// The page an item is stored on; PageNone for hero gear without a body
// slot of 1 to 11.
S32 stockpilePageOf(const ItemInterface& item);

// The army data by what the panes ask of them.
enum UnitClass : S32
{
   ClassSquad = 1,
   ClassThaumarch = 2,
   ClassHeroUnit = 3,
};
S32 unitClassOf(const ArmyHq::UnitInterface& unit);
// Whether the unit type may be selected, trained and deployed.
bool isUnitEnabled(const ArmyHq::ArmyUnitInterface& unit);
// Squads of the type that can still be hired with the army's two training
// resources: the smaller of A / first cost and B / second cost, each
// truncated toward zero; a cost of 0 does not limit, and both 0 give -1
// (no number to show).
S32 employableSquads(S32 fundsA, F32 fundsB, S32 costA, F32 costB);

// Wear of an item: repairable when below its maximum.
bool needsRepair(const ItemInterface& item);
} // namespace Thaumarchs::ArmyHqPanes
