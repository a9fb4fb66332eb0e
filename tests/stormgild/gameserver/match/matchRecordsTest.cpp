// The match's script-visible records and the records of its updates: the
// patria with its leaders, the settings, precautions and their chance of
// success, precaution results, equipped items, looted items and conditions;
// action points with their activation rules, spawned squads with mob orders,
// and strategic-location actions. Records come from fixtures written with
// Python's struct (tests/fixtures/matchdata/makeMatchData.py); script
// methods are called through the console.
#include "../../recordSupport.h"

#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/records/condition.h"
#include "stormgild/gameserver/match/lootedItem.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/match/precautionResult.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/utility/unitCustomizeData.h"

#include "../../exceptionText.h"

#include <cmath>

using namespace records;
using Thaumarchs::UnitType;

namespace
{
// Holds what the record tests share: console calls, the PVP fixture message and the deletion of
// registered objects. A test that registers an object through registered() gives up its ownership
// to mObjects. At the end of a test TearDown empties the unit type registry first, and the
// destructor then deletes the objects, so unit types are already gone when patrias and leaders are
// deleted.
class MatchRecords : public RecordSuite
{
protected:
   // The registry is static and outlives a test. A type 42 left over from another test would break
   // PatriaLeaders, which first expects no leader because 42 is unknown.
   void TearDown() override { UnitType::clearRegistry(); }

   // The count passed to the console covers the method name and its argument, not the object: 1 or
   // 2. A null arg means no argument at all, while an empty string would still be passed as one.
   // Results come back as text, which is why the tests compare numbers as strings.
   static std::string call(SimObject& object, const char* method, const char* arg = nullptr)
   {
      return arg ? Con::executefObject(&object, 2, method, arg)
                 : Con::executefObject(&object, 1, method);
   }

   // The message of a fixture, read whole.
   static std::unique_ptr<PvpMatchDataMessage> pvpData()
   {
      // Each call reads the fixture afresh, so a test may move parts out of its message without
      // disturbing another. Whatever is not moved out still belongs to the message, which must
      // stay alive while a test uses it.
      auto message = std::make_unique<PvpMatchDataMessage>();
      RecordStream in(readFixture("pvp.bin", "matchdata"));
      message->unpack(in.stream());
      return message;
   }

   // The registered object (deleted by the suite's objects list).
   template <class T> T* registered(std::unique_ptr<T> object)
   {
      // A failed registration is reported but does not stop the test. The object is entered in
      // mObjects before release() gives up the unique_ptr, so there is no moment without an owner.
      // Callers must go on with the returned pointer, since the one they moved from is null.
      EXPECT_TRUE(object->registerObject());
      mObjects.push_back(object.get());
      return object.release();
   }

   void deleteObjects()
   {
      // An entry is null when its object was already deleted by other means, so the check prevents
      // a second deletion. Clearing the list afterwards lets a test call this halfway to watch
      // dependants disappear, and the destructor's later call then finds nothing to do.
      for (SimObjectPtr<SimObject>& object : mObjects)
         if (object)
            object->deleteObject();
      mObjects.clear();
   }
   ~MatchRecords() override { deleteObjects(); }

   // These are SimObjectPtr and not raw pointers because they become null when the object is
   // deleted, which the check in deleteObjects() relies on.
   std::vector<SimObjectPtr<SimObject>> mObjects;
};
} // namespace

// --- patria and leaders ------------------------------------------------------------------------

TEST_F(MatchRecords, PatriaScriptMethods)
{
   // takePatria hands the patria out of the message, so from here on the objects list deletes it
   // and not the message.
   auto data = pvpData();
   Patria* patria = registered(data->takePatria(1));
   EXPECT_EQ("2", call(*patria, "getRace"));
   EXPECT_EQ("1500", call(*patria, "getGnosis"));
   EXPECT_EQ("12", call(*patria, "getRevivePoints"));
   EXPECT_EQ("80", call(*patria, "getExpeditionSize"));
   EXPECT_EQ("5000", call(*patria, "getStrongholdHitpoints"));
   EXPECT_EQ("25", call(*patria, "getStrongholdDefence"));
   // The colour is given as three components with six decimals, without the alpha. The blue of
   // 0.50196081 is therefore rounded to 0.501961.
   EXPECT_EQ("1.000000 0.000000 0.501961", call(*patria, "getTeamColor"));
   for (const char* wave : {"0", "1", "-3", "x"})
      EXPECT_EQ("0", call(*patria, "getWaveSize", wave)) << wave; // no wave sizes
   // Waves are counted from 1: with the sizes 4 and 9, wave 2 is the second entry, 9, and wave 3
   // lies past the end and gives 0. Wave 0, negative numbers and text that is no number give 0 as
   // well.
   patria->mWaveSizes = {4, 9};
   EXPECT_EQ("9", call(*patria, "getWaveSize", "2"));
   EXPECT_EQ("0", call(*patria, "getWaveSize", "3"));
}

// Leaders are made on first request, once, from the registered unit type;
// an unknown type is asked for again on the next call.
TEST_F(MatchRecords, PatriaLeaders)
{
   // The fixture's patria lists the leader types 42 and 43, so index 0 asks for type 42 and index
   // 1 for type 43. Unlike waves, leaders are counted from 0.
   auto data = pvpData();
   Patria* patria = registered(data->takePatria(1));
   EXPECT_EQ("0", call(*patria, "getLeader", "0")); // unit type 42 is not registered yet
   UnitType::registerType(makeUnitType(42));
   // The same index that gave 0 above now gives an object id, which shows that a failed lookup is
   // not remembered. The repeated call below must return the same id, since a second leader object
   // would have another one.
   std::string leaderId = call(*patria, "getLeader", "0");
   ASSERT_NE("0", leaderId);
   EXPECT_EQ(leaderId, call(*patria, "getLeader", "0"));
   for (const char* index : {"1", "2", "5", "-1"}) // 43 unknown, past the end, negative
      EXPECT_EQ("0", call(*patria, "getLeader", index)) << index;

   // The id from the script is enough to find the leader, so it is registered in the simulation.
   // Its unit type is answered as the simulation id of the UnitType object, not as the type number
   // 42, and its spawn cost is the patria's first leader cost, 300.
   SimObject* leader = Sim::findObject(leaderId.c_str());
   ASSERT_NE(nullptr, leader);
   EXPECT_EQ(std::to_string(UnitType::findById(42)->getId()), call(*leader, "getUnitType"));
   EXPECT_EQ("icon_pike", call(*leader, "getIcon"));
   EXPECT_EQ("300", call(*leader, "getSpawnCost"));
   EXPECT_EQ("0", call(*leader, "getSpawned"));
   deleteObjects(); // the patria deletes its leader
   EXPECT_EQ(nullptr, Sim::findObject(leaderId.c_str()));
}

// Made by script: the initial values, and a leader without unit type.
TEST_F(MatchRecords, ScriptMadePatriaAndLeader)
{
   // Objects made by script come with no unique_ptr and never enter mObjects, so this test has to
   // delete both itself at its end.
   Con::evaluate("$p = new Patria(); $l = new Leader();");
   SimObject* patria = Sim::findObject(Con::getVariable("$p"));
   SimObject* leader = Sim::findObject(Con::getVariable("$l"));
   ASSERT_NE(nullptr, patria);
   ASSERT_NE(nullptr, leader);
   EXPECT_EQ("1.000000 1.000000 1.000000", call(*patria, "getTeamColor"));
   EXPECT_EQ("0", call(*patria, "getRace"));
   // The stronghold starts with 1 hitpoint and not with 0 like the race. A patria made by script
   // has no leader types either, so index 0 is already past the end.
   EXPECT_EQ("1", call(*patria, "getStrongholdHitpoints"));
   EXPECT_EQ("0", call(*patria, "getLeader", "0"));
   EXPECT_EQ("0", call(*leader, "getUnitType"));
   EXPECT_EQ("", call(*leader, "getIcon"));
   patria->deleteObject();
   leader->deleteObject();
}

// --- settings -----------------------------------------------------------------------------------

TEST_F(MatchRecords, SettingsScriptMethods)
{
   auto data = pvpData();
   // The settings leave the message here, and data->mSettings is null afterwards. Whole float
   // values are printed without decimals, so a victory delay of -1.0 reads "-1".
   MatchSettings* settings = registered(std::move(data->mSettings));
   EXPECT_EQ("1000", call(*settings, "getVictoryPointsToWin"));
   EXPECT_EQ("-1", call(*settings, "getVictoryDelay"));
   EXPECT_EQ("90", call(*settings, "getDamageScaleStart"));
   EXPECT_EQ("80", call(*settings, "getCameraMaxZoom"));
   EXPECT_EQ("20", call(*settings, "getCameraMinZoom"));
   EXPECT_EQ("65", call(*settings, "getCameraFieldOfView"));
   // The defence curve of the match: tuning values 2 to 5.
   Thaumarchs::DefenceCurve curve = Thaumarchs::defenceCurveOf(*settings);
   // The fixture's five tuning values are 1 to 5, each equal to its position. A curve that started
   // at the first value would show here as 1, 2, 3, 4.
   EXPECT_EQ((std::vector<F32>{2, 3, 4, 5}),
             (std::vector<F32>{curve.a, curve.b, curve.c, curve.d}));
}

// --- precautions --------------------------------------------------------------------------------

TEST_F(MatchRecords, PrecautionScriptMethods)
{
   // The localized text is looked up under a phrase key chosen by the targeting: 1 uses
   // precaution_targeted and 3 uses precaution_group. The phrases differ from the fixed words
   // TARGETED and GROUP, so the two methods cannot be mistaken for each other.
   loadPhrases({{"precaution_targeted", "Aimed"}, {"precaution_group", "Squads"}});
   auto data = pvpData();
   // The group does not exist until the objects are registered. It keeps the order of the records,
   // so the indexes 0 to 2 are the army, ability and equipment precautions. The group belongs to
   // the message, and the references below are good only as long as data lives.
   data->registerObjects();
   SimGroup* precautions = data->mPrecautions.getGroup();
   ASSERT_EQ(3u, precautions->size());
   SimObject& army = *precautions->at(0);
   SimObject& silence = *precautions->at(1);
   SimObject& rust = *precautions->at(2);
   EXPECT_EQ("11", call(army, "getPrecId"));
   EXPECT_EQ("Ambush", call(army, "getPrecName"));
   EXPECT_EQ("ambush.png", call(army, "getPrecautionIcon"));
   EXPECT_EQ("3", call(army, "getCost"));
   EXPECT_EQ("1", call(army, "getPercentCost"));
   EXPECT_EQ("ARMY", call(army, "getType"));
   EXPECT_EQ("1", call(army, "getTypeId"));
   EXPECT_EQ("TARGETED", call(army, "getTargeted"));
   EXPECT_EQ("Aimed", call(army, "getLocalizedTargeted"));
   EXPECT_EQ("60", call(army, "getKillProbability"));
   EXPECT_EQ("501", call(army, "getDebuff1"));
   EXPECT_EQ("50", call(army, "getDebuff2Probability"));
   EXPECT_EQ("ABILITY", call(silence, "getType"));
   EXPECT_EQ("GROUP", call(silence, "getTargeted"));
   EXPECT_EQ("Squads", call(silence, "getLocalizedTargeted"));
   EXPECT_EQ("45", call(silence, "getDisableProbability"));
   EXPECT_EQ("7", call(rust, "getPower"));   // 7.9 truncated
   EXPECT_EQ("", call(rust, "getTargeted")); // targeting 4
   EXPECT_EQ("", call(rust, "getLocalizedTargeted"));
   EXPECT_EQ("55", call(rust, "getDisableProbability"));
   for (auto [number, word] :
        {std::pair{"1", "ARMY"}, {"4", "META"}, {"0", "INVALID"}, {"5", "INVALID"}})
   {
      // getTypeString belongs to the Precaution namespace and not to an object, so it is run as
      // script and its result is fetched through a variable. It has a word for type 4, although
      // reading a match-data message with that kind is refused.
      Con::evaluatef("$word = Precaution::getTypeString(%s);", number);
      EXPECT_STREQ(word, Con::getVariable("$word")) << number;
   }
}

// The chance of one effect: the worked examples, the cap by P x b, the
// clamp, and a target without value (which would divide by zero).
TEST_F(MatchRecords, PrecautionChanceOfSuccess)
{
   // In the first row 0.5 x 10 is taken from 60, and 55 / 100 gives 0.55. The cap P x b is
   // compared after that division and is not divided itself: 60 x 0.5 = 30 is above 0.55 and
   // changes nothing, while 60 x 0.005 = 0.3 is below it and becomes the chance. With b = 0 there
   // is no cap, or the first row would give 0.
   struct Case
   {
      // The probability is a percentage, the chance a fraction from 0 to 1. The share of a that is
      // subtracted is not simply power / c: in the row with power 0 and a = 50 that would be 0 and
      // leave 10 / 100 = 0.1, where 0 is expected.
      F32 power, probability, a, b, c, chance;
   } cases[] = {
       {5, 60, 10, 0, 10, 0.55f},                               // (60 - 0.5 x 10) / 100
       {5, 60, 10, 0.5f, 10, 0.55f},                            // 30 is not less
       {5, 60, 10, 0.005f, 10, 0.3f},                           // P x b replaces it
       {5, 300, 0, 0, 10, 1.0f},                                // clamped
       {5, 0, 10, 0, 10, 0.0f},                                 // no probability
       {5, -20, 0, 0, 10, 0.0f},      {0, 10, 50, 0, 10, 0.0f}, // below 0: clamped
       {5, 60, 10, 0, 0, 0.0f},                                 // a target of value 0 cannot be hit
   };
   for (const Case& c : cases)
   {
      // The precautions need no registration here because the chances depend on plain fields
      // alone. The kill and second debuff probabilities are set to the same number, so each row
      // must give one result through three methods of two classes.
      ArmyPrecaution army;
      army.mPower = c.power;
      army.mKillProbability = c.probability;
      army.mDebuff2Probability = c.probability;
      EquipmentPrecaution equipment;
      equipment.mPower = c.power;
      equipment.mDisableProbability = c.probability;
      for (F32 chance : {army.killChance(c.a, c.b, c.c), army.debuff2Chance(c.a, c.b, c.c),
                         equipment.disableChance(c.a, c.b, c.c)})
         EXPECT_FLOAT_EQ(c.chance, chance) << "P " << c.probability << " c " << c.c;
   }
}

TEST_F(MatchRecords, PrecautionResultsFieldByField)
{
   // The fixture holds four results of different kinds one after another in a single stream. A
   // class that reads too much or too little shifts every record after it, and the check for
   // remaining bytes catches a wrong length in the last one.
   RecordStream in(readFixture("precautionResults.bin", "matchdata"));
   std::vector<std::unique_ptr<PrecautionResult>> results;
   // The order has to match the fixture, because the type is passed to create() here and decides
   // which class reads the next bytes. create() answers null for a type it has no class for, such
   // as 4, so only known types may be in this list.
   for (S32 type : {1, 2, 3, 5})
   {
      results.push_back(PrecautionResult::create(type));
      results.back()->read(in.stream());
   }
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ(nullptr, PrecautionResult::create(4));
   // The pointer has the type of the base class, yet the console finds the methods of the actual
   // class, such as getUnitId.
   auto* army = registered(std::move(results[0]));
   EXPECT_EQ("1", call(*army, "getPlayerId"));
   std::vector<std::string> values;
   for (const char* method :
        {"getUnitId", "getKilled", "getDisabled", "getDisabledAbilities", "getDisabledEquipment",
         "getDebuffed1", "getDebuffed2", "getDebuff1", "getDebuff2"})
      values.push_back(call(*army, method));
   // Nine neighbouring numbers, all different, so that two fields exchanged in reading or in the
   // script methods show up at once.
   EXPECT_EQ((std::vector<std::string>{"31", "32", "33", "34", "35", "36", "37", "38", "39"}),
             values);
   auto* ability = registered(std::move(results[1]));
   EXPECT_EQ("77", call(*ability, "getAbilityId"));
   EXPECT_EQ("1", call(*ability, "isAbilityDisabled"));
   auto* equipment = registered(std::move(results[2]));
   EXPECT_EQ("9001", call(*equipment, "getEquipmentId"));
   EXPECT_EQ("0", call(*equipment, "isEquipmentDisabled")); // the byte 2
   auto* turn = registered(std::move(results[3]));
   EXPECT_EQ("2", call(*turn, "getPlayerId"));
   // The points keep their fraction, unlike a precaution's power, which the script method cuts to
   // a whole number.
   EXPECT_EQ("12.5", call(*turn, "getPrecautionPoints"));
   EXPECT_EQ("11", call(*turn, "getUsedPrecaution"));
}

// --- items and conditions
// --------------------------------------------------------------------------

TEST_F(MatchRecords, EquippedItemAllowedUnitTypes)
{
   // Unit type 7 is asked for each time: {7, 9} contains it, {9} does not, and the empty list
   // means no restriction rather than nobody.
   struct Case
   {
      std::vector<U32> allowed;
      bool expected;
   } cases[] = {{{7, 9}, true}, {{9}, false}, {{}, true}};
   for (const Case& c : cases)
   {
      // The record is built by hand so that only the list of allowed unit types varies. The fields
      // must be written in exactly the order and number that read() takes them; a missing or
      // surplus one shifts the list or fails the check for remaining bytes.
      BufferStream out;
      out.writeU32(1);
      out.writeString("Item");
      out.writeString("icon");
      out.writeU32(0);
      out.writeU32(0);
      out.writeU32(0);
      out.writeU32(0);
      out.writeU32(0);
      // The list goes out as its count followed by the ids. The seven zeros after it are still
      // part of the record and have to be there for an empty list too.
      out.writeU32(U32(c.allowed.size()));
      for (U32 id : c.allowed)
         out.writeU32(id);
      for (int i = 0; i < 7; ++i)
         out.writeU32(0);
      EquippedItem item;
      RecordStream in(out.bytes());
      item.read(in.stream());
      EXPECT_EQ(0u, in.remaining());
      EXPECT_EQ(c.expected, item.isAllowedFor(7)) << c.allowed.size();
   }
}

TEST_F(MatchRecords, EquippedItemScriptMethods)
{
   auto data = pvpData();
   data->registerObjects();
   // Only registered objects can be called through the console, and the group with the blade
   // belongs to data, so the message must outlive this reference.
   SimObject& blade = *data->mEquippedItems.getGroup()->at(0);
   EXPECT_EQ("9001", call(blade, "getItemId"));
   EXPECT_EQ("Blade", call(blade, "getItemName"));
   EXPECT_EQ("blade.png", call(blade, "getIcon"));
   EXPECT_EQ("250", call(blade, "getValue"));
}

TEST_F(MatchRecords, LootedItemFieldByField)
{
   RecordStream in(readFixture("lootedItem.bin", "matchdata"));
   auto item = std::make_unique<LootedItem>();
   item->read(in.stream());
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ(9001u, item->mItemId);
   EXPECT_EQ("fifth", item->mFifthText);
   EXPECT_TRUE(item->mLootFlag);
   EXPECT_EQ(2.5f, item->mValue);
   EXPECT_FALSE(item->mSoulbound); // the byte 2
   // The fields are compared before this line because item is null once it has been moved from;
   // later calls go through looted.
   LootedItem* looted = registered(std::move(item));
   EXPECT_EQ("Blade", call(*looted, "getItemName"));
   EXPECT_EQ("Sharp", call(*looted, "getItemDescription"));
   EXPECT_EQ("blade.png", call(*looted, "getItemIcon"));
   // This is the largest sixteen-bit value. Read as a signed number it would come out as -1.
   EXPECT_EQ("65535", call(*looted, "getItemCount")); // sixteen bits, unsigned
}

TEST_F(MatchRecords, ConditionArguments)
{
   auto made = std::make_unique<Condition>();
   made->mCondition = "hasUnits";
   // Arguments are counted from 0, so "1" is the second one, "3". An index outside the list gives
   // an empty text, while "x" is taken as 0 and gives "42".
   made->mArguments = {"42", "3"};
   Condition* condition = registered(std::move(made));
   EXPECT_EQ("hasUnits", call(*condition, "getCondition"));
   EXPECT_EQ("2", call(*condition, "getNumArguments"));
   for (auto [index, argument] : {std::pair{"1", "3"}, {"2", ""}, {"-1", ""}, {"x", "42"}})
      EXPECT_EQ(argument, call(*condition, "getArgument", index)) << index;
}

// --- action points
// --------------------------------------------------------------------------------

namespace
{
// The fixture has one record for each type from 0 to 15, in that order, so a point's index is also
// its type. The points come back unregistered, and a test can move single ones out to register
// them.
std::vector<std::unique_ptr<ActionPoint>> readActionPoints()
{
   RecordStream in(readFixture("actionPoints.bin", "matchdata"));
   std::vector<std::unique_ptr<ActionPoint>> points;
   for (U32 type = 0; type < 16; ++type)
   {
      points.push_back(std::make_unique<ActionPoint>());
      points.back()->read(in.stream());
   }
   EXPECT_EQ(0u, in.remaining());
   return points;
}
} // namespace

// Every type reads its own fields: each record of the fixture ends where
// the next begins, and the fields land where the type keeps them.
TEST_F(MatchRecords, ActionPointsOfEveryType)
{
   auto points = readActionPoints();
   for (U32 type = 0; type < 16; ++type)
   {
      // The common fields are alike in all records except the id and the name, which follow from
      // the type: type 3 has the id 203 and the name "AP203".
      const ActionPoint& p = *points[type];
      EXPECT_EQ(type, p.mType);
      EXPECT_EQ(200 + type, p.mActionPointId);
      EXPECT_EQ(10.5f, p.mX);
      EXPECT_EQ(-20.25f, p.mY);
      EXPECT_EQ(3.0f, p.mHeightOffset);
      EXPECT_EQ("AP" + std::to_string(200 + type), p.mName);
      EXPECT_EQ(4, p.mSplashOption);
      EXPECT_TRUE(p.mShowBuildingOnActivation);
   }
   // From here on the expectations pick fields particular to a type. Types 12 and 13 have none of
   // their own: they are covered by the common fields above and by the next record starting at the
   // right byte.
   EXPECT_EQ(601, points[0]->mAura.mModifierId);
   EXPECT_EQ(2, points[0]->mAura.mTeam);
   EXPECT_EQ(30u, points[1]->mSpawnInterval);
   EXPECT_EQ(5u, points[1]->mRemainingSpawns);
   EXPECT_EQ(16u, points[1]->mAura.mRadius);
   EXPECT_EQ(2u, points[2]->mPlayerId);
   EXPECT_EQ(3, points[2]->mAura.mApplyOn);
   EXPECT_TRUE(points[2]->mMoveCamera);
   EXPECT_EQ("wall.dts", points[3]->mShape);
   EXPECT_EQ(5000u, points[3]->mMaxDamage);
   EXPECT_EQ(30u, points[3]->mDefence);
   EXPECT_EQ(604, points[3]->mAura.mModifierId);
   EXPECT_EQ(120u, points[3]->mTimeLimit);
   EXPECT_EQ(1, points[3]->mAura.mTeam);
   EXPECT_EQ("", points[4]->mShape);
   EXPECT_EQ(90u, points[4]->mTimeLimit);
   EXPECT_EQ("flag.dts", points[5]->mShape);
   EXPECT_EQ(45u, points[5]->mTimeLimit);
   EXPECT_EQ(700u, points[5]->mCaptureValue);
   EXPECT_EQ(6, points[5]->mAura.mApplyOn);
   EXPECT_EQ("post.dts", points[6]->mShape);
   EXPECT_EQ(0, points[7]->mAura.mModifierId);
   EXPECT_EQ("tent.dts", points[8]->mShape);
   EXPECT_EQ(2u, points[8]->mHospitalTeam);
   EXPECT_EQ(15000u, points[9]->mCaptureTime);
   EXPECT_EQ(4.5f, points[9]->mRallyOffsetX);
   EXPECT_EQ(-6.5f, points[9]->mRallyOffsetY);
   EXPECT_EQ(20000u, points[10]->mCaptureTime);
   // Type 10 has a capture time like type 9, but no rally offset.
   EXPECT_EQ(0.0f, points[10]->mRallyOffsetX);
   EXPECT_EQ(1u, points[11]->mPlayerId);
   EXPECT_EQ(611, points[11]->mAura.mModifierId);
   EXPECT_EQ(8.5f, points[11]->mRallyOffsetY);
   EXPECT_EQ(40u, points[14]->mCivilianInterval);
   EXPECT_EQ(6u, points[14]->mCivilianCount);
   EXPECT_EQ("Heading", points[15]->mDialogHeading);
}

// Rotation "0 0 90" is a heading of pi/2 in every component; an empty scale
// is 1 1 1; numbers missing from a text are 0.
TEST_F(MatchRecords, ActionPointRotationScaleAndTexts)
{
   loadPhrases({{"gui_ok", "OK"}});
   auto points = readActionPoints();
   const F32 half = F32(M_PI) / 2.0f;
   // The x component is checked because it does not come from the first number of the text: that
   // is 0, while the heading of 90 degrees gives pi/2 here as well.
   EXPECT_FLOAT_EQ(half, points[0]->mRotation.x);
   EXPECT_FLOAT_EQ(half, points[0]->mRotation.z);
   EXPECT_EQ(1.0f, points[0]->mScale.z);
   EXPECT_EQ(0.0f, points[1]->mRotation.z); // "10 20": no third number
   EXPECT_EQ(2.0f, points[1]->mScale.x);
   EXPECT_EQ(3.0f, points[1]->mScale.y);
   // A missing number counts as 0 even in a scale. The default of 1 applies only when the whole
   // text is empty, so a scale with two numbers is flat in its third direction.
   EXPECT_EQ(0.0f, points[1]->mScale.z);
   std::vector<std::string> speakers;
   // In the fixture the speaker number of these points equals their type. Number 5 has no speaker
   // and gives an empty text, whereas 0 gives the word "None".
   for (U32 type = 0; type < 6; ++type) // speakers 0 to 5
      speakers.push_back(points[type]->getSpeakerText());
   EXPECT_EQ((std::vector<std::string>{"None", "Thaumarch", "Captain", "Speaker", "Civilian", ""}),
             speakers);
   // An empty button text is replaced by the phrase gui_ok, which is why that phrase is loaded at
   // the start.
   EXPECT_EQ("OK", points[15]->getButtonText()); // sent empty
}

// The rule reads its fields by type; it joins the simulation with its point
// and goes with it.
TEST_F(MatchRecords, ActivationRules)
{
   auto points = readActionPoints();
   // The rule belongs to its point, and this is only a view of it. A point without a rule, such as
   // the one of type 4, answers null, so callers have to check.
   const ActivationRule* rule = points[0]->getActivationRule();
   ASSERT_NE(nullptr, rule);
   EXPECT_EQ(100u, rule->mActionPointId);
   EXPECT_EQ(3u, rule->mRangeType);
   EXPECT_EQ(50.0f, rule->mRange);
   EXPECT_EQ(101u, rule->mSpawnedFromId);
   EXPECT_EQ(45u, points[1]->getActivationRule()->mTime);
   EXPECT_EQ(103u, points[2]->getActivationRule()->mSpawnedFromId);
   EXPECT_EQ(60u, points[2]->getActivationRule()->mTime);
   EXPECT_EQ(35.0f, points[3]->getActivationRule()->mRange);
   EXPECT_EQ(0u, points[3]->getActivationRule()->mSpawnedFromId);
   EXPECT_EQ(7u, points[7]->getActivationRule()->mActivationType);
   EXPECT_EQ(nullptr, points[4]->getActivationRule());

   // Registering the point registers its rule too, and only then can the rule's script methods be
   // called. points[0] is null from here on.
   ActionPoint* point = registered(std::move(points[0]));
   ActivationRule* registeredRule = point->getActivationRule();
   ASSERT_TRUE(registeredRule->isProperlyAdded());
   EXPECT_EQ("100", call(*registeredRule, "getActionPointId"));
   EXPECT_EQ("UnitInRange", call(*registeredRule, "getActivationType"));
   EXPECT_EQ("MobFromAP", call(*registeredRule, "getRangeType"));
   EXPECT_EQ("50", call(*registeredRule, "getRange"));
   EXPECT_EQ("101", call(*registeredRule, "getSpawnedFromId"));
   EXPECT_EQ("TimeFromStart",
             call(*registered(std::move(points[1]))->getActivationRule(), "getActivationType"));
   // This rule has the activation type 7, for which there is no word, so the script receives an
   // empty text and no error.
   EXPECT_EQ("", call(*registered(std::move(points[7]))->getActivationRule(), "getActivationType"));
   // The id is taken beforehand because the rule is deleted together with its point, and
   // registeredRule may not be used after that.
   U32 ruleId = registeredRule->getId();
   deleteObjects();
   EXPECT_EQ(nullptr, Sim::findObject(ruleId));
}

TEST_F(MatchRecords, ActionPointWithWrongMagicIsRefused)
{
   // The point is never registered, so it can live on the stack. Reading it has to end in an
   // exception with exactly this text.
   ActionPoint point;
   RecordStream in(readFixture("actionPointBadMagic.bin", "matchdata"));
   EXPECT_EQ("Action point package is corrupted", thrownText([&] { point.read(in.stream()); }));
}

// --- spawned squads
// ----------------------------------------------------------------------------------

TEST_F(MatchRecords, SpawnedSquadsFieldByField)
{
   RecordStream in(readFixture("spawnedSquads.bin", "matchdata"));
   SpawnedSquad plain;
   SpawnedMobSquad mob;
   SpawnedMobTemplate mobTemplate;
   SpawnedSpiritSquad spirit;
   SpawnedArmyUnitTemplate army;
   // Five classes read through the base class, each with its own read(), from one stream. The
   // order of this list is the order of the records in the fixture and cannot be changed alone.
   for (SpawnedSquad* squad :
        std::initializer_list<SpawnedSquad*>{&plain, &mob, &mobTemplate, &spirit, &army})
      squad->read(in.stream());
   EXPECT_EQ(0u, in.remaining());

   EXPECT_EQ(300u, plain.mSquadId);
   EXPECT_EQ(1u, plain.getOwnerPlayerId());
   EXPECT_EQ(42u, plain.mSquadTypeId);
   EXPECT_EQ((std::vector<U32>{77, 78}), plain.mAbilityIds);
   EXPECT_EQ(std::vector<U32>{501}, plain.mModifierIds);
   ASSERT_EQ(3u, plain.mUnits.size());
   EXPECT_EQ(3u, plain.mUnits[2].mUnitId);
   EXPECT_EQ(43u, plain.mUnits[2].mUnitTypeId);
   EXPECT_TRUE(plain.mOrdinary);
   EXPECT_EQ(nullptr, plain.getCustomization());

   EXPECT_EQ(0u, mob.getOwnerPlayerId()); // mobs belong to no player
   // The owner that was sent, 9, stays in the field, and only the getter answers 0 for a mob
   // squad. Code that needs the real owner of a squad has to ask the getter.
   EXPECT_EQ(9u, mob.mOwnerPlayerId);
   EXPECT_EQ(201u, mob.mActionPointId);
   EXPECT_TRUE(mob.mTeamSwapped);
   EXPECT_FALSE(mob.mSecondFlag); // the byte 2
   ASSERT_EQ(4u, mob.mOrders.size());
   const MobOrderRecord& patrol = mob.mOrders[0];
   EXPECT_EQ(MobOrderRecord::Patrol, patrol.mKind);
   EXPECT_EQ(25.0f, patrol.mRadius);
   EXPECT_TRUE(patrol.mFirstFlag);
   // A duration of 0 is replaced by 1000 in reading, while one that is given, like the 500 of the
   // second order, is kept as it is.
   EXPECT_EQ(1000.0f, patrol.mDuration); // 0 on the wire
   EXPECT_EQ(-1, patrol.mNewTeam);
   EXPECT_EQ(3, mob.mOrders[1].mNewTeam);
   EXPECT_TRUE(mob.mOrders[1].mTeamFlag);
   EXPECT_EQ(500.0f, mob.mOrders[1].mDuration);
   EXPECT_EQ((std::vector<std::pair<U32, U32>>{{1, 2}, {3, 4}}), mob.mOrders[2].mPoints);
   EXPECT_EQ(MobOrderRecord::Die, mob.mOrders[3].mKind);
   EXPECT_TRUE(mob.mOrders[3].mSecondFlag);
   EXPECT_EQ(0u, mob.mOrders[3].mTargetId);

   EXPECT_EQ(3u, mobTemplate.mTemplateId);
   EXPECT_EQ("Golem Pack", mobTemplate.mName);
   EXPECT_EQ(55u, mobTemplate.mValue);
   EXPECT_EQ(10.0f, mobTemplate.mStats.get(Thaumarchs::UnitStats::Stat(0)));
   EXPECT_FLOAT_EQ(0.2f, mobTemplate.mColour.blue);
   EXPECT_EQ(1.0f, mobTemplate.mColour.alpha);
   EXPECT_EQ(2.5f, mobTemplate.mValueB);
   EXPECT_EQ(4, mobTemplate.mValueD);
   EXPECT_EQ(7.5f, mobTemplate.mValueG);
   EXPECT_EQ(2u, mobTemplate.mLevel);
   ASSERT_EQ(2u, mobTemplate.mBehaviours.size());
   EXPECT_EQ(9u, mobTemplate.mBehaviours[0]->mType);
   EXPECT_EQ(70.0f, mobTemplate.mBehaviours[0]->mValue);
   EXPECT_EQ(1u, mobTemplate.mBehaviours[0]->mIndex);
   EXPECT_EQ(0.5f, mobTemplate.mBehaviours[1]->mValue);
   EXPECT_EQ(MobBehaviour::MaxIndex, mobTemplate.mBehaviours[1]->mIndex); // 9 is kept as 4

   // A squad that is not ordinary brings its customization with it; for the ordinary squad above
   // the getter answers null.
   EXPECT_FALSE(spirit.mOrdinary);
   ASSERT_NE(nullptr, spirit.getCustomization());
   EXPECT_EQ(2u, spirit.getCustomization()->patternIndex);
   EXPECT_EQ((std::vector<std::string>{"skin_a", "skin_b"}), spirit.getCustomization()->imageNames);

   // An ability id with all bits set is stored like any other. It is not dropped and does not
   // leave the list empty.
   EXPECT_EQ((std::vector<U32>{0xFFFFFFFF}), army.mAbilityIds);
   EXPECT_EQ(3u, army.mTemplateId);
   EXPECT_EQ("Veterans", army.mSquadName);
   EXPECT_EQ(80u, army.mValue);
   EXPECT_EQ(13u, army.mValueC);
   EXPECT_EQ(-14, army.mValueD);
   EXPECT_EQ(0.75f, army.mValueG);
}

TEST_F(MatchRecords, SpawnedSquadWithNegativeCounts)
{
   // A negative count has to be read as signed and taken as an empty list. As an unsigned number,
   // -1 would announce 4294967295 entries. The reading goes on behind each such count, so the
   // record is still used up to its end.
   RecordStream in(readFixture("spawnedSquadNegative.bin", "matchdata"));
   SpawnedSquad squad;
   squad.read(in.stream());
   EXPECT_EQ(0u, in.remaining());
   EXPECT_TRUE(squad.mAbilityIds.empty());
   EXPECT_TRUE(squad.mModifierIds.empty());
   EXPECT_TRUE(squad.mUnits.empty());
}

// --- strategic-location actions
// -----------------------------------------------------------------------

// Each record is read by the class of its kind; its name comes from the
// match afterwards: a unit's portrait from the owner's pool, a leader's from
// the registry, an upgrade's name from the owner's table.
TEST_F(MatchRecords, StrategicLocationActions)
{
   using namespace StrategicLocationActions;
   RecordStream in(readFixture("actions.bin", "matchdata"));
   std::vector<std::unique_ptr<ActionData>> actions;
   // The kind selects the class before any byte of the record is read, so this order has to follow
   // the fixture. Kind 7 gives the plain action, which has no subject and therefore never gets a
   // name.
   for (S32 kind : {7, 1, 2, 3})
   {
      actions.push_back(ActionData::create(kind));
      actions.back()->read(in.stream());
   }
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ(ActionData::Plain, actions[0]->mKind);
   EXPECT_EQ(61u, actions[0]->mActionId);
   EXPECT_EQ(0u, actions[0]->mSubjectId);
   EXPECT_EQ(42u, actions[1]->mSubjectId);
   EXPECT_EQ(-3, actions[2]->mState);
   EXPECT_EQ(7000u, actions[2]->mTime);
   EXPECT_EQ(21u, actions[3]->mSubjectId);

   Match match;
   // The message is a temporary that is gone after this statement, so the player's table has to be
   // copied out of it here. Player 2 gets neither upgrades nor a pool and serves for the failing
   // cases below.
   match.addPlayer(1).mUpgrades = pvpData()->mUpgradeTables.at(1);
   match.addPlayer(2);
   UnitType::registerType(makeUnitType(42));
   UnitType::registerType(makeUnitType(43));
   // The pool contains type 42 only. It is made without registered(), so the test deletes it
   // itself at the end.
   auto* pool = new Thaumarchs::UnitPool;
   ASSERT_TRUE(pool->registerObject());
   auto entry = std::make_shared<Thaumarchs::UnitPoolEntry>();
   entry->typeId = 42;
   entry->startUnits = 1;
   pool->addEntry(entry);
   match.getPlayer(1)->mUnitPool = pool;
   // Names are resolved only now because the records carry nothing but ids: the players, the pool
   // and the registered unit types all have to be in place first.
   for (auto& action : actions)
      action->resolveName(&match);
   EXPECT_EQ((std::vector<std::string>{"", "icon_pike", "icon_pike", "Palisade"}),
             (std::vector<std::string>{actions[0]->getName(), actions[1]->getName(),
                                       actions[2]->getName(), actions[3]->getName()}));
   // A unit of an owner without pool, an upgrade of an owner without it, an
   // upgrade id 0, no match: no name.
   struct Unresolved
   {
      // The first case separates the pool from the registry: type 42 is registered, yet player 2
      // has no pool, so the unit has no portrait. Upgrade 21 is missing from player 2's table and
      // id 0 from player 1's, and without a match even player 1's upgrade 21 stays nameless.
      S32 kind;
      U32 owner, subject;
      const Match* match;
   } unresolved[] = {
       {1, 2, 42, &match}, {3, 2, 21, &match}, {3, 1, 0, &match}, {3, 1, 21, nullptr}};
   for (const Unresolved& u : unresolved)
   {
      auto action = ActionData::create(u.kind);
      action->mOwnerPlayerId = u.owner;
      action->mSubjectId = u.subject;
      action->resolveName(u.match);
      EXPECT_EQ("", action->getName()) << u.kind << " " << u.owner << " " << u.subject;
   }
   pool->deleteObject();
}

// --- abilities
// --------------------------------------------------------------------------------------

// A description of any length comes back whole (no fixed-size copy).
TEST_F(MatchRecords, AbilityDescriptionOfAnyLength)
{
   AbilityRecord record;
   // The text is 303 characters long, more than a buffer of 256 could hold. The different ending
   // shows whether the last characters arrived.
   record.description = std::string(300, 'd') + "end";
   Ability* ability = registered(record.read());
   EXPECT_EQ(record.description, call(*ability, "getDescription"));
}
