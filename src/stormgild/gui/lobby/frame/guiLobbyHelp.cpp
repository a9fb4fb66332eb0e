/*
 * Builds a help window of topic tabs whose pages mix text and pictures, and opens, closes and
 * centres it. Building goes from the outside in: the topic tab book, one bitmap tab book for each
 * topic, then the texts on their sub-tabs. The tables kTopics and pageTexts drive it, and tabs are
 * found again by name, so the names in both tables must agree. toggle flips the window and picks a
 * topic, while the close button goes through the host screen. Children are held by weak pointers
 * that are tested before use, and onRemove deletes them.
 */
#include "stormgild/gui/lobby/frame/guiLobbyHelp.h"

#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/buttons/guiLightweightButton.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <vector>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiLobbyHelpContent);
IMPLEMENT_CONOBJECT(GuiLobbyHelp);

namespace
{
// Where the inline pictures of the pages lie.
const char* const kTutorial = "vexa/client/gui/images/tutorial/";
const char* const kInspection = "vexa/client/gui/lobby/images/inspect_th/";
const char* const kLobby = "vexa/client/gui/lobby/images/";
// The beginning of a file name, not a folder: the sub-tab "info" gives tab_help_info.
const char* const kSubTabImages = "vexa/client/gui/lobby/images/help/tab_help_";
const Point2I kSubTabExtent(32, 27);
const Point2I kPagePosition(14, 0);
// A window of 400 x 400 gives pages of 372 x 332.
const Point2I kPageMargin(28, 68);   // the window's size minus a page's
const Point2I kContentPosition(12, 12);
// A page of 372 x 332 gives contents of 348 x 300.
const Point2I kContentMargin(24, 32); // a page's size minus its texts'
// Contents 348 wide hold a text 332 wide.
constexpr S32 kTextMargin = 16;        // a text is this much narrower than its page
// Measured to the button's top edge: in a window 400 high it starts at 362.
constexpr S32 kCloseFromBottom = 38;

using Topic = GuiLobbyHelp::Topic;

// The title is a phrase key, translated before use. The sub-tab names are used untranslated, both
// to find the sub-tab and to complete its picture's name.
struct TopicTab
{
   const char* title;
   std::vector<const char*> subTabs;
};

// In the order of the tabs (GuiLobbyHelp::Topic).
const TopicTab kTopics[GuiLobbyHelp::TopicCount] = {
    {"lobby_help_patriatab", {"info", "section", "misc"}},
    {"lobby_help_worldtab", {"info", "section", "misc"}},
    {"lobby_help_armytab", {"info", "misc"}},
    {"lobby_help_pmtab", {"info", "misc"}},
    {"lobby_help_pvetab", {"info"}},
    {"lobby_help_pvptab", {"info"}},
};

// The topics toggle names 0 to 4; messages has no number.
const Topic kToggleTopics[] = {GuiLobbyHelp::PatriaTopic, GuiLobbyHelp::WorldTopic,
                               GuiLobbyHelp::ArmyTopic, GuiLobbyHelp::PveTopic,
                               GuiLobbyHelp::PvpTopic};

// Folder and name are joined without a separator, so the folder must end in a slash.
struct Picture
{
   const char* folder;
   const char* name;
};

// The sub-tab must be one that kTopics lists for the topic, or the text has no tab to go to. The
// pictures stand in the order of the phrase's placeholders.
struct PageText
{
   Topic topic;
   const char* subTab;
   const char* phrase;
   std::vector<Picture> pictures;
};

const std::vector<Picture> kMiscPictures = {
    {kLobby, "afk_button_n"}, {kLobby, "options_button_n"}, {kLobby, "logoff_button_n"}};

// Every page in the order they are built; the "misc" pages share one text.
const std::vector<PageText>& pageTexts()
{
   // Built at the first call and kept from then on, so buildContents may hold a pointer to an
   // entry.
   static const std::vector<PageText> pages = {
       {GuiLobbyHelp::PatriaTopic, "info", "lobby_help_patria_info",
        {{kTutorial, "tutorial_patria_button"}}},
       {GuiLobbyHelp::PatriaTopic, "section", "lobby_help_patria_section",
        {{kInspection, "tab_territory_n"},
         {kInspection, "tab_inspectth_n"},
         {kInspection, "tab_inspectself_n"},
         {kInspection, "tab_cv_n"},
         {kInspection, "tab_quest_n"}}},
       {GuiLobbyHelp::PatriaTopic, "misc", "lobby_help_misc", kMiscPictures},
       {GuiLobbyHelp::WorldTopic, "info", "lobby_help_world_info",
        {{kTutorial, "tutorial_world_button"}}},
       {GuiLobbyHelp::WorldTopic, "section", "lobby_help_world_section",
        {{kInspection, "tab_territory_n"},
         {kInspection, "tab_inspectth_n"},
         {kInspection, "tab_inspectself_n"},
         {kInspection, "tab_grid_n"}}},
       {GuiLobbyHelp::WorldTopic, "misc", "lobby_help_misc", kMiscPictures},
       {GuiLobbyHelp::ArmyTopic, "info", "lobby_help_army_info",
        {{kTutorial, "tutorial_army_button"}}},
       {GuiLobbyHelp::ArmyTopic, "misc", "lobby_help_misc", kMiscPictures},
       {GuiLobbyHelp::MessagesTopic, "info", "lobby_help_pm_info",
        {{kTutorial, "tutorial_pm_button"}}},
       {GuiLobbyHelp::MessagesTopic, "misc", "lobby_help_misc", kMiscPictures},
       {GuiLobbyHelp::PveTopic, "info", "lobby_help_pve_info",
        {{kTutorial, "tutorial_rotate"},
         {kTutorial, "tutorial_move"},
         {kTutorial, "tutorial_ability"},
         {kTutorial, "tutorial_options"},
         {kTutorial, "tutorial_retreat"},
         {kTutorial, "tutorial_objectives"},
         {kTutorial, "tutorial_minimap"}}},
       {GuiLobbyHelp::PvpTopic, "info", "lobby_help_pvp_info",
        {{kTutorial, "tutorial_strongholds"},
         {kTutorial, "tutorial_buy_troops"},
         {kTutorial, "tutorial_th"},
         {kTutorial, "tutorial_victory_loc"},
         {kTutorial, "tutorial_destroy"},
         {kTutorial, "tutorial_tactical_loc"},
         {kTutorial, "tutorial_retreat_stronghold"}}},
   };
   return pages;
}

bool isMiscPage(const PageText& page)
{
   // Made a string so that the characters are compared and not the addresses of two literals.
   return std::string(page.subTab) == "misc";
}

// The phrase centred, each placeholder an inline picture.
std::string formatPage(const PageText& page)
{
   LocalizedText text(LanguageParser::getInstance(), page.phrase);
   // Arguments are added in table order, so reordering the pictures would put them at the wrong
   // places in the phrase. The "info" page of PatriaTopic has one, from kTutorial with the name
   // tutorial_patria_button.
   for (const Picture& picture : page.pictures)
      text.addArg(std::string("<bitmap:") + picture.folder + picture.name + ">");
   return "<just:center>" + text.format();
}
} // namespace

// --- GuiLobbyHelpContent -------------------------------------------------------------------------

bool GuiLobbyHelpContent::onAdd()
{
   SimObjectPtr<GuiLobbyHelpContent> self = this;
   if (!Parent::onAdd())
      return false;
   // The parent did succeed, so this returns true, but no member may be touched any more.
   if (!self)
      return true;
   auto* text = new GuiMLTextCtrl;
   // The width is taken from the page now, so the page must have its size before it is registered.
   // The height starts at 0 because the text control sets its own when it lays out the text.
   text->resize(Point2I(0, 0), Point2I(getExtent().x - kTextMargin, 0));
   mHelpText = buildScreenChild(this, text, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   return true;
}

void GuiLobbyHelpContent::onRemove()
{
   deleteScreenChild(mHelpText);
   Parent::onRemove();
}

void GuiLobbyHelpContent::setText(const std::string& text)
{
   // A text set before onAdd has built the control, or after the control is gone, is dropped.
   if (GuiMLTextCtrl* help = mHelpText)
      help->setText(text.c_str(), U32(text.size()));
}

// --- building the window -------------------------------------------------------------------------

bool GuiLobbyHelp::onAdd()
{
   SimObjectPtr<GuiLobbyHelp> self = this;
   if (!Parent::onAdd())
      return false;
   using Step = void (GuiLobbyHelp::*)();
   // The order matters: pages are hung into the tab book and texts into the pages. The close
   // button comes after the book, which fills the whole window, and so lies above it. Each step
   // may delete the window, hence the test before the next one.
   for (Step step : {&GuiLobbyHelp::buildTabBook, &GuiLobbyHelp::buildPages,
                     &GuiLobbyHelp::buildCloseButton, &GuiLobbyHelp::buildContents})
   {
      if (!self)
         break;
      (this->*step)();
   }
   return true;
}

void GuiLobbyHelp::buildTabBook()
{
   auto* book = new GuiResizableTabbook;
   book->setExtent(getExtent());
   setKitTabBookFields(book);
   mHelpTabBook = buildScreenChild(this, book, "GUI_L_HelpTabBook");
   SimObjectPtr<GuiLobbyHelp> self = this;
   // The translated title is also the key by which buildPages and toggle find the tab, so no two
   // topics may share a title.
   for (const TopicTab& topic : kTopics)
      if (GuiResizableTabbook* tabs = mHelpTabBook; tabs && self)
         tabs->addTab(screenPhrase(topic.title), false, false, 0.0f, true);
}

void GuiLobbyHelp::buildPages()
{
   SimObjectPtr<GuiLobbyHelp> self = this;
   for (S32 topic = 0; topic < TopicCount && self; ++topic)
   {
      auto* page = new GuiBitmapTabbook;
      page->resize(kPagePosition, getExtent() - kPageMargin);
      // Registered without a parent; the page joins the topic's tab only after its sub-tabs are
      // added.
      SimObjectPtr<GuiBitmapTabbook> held = buildScreenChild<GuiBitmapTabbook>(nullptr, page, nullptr);
      // Stored at once, so onRemove can delete the page even if it never reaches the tab book.
      mPages[topic] = held;
      if (!held)
         continue;
      held->mTabRowOrigin = Point2I(9, 9);
      for (const char* subTab : kTopics[topic].subTabs)
         if (held)
            held->addTab(subTab, (std::string(kSubTabImages) + subTab).c_str(), kSubTabExtent);
      if (GuiResizableTabbook* tabs = mHelpTabBook; tabs && held)
         tabs->addGuiControl(screenPhrase(kTopics[topic].title), held);
   }
}

// Each text goes on its sub-tab; the four "misc" pages share one text,
// formatted once and set last.
void GuiLobbyHelp::buildContents()
{
   SimObjectPtr<GuiLobbyHelp> self = this;
   // All pages are built to one size, so the first stands for the rest. Without it no page gets a
   // text.
   GuiBitmapTabbook* sizing = mPages[PatriaTopic];
   if (!sizing)
      return;
   const Point2I extent = sizing->getExtent() - kContentMargin;
   // Gives null when the window, the topic's page or the new content is gone; the callers test for
   // it.
   auto place = [&](Topic topic, const char* subTab) -> GuiLobbyHelpContent*
   {
      GuiBitmapTabbook* page = self ? mPages[topic].getObject() : nullptr;
      if (!page)
         return nullptr;
      auto* content = new GuiLobbyHelpContent;
      content->resize(kContentPosition, extent);
      SimObjectPtr<GuiLobbyHelpContent> held = buildScreenChild<GuiLobbyHelpContent>(
          nullptr, content, nullptr, {{"profile", "gui_profile_scroll_horiz"}});
      if (held && self && mPages[topic])
         mPages[topic]->addControlToTab(subTab, held);
      return held;
   };
   // Weak pointers, because placing a later page may delete an earlier one.
   std::vector<SimObjectPtr<GuiLobbyHelpContent>> misc;
   const PageText* miscPage = nullptr;
   for (const PageText& page : pageTexts())
   {
      GuiLobbyHelpContent* content = place(page.topic, page.subTab);
      if (isMiscPage(page))
      {
         misc.emplace_back(content);
         // Each "misc" entry overwrites the last, which is harmless only while all of them have
         // the same phrase and pictures. An entry with a text of its own would need to be told
         // apart in isMiscPage.
         miscPage = &page;
      }
      else if (content)
         content->setText(formatPage(page));
   }
   const std::string miscText = miscPage ? formatPage(*miscPage) : "";
   for (SimObjectPtr<GuiLobbyHelpContent>& content : misc)
      if (content)
         content->setText(miscText);
}

void GuiLobbyHelp::buildCloseButton()
{
   auto* close = new GuiCallbackButton(this, &GuiLobbyHelp::onClose);
   close->setStaticField("Bitmap", "vexa/client/gui/images/button");
   close->setText(screenPhrase("gui_close").c_str());
   // No position is set here: centreCloseButton does it at each draw.
   mCloseButton = buildScreenChild(this, close, nullptr);
}

// --- showing -------------------------------------------------------------------------------------

std::string GuiLobbyHelp::topicTitle(Topic topic)
{
   // Expects a real topic: TopicCount lies past the end of kTopics.
   return screenPhrase(kTopics[topic].title);
}

std::string GuiLobbyHelp::getSelectedTopicTitle() const
{
   // The selected tab is the one whose page is visible. Its name is the translated title, so it
   // can be compared with topicTitle.
   if (GuiResizableTabbook* tabs = mHelpTabBook)
      for (const GuiResizableTabbook::ResizableTab& tab : tabs->getTabs())
         if (tab.page && tab.page->isVisible())
            return tab.name;
   return "";
}

void GuiLobbyHelp::toggle(S32 topic)
{
   const bool shown = !isVisible();
   setVisible(shown);
   // The button is given the window's new state instead of being flipped itself, so the two cannot
   // drift apart. The battle's button is looked for only when the lobby's is not found.
   if (auto* lobbyButton =
           GameServer::findScreen<GuiCallbackLightweightButton>("GUI_L_HelpButton"))
      lobbyButton->setPressed(shown);
   else if (auto* combatButton = GameServer::findScreen<GuiPressableButton>("GUI_C_HelpButton"))
      combatButton->setPressed(shown);
   // Tested after the flip: a topic such as -1 or 5 still opens or closes the window but leaves
   // the selected tab alone.
   if (topic < 0 || topic >= S32(std::size(kToggleTopics)))
      return;
   // The number goes through kToggleTopics because it is not the enum's value: 3 means PveTopic,
   // which is 4 in the enum since MessagesTopic comes before it.
   if (GuiResizableTabbook* tabs = mHelpTabBook)
      tabs->selectTab(topicTitle(kToggleTopics[topic]));
}

void GuiLobbyHelp::onClose()
{
   for (const char* screen : {"GUI_Lobby", "GUI_Combat"})
      if (auto* host = GameServer::findScreen<HelpWindowHost>(screen))
      {
         host->toggleHelp();
         // Stops at the first host found, since a second toggle would open the window again. With
         // no host the window stays open.
         return;
      }
}

void GuiLobbyHelp::centreCloseButton()
{
   if (GuiCallbackButton* close = mCloseButton)
      close->setPosition(Point2I(getExtent().x / 2 - close->getExtent().x / 2,
                                 getExtent().y - kCloseFromBottom));
}

// The close button's width follows its caption: it is centred again before
// every draw.
void GuiLobbyHelp::onRender(Point2I offset, const RectI& updateRect)
{
   // Done before the parent draws the children; afterwards the button would appear at its old
   // place for one draw.
   centreCloseButton();
   Parent::onRender(offset, updateRect);
}

// --- taking apart --------------------------------------------------------------------------------

void GuiLobbyHelp::onRemove()
{
   deleteScreenChild(mHelpTabBook);
   // Pages inside the tab book went with it and their pointers read as null now; the loop is for
   // those that were never attached.
   for (SimObjectPtr<GuiBitmapTabbook>& page : mPages)
      deleteScreenChild(page);
   deleteScreenChild(mCloseButton);
   Parent::onRemove();
}
} // namespace Thaumarchs
