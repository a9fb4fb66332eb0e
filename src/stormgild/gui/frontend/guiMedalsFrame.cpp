/*
 * Shows a full-screen window with a tab book of two medal pages, one for era medals and one for
 * eternal medals. The window's set-up builds the pages and asks the server for the user's medals.
 * Filling then runs in a fixed order: open the sections, put a tile for each catalogue medal of
 * the page's kind into its sections, mark the earned ones, and last thin out the sections of
 * earlier eras. Each page keeps its sections in a map by era number, and each section pairs a
 * collapsible control with a grid of tiles. Adding, drawing or deleting a control can run scripts
 * that delete others, so controls are held in SimObjectPtr, which empties on deletion, and tested
 * again after such calls.
 */
#include "stormgild/gui/frontend/guiMedalsFrame.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/gui/frontend/medalTiles.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <set>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMedalObject);
IMPLEMENT_CONOBJECT(GuiMedalsCollection);
IMPLEMENT_CONOBJECT(GuiMedalsContent);
IMPLEMENT_CONOBJECT(GuiMedalsFrame);

namespace
{
using GameServer::Medal;
using GameServer::UserMedal;

constexpr S32 kSectionInset = 8;
// Taken off the page's width for a section: a page 500 wide gets sections 481 wide, which start 8
// in and so leave 11 free at the right.
constexpr S32 kSectionNarrower = 19;
constexpr S32 kSectionHeight = 200;
constexpr S32 kContentInset = 8;
constexpr S32 kHelpHeight = 64;

std::string section(const char* key, S32 era)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   text.addIntArg(era);
   return text.format();
}
} // namespace

// --- a tile --------------------------------------------------------------------------------------

bool GuiMedalObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiMedalObject> self = this;
   mTitleText = MedalTile::makeTitle(this);
   if (self)
      mCountText = MedalTile::makeCount(this);
   // Making the texts may have run a script that deleted the tile, and then there is nothing left
   // to tick.
   if (!self)
      return false;
   // The tooltip's delay is advanced from tick(), so without ticking a scheduled tooltip would not
   // make progress.
   setTicking(true);
   return true;
}

void GuiMedalObject::onRemove()
{
   // Ticking ends before the parts go, so that no tick meets a half-dismantled tile.
   setTicking(false);
   deleteParts(mTitleText, mCountText);
   mIcon = nullptr;
   mTooltip.reset();
   Parent::onRemove();
}

void GuiMedalObject::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiMedalObject> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   // Drawn after the parent's rendering, so the icon lies on top of the tile's box.
   MedalTile::drawIcon(mIcon, offset, updateRect);
}

void GuiMedalObject::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiMedalObject> self = this;
   Parent::onMouseEnter(event);
   if (self && mTooltip)
      mTooltip->schedule(MedalTile::TooltipDelayMs, true, event.mousePoint);
}

void GuiMedalObject::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiMedalObject> self = this;
   Parent::onMouseLeave(event);
   if (self && mTooltip)
      mTooltip->schedule(0, false, event.mousePoint);
}

void GuiMedalObject::tick()
{
   if (mTooltip)
      tickTooltip(mTooltip);
}

void GuiMedalObject::setTooltipText(const std::string& text)
{
   // A new object replaces the old one, so a delay already scheduled for the former text is not
   // carried over.
   mTooltip = std::make_shared<ScheduledTooltip>(text);
}

void GuiMedalObject::setMedal(const std::shared_ptr<Medal>& medal)
{
   // A tile starts in its not-earned look, and setEarned() later overwrites icon, title and
   // tooltip. A null medal is stored too, but leaves the look as it was.
   mMedal = medal;
   if (!medal)
      return;
   MedalTile::loadIcon(mIcon, MedalTile::notEarnedIconPath());
   setPaneMarkup(mTitleText, MedalTile::notEarnedTitle(*medal));
   setTooltipText(MedalTile::notEarnedTooltip(*medal));
}

void GuiMedalObject::setEarned(const std::shared_ptr<UserMedal>& earned)
{
   // Needs setMedal() first, because title, icon and tooltip come from the catalogue medal; the
   // user's entry supplies just the count.
   if (!earned || !mMedal)
      return;
   mEarned = true;
   setPaneMarkup(mTitleText, MedalTile::earnedTitle(*mMedal));
   MedalTile::loadIcon(mIcon, MedalTile::iconPath(mMedal->mSecondText));
   setPaneMarkup(mCountText, MedalTile::countText(*earned));
   setTooltipText(MedalTile::earnedTooltip(*mMedal));
}

// --- a section's grid ----------------------------------------------------------------------------

void GuiMedalsCollection::addMedal(const std::shared_ptr<Medal>& medal)
{
   SimObjectPtr<GuiMedalsCollection> self = this;
   auto* tile = new GuiMedalObject;
   setScreenField(tile, "profile", "gui_profile_default_modal");
   MedalTile::setBoxPictures(tile);
   tile->setExtent(Point2I(MedalTile::Width, MedalTile::Height));
   // Adopting the tile can run scripts. If the tile or this grid is gone afterwards, nothing is
   // recorded.
   SimObjectPtr<GuiMedalObject> held = adoptChild(this, tile);
   if (!held || !self)
      return;
   held->setMedal(medal);
   mTiles.push_back(held);
   // Places the tile and grows the grid's height, which the caller needs before it updates the
   // height of the collapsible control around it.
   layoutTiles();
}

void GuiMedalsCollection::layoutTiles()
{
   GuiMedalObject* last = nullptr;
   S32 x = Margin;
   S32 y = Margin;
   // Counts living tiles from 1, so a deleted tile leaves no gap in the grid.
   S32 index = 1;
   for (const auto& held : mTiles)
   {
      GuiMedalObject* tile = held;
      if (!tile)
         continue;
      tile->setPosition(Point2I(x, y));
      // Ends a row after each PerRow tiles. With PerRow at 3, for example, tiles 3 and 6 send x
      // back to the margin and move y down by their own height plus the margin.
      if (index % PerRow == 0)
      {
         y += tile->getExtent().y + Margin;
         x = Margin;
      }
      else
         x += tile->getExtent().x + Margin;
      ++index;
      last = tile;
   }
   // The height reaches one margin below the last tile, and the width stays. With no living tile
   // the extent is left unchanged.
   if (last)
      setExtent(Point2I(getExtent().x,
                        last->getPosition().y + last->getExtent().y + Margin));
}

void GuiMedalsCollection::applyEarned(const std::shared_ptr<UserMedal>& earned)
{
   // Stops at the first tile with the medal's id. A null entry or an id without a tile changes
   // nothing.
   for (const auto& held : mTiles)
      if (GuiMedalObject* tile = held; tile && tile->getMedal() && earned &&
                                       tile->getMedal()->mId == earned->mMedalId)
         return tile->setEarned(earned);
}

void GuiMedalsCollection::removeUnearned()
{
   std::vector<SimObjectPtr<GuiMedalObject>> kept;
   std::vector<SimObjectPtr<GuiMedalObject>> dropped;
   // Emptied pointers land among the dropped ones too, which clears them out of the list.
   for (const auto& held : mTiles)
      (held && held->isEarned() ? kept : dropped).push_back(held);
   // The kept list is in place before any tile is deleted, so code reached through a deletion does
   // not see the dropped tiles in it.
   mTiles = kept;
   for (auto& tile : dropped)
      deleteIfSet(tile);
   layoutTiles();
}

void GuiMedalsCollection::onRemove()
{
   std::vector<SimObjectPtr<GuiMedalObject>> tiles;
   // The list is taken out first, so that a deletion which leads back here cannot change the
   // vector being walked.
   tiles.swap(mTiles);
   for (auto& tile : tiles)
      deleteIfSet(tile);
   Parent::onRemove();
}

// --- a page --------------------------------------------------------------------------------------

bool GuiMedalsContent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto* inner = new GuiExScrollDummy;
   // Starts with no height of its own; the sections are added to this control, not to the page
   // directly.
   inner->setExtent(Point2I(getExtent().x, 0));
   mInner = buildScreenChild<GuiExScrollDummy>(this, inner, nullptr,
                                               {{"profile", "gui_profile_scroll_content"}});
   return true;
}

void GuiMedalsContent::onRemove()
{
   std::map<S32, MedalSection> sections;
   // Emptied before the deletions for the same reason as the grid's tile list; each grid goes
   // before the control that contains it.
   sections.swap(mSections);
   for (auto& [key, section] : sections)
      deleteParts(section.collection, section.collapse);
   deleteParts(mInner);
   Parent::onRemove();
}

void GuiMedalsContent::addSection(const std::string& title, S32 key)
{
   SimObjectPtr<GuiMedalsContent> self = this;
   GuiExScrollDummy* inner = mInner;
   if (!inner)
      return;
   auto* collapse = new GuiCollapseCtrl;
   collapse->resize(Point2I(kSectionInset, kSectionInset),
                    Point2I(getExtent().x - kSectionNarrower, kSectionHeight));
   collapse->mOwner = inner;
   MedalSection section;
   // Built without a parent, so that the title is set before the control joins the scrolled
   // content.
   section.collapse = buildScreenChild<GuiCollapseCtrl>(nullptr, collapse, nullptr,
                                                        {{"profile", "gui_profile_default"}});
   if (GuiCollapseCtrl* held = section.collapse)
   {
      held->setTitle(title);
      if (mInner)
         mInner->addObject(held);
   }
   // Leaving here stores no map entry, so the later steps do not meet a section without its
   // control.
   if (!self || !section.collapse)
      return;
   auto* collection = new GuiMedalsCollection;
   // Takes the section's width; the height stays 0 until layoutTiles() has tiles to measure.
   collection->setExtent(Point2I(section.collapse->getExtent().x, 0));
   section.collection = buildScreenChild<GuiMedalsCollection>(
       nullptr, collection, nullptr, {{"profile", "gui_profile_default"}});
   if (section.collection && section.collapse)
      section.collapse->addContent(section.collection);
   // The key must be new to this page, as emplace keeps an entry already stored under it.
   if (self)
      mSections.emplace(key, section);
}

void GuiMedalsContent::addMedalToAllSections(const std::shared_ptr<Medal>& medal)
{
   for (auto& [key, section] : mSections)
   {
      if (GuiMedalsCollection* collection = section.collection)
         collection->addMedal(medal);
      // Must follow addMedal(), which has just changed the height of the grid inside.
      if (GuiCollapseCtrl* collapse = section.collapse)
         collapse->updateHeight();
   }
}

void GuiMedalsContent::applyEarned(const std::shared_ptr<UserMedal>& earned, S32 key)
{
   // An entry whose key has no section is passed over.
   auto found = mSections.find(key);
   if (found != mSections.end())
      if (GuiMedalsCollection* collection = found->second.collection)
         collection->applyEarned(earned);
}

void GuiMedalsContent::removeUnearnedExcept(S32 key)
{
   for (auto& [sectionKey, section] : mSections)
   {
      // The excepted section goes on showing the medals still to be earned; the others keep just
      // the earned ones.
      if (sectionKey == key)
         continue;
      if (GuiMedalsCollection* collection = section.collection)
         collection->removeUnearned();
      if (GuiCollapseCtrl* collapse = section.collapse)
         collapse->updateHeight();
   }
}

// --- the window ----------------------------------------------------------------------------------

bool GuiMedalsFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiMedalsFrame> self = this;
   mBackground.setFromFile("vexa/client/ui/mainMenu/bg01", &GFXDefaultGUIProfile);
   auto* book = new GuiResizableTabbook;
   setKitTabBookFields(book);
   book->setExtent(Point2I(TabBookWidth, TabBookHeight));
   // Set before the book is adopted because centerTabBook() reads it. The adoption's result then
   // replaces it, and is null if scripts deleted the book.
   mTabBook = book;
   centerTabBook();
   mTabBook = adoptChild(this, book);
   GuiResizableTabbook* tabs = mTabBook;
   // Without a tab book the window itself still counts as added; the result is false just when the
   // window is gone.
   if (!self || !tabs)
      return self != nullptr;
   const std::string eraTab = screenPhrase("medals_tab_era");
   const std::string eternalTab = screenPhrase("medals_tab_eternal");
   tabs->addTab(eraTab, false, false, 0.0f, false);
   if (mTabBook)
      mTabBook->addTab(eternalTab, false, false, 0.0f, false);
   if (mTabBook)
      mTabBook->selectTab(eraTab);
   if (!self || !mTabBook)
      return self != nullptr;
   auto content = [&](const std::string& tab)
   {
      auto* made = new GuiMedalsContent;
      // The page is inset by 8 on both sides, so a book 900 wide holds a page 884 wide.
      made->resize(Point2I(kContentInset, kContentInset),
                   Point2I(TabBookWidth - 2 * kContentInset, TabBookHeight - 29));
      GuiMedalsContent* held = buildScreenChild<GuiMedalsContent>(
          nullptr, made, nullptr, {{"profile", "gui_profile_scroll_horiz"}});
      if (held && self && mTabBook)
         mTabBook->addGuiControl(tab, held);
      return held;
   };
   mEraContent = content(eraTab);
   if (self)
      mEternalContent = content(eternalTab);
   if (!self)
      return false;
   // Sent once the pages have been built, since setUserMedals() skips a page that does not exist.
   GameServer::ServerCoupling::getInstance()->sendMessage(GameServer::UserMedalRequest());
   if (!self || !mTabBook)
      return self != nullptr;
   auto* help = new GuiMLTextCtrl;
   // The help text sits directly under the tab book and has the same width.
   help->resize(mTabBook->getPosition() + Point2I(0, mTabBook->getExtent().y),
                Point2I(mTabBook->getExtent().x, kHelpHeight));
   mHelpText = buildScreenChild<GuiMLTextCtrl>(this, help, nullptr,
                                               {{"profile", "gui_profile_small_ml_text"}});
   setPaneMarkup(mHelpText, "<just:center>" + screenPhrase("medals_help"));
   return self != nullptr;
}

void GuiMedalsFrame::onRemove()
{
   // The pages go before the tab book that contains them.
   deleteParts(mEraContent, mEternalContent, mTabBook, mHelpText);
   mBackground = nullptr;
   Parent::onRemove();
}

void GuiMedalsFrame::centerTabBook()
{
   const Point2I screen = currentScreenSize();
   // Each half is rounded on its own: a screen 1280 wide and a book 1000 wide give x = 640 - 500 =
   // 140. A book larger than the screen gets a negative position and overhangs evenly.
   if (GuiResizableTabbook* book = mTabBook)
      book->setPosition(Point2I(screen.x / 2 - book->getExtent().x / 2,
                                screen.y / 2 - book->getExtent().y / 2));
}

void GuiMedalsFrame::layout()
{
   // The window starts at the screen's origin, so positions computed from the screen's size also
   // hold inside it.
   resize(Point2I(0, 0), currentScreenSize());
   centerTabBook();
}

void GuiMedalsFrame::onRender(Point2I offset, const RectI& updateRect)
{
   drawWholeBitmap(mBackground, RectI(offset, getExtent()));
   Parent::onRender(offset, updateRect);
}

// Earned medals light the page their catalogue kind belongs to: era medals
// the section of their era, eternal medals the timeless section. Only era
// medals open sections of earlier eras.
void GuiMedalsFrame::setUserMedals(const std::vector<std::shared_ptr<UserMedal>>& medals,
                                   S32 currentEra)
{
   SimObjectPtr<GuiMedalsFrame> self = this;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   auto kindOf = [&](const std::shared_ptr<UserMedal>& earned)
   {
      // The kind comes from the catalogue, not from the user's entry; a null entry or an id the
      // catalogue lacks gives 0.
      std::shared_ptr<Medal> medal = earned ? coupling->getMedal(earned->mMedalId) : nullptr;
      return medal ? S32(medal->mKind) : 0;
   };
   // Drops duplicates and runs from the latest era back: medals from eras 3, 5, 3 and 4 give 5, 4,
   // 3.
   std::set<S32, std::greater<S32>> eras;
   for (const auto& earned : medals)
      if (kindOf(earned) == Medal::EraMedal)
         eras.insert(S32(earned->mEra));
   if (GuiMedalsContent* era = mEraContent)
   {
      // Opened first and even when nothing was earned in this era, so it stands above the earlier
      // ones. With current era 5 the loop then adds 4 and 3.
      era->addSection(section("medals_section_current", currentEra), currentEra);
      for (S32 each : eras)
         if (each != currentEra && mEraContent)
            mEraContent->addSection(section("medals_section_previous", each), each);
   }
   if (GuiMedalsContent* eternal = mEternalContent; eternal && self)
      eternal->addSection(screenPhrase("medals_section_timeless"), 0);
   if (!self)
      return;
   // The catalogue in ascending id order, ids taken as signed numbers.
   std::vector<std::shared_ptr<Medal>> catalogue;
   for (const auto& [id, medal] : coupling->getMedals())
      if (medal)
         catalogue.push_back(medal);
   // An id of 4294967295 counts as -1 and so comes before 1.
   std::stable_sort(catalogue.begin(), catalogue.end(),
                    [](const auto& a, const auto& b) { return S32(a->mId) < S32(b->mId); });
   for (const auto& medal : catalogue)
   {
      // A medal of any other kind gets an empty page pointer and therefore no tile. The sections
      // must exist by now, as a medal goes just into those already open.
      SimObjectPtr<GuiMedalsContent> page =
          medal->mKind == Medal::EraMedal      ? mEraContent
          : medal->mKind == Medal::EternalMedal ? mEternalContent
                                                : SimObjectPtr<GuiMedalsContent>();
      if (GuiMedalsContent* held = page; held && self)
         held->addMedalToAllSections(medal);
   }
   // Runs after the tiles are made, because marking searches the existing tiles for the medal's
   // id.
   for (const auto& earned : medals)
   {
      const S32 kind = kindOf(earned);
      if (kind == Medal::EraMedal && mEraContent)
         mEraContent->applyEarned(earned, S32(earned->mEra));
      else if (kind == Medal::EternalMedal && mEternalContent)
         mEternalContent->applyEarned(earned, 0);
   }
   // Has to come last: before the marking, every tile would count as unearned and the earlier eras
   // would lose them all. The eternal page is not thinned out and keeps its unearned tiles.
   if (GuiMedalsContent* era = mEraContent; era && self)
      era->removeUnearnedExcept(currentEra);
}
} // namespace Thaumarchs
