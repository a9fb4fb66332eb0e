// A battle connection that ends on an error (a packet it cannot read, a
// datablock the host may not replace, a datablock cap passed) tells the
// player through the shipped battle scripts: the connection error box, in
// the language chosen, with phrases both language files carry.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "../../consoleTestSupport.h"
#include "../screenTestSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

using namespace screenTest;

namespace
{
class BattleConnectionError : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite()
   {
      Thaumarchs::GameServer::ServerCoupling::destroyInstance();
      stopConsoleAndSimulation();
   }
};

TEST_F(BattleConnectionError, ThePlayerIsToldInEitherLanguage)
{
   ScreenDataRoot root;
   ScreenWindow window;
   std::ifstream file(ScreenDataRoot::Shipped + "data/battle/battle.cs");
   const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   ASSERT_FALSE(script.empty());
   Con::evaluate(script.c_str(), false, "battle.cs");

   std::set<std::string> messages;
   for (const char* language : {"en", "de"})
   {
      ScreenDataRoot::useLanguage(language);
      auto* client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      SimObjectPtr<ThaumarchsConnection> host = ThaumarchsConnection::getBattleConnection();
      SimObjectPtr<ThaumarchsConnection> alive(client);

      client->onConnectionError("The server sent more than 4096 datablocks.");
      EXPECT_FALSE(alive) << "the connection ends";
      GuiMessageBox* box = shownBox();
      ASSERT_TRUE(box) << language;
      for (const char* id : {"network_connectionerror", "network_battleconnectionerror"})
      {
         const std::string text = LanguageParser::getInstance()->findPhrase(id);
         EXPECT_NE('!', text[0]) << id << " is missing in " << language;
      }
      EXPECT_EQ(LanguageParser::getInstance()->findPhrase("network_connectionerror"), titleOf(box));
      EXPECT_EQ(LanguageParser::getInstance()->findPhrase("network_battleconnectionerror"),
                messageOf(box));
      messages.insert(messageOf(box));
      box->deleteObject();
      if (host)
         host->deleteObject();
   }
   EXPECT_EQ(2u, messages.size()) << "each language says it in its own words";
}
} // namespace
