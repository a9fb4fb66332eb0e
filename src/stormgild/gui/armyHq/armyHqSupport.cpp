/*
 * Turns army data into what the panes show or send. Picture names from data pass through
 * pictureUnder, which joins a name to a folder only after isPlainPictureName has accepted it.
 * Requests and phrases are put together from lists whose order is kept. The remaining functions
 * sort items into pages and work out numbers from the values passed in; no state is held between
 * calls.
 */
#include "stormgild/gui/armyHq/armyHqSupport.h"

#include "stormgild/gameserver/army/armyHqMessage.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Thaumarchs::ArmyHqPanes
{
namespace
{
// Each folder ends in a slash, because names are appended directly.
const char* const kArmyHqPictures = "vexa/client/gui/lobby/images/armyhq/";
const char* const kItemIcons = "vexa/data/icons/items/";
const char* const kUnitIcons = "vexa/data/icons/units/square/";
} // namespace

// Unlike pictureUnder, this joins the name without checking it.
std::string armyHqPicture(const char* name)
{
   return std::string(kArmyHqPictures) + name;
}

bool isPlainPictureName(const std::string& name)
{
   if (name.empty() || name[0] == '/' || name[0] == '\\')
      return false;
   if (name.find(':') != std::string::npos)
      return false;
   // Read as unsigned, bytes from 0x80 up stay above 0x20, so UTF-8 names pass; as signed chars
   // they would be negative and be refused.
   for (unsigned char c : name)
      if (c < 0x20 || c == 0x7f)
         return false;
   // No part of the path may be "..".
   size_t start = 0;
   // Checks one part at a time: "a/../b" gives "a", then "..", and is refused, while "a..b" is a
   // single part and passes. With <= a name ending in a separator has an empty last part, which
   // compare accepts at the end of the string.
   while (start <= name.size())
   {
      size_t end = name.find_first_of("/\\", start);
      if (end == std::string::npos)
         end = name.size();
      if (name.compare(start, end - start, "..") == 0)
         return false;
      start = end + 1;
   }
   return true;
}

std::string pictureUnder(const char* folder, const std::string& name)
{
   return isPlainPictureName(name) ? folder + name : std::string();
}

std::string itemIconPicture(const ItemInterface& item)
{
   return pictureUnder(kItemIcons, item.getIconName());
}

std::string unitIconPicture(const std::string& icon)
{
   return pictureUnder(kUnitIcons, icon);
}

void sendArmyHqEntries(std::initializer_list<ArmyHq::ArmyHqEntryPtr> entries)
{
   ArmyHq::ArmyHqMessage message;
   for (const ArmyHq::ArmyHqEntryPtr& entry : entries)
      message.addEntry(entry);
   GameServer::ServerCoupling::getInstance()->sendMessage(message);
}

std::string formatPhrase(const char* key, std::initializer_list<PhraseArg> args)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   for (const PhraseArg& arg : args)
   {
      // The kind tells which of the three values was set; the others hold only their defaults.
      switch (arg.kind)
      {
      case PhraseArg::Text: text.addArg(arg.text); break;
      case PhraseArg::Int: text.addIntArg(arg.integer); break;
      case PhraseArg::Float: text.addFloatArg(arg.real); break;
      }
   }
   return text.format();
}

const char* bodySlotPhraseKey(S32 bodySlot, bool withWeapon)
{
   static const char* const kKeys[] = {
       "lobby_armyhq_headarmor",  "lobby_armyhq_shoulderarmor", "lobby_armyhq_chestarmor",
       "lobby_armyhq_wristarmor", "lobby_armyhq_legarmor",      "lobby_armyhq_footarmor",
       "lobby_armyhq_handarmor",  "lobby_armyhq_neck",          "lobby_armyhq_ring",
   };
   // Slots count from 1 and the table from 0: slot 9 reads entry 8, the ring. Slot 10 has no
   // phrase.
   if (bodySlot >= 1 && bodySlot <= 9)
      return kKeys[bodySlot - 1];
   if (bodySlot == 11 && withWeapon)
      return "lobby_armyhq_weapon";
   return nullptr;
}

S32 stockpilePageOf(const ItemInterface& item)
{
   const S32 kind = item.getKind();
   // A range test, so it depends on the numbering of the kinds: any kind numbered between these
   // two lands on the armor page.
   if (kind >= ArmyHq::KindWeapon && kind <= ArmyHq::KindEquipment)
      return PageArmor;
   if (kind == ArmyHq::KindTome)
      return PageTomes;
   if (kind == ArmyHq::KindThaumarchGear)
   {
      // Hero gear is sorted by slot: 10 goes with the tomes, 1 to 9 and 11 with the armor, and 0
      // or 12, for example, has no page.
      const S32 slot = item.getThaumarchSlot();
      if (slot == 10)
         return PageTomes;
      if ((slot >= 1 && slot <= 9) || slot == 11)
         return PageArmor;
      return PageNone;
   }
   if (kind == ArmyHq::KindConsumable)
      return PagePotions;
   return PageMisc;
}

S32 unitClassOf(const ArmyHq::UnitInterface& unit)
{
   return unit.getStatus();
}

bool isUnitEnabled(const ArmyHq::ArmyUnitInterface& unit)
{
   return unit.isEnabled();
}

// With funds 100 and 50 and costs 30 and 20, the bounds are 3 and 2, so the answer is 2.
S32 employableSquads(S32 fundsA, F32 fundsB, S32 costA, F32 costB)
{
   S32 count = std::numeric_limits<S32>::max();
   bool limited = false;
   if (costA != 0)
   {
      // Divided in 64 bits, since the lowest S32 over -1 does not fit in 32; the clamp brings it
      // back into range.
      count = S32(std::clamp<S64>(S64(fundsA) / costA, std::numeric_limits<S32>::min(),
                                  std::numeric_limits<S32>::max()));
      limited = true;
   }
   if (costB != 0.0f)
   {
      // Supply or cost the server sent as not a number buys nothing.
      const F64 byB = std::trunc(F64(fundsB) / F64(costB));
      // The limits are tested before the cast, because converting a floating value outside S32's
      // range is undefined.
      const S32 fromB = std::isnan(byB) ? 0
                        : byB >= F64(std::numeric_limits<S32>::max())
                            ? std::numeric_limits<S32>::max()
                        : byB <= F64(std::numeric_limits<S32>::min())
                            ? std::numeric_limits<S32>::min()
                            : S32(byB);
      count = limited ? std::min(count, fromB) : fromB;
      limited = true;
   }
   return limited ? count : -1;
}

bool needsRepair(const ItemInterface& item)
{
   // A maximum of 0 or less means that measure is not counted. Either measure alone is enough:
   // durability 40 of 50 needs repair whatever the duration.
   return (item.getMaxDurability() > 0 && item.getDurability() < item.getMaxDurability()) ||
          (item.getMaxDuration() > 0 && item.getDuration() < item.getMaxDuration());
}
} // namespace Thaumarchs::ArmyHqPanes
