/*
 * Builds a profile page once, when it is registered, and then refills the same controls for each
 * player shown. A refill first composes the markup, then measures the text, then sizes the section
 * around it, since each step needs the result of the one before. Any script run on the way may
 * delete parts or the page itself, so the parts are held by guarded pointers and tested again
 * before use. The stored player name doubles as the page's state: while it is empty, the page
 * shows only its hint.
 */
#include "stormgild/gui/lobby/social/guiUserInformation.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneScroll.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiRequestUnrankedButton);
IMPLEMENT_CONOBJECT(GuiUserInformation);

namespace
{
// The closing newline puts whatever follows, the name or the placeholder, on the line below the
// icon.
const char* const kHeaderIcon = "<bitmap:vexa/client/gui/images/infostatus_thaumarch>\n";
const Point2I kSectionExtent(197, 216);
const Point2I kTitleExtent(197, 120);
constexpr S32 kChallengeRight = 16;
constexpr S32 kChallengeBottom = 50;

// The label is white only between spush and spop, so the value falls back to the colour set
// earlier in the body. The value goes in as it is, markup included; text that must appear
// literally has to be neutralised beforehand, as namedFigures does with its name.
std::string profileRow(const char* labelKey, const std::string& value, const char* end = "\n")
{
   return "<spush><color:ffffff>" + screenPhrase(labelKey) + "<spop>\t" + value + end;
}

// Label and value share one line, the label at the left edge and the value at the right margin, so
// no tab stop is involved.
std::string profileFigure(const char* labelKey, const std::string& value)
{
   return "<spush><color:ffffff><just:left>" + screenPhrase(labelKey) + "<spop><just:right>" +
          value + "\n";
}

// A text with the server's name and two figures, as "name (1/2)".
std::string namedFigures(const char* key, const std::string& name, const U32 (&values)[2])
{
   LocalizedText text(LanguageParser::getInstance(), key);
   text.addArg(neutraliseMLText(name));
   text.addIntArg(S32(values[0]));
   text.addIntArg(S32(values[1]));
   return text.format();
}
} // namespace

// --- the challenge button ------------------------------------------------------------------------

void GuiRequestUnrankedButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiRequestUnrankedButton> self = this;
   // The basic action comes first and may run a script that deletes the button. The target name is
   // read only afterwards, so a name changed by that script is the one requested.
   GuiButtonBaseCtrl::onAction();
   if (self)
      GameServer::ServerCoupling::getInstance()->requestMatchWithPlayer(mTargetName);
}

// --- building ------------------------------------------------------------------------------------

bool GuiUserInformation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiUserInformation> self = this;

   buildPageScroll(this, false, mScroll, mContent);
   // The parts' scripts may delete the content they go into.
   SimObjectPtr<GuiExScrollDummy> inside = mContent;
   // A page that survives without its content still counts as added. That is why the later methods
   // test each part before using it.
   if (!self || !inside)
      return self != nullptr;

   auto* title = new GuiInspectThaumarchTitle;
   title->setExtent(kTitleExtent);
   mTitle = buildScreenChild<GuiInspectThaumarchTitle>(inside, title, nullptr);

   auto* section = new GuiCollapseCtrl;
   section->setExtent(kSectionExtent);
   section->mOwner = inside.getObject();
   section->mBackgroundName = "vexa/client/gui/images/innerbgdark";
   // The title's scripts may have removed the page or its content. The section is not registered
   // yet at this point, so a plain delete is enough.
   if (!self || !inside)
   {
      delete section;
      return self != nullptr;
   }
   mInfoSection = buildScreenChild<GuiCollapseCtrl>(inside, section, nullptr);
   if (!self)
      return false;
   if (GuiCollapseCtrl* held = mInfoSection)
   {
      held->setTitle(screenPhrase("playerinfo_information"));
      // Starts with no height; showPlayer sets it once the texts have been measured.
      auto* info = new GuiControl;
      info->setExtent(Point2I(kSectionExtent.x, 0));
      mInfoContent = buildScreenChild<GuiControl>(nullptr, info, nullptr);
      if (mInfoContent && mInfoSection)
         mInfoSection->addContent(mInfoContent);
   }
   if (!self)
      return false;
   auto text = [&](GuiControl* parent, const Point2I& at, const Point2I& size)
   {
      auto* made = new GuiMLTextCtrl;
      made->resize(at, size);
      return buildScreenChild<GuiMLTextCtrl>(parent, made, nullptr,
                                             {{"Profile", "gui_profile_small_ml_text"}});
   };
   // The header takes the top 42 units and the body starts right below it at 42, so the two
   // heights added together give the height of the content.
   mHeaderText = text(mInfoContent, Point2I(10, 0), Point2I(200, 42));
   setPaneMarkup(mHeaderText, std::string(kHeaderIcon) + " Thaumarch");
   mBodyText = text(mInfoContent, Point2I(10, 42), Point2I(180, 10));
   if (!self || !mContent)
      return self != nullptr;

   auto* medals = new GuiInspectThaumarchMedals;
   medals->setExtent(kSectionExtent);
   medals->mOwner = mContent.getObject();
   mMedals = buildScreenChild<GuiInspectThaumarchMedals>(mContent, medals,
                                                         "GuiInspectThaumarchMedals");
   if (!self)
      return false;

   // The button is a child of the page, not of the scrolled content, so it stays in place while
   // the profile scrolls.
   auto* button = new GuiRequestUnrankedButton;
   setScreenField(button, "Bitmap", "vexa/client/gui/images/button");
   setScreenField(button, "Pressable", "false");
   button->setText(screenPhrase("playerinfo_unranked").c_str());
   button->setTooltip(screenPhrase("playerinfo_unrankedtooltip"));
   mUnrankedButton =
       buildScreenChild<GuiRequestUnrankedButton>(this, button, "GUI_L_UnrankedAttackButton");
   if (GuiRequestUnrankedButton* held = mUnrankedButton)
   {
      held->setActive(false);
      held->setVisible(false);
   }
   if (!self)
      return false;
   mHintText = text(this, Point2I(20, 22), Point2I(180, 10));
   setPaneMarkup(mHintText, screenPhrase("playerinfo_selectplayer"));
   if (!self)
      return false;
   if (GuiCollapseCtrl* held = mInfoSection)
      held->updateHeight();
   // No player has been shown yet, so this hides the scroll area and leaves the hint visible.
   if (self)
      showSelectPlayerHint();
   return self != nullptr;
}

void GuiUserInformation::onRemove()
{
   Parent::onRemove();
   deleteParts(mHeaderText, mBodyText, mScroll, mContent, mTitle, mUnrankedButton, mHintText);
}

void GuiUserInformation::layout()
{
   // Only the height follows the page; the width is fixed.
   if (GuiExScrollCtrl* scroll = mScroll)
      scroll->setExtent(Point2I(kPageScrollWidth, getExtent().y - kPageScrollInset));
   if (GuiCollapseCtrl* section = mInfoSection)
      section->updateHeight();
}

void GuiUserInformation::setVisible(bool visible)
{
   SimObjectPtr<GuiUserInformation> self = this;
   Parent::setVisible(visible);
   // The title's check box is brought up to date on hiding as well as on showing, provided the
   // page outlived the parent's call.
   if (GuiInspectThaumarchTitle* title = self ? mTitle.getObject() : nullptr)
      title->syncViewCheckBox();
}

void GuiUserInformation::onRender(Point2I offset, const RectI& updateRect)
{
   // Placed before the children are drawn, so a resized page or button is right in the same frame.
   // With a page 400 wide and a button 100 wide, x is 400 - 100 - 16 = 284.
   if (GuiRequestUnrankedButton* button = mUnrankedButton)
      button->setPosition(Point2I(getExtent().x - button->getExtent().x - kChallengeRight,
                                  getExtent().y - button->getExtent().y - kChallengeBottom));
   Parent::onRender(offset, updateRect);
}

// --- showing a player ----------------------------------------------------------------------------

void GuiUserInformation::fillTexts(const GameServer::UserInfo& info)
{
   using GameServer::UserInfo;
   // The tab stop at 60 is where the values of all the tabbed rows below line up.
   std::string body = "<color:9ed5ff><tab:60>";
   // Prefix and name are joined before being neutralised, so a tag split between them cannot take
   // effect. The icon is added outside that call because its tag has to work.
   setPaneMarkup(mHeaderText, kHeaderIcon + neutraliseMLText(info.namePrefix + info.name));
   body += screenPhrase("lobby_thaumarch_info") + "\n<color:efd783>";
   body += profileRow("playerinfo_race", info.raceName());
   body += profileRow("playerinfo_patriastatus", namedFigures("playerinfo_patriastatus_values",
                                                       info.patriaStatusText,
                                                       info.patriaStatusValues));
   body += profileRow("playerinfo_thaumarchrank",
               namedFigures("playerinfo_thaumarchrank_values", info.rankText, info.rankValues));
   body += profileRow("playerinfo_medalscount", std::to_string(S32(info.medalCount)), "\n\n");
   // A player without a convergence gets no row at all; a long name is clipped at 160.
   if (!info.convergenceName.empty())
      body += "<spush><color:ffffff>" + screenPhrase("playerinfo_convergence") +
              "<spop>\t<clip:160>" + neutraliseMLText(info.convergenceName) + "\n</clip>";
   static const std::pair<U8, const char*> kTitles[] = {{UserInfo::Chancellor, "title_chancellor"},
                                                        {UserInfo::Archmage, "title_archmage"},
                                                        {UserInfo::Warlord, "title_warlord"}};
   // The heading appears only if at least one of these three bits is set; other bits are ignored.
   // The heading has no newline, so the first title stands beside it and further ones go below:
   // Chancellor and Warlord together give two lines.
   if (info.titleFlags & (UserInfo::Chancellor | UserInfo::Archmage | UserInfo::Warlord))
   {
      body += "<spush><color:ffffff>" + screenPhrase("playerinfo_titles") + "<spop>";
      for (const auto& [bit, key] : kTitles)
         if (info.titleFlags & bit)
            body += "\t" + screenPhrase(key) + "\n";
      body += "\n";
   }
   std::ostringstream battleRating;
   // A stream writes a fractional number without padding, such as 12.5, where std::to_string would
   // give 12.500000.
   battleRating << info.battleRating;
   body += profileFigure("playerinfo_pvprating", std::to_string(S32(info.pvpRating)));
   body += profileFigure("playerinfo_battlerating", battleRating.str());
   body += "\n<rmargin:180>";
   body += profileFigure("playerinfo_wonthisera", std::to_string(S32(info.wonThisEra)));
   body += profileFigure("playerinfo_won", std::to_string(S32(info.battlesWon)));
   body += profileFigure("playerinfo_eras", std::to_string(S32(info.eras)));
   body += "<rmargin:180>\n";
   // The header control was filled directly above, but the body is only stored here; showPlayer
   // puts it into its control.
   mBodyString = body;
}

void GuiUserInformation::showPlayer(bool isSelf, const std::shared_ptr<Chat::User>& chatUser,
                                    const PlayerInfoView& view)
{
   // Without a record the page keeps whatever it showed before.
   if (!view.info)
      return;
   SimObjectPtr<GuiUserInformation> self = this;
   fillTexts(*view.info);
   setPaneMarkup(mBodyText, mBodyString);
   // The reflow must come before the heights are read below, or the section would be sized for the
   // previous player's text.
   if (GuiMLTextCtrl* text = mBodyText)
      text->reflow();
   // The text's onResize script may have deleted anything.
   if (!self)
      return;
   GuiMLTextCtrl* body = mBodyText;
   GuiMLTextCtrl* header = mHeaderText;
   // A header of 42 and a body of 300 make the content 342 high; the section then measures itself
   // around that.
   if (GuiControl* info = mInfoContent; info && body && header)
      info->setExtent(Point2I(info->getExtent().x, body->getExtent().y + header->getExtent().y));
   if (GuiCollapseCtrl* section = mInfoSection)
      section->updateHeight();
   if (!self)
      return;
   if (GuiRequestUnrankedButton* button = mUnrankedButton)
   {
      // The button is visible for every shown player, but can be pressed only when a challenge is
      // allowed.
      button->setActive(view.challengeAllowed);
      button->setVisible(true);
   }
   if (GuiExScrollCtrl* scroll = mScroll)
      scroll->setVisible(true);
   if (GuiMLTextCtrl* hint = mHintText)
      hint->setVisible(false);
   // Stored with the prefix and without neutralising, since it is sent in requests rather than
   // drawn. Once it is not empty, showSelectPlayerHint no longer returns to the hint.
   mPlayerName = view.info->namePrefix + view.info->name;
   mShownPlayer = view;
   if (GuiInspectThaumarchTitle* title = mTitle)
      title->setUser(isSelf, view.info, chatUser);
}

void GuiUserInformation::setMedals(const std::vector<std::shared_ptr<GameServer::UserMedal>>& medals)
{
   // Medals arrive separately from showPlayer, and are dropped if the medals page is gone.
   if (GuiInspectThaumarchMedals* page = mMedals)
      page->setMedals(medals);
}

void GuiUserInformation::requestShownPlayerInfo()
{
   // Sends the prefix and name as one string, just as showPlayer stored them.
   GameServer::ServerCoupling::getInstance()->requestPlayerInfo(mPlayerName);
}

void GuiUserInformation::showSelectPlayerHint()
{
   if (!mPlayerName.empty())
   {
      // The page itself stays untouched here; only the shared hero view, if there is one, gets
      // this page's hero back.
      if (auto* view = GameServer::findScreen<GuiThaumarch3dView>("Thaumarch3dView"))
         view->setHero(mCustomizeData);
      return;
   }
   // Reverses the visibility showPlayer sets: button and scroll area hidden, hint shown.
   if (GuiRequestUnrankedButton* button = mUnrankedButton)
   {
      button->setActive(false);
      button->setVisible(false);
   }
   if (GuiExScrollCtrl* scroll = mScroll)
      scroll->setVisible(false);
   setPaneMarkup(mHintText, screenPhrase("playerinfo_selectplayer"));
   if (GuiMLTextCtrl* hint = mHintText)
      hint->setVisible(true);
}
} // namespace Thaumarchs
