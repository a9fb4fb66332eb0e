// The combat display's tests' world: the soldier world's squads and units,
// the main panel "GUI_C_MainPanel" and the squad field "GUI_C_SquadField"
// made as the root frame makes them, a match on the game-server link when a
// test starts one, abilities of the match, and a stand-in battle view
// "PlayGui" (a script object) whose selection commands are logged in
// "$viewLog" instead of changing a selection.
#pragma once

#include "../../unit/soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiSquadButton.h"
#include "stormgild/gui/combat/guiSquadField.h"

#include <initializer_list>
#include <string>

class SquadHudWorld : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      eval("if (!isObject(GuiDefaultProfile)) new GuiControlProfile(GuiDefaultProfile);"
           "if (!isObject(gui_profile_default)) new GuiControlProfile(gui_profile_default);");
   }
   void SetUp() override
   {
      SoldierWorld::SetUp();
      panel = new Thaumarchs::GuiCombat;
      panel->setExtent(Point2I(800, 146));
      ASSERT_TRUE(panel->registerObject("GUI_C_MainPanel"));
      field = new Thaumarchs::GuiSquadField;
      field->setExtent(Point2I(438, 500));
      ASSERT_TRUE(field->registerObject("GUI_C_SquadField"));
      eval("$activeAbility = -1; $activePotion = -1; $caster = 0; $viewLog = \"\";"
           "new ScriptObject(PlayGui);"
           "function PlayGui::removeSquad(%this, %s) { $viewLog = $viewLog @ \"remove \" @ %s @ \";\"; }"
           "function PlayGui::selectSquadsLikeThis(%this, %s) { $viewLog = $viewLog @ \"keepType \" @ %s @ \";\"; }"
           "function PlayGui::selectOnly(%this, %s) { $viewLog = $viewLog @ \"only \" @ %s @ \";\"; }"
           "function PlayGui::setCommandState(%this, %s) { $viewLog = $viewLog @ \"state \" @ %s @ \";\"; }"
           "function PlayGui::setCurrentCursor(%this, %u, %a, %b) { $viewLog = $viewLog @ \"cursor \" @ %u @ \";\"; }"
           "function useAbility(%caster, %target, %at, %ability) {"
           " $viewLog = $viewLog @ \"use \" @ %target @ \" \" @ %at @ \";\"; }");
   }
   void TearDown() override
   {
      if (field)
         field->deleteObject();
      if (panel)
         panel->deleteObject();
      eval("PlayGui.delete();");
      SoldierWorld::TearDown();
      Thaumarchs::GameServer::ServerCoupling::destroyInstance();
   }

   Thaumarchs::GameServer::Match* startMatch(U16 localPlayer = 0)
   {
      auto* match = keep(new Thaumarchs::GameServer::Match);
      EXPECT_TRUE(match->registerObject());
      match->mLocalPlayerId = localPlayer;
      Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
      return match;
   }
   // An ability of the running match.
   Thaumarchs::GameServer::Ability* matchAbility(Thaumarchs::GameServer::Match* match, U32 id, U32 flags)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      Thaumarchs::GameServer::Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   // A registered set of the squads.
   SimSet* setOf(std::initializer_list<SimObject*> members)
   {
      auto* set = keep(new SimSet);
      EXPECT_TRUE(set->registerObject());
      for (SimObject* member : members)
         set->addObject(member);
      return set;
   }
   Thaumarchs::GuiSquadButton* button(U32 index) const { return field->getButton(index); }
   Thaumarchs::GuiActionField* actionField() const { return panel->getActionField(); }
   static std::string viewLog()
   {
      const std::string log = Con::getVariable("$viewLog");
      Con::setVariable("$viewLog", "");
      return log;
   }

   SimObjectPtr<Thaumarchs::GuiCombat> panel;
   SimObjectPtr<Thaumarchs::GuiSquadField> field;
};
