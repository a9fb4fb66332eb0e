// The match start window as the game server's offer reaches it: the rows
// and stripes of the comparison, the countdown on the simulation clock, a
// second offer over the first, and the play and refuse buttons' frames
// against fixtures made from the frame layout.
#include "../lobbyTestSupport.h"

#include "../../../core/consoleCapture.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/lobby/panes/guiPvpMatchInit.h"

using namespace lobbyTest;

namespace
{
// Builds the expected time-left line from the phrase table instead of a fixed text, so the checks
// hold in whichever language is active. countdown(9) puts 9 into the ranked phrase; with unranked
// set the same number goes into the other phrase.
std::string countdown(S32 seconds, bool unranked = false)
{
   LocalizedText line(LanguageParser::getInstance(),
                      unranked ? "match_window_timeleft_unranked" : "match_window_timeleft");
   line.addIntArg(seconds);
   return line.format();
}

class MatchStartWindowTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      // The base fixture comes first, then the fake chat is linked. The link is a pointer to a
      // member of this fixture, so TearDown has to clear it while that member still exists.
      LobbyTest::SetUp();
      ServerCoupling::setChatLink(&chat);
   }
   void TearDown() override
   {
      ServerCoupling::setChatLink(nullptr);
      LobbyTest::TearDown();
   }
   // Logs in, opens the lobby and lets the server offer a battle.
   GuiPvpMatchInit* offer(const std::string& fields)
   {
      // Only the first offer of a test logs in and opens the lobby. While a match is held, a
      // further offer goes straight to the lobby already open, which is what lets a test lay a
      // second offer over the first.
      if (!coupling()->getMatch())
      {
         logIn();
         openLobby();
      }
      GuiPvpMatchInit* window = findMatchStartWindow();
      if (!window)
         return nullptr;
      // Remembers the match held before the command, because with an earlier offer getMatch() is
      // already set and a plain null check would end the wait too soon. The SimObjectPtr turns
      // null if the old match is deleted, so a new match at the same address still counts as
      // different.
      SimObjectPtr<GameServer::Match> before = coupling()->getMatch();
      server->command("send match_info " + fields);
      pumpUntil([&] { return coupling()->getMatch() && coupling()->getMatch() != before; });
      // A hidden window is reported as null too, so one ASSERT_NE in the caller covers both a
      // missing window and an offer that did not show it.
      return window->isVisible() ? window : nullptr;
   }

   FakeChat chat;
};

TEST_F(MatchStartWindowTest, OfferFillsElevenRowsWithStripesOnTheOddOnes)
{
   GuiPvpMatchInit* window = offer("seconds=30 me=Ann opponent=<color:ff0000>Bo my_race=1 opponent_race=3 "
                                   "my_rating=1200 opponent_rating=900");
   ASSERT_NE(nullptr, window);
   EXPECT_EQ(phrase("lobby_heading_battle"), textOf(window->getHeading()));
   const auto& rows = window->getRows();
   ASSERT_EQ(11u, rows.size());
   for (size_t r = 0; r < rows.size(); ++r)
   {
      // Rows count from 0, so the stripes belong to rows 1, 3, 5, 7 and 9, five among eleven.
      EXPECT_EQ(r % 2 == 1, rows[r].stripe != nullptr) << "row " << r;
      ASSERT_NE(nullptr, rows[r].label.getObject());
      // Rows are 15 apart: the label of row 0 is at y 100 and that of row 10 at 250. Both value
      // columns sit one pixel lower than the label.
      EXPECT_EQ(Point2I(40, 100 + S32(r) * 15), rows[r].label->getPosition()) << "row " << r;
      EXPECT_EQ(Point2I(180, 101 + S32(r) * 15), rows[r].localValue->getPosition());
      EXPECT_EQ(Point2I(287, 101 + S32(r) * 15), rows[r].opponentValue->getPosition());
   }
   // The stripe of row 1 starts at 100 + 15 = 115 and is as high as the row pitch, so it fills its
   // row without reaching into the next.
   EXPECT_EQ(RectI(30, 115, 330, 15),
             RectI(rows[1].stripe->getPosition(), rows[1].stripe->getExtent()));
   EXPECT_EQ("<color:ff9000>" + phrase("playerinfo_name"), textOf(rows[0].label));
   EXPECT_EQ("<color:ff9000>Ann", textOf(rows[0].localValue));
   // Markup in a name is shown, not obeyed.
   EXPECT_EQ("<color:ff9000>" + neutraliseMLText("<color:ff0000>Bo"), textOf(rows[0].opponentValue));
   EXPECT_NE("<color:ff9000><color:ff0000>Bo", textOf(rows[0].opponentValue));
   EXPECT_EQ("<color:efd783>" + phrase("playerinfo_titles"), textOf(rows[2].label));
   EXPECT_EQ("", textOf(rows[2].localValue));
   EXPECT_EQ("", textOf(rows[3].label));
   EXPECT_EQ("<color:ea3f3f>1200", textOf(rows[5].localValue));
   EXPECT_EQ("<color:ea3f3f>900", textOf(rows[5].opponentValue));
   EXPECT_EQ("", textOf(rows[6].label));
   EXPECT_EQ("<color:4bbd2d>" + phrase("playerinfo_eras"), textOf(rows[10].label));
   // Scripts find the match through this variable, which holds the object's id as text. Refusing
   // the offer has to empty it again.
   EXPECT_EQ(std::to_string(coupling()->getMatch()->getId()), std::string(Con::getVariable("$NewMatch")));
   // Play at the box's bottom right, refuse directly left of it.
   PlayButton* play = window->getPlayButton();
   RefuseButton* refuse = window->getRefuseButton();
   // The play button ends 8 before x 390: if it were 100 wide it would start at 282.
   EXPECT_EQ(390 - play->getExtent().x - 8, play->getPosition().x);
   EXPECT_EQ(play->getPosition().x - refuse->getExtent().x, refuse->getPosition().x);
   EXPECT_EQ(Point2I(205, 105), window->getBox()->getPosition());
   EXPECT_TRUE(window->isTickPending());
}

// The versus word lies between the two portraits (80 x 80 pictures), as
// wide as its font draws it, in each language; everything inside the box.
TEST_F(MatchStartWindowTest, TheVersusWordLiesBetweenThePortraitsInEachLanguage)
{
   // The first rectangle is taken by value because intersect() clips the object it is called on; a
   // reference would change the caller's rectangle between two checks.
   const auto overlap = [](RectI a, const RectI& b) { return a.intersect(b); };
   for (const char* language : {"en", "de"})
   {
      SCOPED_TRACE(language);
      // The language is switched before the offer, so the texts the offer fills in come from the
      // new phrase table. The second round lays its offer over the match of the first.
      ScreenDataRoot::useLanguage(language);
      GuiPvpMatchInit* window = offer("seconds=30 me=Ann opponent=Bo my_race=1 opponent_race=3");
      ASSERT_NE(nullptr, window);
      GuiMLTextCtrl* versus = window->getVersusText();
      ASSERT_NE(nullptr, versus);
      EXPECT_EQ(phrase("lobby_vs"), textOf(versus));
      GFont* font = versus->getControlProfile()->mFont.getObject();
      ASSERT_NE(nullptr, font);
      const RectI word(versus->getPosition(), versus->getExtent());
      EXPECT_GE(word.extent.x, S32(font->getStrWidth(reinterpret_cast<const UTF8*>(phrase("lobby_vs").c_str()))));
      const RectI local(window->getLocalPortraitAt(), Point2I(80, 80));
      const RectI opponent(window->getOpponentPortraitAt(), Point2I(80, 80));
      const RectI box(Point2I(0, 0), window->getBox()->getExtent());
      EXPECT_FALSE(overlap(word, local)) << word.point.x << " " << local.point.x;
      EXPECT_FALSE(overlap(word, opponent)) << word.point.x + word.extent.x << " " << opponent.point.x;
      for (const RectI& part : {word, local, opponent})
      {
         RectI inside = part;
         // Clipping a part to the box must leave it unchanged, which proves that it lies wholly
         // inside. A portrait at x 320 in a box 390 wide would shrink from 80 to 70 and fail the
         // comparison.
         EXPECT_TRUE(inside.intersect(box) && inside == part) << part.point.x << " " << part.extent.x;
      }
   }
   ScreenDataRoot::useLanguage("en");
}

TEST_F(MatchStartWindowTest, CountdownTicksEverySecondAndStopsAtZero)
{
   struct Case
   {
      const char* fields;
      bool unranked;
   };
   // Both cases have to stand at 0 after one tick: 1 counts down to it, and 0 must not go on to
   // -1. The second case also switches to the unranked phrase.
   for (const Case& c : {Case{"seconds=1", false}, Case{"seconds=0 unranked=1", true}})
   {
      GuiPvpMatchInit* window = offer(c.fields);
      ASSERT_NE(nullptr, window) << c.fields;
      EXPECT_EQ(c.unranked, window->isUnranked());
      // The text stays empty until the first tick writes it, one second after the offer.
      EXPECT_EQ("", textOf(window->getTimeLeftText()));
      pumpFor(1000);
      EXPECT_EQ(countdown(0, c.unranked), textOf(window->getTimeLeftText())) << c.fields;
      EXPECT_EQ(0, window->getSecondsLeft());
      EXPECT_FALSE(window->getRefuseButton()->isActive());
      EXPECT_TRUE(window->getPlayButton()->isActive());
      EXPECT_FALSE(window->isTickPending());
   }
   // The countdown before this one ran out and left the refuse button inactive, so a new offer has
   // to activate it again.
   GuiPvpMatchInit* window = offer("seconds=3");
   ASSERT_NE(nullptr, window);
   EXPECT_TRUE(window->getRefuseButton()->isActive());
   pumpFor(1000);
   EXPECT_EQ(countdown(2), textOf(window->getTimeLeftText()));
   EXPECT_TRUE(window->isTickPending());
}

// A second offer while the first still shows counts once a second and
// shows one set of rows.
TEST_F(MatchStartWindowTest, SecondOfferReplacesTheFirst)
{
   GuiPvpMatchInit* window = offer("seconds=10");
   ASSERT_NE(nullptr, window);
   // Half a second passes before the second offer. A tick left over from the first would fire 500
   // ms into the next wait and the new one at 1000 ms, so the text would read 8 where 9 is
   // expected.
   pumpFor(500);
   ASSERT_EQ(window, offer("seconds=10 opponent=Cy"));
   EXPECT_EQ(11u, window->getRows().size());
   // Stripes are the bitmap controls directly in the box. Rows kept from the first offer would
   // double the count to 10.
   size_t stripes = 0;
   for (U32 i = 0; i < window->getBox()->size(); ++i)
      if (dynamic_cast<GuiBitmapCtrl*>(window->getBox()->getChild(i)))
         ++stripes;
   EXPECT_EQ(5u, stripes);
   pumpFor(1000);
   EXPECT_EQ(countdown(9), textOf(window->getTimeLeftText()));
   pumpFor(1000);
   EXPECT_EQ(countdown(8), textOf(window->getTimeLeftText()));
}

TEST_F(MatchStartWindowTest, PlaySendsTheAcceptanceOnce)
{
   GuiPvpMatchInit* window = offer("seconds=30");
   ASSERT_NE(nullptr, window);
   click(window->getPlayButton());
   EXPECT_EQ(fixtureFrame("lobby", "match_accept.bin"), server->waitFor("FRAME 41", pump));
   EXPECT_FALSE(window->getPlayButton()->isActive());
   EXPECT_TRUE(window->getRefuseButton()->isActive());
   // The first acceptance was already taken by waitFor(), so the empty list below means that this
   // second click sent no further frame.
   click(window->getPlayButton());
   EXPECT_EQ(std::vector<std::string>{}, framesSentSoFar("41"));
}

TEST_F(MatchStartWindowTest, RefuseInTheFirstSecondClosesAndCancels)
{
   GuiPvpMatchInit* window = offer("seconds=30");
   ASSERT_NE(nullptr, window);
   // Earlier calls are dropped so that the chat status found below can only come from the refusal.
   calls().clear();
   click(window->getRefuseButton());
   EXPECT_EQ(fixtureFrame("lobby", "match_cancel.bin"), server->waitFor("FRAME 6", pump));
   EXPECT_FALSE(window->isVisible());
   EXPECT_EQ(std::string(), Con::getVariable("$NewMatch"));
   EXPECT_EQ(nullptr, coupling()->getMatch());
   EXPECT_TRUE(window->getRows().empty());
   EXPECT_FALSE(window->isTickPending());
   EXPECT_TRUE(hasCall("chatStatus(1)"));
   // Waits longer than one tick: a countdown still scheduled after closing would write into the
   // time-left text.
   pumpFor(1500);
   EXPECT_EQ("", textOf(window->getTimeLeftText()));
   // No row, label or stripe is left in the box.
   for (U32 i = 0; i < window->getBox()->size(); ++i)
      EXPECT_EQ(nullptr, dynamic_cast<GuiBitmapCtrl*>(window->getBox()->getChild(i)));
}

TEST_F(MatchStartWindowTest, ClosingWhileAwayKeepsTheAwayStatus)
{
   GuiPvpMatchInit* window = offer("seconds=30");
   ASSERT_NE(nullptr, window);
   GuiAFKButton* away = findLobby()->getTopPanel()->getAfkButton();
   ASSERT_NE(nullptr, away);
   away->setPressed(true);
   calls().clear();
   server->command("send match_cancel reason=gone");
   ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); }));
   EXPECT_TRUE(away->isPressed());
   // With the away button pressed, closing reports status 9, where the refusal test without it
   // expects 1.
   EXPECT_TRUE(hasCall("chatStatus(9)"));
}
} // namespace

// Refusing an offer ends the match on the script side (the shipped scripts)
// and leaves the lobby as it was: its home island shown, the login valid.
// A cancel the server sends shows its reason under the phrase of the
// player's language.
TEST_F(MatchStartWindowTest, RefusingKeepsTheIslandAndTheLoginAndACancelShowsItsReason)
{
   // The shipped script is loaded before any offer, so the calls made when a match ends find their
   // functions. The console check below looks for the message the engine prints when they do not.
   Con::evaluate(readText(ScreenDataRoot::Shipped + "data/battle/battle.cs").c_str());
   logIn();
   ASSERT_NE(nullptr, openLobby());
   auto offerNow = [&]() -> GuiPvpMatchInit*
   {
      server->command("send match_info seconds=30");
      // Waiting for any match is enough here, since each round ends its match before the next
      // offer is sent.
      if (!pumpUntil([] { return coupling()->getMatch() != nullptr; }))
         return nullptr;
      GuiPvpMatchInit* window = findMatchStartWindow();
      return window && window->isVisible() ? window : nullptr;
   };
   struct Case
   {
      const char* language;
      const char* caption;
   };
   for (const Case& c : {Case{"en", "Match cancelled"}, Case{"de", "Partie abgebrochen"}})
   {
      SCOPED_TRACE(c.language);
      ScreenDataRoot::useLanguage(c.language);
      GuiPvpMatchInit* window = offerNow();
      ASSERT_NE(nullptr, window);
      // Set by hand so that the check after the refusal shows whether ending the match reset it.
      Con::setBoolVariable("$ServerCoupling::loginOK", true);
      GuiPveIslandCtrl* island = GuiPveIslandCtrl::findInstance();
      ASSERT_NE(nullptr, island);
      const U32 clears = island->getSceneClears();
      {
         ConsoleCapture console;
         click(window->getRefuseButton());
         EXPECT_EQ(nullptr, coupling()->getMatch());
         for (const auto& [level, line] : console.all())
            EXPECT_EQ(std::string::npos, line.find("Unknown command")) << line;
      }
      EXPECT_TRUE(server->waitFor("FRAME 6 ", pump).rfind("FRAME 6 ", 0) == 0);
      EXPECT_EQ(clears, island->getSceneClears()) << "the home island was cleared";
      EXPECT_TRUE(Con::getBoolVariable("$ServerCoupling::loginOK"));

      ASSERT_NE(nullptr, offerNow());
      server->command("send match_cancel reason=Your%20rival%20left");
      ASSERT_TRUE(pumpUntil([] { return shownBox() != nullptr; }));
      EXPECT_EQ(nullptr, coupling()->getMatch());
      EXPECT_EQ(c.caption, titleOf(shownBox()));
      EXPECT_EQ("Your rival left", messageOf(shownBox()));
      // The box is removed so that the wait in the next round cannot be met by the box of this
      // one.
      shownBox()->deleteObject();
      EXPECT_EQ(clears, island->getSceneClears());
   }
}
