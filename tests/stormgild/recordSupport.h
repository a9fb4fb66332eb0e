// Game records in the tests: the byte fixtures of tests/fixtures/records
// (written field by field by makeRecords.py), a game-server stream over given
// bytes (one frame body through a socket pair), builders of modifier and
// ability records with a lookup that holds them, the phrase tables the texts
// are built from, and a suite that starts the console and the simulation.
#pragma once

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/languageParser.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "gameserver/socketPair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace records
{
using namespace Thaumarchs::GameServer;

inline std::vector<U8> readFixture(const std::string& name, const std::string& folder = "records")
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/" + folder + "/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return std::vector<U8>(std::istreambuf_iterator<char>(in), {});
}

// The bytes as the body of one frame: every read must fit in them.
class RecordStream
{
public:
   explicit RecordStream(const std::vector<U8>& body) : mStream(mPair.client.get())
   {
      mPair.feed(body);
      mStream.readFrameBody(U32(body.size()));
   }
   NetworkStream& stream() { return mStream; }
   U32 remaining() const { return mStream.getFrameRemaining(); }

private:
   SocketPair mPair;
   NetworkStream mStream;
};

// Reads one record from bytes, which it must use up.
template <class Record>
void readWhole(const std::vector<U8>& bytes, Record& record)
{
   RecordStream in(bytes);
   record.unpack(in.stream());
   EXPECT_EQ(0u, in.remaining());
}

// A modifier record with every field at its neutral value.
struct ModifierRecord
{
   S32 id = 1;
   U32 mask = 0;
   F32 duration = 0.0f;
   F32 interval = 0.0f;
   std::string name = "Mod";
   std::string icon; // the second text
   U8 auraFilter = 0;
   S32 auraId = 0;
   F32 auraRadius = 0.0f;
   std::string effectName;
   F32 sizeChange = 0.0f;
   F32 stats[Modifier::StatCount] = {};
   F32 meleePiercing = 0.0f;
   F32 rangedPiercing = 0.0f;
   bool armorPiercing = false;
   S32 itemTypeId = 0;
   bool harmful = false;
   bool dispellable = false;
   U32 effects = 0;

   // An added amount, or a factor (its mask bit set).
   ModifierRecord& amount(Modifier::Stat stat, F32 value)
   {
      stats[stat] = value;
      return *this;
   }
   ModifierRecord& factor(Modifier::Stat stat, F32 value)
   {
      stats[stat] = value;
      mask |= Modifier::statBit(stat);
      return *this;
   }

   std::vector<U8> bytes() const
   {
      BufferStream out;
      out.writeU32(U32(id));
      out.writeU32(mask);
      out.writeF32(duration);
      out.writeF32(interval);
      out.writeString(name);
      out.writeString(icon);
      out.writeString(effectName);
      out.writeU32(0);
      out.writeU32(auraFilter);
      out.writeU32(U32(auraId));
      out.writeF32(auraRadius);
      for (Modifier::Stat stat : {Modifier::RangedDamage, Modifier::RangedSpeed,
                                  Modifier::RangedDistance, Modifier::MeleeDamage,
                                  Modifier::MeleeSpeed, Modifier::MeleeDistance})
         out.writeF32(stats[stat]);
      out.writeF32(meleePiercing);
      out.writeF32(rangedPiercing);
      out.writeU8(armorPiercing ? 1 : 0);
      out.writeU32(U32(itemTypeId));
      for (Modifier::Stat stat :
           {Modifier::Morale, Modifier::MaxMorale, Modifier::MoraleRegen, Modifier::Health,
            Modifier::MaxHitPoints, Modifier::Speed, Modifier::Defence, Modifier::Threat,
            Modifier::LifeSteal, Modifier::Critical, Modifier::Dodge})
         out.writeF32(stats[stat]);
      out.writeF32(sizeChange);
      out.writeU32(harmful ? 1 : 0);
      out.writeU8(dispellable ? 1 : 0);
      out.writeU32(effects);
      return out.bytes();
   }

   std::shared_ptr<Modifier> read() const
   {
      auto modifier = std::make_shared<Modifier>();
      readWhole(bytes(), *modifier);
      return modifier;
   }
};

// An ability record with every field at its neutral value: a self ability.
struct AbilityRecord
{
   U32 id = 1;
   std::string name = "Ability";
   U32 flags = 0;
   F32 reuseTime = 0.0f;
   U32 modifierIds[Ability::ModifierSlots] = {};
   F32 health = 0.0f;
   char healthType = '+';
   F32 range = 0.0f;
   F32 radius = 0.0f;
   S32 threat = 0;
   S32 targetThreat = 0;
   bool armorPiercing = false;
   std::string shortcut;
   std::string description;
   std::string castEffect = "cast";
   std::string hitEffect = "hit";
   std::string soundProfile;

   std::vector<U8> bytes() const
   {
      BufferStream out;
      out.writeU32(id);
      out.writeString(name);
      out.writeString("icon");
      out.writeString(castEffect);
      out.writeU32(0);
      out.writeString("projectile");
      out.writeU32(flags);
      out.writeF32(reuseTime);
      for (U32 modifierId : modifierIds)
         out.writeU32(modifierId);
      out.writeF32(health);
      out.writeU8(U8(healthType));
      out.writeString("cursor");
      out.writeString(hitEffect);
      out.writeF32(range);
      out.writeF32(radius);
      out.writeU32(0);
      out.writeU32(U32(threat));
      out.writeU32(U32(targetThreat));
      out.writeU8(armorPiercing ? 1 : 0);
      out.writeString(soundProfile);
      out.writeString(shortcut);
      out.writeString(description);
      out.writeU32(0);
      return out.bytes();
   }

   std::unique_ptr<Ability> read() const
   {
      auto ability = std::make_unique<Ability>();
      readWhole(bytes(), *ability);
      return ability;
   }
};

// Item types and modifiers by id.
class TestLookup : public LegacyDataLookupInterface
{
public:
   const EquippedItem* findItem(S32 id) const override
   {
      auto found = items.find(id);
      return found == items.end() ? nullptr : found->second.get();
   }
   std::shared_ptr<Modifier> findModifier(S32 id) const override
   {
      auto found = modifiers.find(id);
      return found == modifiers.end() ? nullptr : found->second;
   }
   Ability* findAbility(S32) const override { return nullptr; }

   std::shared_ptr<Modifier> add(const ModifierRecord& record)
   {
      return modifiers[record.id] = record.read();
   }
   void addItem(S32 id, const std::string& category)
   {
      auto item = std::make_unique<EquippedItem>();
      item->setItemId(U32(id));
      item->setCategory(category, "");
      items[id] = std::move(item);
   }

   std::map<S32, std::unique_ptr<EquippedItem>> items;
   std::map<S32, std::shared_ptr<Modifier>> modifiers;
};

// Loads phrases (id -> text) into the process-wide phrase table.
inline void loadPhrases(const std::map<std::string, std::string>& phrases)
{
   TempDir dir;
   std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<phrases lang=\"test\">\n";
   for (const auto& [id, text] : phrases)
      xml += "<phrase id=\"" + id + "\" text=\"" + text + "\"/>\n";
   writeFileText(dir / "phrases.xml", xml + "</phrases>\n");
   ASSERT_TRUE(Thaumarchs::LanguageParser::getInstance()->loadFile(dir / "phrases.xml"));
}

// Loads the phrase file the client ships for a language.
inline void loadShippedPhrases(const std::string& language)
{
   std::string path = std::string(THAUM_FIXTURES) + "/../../data/vexa/system/locale/locale_" +
                      language + ".xml";
   ASSERT_TRUE(Thaumarchs::LanguageParser::getInstance()->loadFile(path)) << path;
}

// Starts the console and the simulation for one test suite.
class RecordSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};
} // namespace records

namespace records
{
// Phrases that show their key and the arguments the texts fill in, so a test
// sees which phrase was used with what. Placeholders left unfilled stay as
// "${n}". Short stand-ins for the words that other phrases take.
inline std::map<std::string, std::string> probePhrases()
{
   std::map<std::string, std::string> p = {
      {"modifier_increase", "+"},      {"modifier_decrease", "-"},
      {"modifier_percent", "%"},       {"modifier_interval", "/s"},
      {"modifier_onself", "@self"},    {"modifier_armorpiercing", "!ap"},
      {"ability_armorpiercing", "AP"}, {"ability_percent", "%"},
      {"ability_increase", "up"},      {"ability_decrease", "down"},
      {"modifier_duration", "modifier_duration(${0})"},
      {"ability_name", "name(${0}|${1})"},
      {"ability_threat", "threat(${0}|${1})"},
      {"ability_reusetime_seconds", "reuse(${0})"},
   };
   for (const char* stat :
        {"rangedamage", "rangespeed", "rangedistance", "meleedamage", "meleespeed", "speed",
         "healing", "damage", "morale", "moraleregen", "maxmorale", "maxhitpoints", "defense",
         "threat", "lifesteal", "critical", "dodge"})
      p[std::string("modifier_") + stat] =
         std::string("modifier_") + stat + "(${0}|${1}|${2}|${3}|${4}|${5})";
   for (const char* status : {"stun", "disablesattacks", "disablesabilities", "disablesmovement",
                              "mindcontrol", "immunity", "invulnerability",
                              "givesarmorpiercing", "armorpiercingmelee", "armorpiercingranged"})
      p[std::string("modifier_") + status] = std::string("modifier_") + status + "(${0}|${1})";
   for (const char* health :
        {"ability_health_increase", "ability_health_decrease_single", "ability_health_decrease"})
      p[health] = std::string(health) + "(${0}|${1}|${2})";
   for (const char* plain :
        {"modifier_aura", "modifier_friendlyaura", "modifier_hostileaura",
         "ability_isareaeffect_all", "ability_isareaeffect_friendly",
         "ability_isareaeffect_hostile", "ability_istargetinrange_friendly",
         "ability_istargetinrange_hostile", "ability_istargetability_friendly",
         "ability_istargetability_hostile", "ability_isselfability", "ability_issummon",
         "ability_isresurrect", "ability_isteleport", "ability_isdispel",
         "ability_issquadcharging", "ability_notdispellable", "ability_autocastable"})
      p[plain] = plain;
   return p;
}
} // namespace records

namespace records
{
// Makes a lookup the current match's for its life.
class CurrentMatch
{
public:
   explicit CurrentMatch(LegacyDataLookupInterface* lookup)
   {
      current() = lookup;
      mPrevious = setCurrentLookupProvider([] { return current(); });
   }
   ~CurrentMatch() { setCurrentLookupProvider(mPrevious); }
   CurrentMatch(const CurrentMatch&) = delete;
   CurrentMatch& operator=(const CurrentMatch&) = delete;

   void set(LegacyDataLookupInterface* lookup) { current() = lookup; }

private:
   CurrentLookupProvider mPrevious = nullptr;
   static LegacyDataLookupInterface*& current()
   {
      static LegacyDataLookupInterface* lookup = nullptr;
      return lookup;
   }
};
} // namespace records

namespace records
{
// Where the fixture unit type keeps its id: after five texts, two s16,
// fifteen floats and two s32.
constexpr size_t UnitTypeIdOffset = 46 + 2 * 2 + 15 * 4 + 2 * 4;

inline void putS32(std::vector<U8>& bytes, size_t at, S32 value)
{
   for (size_t i = 0; i < 4; ++i)
      bytes[at + i] = U8(U32(value) >> (24 - 8 * i));
}

// The fixture unit type ("Pikemen") with another id, registered with the
// simulation (not with the unit type registry).
inline Thaumarchs::UnitType* makeUnitType(S32 id)
{
   std::vector<U8> bytes = readFixture("unitType.bin");
   putS32(bytes, UnitTypeIdOffset, id);
   RecordStream in(bytes);
   auto* type = new Thaumarchs::UnitType;
   type->read(in.stream());
   EXPECT_TRUE(type->registerObject());
   return type;
}

// Description text in the grey and in the white of the record texts.
inline std::string grey(const std::string& text)
{
   return "<spush><color:909090>" + text + "<spop>";
}
inline std::string white(const std::string& text)
{
   return "<spush><color:ffffff>" + text + "<spop>";
}
} // namespace records
