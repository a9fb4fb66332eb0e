// Players and items whose datablock a script deletes: the delete
// notification leaves them without one, the typed pointer included, and
// they tick, blend, advance, pack and read updates on without it. A script
// the datablock runs in the middle of a tick may delete it too.
#include "playerTestSupport.h"

#include "../gameObjectSteps.h"

namespace
{
using PlayerDataBlockLoss = PlayerWorld;

TEST_F(PlayerDataBlockLoss, ADeletedDataBlockLeavesNoTypedPointerBehind)
{
   struct Case
   {
      const char* dataClass;
      bool ghost;
   } cases[] = {{"PlayerData", false}, {"PlayerData", true}, {"ItemData", false}, {"ItemData", true}};
   S32 made = 0;
   for (const Case& c : cases)
   {
      const std::string name = std::string("Lost") + c.dataClass + std::to_string(made++);
      eval(std::string("datablock ") + c.dataClass + "(" + name +
           ") { shapeFile = \"common/shapes/playerTest.dts\"; boundingBox = \"0.5 0.5 2\"; };");
      auto* data = dynamic_cast<GameBaseData*>(Sim::findObject(name.c_str()));
      ASSERT_TRUE(data) << name;
      GameBase* object = nullptr;
      if (std::string(c.dataClass) == "PlayerData")
         object = makePlayer(name.c_str(), Point3F(0, 0, 10), c.ghost);
      else
      {
         Item* item = c.ghost ? new GhostItem : new Item;
         item->setDataBlock(data);
         EXPECT_TRUE(item->registerObject());
         object = keep(item);
      }
      auto* player = dynamic_cast<Player*>(object);
      auto* item = dynamic_cast<Item*>(object);
      ASSERT_EQ(data, player ? static_cast<GameBaseData*>(player->getPlayerData())
                             : static_cast<GameBaseData*>(item->getItemData()));

      eval(name + ".delete();");
      EXPECT_EQ(nullptr, object->getDataBlock()) << name;
      EXPECT_EQ(nullptr, player ? static_cast<GameBaseData*>(player->getPlayerData())
                                : static_cast<GameBaseData*>(item->getItemData()))
          << name;
      runGameObjectSteps(object);
      if (player)
         EXPECT_EQ(" ", eval(std::string("return ") + object->getIdString() +
                             ".getDamageLocation(\"0 0 1\");"));
   }
}

TEST_F(PlayerDataBlockLoss, AScriptOfTheTickMayDeleteThePlayersDataBlock)
{
   eval("datablock PlayerData(DoomedPlayer) { shapeFile = \"common/shapes/playerTest.dts\";"
        " boundingBox = \"0.5 0.5 2\"; };"
        "function DoomedPlayer::animationDone(%db, %obj) { $doomed = %obj; %db.delete(); }");
   PlayerProbe* player = makePlayer("DoomedPlayer", Point3F(0, 0, 10));
   player->setActionThread(2, true, false, false, false, false);
   // The action ends on the fourth tick, which runs "animationDone".
   for (int i = 0; i < 6; ++i)
      player->simulateTick(nullptr);
   EXPECT_EQ(player->getIdString(), eval("return $doomed;"));
   EXPECT_EQ(nullptr, player->getPlayerData());
   runGameObjectSteps(player);
}
} // namespace
