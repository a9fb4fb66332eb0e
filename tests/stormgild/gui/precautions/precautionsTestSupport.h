// The setting of the precautions screen's tests: the assembly panes' window,
// data root and current match, a stand-in for the precautions frame
// ("GUI_Precautions": its perform and skip buttons, the turn and the chance
// rule's values), precautions and target records built in code, and the
// pages and panes shown on the canvas.
#pragma once

#include "../assembly/assemblyPaneSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/precautions/guiPrecautionsPointsProgress.h"
#include "stormgild/gui/precautions/guiPrecautionsTabFrame.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/precautions/precautionsFrameLink.h"

#include <memory>
#include <string>

namespace precautionsTest
{
using namespace Thaumarchs;
using namespace assemblyTest;
using GameServer::AbilityPrecaution;
using GameServer::ArmyPrecaution;
using GameServer::EquipmentPrecaution;
using GameServer::Precaution;

// What the pages ask of the precautions frame, set by the test.
class StandInFrame : public GuiControl, public PrecautionsFrameLink
{
public:
   GuiCallbackButton* getPerformButton() const override { return perform; }
   GuiCallbackButton* getSkipButton() const override { return skip; }
   bool isYourTurn() const override { return yourTurn; }
   F32 getPowerFactor() const override { return powerFactor; }
   F32 getCapPercent() const override { return capPercent; }

   SimObjectPtr<GuiCallbackButton> perform;
   SimObjectPtr<GuiCallbackButton> skip;
   bool yourTurn = true;
   F32 powerFactor = 0.0f;
   F32 capPercent = 0.0f;
};

// A script field's value ("" when unset).
inline std::string fieldOf(SimObject* object, const char* field)
{
   const char* value = object ? object->getDataField(StringTable::insert(field), nullptr) : nullptr;
   return value ? value : "";
}

class PrecautionsTest : public AssemblyPaneTest
{
protected:
   // The frame "GUI_Precautions" with its two buttons, the chance rule's
   // factor a and cap percentage.
   StandInFrame* showFrame(F32 a = 0.0f, F32 capPercent = 0.0f)
   {
      frame = show(new StandInFrame, Point2I(1024, 768), "GUI_Precautions");
      frame->powerFactor = a;
      frame->capPercent = capPercent;
      for (SimObjectPtr<GuiCallbackButton>* button : {&frame->perform, &frame->skip})
      {
         *button = new GuiCallbackButton;
         EXPECT_TRUE((*button)->registerObject());
         frame->addObject(*button);
      }
      return frame;
   }
   GuiPrecautionsTabFrame* showPage(const Point2I& extent = Point2I(768, 324))
   {
      return show(new GuiPrecautionsTabFrame(frame), extent);
   }
   GuiPrecautionsPointsProgress* showPointsBar(S32 maxPoints, S32 points)
   {
      auto* bar = show(new GuiPrecautionsPointsProgress, Point2I(350, 32), "GUI_P_PointsProgress");
      bar->setPoints(maxPoints, points);
      return bar;
   }

   // A registered precaution, deleted after the test.
   template <class P> P* made(P* precaution, const char* name, F32 cost, U8 targeting, F32 power = 10.0f)
   {
      precaution->mName = name;
      precaution->mIcon = std::string(name) + "_icon";
      precaution->mCost = cost;
      precaution->mTargeting = targeting;
      precaution->mPower = power;
      EXPECT_TRUE(precaution->registerObject());
      mMade.push_back(precaution);
      return precaution;
   }
   ArmyPrecaution* army(F32 kill, F32 disable, F32 debuff1 = 0.0f, F32 debuff2 = 0.0f,
                        U8 targeting = Precaution::Targeted, F32 power = 10.0f)
   {
      auto* precaution = made(new ArmyPrecaution, "Army", 5.0f, targeting, power);
      precaution->mKillProbability = kill;
      precaution->mDisableProbability = disable;
      precaution->mDebuff1Probability = debuff1;
      precaution->mDebuff1 = 41;
      precaution->mDebuff2Probability = debuff2;
      precaution->mDebuff2 = 42;
      return precaution;
   }
   AbilityPrecaution* abilityPrecaution(F32 disable, U8 targeting = Precaution::Targeted)
   {
      auto* precaution = made(new AbilityPrecaution, "Silence", 4.0f, targeting);
      precaution->mDisableProbability = disable;
      return precaution;
   }
   // Where the fixture unit type keeps its sort value: after five texts
   // (46 bytes) and its cost.
   static constexpr size_t kSortValueOffset = 48;

   // A unit type with a name, icon and sort value, deleted after the test.
   UnitType* unit(const std::string& name, S16 sortValue = 0)
   {
      std::vector<U8> bytes = records::readFixture("unitType.bin");
      bytes[kSortValueOffset] = U8(U16(sortValue) >> 8);
      bytes[kSortValueOffset + 1] = U8(U16(sortValue));
      records::RecordStream in(bytes);
      auto* type = new UnitType;
      type->read(in.stream());
      EXPECT_TRUE(type->registerObject());
      type->setUnitName(name);
      type->setUnitIcon(name + "_portrait");
      mMade.push_back(type);
      return type;
   }
   // An ability record with a value, deleted after the test.
   GameServer::Ability* abilityRecord(const std::string& name, S32 value)
   {
      records::AbilityRecord record;
      record.name = name;
      std::vector<U8> bytes = record.bytes();
      records::putS32(bytes, bytes.size() - 4, value);
      auto* ability = new GameServer::Ability;
      records::readWhole(bytes, *ability);
      EXPECT_TRUE(ability->registerObject());
      mMade.push_back(ability);
      return ability;
   }

   SimObjectPtr<StandInFrame> frame;
};
} // namespace precautionsTest
