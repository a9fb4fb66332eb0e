/*
 * Builds the controls of the battle offer once and refills them for every offer. An offer enters
 * through setupFromMatch, which picks the two players and hands them to showPlayers; that ends the
 * old countdown, replaces the rows, loads the portraits and posts the first tick. Each tick posts
 * the next until the seconds run out, while closeWindow cancels the tick, deletes the rows, hides
 * the window and sets the chat status. Creating controls and setting texts can run scripts that
 * delete the window or its parts, so pointers are held as SimObjectPtr and tested again after such
 * calls. The portraits are no child controls: onRender draws them at the places layoutVersus works
 * out.
 */
#include "stormgild/gui/lobby/panes/guiPvpMatchInit.h"

#include "console/console.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPvpMatchInit);

namespace
{
const char* const kMatchButtonBitmap = "vexa/client/gui/images/button";
const char* const kStripeBitmap = "vexa/client/ui/mainMenu/dark";
const char* const kPortraitBase = "vexa/client/gui/lobby/images/race_portrait_";
// Places inside the box. The local picture ends at 180 + 80 = 260, so 30 pixels are left before
// the opponent's at 290; layoutVersus widens this gap when the word needs more.
const Point2I kLocalPortraitAt(180, 20);
const Point2I kOpponentPortraitAt(290, 20);
// The portraits' pictures are this wide; the versus word keeps this far
// from each.
constexpr S32 kPortraitWidth = 80;
constexpr S32 kVersusMargin = 4;
// Added to RowX 40 these give columns at 180 and 287, so the values stand under the portraits as
// long as those are at their default places.
constexpr S32 kLocalColumn = 140;
constexpr S32 kOpponentColumn = 247;
// Inset on both sides: in a box 390 wide a stripe runs from 30 to 360.
constexpr S32 kStripeX = 30;

// A cell: the colour tag and the text, or nothing at all for an empty text.
std::string cell(const char* colour, const std::string& text)
{
   return text.empty() ? std::string() : colour + text;
}

std::string number(S64 value)
{
   return std::to_string(value);
}

void refreshCaption(GuiDynamicButton* button)
{
   if (button)
      button->setText(button->getText());
}
} // namespace

GuiPvpMatchInit* findMatchStartWindow()
{
   return GameServer::findScreen<GuiPvpMatchInit>("MatchStartWindow");
}

// --- building ------------------------------------------------------------------------------------

bool GuiPvpMatchInit::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Building a child may run a script that deletes this window; self then turns null, where this
   // would dangle.
   SimObjectPtr<GuiPvpMatchInit> self = this;
   const Point2I screen = currentScreenSize();
   resize(Point2I(0, 0), screen);

   auto* background = new GuiControl;
   background->resize(Point2I(0, 0), screen);
   mBackground = buildScreenChild<GuiControl>(
       this, background, nullptr, {{"profile", "gui_profile_messagebox_background"}});
   if (!self)
      return false;

   auto* box = new GuiResizableBox;
   // Centred by half sizes: on a 1024 x 768 screen the corner is at (512 - 195, 384 - 195) = (317,
   // 189).
   box->resize(Point2I(screen.x / 2 - BoxSize / 2, screen.y / 2 - BoxSize / 2),
               Point2I(BoxSize, BoxSize));
   mBox = buildScreenChild<GuiResizableBox>(
       this, box, nullptr,
       {{"profile", "gui_profile_transparent_background"},
        {"Background", "vexa/client/gui/images/innerbg"}});
   // Each part's scripts may delete this pane or the box: the box is read
   // again from its safe pointer before each part goes into it.
   auto boxLeft = [&]() -> GuiResizableBox* { return self ? mBox.getObject() : nullptr; };
   // Without the box there is nothing to put the parts into, so building stops. The result is
   // still true while the window lives: the other methods test mBox and the part pointers for
   // null.
   if (!boxLeft())
      return self != nullptr;

   auto* heading = new GuiMLTextCtrl;
   heading->resize(Point2I(40, 32), Point2I(250, 30));
   mHeading = buildScreenChild<GuiMLTextCtrl>(boxLeft(), heading, nullptr,
                                              {{"profile", "GuiLargeMLTextProfile"}});
   if (!boxLeft())
      return self != nullptr;
   setPaneMarkup(mHeading, screenPhrase("lobby_heading_battle"));
   if (!boxLeft())
      return self != nullptr;

   auto* versus = new GuiMLTextCtrl;
   // A first place only. layoutVersus sets x, width and height from the measured word and keeps
   // just the y of 32.
   versus->setPosition(Point2I(260, 32));
   mVersusText = buildScreenChild<GuiMLTextCtrl>(boxLeft(), versus, nullptr,
                                                 {{"profile", "GuiLargeMLTextProfile"}});
   if (!boxLeft())
      return self != nullptr;
   setPaneMarkup(mVersusText, screenPhrase("lobby_vs"));
   if (!boxLeft())
      return self != nullptr;
   layoutVersus();

   // Caption and place of this button come with each offer, from showPlayers.
   mPlayButton = buildScreenChild<PlayButton>(boxLeft(), new PlayButton, nullptr,
                                              {{"Bitmap", kMatchButtonBitmap}});
   if (!boxLeft())
      return self != nullptr;
   auto* refuse = new RefuseButton;
   mRefuseButton = buildScreenChild<RefuseButton>(boxLeft(), refuse, nullptr,
                                                  {{"Bitmap", kMatchButtonBitmap}});
   if (RefuseButton* button = mRefuseButton)
   {
      button->setText(screenPhrase("lobby_refuse_pvp_game").c_str());
      // Looked up again, in case setting the caption deleted the button. The place holds until
      // showPlayers puts refuse next to play.
      if (RefuseButton* still = mRefuseButton)
         still->setPosition(Point2I(8, BoxSize - still->getExtent().y - 3));
   }
   if (!boxLeft())
      return self != nullptr;

   auto* timeLeft = new GuiMLTextCtrl;
   // No place yet: tickCountdown sets it after each layout, because it depends on the size of the
   // line shown.
   timeLeft->setExtent(Point2I(250, 15));
   mTimeLeftText = buildScreenChild<GuiMLTextCtrl>(
       boxLeft(), timeLeft, nullptr, {{"profile", "gui_profile_small_ml_text"}, {"lineSpacing", "2"}});
   return self != nullptr;
}

void GuiPvpMatchInit::onRemove()
{
   // Cancelled before the parts are deleted, so no countdown event is left over for them.
   cancelTick();
   deleteParts(mHeading, mPlayButton, mRefuseButton, mTimeLeftText, mBackground);
   clearRows();
   mLocalPortrait = nullptr;
   mOpponentPortrait = nullptr;
   Parent::onRemove();
}

// Starts from the default places on each call, so the spread of an earlier, longer word does not
// add up. A word 41 wide needs 41 + 8 = 49 of the 30 pixels, a spread of 19: the local portrait
// moves 9 left to 171, the opponent's 10 right to 300. The middle is then (251 + 300) / 2 = 275
// and the word starts at 255, 4 pixels from the local picture.
void GuiPvpMatchInit::layoutVersus()
{
   mLocalPortraitAt = kLocalPortraitAt;
   mOpponentPortraitAt = kOpponentPortraitAt;
   GuiMLTextCtrl* versus = mVersusText;
   GuiControlProfile* profile = versus ? versus->getControlProfile() : nullptr;
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   // Without a font the word cannot be measured: the portraits keep their default places and the
   // word stays where it was.
   if (!font)
      return;
   const std::string word = screenPhrase("lobby_vs");
   const S32 width = S32(font->getStrWidth(reinterpret_cast<const UTF8*>(word.c_str())));
   const S32 gap = kOpponentPortraitAt.x - (kLocalPortraitAt.x + kPortraitWidth);
   // Never negative, so a short word does not pull the portraits together; up to 22 pixels fit the
   // gap with both margins.
   const S32 spread = std::max(0, width + 2 * kVersusMargin - gap);
   mLocalPortraitAt.x -= spread / 2;
   mOpponentPortraitAt.x += spread - spread / 2;
   const S32 middle = (mLocalPortraitAt.x + kPortraitWidth + mOpponentPortraitAt.x) / 2;
   versus->resize(Point2I(middle - width / 2, versus->getPosition().y),
                  Point2I(width + 1, S32(font->getHeight())));
}

// Repeats the part of onAdd that depends on the screen size. The box keeps its size, and the parts
// in it move along because their places are relative to it.
void GuiPvpMatchInit::layout()
{
   const Point2I screen = currentScreenSize();
   resize(Point2I(0, 0), screen);
   if (GuiControl* background = mBackground)
      background->resize(Point2I(0, 0), screen);
   if (GuiResizableBox* box = mBox)
      box->setPosition(Point2I(screen.x / 2 - BoxSize / 2, screen.y / 2 - BoxSize / 2));
}

// --- the offer -----------------------------------------------------------------------------------

void GuiPvpMatchInit::setupFromMatch(GameServer::Match* match)
{
   if (!match)
      return;
   SimObjectPtr<GuiPvpMatchInit> self = this;
   for (GuiDynamicButton* button :
        {static_cast<GuiDynamicButton*>(mPlayButton), static_cast<GuiDynamicButton*>(mRefuseButton)})
      if (button)
      {
         // An earlier offer may have left them inactive: pressing play switches play off, and a
         // countdown that ran out switches refuse off.
         button->setActive(true);
         refreshCaption(button);
      }
   // The opponent is the last player of the ids 1..n other than the local one.
   GameServer::MatchPlayer* opponent = nullptr;
   const U16 count = U16(match->mPlayers.size());
   // Ids count from 1. When the local player is the only one, opponent stays null and showPlayers
   // is not called.
   for (U16 id = 1; id <= count; ++id)
      if (id != match->mLocalPlayerId)
         opponent = match->getPlayer(id);
   GameServer::MatchPlayer* local = match->getPlayer(match->mLocalPlayerId);
   // Set before the players are tested, so the variable names the match even when there are not
   // two players to show.
   Con::setVariable("$NewMatch", match->getIdString());
   if (self && opponent && local)
      showPlayers(opponent, local, *match);
}

// Returns before it changes anything when a player or a player's info is missing, so an offer
// already shown then stays as it is. Otherwise the old tick and rows go first, and the countdown
// starts last, once the window is visible.
void GuiPvpMatchInit::showPlayers(GameServer::MatchPlayer* opponent, GameServer::MatchPlayer* local,
                                  GameServer::Match& match)
{
   if (!opponent || !local || !opponent->mInfo || !local->mInfo)
      return;
   SimObjectPtr<GuiPvpMatchInit> self = this;
   // A new offer replaces whatever the last one left.
   cancelTick();
   clearRows();
   // clearRows leaves the count alone. The eleven rows of the last offer would otherwise make the
   // new ones start at 100 + 11 * 15 = 265.
   mRowCount = 0;
   mUnranked = match.mUnranked;
   // The count of an earlier offer is not this one's.
   setPaneMarkup(mTimeLeftText, "");
   setPaneMarkup(mHeading, screenPhrase(mUnranked ? "lobby_heading_unranked" : "lobby_heading_battle"));
   // The word of the language now shown, laid out between the portraits.
   setPaneMarkup(mVersusText, screenPhrase("lobby_vs"));
   layoutVersus();

   const GameServer::UserInfo& mine = *local->mInfo;
   const GameServer::UserInfo& theirs = *opponent->mInfo;
   const std::vector<std::string> myTitles = local->getTitles();
   const std::vector<std::string> theirTitles = opponent->getTitles();
   // An index past the end gives an empty text, so a player with one title has blank cells in the
   // second and third title row. The rows are added all the same, which keeps those below at fixed
   // places.
   auto title = [](const std::vector<std::string>& titles, size_t index)
   { return index < titles.size() ? neutraliseMLText(titles[index]) : std::string(); };
   // Tests self for each row, because adding the row before may have deleted the window. A null
   // key gives a row without a label.
   auto row = [&](const char* key, const char* colour, const std::string& localText,
                  const std::string& opponentText)
   {
      if (self)
         addComparisonRow(key ? colour + screenPhrase(key) : std::string(),
                          cell(colour, localText), cell(colour, opponentText));
   };
   const char* gold = "<color:efd783>";
   row("playerinfo_name", "<color:ff9000>", neutraliseMLText(mine.name),
       neutraliseMLText(theirs.name));
   row("playerinfo_convergence", gold, neutraliseMLText(mine.namePrefix),
       neutraliseMLText(theirs.namePrefix));
   for (size_t index = 0; index < 3; ++index)
      row(index == 0 ? "playerinfo_titles" : nullptr, gold, title(myTitles, index),
          title(theirTitles, index));
   row("playerinfo_pvprating", "<color:ea3f3f>", number(mine.pvpRating), number(theirs.pvpRating));
   // An empty row still counts: it takes its 15 pixels and its turn in the stripes.
   row(nullptr, "", "", "");
   row("playerinfo_played", gold, number(mine.valueA), number(theirs.valueA));
   row("playerinfo_won", gold, number(mine.battlesWon), number(theirs.battlesWon));
   row(nullptr, "", "", "");
   row("playerinfo_eras", "<color:4bbd2d>", number(mine.eras), number(theirs.eras));
   if (!self)
      return;

   if (PlayButton* play = mPlayButton)
   {
      const std::string caption = screenPhrase("lobby_play_pvp_game");
      setScreenField(play, "Text", caption);
      play->setText(caption.c_str());
      // Ends 8 pixels from the right edge of the box and 5 from the bottom: a button of 100 x 30
      // goes to (282, 355).
      play->setPosition(Point2I(BoxSize - play->getExtent().x - 8,
                                BoxSize - play->getExtent().y - 5));
   }
   if (RefuseButton* refuse = mRefuseButton)
   {
      refuse->setText(screenPhrase("lobby_refuse_pvp_game").c_str());
      // Refuse ends where play begins, so play has to be placed first. Without a play button it
      // ends at the right edge of the box.
      const S32 playX = mPlayButton ? mPlayButton->getPosition().x : BoxSize;
      refuse->setPosition(
          Point2I(playX - refuse->getExtent().x, BoxSize - refuse->getExtent().y - 5));
   }
   // An unknown race gives the bare base name, which names no picture.
   mOpponentPortrait = nullptr;
   mLocalPortrait = nullptr;
   // Both handles were emptied before loading, so a load that fails cannot leave a picture of the
   // last offer.
   mOpponentPortrait.setFromFile((kPortraitBase + std::string(opponent->getRaceName())).c_str(),
                                 &GFXDefaultGUIProfile);
   mLocalPortrait.setFromFile((kPortraitBase + std::string(local->getRaceName())).c_str(),
                              &GFXDefaultGUIProfile);
   setVisible(true);
   if (!self)
      return;
   // The time text stays empty until the first tick, which already counts one down: an offer of 30
   // seconds first reads 29.
   mSecondsLeft = S32(match.mMatchValue);
   postTick();
}

// Row n lies at y 100 + 15 * n, and odd rows get a stripe: n = 3 is at 145 with one. The stripe is
// built before the texts because later children are drawn over earlier ones.
void GuiPvpMatchInit::addComparisonRow(const std::string& label, const std::string& local,
                                       const std::string& opponent)
{
   GuiResizableBox* box = mBox;
   if (!box)
      return;
   SimObjectPtr<GuiPvpMatchInit> self = this;
   const S32 x = RowX;
   const S32 y = FirstRowY + mRowCount * RowHeight;
   ComparisonRow row;
   if (mRowCount % 2 == 1)
   {
      auto* stripe = new GuiBitmapCtrl;
      stripe->resize(Point2I(kStripeX, y), Point2I(box->getExtent().x - 2 * kStripeX, RowHeight));
      row.stripe = buildScreenChild<GuiBitmapCtrl>(box, stripe, nullptr);
      if (GuiBitmapCtrl* held = row.stripe)
         held->setBitmap(kStripeBitmap, false);
   }
   auto text = [&](const std::string& markup, const Point2I& at)
   {
      auto* control = new GuiMLTextCtrl;
      control->resize(at, Point2I(150, 15));
      // The window and the box are tested again for each text; if either is gone, null is passed
      // instead of the stale box pointer.
      SimObjectPtr<GuiMLTextCtrl> held = buildScreenChild<GuiMLTextCtrl>(
          self && mBox ? box : nullptr, control, nullptr,
          {{"profile", "gui_profile_small_ml_text"}, {"lineSpacing", "2"}});
      setPaneMarkup(held, markup);
      return held;
   };
   row.label = text(label, Point2I(x, y));
   row.localValue = text(local, Point2I(x + kLocalColumn, y + 1));
   row.opponentValue = text(opponent, Point2I(x + kOpponentColumn, y + 1));
   // Members are written from here on, so the window must still exist.
   if (!self)
      return;
   mRows.push_back(row);
   ++mRowCount;
}

// --- the countdown -------------------------------------------------------------------------------

void GuiPvpMatchInit::TimerEvent::run(SimObject* object)
{
   if (auto* window = dynamic_cast<GuiPvpMatchInit*>(object))
      window->tickCountdown();
}

// Overwrites the stored id, so no tick may be pending: showPlayers cancels it before, and
// tickCountdown clears the id of the event that is just running.
void GuiPvpMatchInit::postTick()
{
   mTickEventId = Sim::postEvent(this, new TimerEvent, Sim::getCurrentTime() + TickMs);
}

void GuiPvpMatchInit::cancelTick()
{
   if (mTickEventId)
      Sim::cancelEvent(mTickEventId);
   mTickEventId = 0;
}

void GuiPvpMatchInit::tickCountdown()
{
   // The running event is spent. With its id cleared, a later cancelTick does not try to cancel
   // it.
   mTickEventId = 0;
   --mSecondsLeft;
   if (mSecondsLeft > 0)
      postTick();
   else
   {
      // At 0 no further tick is posted, and play is left as it is. A start value of 0 or less ends
      // here on the first tick and is shown as 0.
      if (RefuseButton* refuse = mRefuseButton)
         refuse->setActive(false);
      mSecondsLeft = 0;
   }
   LocalizedText line(LanguageParser::getInstance(),
                      mUnranked ? "match_window_timeleft_unranked" : "match_window_timeleft");
   line.addIntArg(mSecondsLeft);
   GuiMLTextCtrl* text = mTimeLeftText;
   GuiResizableBox* box = mBox;
   // Tested after the counting, so the countdown runs to its end even when there is no text to
   // show it.
   if (!text || !box)
      return;
   setPaneMarkup(text, line.format());
   text->reflow();
   const S32 playHeight = mPlayButton ? mPlayButton->getExtent().y : 0;
   // Uses the size from the reflow just before. In the 390 box, with play 30 high and a text of
   // 250 x 15, the place is (195 - 125, 390 - 30 - 15 - 24) = (70, 321).
   text->setPosition(Point2I(box->getExtent().x / 2 - text->getExtent().x / 2,
                             box->getExtent().y - playHeight - text->getExtent().y - 24));
}

// --- closing -------------------------------------------------------------------------------------

void GuiPvpMatchInit::clearRows()
{
   // The rows move to a local list first: a script run by a deletion then finds mRows empty and
   // cannot change the list being walked.
   std::vector<ComparisonRow> rows;
   rows.swap(mRows);
   for (ComparisonRow& row : rows)
      deleteParts(row.localValue, row.opponentValue, row.label, row.stripe);
}

// Sends no refusal and leaves "$NewMatch" alone; RefuseButton does both itself after this call.
void GuiPvpMatchInit::closeWindow()
{
   SimObjectPtr<GuiPvpMatchInit> self = this;
   cancelTick();
   clearRows();
   mRowCount = 0;
   if (!self)
      return;
   setVisible(false);
   GameServer::ChatLink* chat = GameServer::ServerCoupling::getChatLink();
   auto* lobby = GameServer::findScreen<GuiFrameLobby>("GUI_Lobby");
   GuiTopPanel* panel = lobby ? lobby->getTopPanel() : nullptr;
   GuiAFKButton* away = panel ? panel->getAfkButton() : nullptr;
   // A missing lobby, panel or button counts as not away, which gives the chat status 1.
   const bool isAway = away && away->isPressed();
   if (away)
      away->setPressed(isAway);
   if (chat)
      chat->setStatus(isAway ? GameServer::ChatLink::StatusUnavailable : 1);
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPvpMatchInit::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiPvpMatchInit> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   GuiResizableBox* box = mBox;
   if (!device || !box)
      return;
   // Portrait places are relative to the box: with the box at (317, 189) and no offset, a local
   // portrait at (180, 20) is drawn at (497, 209). Drawn after the parent, they lie over the box
   // and its children.
   const Point2I boxAt = offset + box->getPosition();
   // Drawing the children may have left another clip rectangle or colour, so both are set for the
   // portraits.
   device->setClipRect(updateRect);
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   if (GFXTextureObject* portrait = mLocalPortrait)
      device->drawBitmapAt(portrait, boxAt + mLocalPortraitAt);
   if (GFXTextureObject* portrait = mOpponentPortrait)
      device->drawBitmapAt(portrait, boxAt + mOpponentPortraitAt);
}

// --- the buttons ---------------------------------------------------------------------------------

void PlayButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<PlayButton> self = this;
   GuiPressableButton::onMouseUp(event);
   // The base handler may delete the button, so self is tested before mActive is read.
   if (!self || !mActive)
      return;
   // Switched off before sending, so another click stops at the test above until setupFromMatch
   // activates the button for a new offer.
   setActive(false);
   GameServer::ServerCoupling::getInstance()->sendMatchAccept();
}

void RefuseButton::onMouseUp(const GuiEventInfo& event)
{
   // Unlike play, this does not test mActive. No member of the button is used after the base
   // handler, so no safe pointer is needed.
   GuiPressableButton::onMouseUp(event);
   if (GuiPvpMatchInit* window = findMatchStartWindow())
      window->closeWindow();
   Con::setVariable("$NewMatch", "");
   GameServer::ServerCoupling::getInstance()->cancelMatchRequest();
}
} // namespace Thaumarchs
