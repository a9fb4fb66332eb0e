/*
 * Shows the chosen territory in a scrolled panel and offers the actions that fit it. Two methods
 * fill the same controls: showTerritory for territories that players contest, showPatriaTerritory
 * for those of the home island; both store the id in mTerritoryId, which the contest and enter
 * requests send later. The buttons share one corner, so visibility decides which is seen, and
 * layoutButtons places them before each drawing. Actions that replace, cancel or give up something
 * ask with a message box first, and the confirmed operation then looks up the battle map anew.
 * Building and laying out parts can run scripts that delete them, so pointers are tested again
 * after such steps.
 */
#include "stormgild/gui/lobby/panes/guiTerritoryInformation.h"

#include "console/console.h"
#include "gfx/font/gFont.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gameserver/worldMap/territoryInfoView.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/lobby/panes/guiCityInfo.h"
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"
#include "stormgild/gui/lobby/panes/guiTerritoryMobs.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/lobby/island/pveIslandMapLink.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPvpTerritoryAbandonButton);
IMPLEMENT_CONOBJECT(GuiTerritoryInformation);

namespace
{
using GameServer::BattleMap;
using GameServer::TerritoryInfoView;
using GameServer::TerritoryPanelRecord;
using GameServer::UserInfoView;

const char* const kActionBitmap = "vexa/client/gui/images/button";
const char* const kIslandIcon = "<bitmap:vexa/client/gui/images/infostatus_island>";
const char* const kTerritoryIcon = "<bitmap:vexa/client/gui/images/infostatus_territory>";
const char* const kClaimedIcon = "<bitmap:vexa/client/gui/images/infostatus_territory_claimed>";
const char* const kFightIcon = "<bitmap:vexa/client/gui/images/infostatus_thaumarch_fight>";
// A first place only: layoutButtons moves the buttons to the panel's lower right corner before
// each drawing.
const Point2I kActionAt(163, 222);
const Point2I kMobsAt(10, 82);
constexpr S32 kScrollWidth = 223;
constexpr S32 kScrollInset = 70;
constexpr S32 kMobsInset = 34;
// The kinds of a home-island territory.
enum PatriaKind : S32
{
   // Compared with the territoryType of the record, so the numbers have to agree with those put in
   // there. A kind not listed gets just the header with its level range in showPatriaTerritory.
   MobsKind = 0,
   PeacefulKind = 1,
   MoreMobsKind = 2,
   DescribedKind = 3,
   CityKind = 4,
};
constexpr S32 kButtonRight = 16;
constexpr S32 kButtonBottom = 50;
constexpr S32 kLabelGap = 5;
constexpr S32 kLabelBottom = 43;
constexpr size_t kLabelMeasuredChars = 256;

std::string phrase(const char* key)
{
   return screenPhrase(key);
}

// This and the next three helpers accept null, so callers can pass a part without testing whether
// it was deleted.
void show(GuiControl* control, bool visible)
{
   if (control)
      control->setVisible(visible);
}

void activate(GuiDynamicButton* button, bool active)
{
   if (button)
      button->setActive(active);
}

void caption(GuiDynamicButton* button, const std::string& text)
{
   if (button)
      button->setText(text.c_str());
}

void tooltip(GuiPressableButton* button, const std::string& text)
{
   if (button)
      button->setTooltip(text);
}

// The territory the player selected on the world map; -1 without one.
S32 selectedTerritory()
{
   GameServer::IslandMapScreen* island = GameServer::findIslandMap();
   return island ? island->getSelectedTerritory() : -1;
}

// The contest pending on the territory the player looks at.
bool contestingSelected()
{
   BattleMap* map = BattleMap::findRegistered();
   // The test for -1 is needed on its own: with neither a contest nor a selection both sides are
   // -1 and would count as equal.
   return map && map->getAttackedTerritory() != -1 &&
          map->getAttackedTerritory() == selectedTerritory();
}

// The icon tag of a home-island territory: described territories show an
// item icon, the others a GUI picture. The name comes from the server: only
// a plain file name without markup becomes a picture path (none else).
std::string patriaIconTag(const TerritoryPanelRecord& info)
{
   const std::string& icon = info.iconName;
   if (icon.empty())
      return "";
   // The name goes inside a tag: with one like "a>b" the tag would end after the a, and the rest
   // would be read as text or markup.
   if (!isPlainFileName(icon) || icon.find_first_of("<>") != std::string::npos)
   {
      Con::warnf("Territory %d: icon name \"%s\" is not a plain file name; shown without icon.",
                 info.territoryId, neutraliseMLText(icon).c_str());
      return "";
   }
   const char* folder = info.territoryType == DescribedKind ? "vexa/data/icons/items/"
                                                            : "vexa/client/gui/images/";
   return std::string("<bitmap:") + folder + icon + ">";
}

// The spush and spop pair keeps the white colour and left alignment to the label. The value goes
// in unchanged, so callers may pass only numbers or fixed text.
std::string figureRow(const char* labelKey, const std::string& value, const char* end)
{
   return "<spush><color:ffffff><just:left>" + phrase(labelKey) + "<spop>\t<just:right>" + value +
          end;
}

// How far down the control's children reach (0 without children).
S32 lowestChildBottom(GuiControl* control)
{
   // Child places are relative to the control, so a caller that wants the place in the parent has
   // to add the control's own y, as showPatriaTerritory does for the city.
   S32 bottom = 0;
   for (U32 i = 0; i < control->size(); ++i)
      if (auto* child = dynamic_cast<GuiControl*>(control->at(i)))
         bottom = std::max(bottom, child->getPosition().y + child->getExtent().y);
   return bottom;
}

// A two-button box owned by owner whose confirm runs operation.
template <class Owner> void askFirst(Owner* owner, void (Owner::*operation)(), const char* titleKey,
                                     const char* messageKey)
{
   // Returns while the question is still open; operation runs only on a confirm. It therefore has
   // to find again whatever it needs, as cancelConfirmed does with the battle map.
   auto* box = new GuiMessageBox(phrase(titleKey), phrase(messageKey), GuiMessageBox::TypeQuestion,
                                 "", "");
   box->mYesCallback.bind(owner, operation);
   openMessageBox(box);
}
} // namespace

// Gives one player's block of markup. An empty heroName stands for no player and gives an empty
// string, so showTerritory can append the result without a test. The player's texts pass through
// neutraliseMLText; the rest are numbers and phrases.
std::string buildThaumarchInfoText(const UserInfoView& player)
{
   if (player.heroName.empty())
      return "";
   auto row = [](const char* key, const std::string& value)
   { return "<spush><color:ffffff><just:left>" + phrase(key) + "<spop>\t" + value + "\n"; };
   std::string text = "<color:9ed5ff><tab:60><just:left>" + phrase("territory_info_thaumarch_info") +
                      "\n<color:efd783>";
   text += row("territory_info_thaumarch_name", neutraliseMLText(player.heroName));
   // Not made with row, because the value sits in a clip tag that cuts a long name off at 160
   // pixels.
   text += "<spush><color:ffffff><just:left>" + phrase("territory_info_thaumarch_cv") +
           "<spop>\t<clip:160>" + neutraliseMLText(player.convergenceName) + "\n</clip>";
   text += row("territory_info_thaumarch_level",
               neutraliseMLText(player.levelText) + " (" + std::to_string(player.level) + ")");
   text += "<spush><color:ffffff><just:left>" + phrase("territory_info_thaumarch_race") + "<spop>\t";
   static const char* const kRaces[] = {"race_thul", "race_nihilim", "race_covenant"};
   // Races count from 1, so race 2 takes kRaces[1]. Other values would index outside the array and
   // add no name.
   if (player.race >= 1 && player.race <= 3)
      text += phrase(kRaces[player.race - 1]) + "\n";
   text += "<spush><color:9ed5ff>" + phrase("playerinfo_titles") + "<spop>";
   for (const std::string& title : player.titles)
      text += "\t" + neutraliseMLText(title) + "\n";
   // Each title ends its own line; without titles the label still needs a line break.
   if (player.titles.empty())
      text += "\n";
   text += "\n<rmargin:180><spush><color:9ed5ff>" + phrase("lobby_thaumarch_stats") +
           "\n<spop><color:efd783>";
   auto figure = [](const char* key, S32 value)
   {
      return "<spush><color:ffffff><just:left>" + phrase(key) + "<spop><just:right>" +
             std::to_string(value) + "\n";
   };
   text += figure("territory_info_thaumarch_pvprating", player.rating);
   text += figure("territory_info_thaumarch_eras", player.eras);
   text += figure("territory_info_thaumarch_matches_played", player.matchesPlayed);
   text += figure("territory_info_thaumarch_matches_won", player.matchesWon);
   return text + "<rmargin:180>\n";
}

// --- the abandon button --------------------------------------------------------------------------

void GuiPvpTerritoryAbandonButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiPvpTerritoryAbandonButton> self = this;
   GuiButtonBaseCtrl::onAction();
   // The base action may delete the button, and the question binds it as owner, so self is tested
   // first.
   if (self)
      askFirst(this, &GuiPvpTerritoryAbandonButton::abandonConfirmed, "battlemap_abandon",
               "battlemap_abandon_confirm");
}

void GuiPvpTerritoryAbandonButton::abandonConfirmed()
{
   // showTerritory stores the id before it makes the button visible. Without a registered map the
   // confirm does nothing.
   if (BattleMap* map = BattleMap::findRegistered())
      map->abandon(mTerritoryId);
}

// --- building ------------------------------------------------------------------------------------

bool GuiTerritoryInformation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiTerritoryInformation> self = this;
   mClaims = 0;
   mClaimCap = 0;
   // Until showPatriaTerritory sets it anew, setGotoVisible behaves as for a city and keeps goto
   // and enter hidden.
   mCityShown = true;
   const Point2I extent = getExtent();

   auto* content = new GuiControl;
   content->resize(Point2I(10, 8), Point2I(207, 290));
   // The content and the scroll control are built without a parent and joined to each other. The
   // panel gets the scroll control only after the content has been filled.
   mContent = buildScreenChild<GuiControl>(nullptr, content, nullptr);
   auto* scroll = new GuiExScrollCtrl;
   scroll->resize(Point2I(0, 8), Point2I(kScrollWidth, extent.y - kScrollInset));
   mScroll = buildScreenChild<GuiExScrollCtrl>(nullptr, scroll, nullptr,
                                               {{"Profile", "gui_profile_scroll"}});
   if (GuiExScrollCtrl* held = mScroll; held && mContent)
      held->addObject(mContent);
   if (!self)
      return false;
   // A part's scripts may delete the content the parts go into.
   SimObjectPtr<GuiControl> inside = mContent;
   auto text = [&](const Point2I& at, const Point2I& size)
   {
      auto* control = new GuiMLTextCtrl;
      control->resize(at, size);
      return buildScreenChild<GuiMLTextCtrl>(inside, control, nullptr,
                                             {{"Profile", "gui_profile_small_ml_text"}});
   };
   mHeaderText = text(Point2I(10, 0), Point2I(190, 42));
   setPaneMarkup(mHeaderText, "Territory");
   auto* divider = new GuiBitmapCtrl;
   divider->resize(Point2I(10, 65), Point2I(extent.x, 14));
   mDivider = buildScreenChild<GuiBitmapCtrl>(inside, divider, nullptr);
   if (GuiBitmapCtrl* held = mDivider)
      held->setBitmap("vexa/client/gui/images/thin_border_horiz_b", false);
   mBodyText = text(Point2I(10, 42), Point2I(180, 100));
   auto* city = new GuiCityInfo;
   city->resize(Point2I(12, 38), Point2I(extent.x - 37, 512));
   mCityInfo = buildScreenChild<GuiCityInfo>(inside, city, "GUI_L_CityInfo");
   if (!self)
      return false;
   if (mScroll)
      addObject(mScroll);

   auto* label = new GuiMLTextTooltipCtrl;
   label->resize(Point2I(118, 225), Point2I(180, 100));
   mClaimLabel = buildScreenChild<GuiMLTextTooltipCtrl>(
       this, label, nullptr, {{"Profile", "gui_profile_small_ml_text_tooltip"}});
   // Takes over the new button: the panel adopts it, or it is deleted here when the panel is
   // already gone, since nothing else owns it. Buttons made with plain start hidden until a
   // territory calls for them.
   auto button = [&]<class Button>(Button* made, const char* captionKey, bool plain) -> Button*
   {
      made->setPosition(kActionAt);
      setScreenField(made, "Bitmap", kActionBitmap);
      if (plain)
         setScreenField(made, "Pressable", "false");
      made->setText(phrase(captionKey).c_str());
      if (plain)
         made->setVisible(false);
      if (self)
         return adoptChild(this, made);
      delete made;
      return nullptr;
   };
   mAttackButton = button(new GuiCallbackButton(this, &GuiTerritoryInformation::onAttack),
                          "battlemap_attack", false);
   mWebButton = button(new GuiCallbackButton(this, &GuiTerritoryInformation::onOpenWebPage),
                       "territory_info_toweb", false);
   mCancelButton = button(new GuiCallbackButton(this, &GuiTerritoryInformation::onCancelContest),
                          "gui_cancel", true);
   tooltip(mCancelButton,
           twoPartTooltip("territory_info_cancel_tooltip_h", "territory_info_cancel_tooltip"));
   mEnterButton = button(new GuiCallbackButton(this, &GuiTerritoryInformation::onEnterTerritory),
                         "battlemap_attack", true);
   mGotoButton = button(new GuiCallbackButton(this, &GuiTerritoryInformation::onGoto),
                        "battlemap_goto", true);
   mAbandonButton = button(new GuiPvpTerritoryAbandonButton, "battlemap_abandon", true);
   return self != nullptr;
}

void GuiTerritoryInformation::onRemove()
{
   deleteParts(mDivider, mHeaderText, mBodyText, mScroll, mContent, mClaimLabel, mAttackButton,
               mCancelButton, mEnterButton, mGotoButton, mAbandonButton, mWebButton);
   clearExtraControls();
   deleteIfSet(mMobsContent);
   Parent::onRemove();
}

void GuiTerritoryInformation::clearExtraControls()
{
   // Moved to a local list first, so a script run by a deletion finds mExtraControls empty and
   // cannot change the list being walked.
   std::vector<SimObjectPtr<GuiControl>> extra;
   extra.swap(mExtraControls);
   for (auto& control : extra)
      deleteIfSet(control);
   deleteIfSet(mMobsContent);
}

// --- layout --------------------------------------------------------------------------------------

void GuiTerritoryInformation::fitScroll()
{
   // The same rule as in onAdd, for the panel's present height: 400 gives a scroll area 330 high.
   // The width stays fixed.
   if (GuiExScrollCtrl* scroll = mScroll)
      scroll->setExtent(Point2I(kScrollWidth, getExtent().y - kScrollInset));
}

// All six buttons end at the same corner, so visible ones cover each other and the show methods
// must hide those that do not apply. In a panel of 300 x 400 a button of 100 x 30 goes to (300 -
// 100 - 16, 400 - 30 - 50) = (184, 320).
void GuiTerritoryInformation::layoutButtons()
{
   const Point2I extent = getExtent();
   GuiControl* buttons[] = {mCancelButton, mEnterButton, mGotoButton,
                            mAbandonButton, mAttackButton, mWebButton};
   for (GuiControl* button : buttons)
      if (button)
         button->setPosition(Point2I(extent.x - button->getExtent().x - kButtonRight,
                                     extent.y - button->getExtent().y - kButtonBottom));
   GuiMLTextTooltipCtrl* label = mClaimLabel;
   // The label stands to the left of abandon while that is visible, otherwise of attack, even when
   // attack itself is hidden.
   GuiControl* anchor = mAbandonButton && mAbandonButton->isVisible()
                            ? static_cast<GuiControl*>(mAbandonButton)
                            : static_cast<GuiControl*>(mAttackButton);
   if (!label || !anchor)
      return;
   std::string shown = label->getText();
   // Bounds the measuring to 256 characters. Only this copy is cut; the label keeps its full text.
   if (shown.size() > kLabelMeasuredChars)
      shown.resize(kLabelMeasuredChars);
   GuiControlProfile* profile = label->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const S32 width = font ? S32(font->getStrWidth(shown.c_str())) : 0;
   // With the button at x 184 and 30 high, a text 60 wide and a panel 400 high, the label goes to
   // (184 - 60 - 5, 400 - 30 - 43) = (119, 327). Without a font the width counts as 0.
   label->setPosition(Point2I(anchor->getPosition().x - width - kLabelGap,
                              extent.y - anchor->getExtent().y - kLabelBottom));
}

void GuiTerritoryInformation::onRender(Point2I offset, const RectI& updateRect)
{
   // Done on every drawing, so a changed caption, visibility or panel size needs no layout call of
   // its own.
   layoutButtons();
   Parent::onRender(offset, updateRect);
}

// --- showing a territory -------------------------------------------------------------------------

std::string GuiTerritoryInformation::attackTooltip(const std::string& owner) const
{
   LocalizedText text(LanguageParser::getInstance(), "territory_info_attack_tooltip");
   // The finished tooltip is markup, so the owner's name is neutralised before it goes in.
   text.addArg(neutraliseMLText(owner));
   return "<spush><color:9ed5ff>" + phrase("territory_info_attack_tooltip_h") + "<spop>\n" +
          text.format();
}

// Collects header and body as markup while it switches the buttons, and sets both texts at the
// end. The order of the blocks counts, because a later one overrules an earlier one: an own
// territory replaces attack by abandon, a pending contest replaces it by cancel, and a battle has
// the last word on the icon.
void GuiTerritoryInformation::showTerritory(const TerritoryInfoView& info)
{
   SimObjectPtr<GuiTerritoryInformation> self = this;
   std::string header;
   std::string body;
   clearExtraControls();
   show(mEnterButton, false);
   show(mClaimLabel, true);
   for (GuiControl* hidden : {static_cast<GuiControl*>(mAbandonButton),
                              static_cast<GuiControl*>(mWebButton), static_cast<GuiControl*>(mGotoButton),
                              static_cast<GuiControl*>(mDivider), static_cast<GuiControl*>(mCityInfo)})
      show(hidden, false);
   GuiCallbackButton* attack = mAttackButton;
   GuiCallbackButton* cancel = mCancelButton;
   GuiPvpTerritoryAbandonButton* abandon = mAbandonButton;
   const std::string maxClaim = phrase("territory_info_button_maxclaim_tooltip");

   if (!info.isTerritory)
   {
      // Without a territory the body stays empty and mTerritoryId keeps its last value; attack,
      // which would send it, is hidden and inactive.
      header = kIslandIcon;
      activate(attack, false);
      show(attack, false);
      show(abandon, false);
   }
   else
   {
      mTerritoryId = info.territoryId;
      show(attack, true);
      if (abandon)
         abandon->mTerritoryId = info.territoryId;
      show(abandon, false);
      body = "<tab:60,110>";
      if (!info.canAttack)
      {
         body += "<color:ea3f3f>" + info.attackError;
         if (!info.attackError.empty())
            body += "\n\n";
         // When the player's pending contest is on this very territory, cancel takes the place of
         // attack. Otherwise attack stays visible but inactive, and the body gives the reason in
         // red.
         const bool contested = contestingSelected();
         show(attack, !contested);
         activate(attack, false);
         show(cancel, contested);
         show(abandon, false);
      }
      else
      {
         show(cancel, false);
         show(attack, true);
         activate(attack, true);
         show(abandon, false);
         if (capReached())
            tooltip(attack, maxClaim);
      }
      if (info.isOwnTerritory)
      {
         // Comes after the attack block to overrule it: abandon gets the corner. It is shown even
         // when abandoning is not possible, but then inactive and with the reason in the body.
         show(abandon, true);
         show(attack, false);
         activate(abandon, info.canAbandon);
         if (!info.canAbandon)
         {
            body += "<color:ea3f3f>" + info.abandonError;
            if (!info.abandonError.empty())
               body += "\n\n";
         }
      }
      if (!info.hasOwner)
      {
         body += "<color:9ed5ff>" + phrase("territory_info_owner") + "\n<color:ffffff>" +
                 phrase("territory_info_no_owner") + "\n\n";
         header = kTerritoryIcon;
         // One button serves both cases: it reads claim without an owner and attack with one, and
         // onAttack sends the same request for either.
         caption(attack, phrase("territory_info_claim"));
         if (info.canAttack)
         {
            if (capReached())
               tooltip(attack, maxClaim);
            else
            {
               activate(attack, true);
               tooltip(attack, twoPartTooltip("territory_info_claim_tooltip_h",
                                              "territory_info_claim_tooltip"));
            }
         }
      }
      else
      {
         body += "<color:9ed5ff>" + phrase("territory_info_owner") + "\n<color:ffffff>" +
                 neutraliseMLText(info.ownerText) + "\n\n<color:9ed5ff>" +
                 phrase("territory_info_convergence_info") + "\n<rmargin:180><color:efd783>";
         // Positions count from 1, so 0 or less is shown as "-".
         body += figureRow("territory_info_position",
                           info.ownerPosition < 1 ? "-" : std::to_string(info.ownerPosition), "\n");
         body += figureRow("territory_info_strata", std::to_string(info.ownerStrata), "\n");
         body += figureRow("territory_info_gnosis", std::to_string(info.ownerGnosis), "\n\n");
         body += "<rmargin:180>";
         header = kTerritoryIcon;
         caption(attack, phrase("territory_info_attack"));
         if (info.canAttack)
         {
            activate(attack, true);
            tooltip(attack, capReached() ? maxClaim : attackTooltip(info.ownerText));
         }
      }
      if (info.showsContest)
      {
         body += buildThaumarchInfoText(info.firstUser);
         // A contest on a territory that cannot be attacked was dealt with in the first block;
         // this covers the case where that block showed attack and hid cancel.
         if (info.canAttack)
         {
            if (contestingSelected())
            {
               show(attack, false);
               show(cancel, true);
               show(abandon, false);
            }
            header = kClaimedIcon;
            caption(attack, phrase("territory_info_attack"));
            tooltip(attack, attackTooltip(info.ownerText));
            activate(attack, true);
         }
      }
      if (info.showsBattle)
      {
         body += buildThaumarchInfoText(info.firstUser) + buildThaumarchInfoText(info.secondUser);
         // Set last, so the fight icon wins over the claimed icon when both flags are set.
         header = kFightIcon;
      }
   }
   if (!self)
      return;
   // Follows the icon chosen above. The band, for example "1200-1500", is red when
   // ratingOutOfRange is set and green otherwise.
   header += "<color:9ed5ff>" + neutraliseMLText(info.zoneName) + "\n" +
             (info.ratingOutOfRange ? "<color:ea3f3f>" : "<color:4bbd2d>") +
             phrase("playerinfo_pvprating") + " " + std::to_string(info.minRating) + "-" +
             std::to_string(info.maxRating) + "\n<color:ffffff>";
   // Each text's onResize script may delete anything: the parts are looked
   // up again after each layout.
   setPaneMarkup(mHeaderText, header + info.stateText);
   if (GuiMLTextCtrl* text = mHeaderText)
      text->reflow();
   if (!self)
      return;
   setPaneMarkup(mBodyText, body);
   if (GuiMLTextCtrl* text = mBodyText)
      text->reflow();
   if (!self)
      return;
   GuiMLTextCtrl* headerText = mHeaderText;
   GuiMLTextCtrl* bodyText = mBodyText;
   // Both texts have been reflowed, so their heights are current: a header of 60 and a body of 240
   // make the content 300 high. The width is kept.
   if (GuiControl* content = mContent; content && headerText && bodyText)
      content->setExtent(Point2I(content->getExtent().x,
                                 headerText->getExtent().y + bodyText->getExtent().y));
}

void GuiTerritoryInformation::setClaims(S32 claims, S32 cap)
{
   // Stored before the label is tested, so the figures are kept even when the label is gone.
   mClaims = claims;
   mClaimCap = cap;
   GuiMLTextTooltipCtrl* label = mClaimLabel;
   if (!label)
      return;
   LocalizedText text(LanguageParser::getInstance(), "territory_info_claimcap");
   text.addIntArg(claims);
   text.addIntArg(cap);
   setPaneMarkup(label, text.format());
   LocalizedText tip(LanguageParser::getInstance(), "territory_info_claimcap_tooltip");
   tip.addIntArg(claims);
   tip.addIntArg(cap);
   label->setTooltip(tip.format());
   // A cap of 0 means there is no limit to show, so the label is hidden.
   label->setVisible(cap != 0);
   // Needed after the new text, because the label's x depends on the text's width.
   layoutButtons();
}

// --- a territory of the home island --------------------------------------------------------------

void GuiTerritoryInformation::showPatriaTerritory(const TerritoryPanelRecord& info)
{
   // Works in a fixed order: clear what the last territory showed, let the branch for the kind add
   // its part, set and lay out the header, then fit the content's height to what is there. self is
   // tested after the steps that may run scripts.
   SimObjectPtr<GuiTerritoryInformation> self = this;
   deleteIfSet(mMobsContent);
   setPaneMarkup(mHeaderText, "");
   // Only the described kind fills the body again; for the others it has to stay empty.
   setPaneMarkup(mBodyText, "");
   show(mGotoButton, false);
   show(mEnterButton, true);
   for (GuiControl* hidden :
        {static_cast<GuiControl*>(mClaimLabel), static_cast<GuiControl*>(mAttackButton),
         static_cast<GuiControl*>(mCancelButton), static_cast<GuiControl*>(mAbandonButton),
         static_cast<GuiControl*>(mWebButton), static_cast<GuiControl*>(mDivider),
         static_cast<GuiControl*>(mCityInfo)})
      show(hidden, false);

   const std::string body = "<tab:0,110>" + neutraliseMLText(info.description) + "\n";
   std::string header =
       patriaIconTag(info) + "<spush><color:9ed5ff>" + neutraliseMLText(info.caption) + "<spop>";
   const S32 kind = info.territoryType;
   if (kind != PeacefulKind && kind != CityKind)
   {
      // Levels 3 and 5 read "3-5", while 3 and 3 read just "3". Peaceful and city territories get
      // no level line.
      const std::string level =
          info.minLevel == info.maxLevel
              ? std::to_string(info.minLevel)
              : std::to_string(info.minLevel) + "-" + std::to_string(info.maxLevel);
      header += "\n" + phrase("battlemap_level") + "<spush><color:efd783>" + level;
   }
   clearExtraControls();
   // Both flags are reset here and set again by the peaceful and the city branch.
   // setPveButtonsEnabled and setGotoVisible read them, so they must be called after this method
   // to follow the new kind.
   mPeaceful = false;
   mCityShown = false;

   S32 mobsHeight = 0;
   switch (kind)
   {
   case MobsKind:
   case MoreMobsKind:
   {
      show(mDivider, true);
      header += "\n\n\n<spush><color:ffffff>" + phrase("territory_info_pvecaption") + "<spop>\n\n";
      auto* mobs = new GuiTerritoryMobsContent;
      // The height starts at 0 and is read back once the list has been filled.
      mobs->resize(kMobsAt, Point2I(getExtent().x - kMobsInset, 0));
      SimObjectPtr<GuiTerritoryMobsContent> list = registerOrDelete(mobs);
      if (list)
         list->setMobs(info.mobs);
      // Filling the list may run scripts, so the list, the panel and the content are all tested
      // before they are joined.
      if (list && self && mContent)
         mContent->addObject(list);
      if (!self)
         return;
      // Kept even when there was no content to put the list into, so the next clearExtraControls
      // deletes it.
      mMobsContent = list.getObject();
      mobsHeight = list ? list->getExtent().y : 0;
      break;
   }
   case PeacefulKind:
   {
      auto* note = new GuiMLTextCtrl;
      note->resize(Point2I(10, 42), Point2I(180, 100));
      SimObjectPtr<GuiMLTextCtrl> held = buildScreenChild<GuiMLTextCtrl>(
          mContent, note, nullptr, {{"profile", "gui_profile_small_ml_text"}});
      if (!self)
         return;
      setPaneMarkup(held, "<color:4bbd2d>" + phrase("territory_info_peaceful"));
      // Listed here so that showing the next territory deletes the note.
      if (held)
         mExtraControls.push_back(held.getObject());
      // Enter stays visible but inactive, since there is nothing to fight here; mPeaceful makes
      // setPveButtonsEnabled keep it so.
      activate(mEnterButton, false);
      mPeaceful = true;
      break;
   }
   case DescribedKind:
      show(mDivider, false);
      setPaneMarkup(mBodyText, body);
      if (GuiMLTextCtrl* text = mBodyText; text && text->isAwake())
         text->reflow();
      break;
   case CityKind:
      show(mCityInfo, true);
      // In a city the web page button takes the corner, so enter and goto give way.
      show(mEnterButton, false);
      show(mGotoButton, false);
      show(mWebButton, true);
      mCityShown = true;
      break;
   default:
      break;
   }
   if (!self)
      return;
   setPaneMarkup(mHeaderText, header);
   // In Torque a profile's font is loaded when a control that uses it wakes, so a sleeping text is
   // not laid out here.
   if (GuiMLTextCtrl* text = mHeaderText; text && text->isAwake())
      text->reflow();
   // A text's onResize script may have deleted anything.
   if (!self)
      return;
   GuiMLTextCtrl* headerText = mHeaderText;
   GuiMLTextCtrl* bodyText = mBodyText;
   if (GuiControl* content = mContent; content && headerText && bodyText)
   {
      // The texts' height, but never less than what lies below them: the
      // peaceful note and the city's labels are placed, not stacked.
      S32 height = headerText->getExtent().y + 2 * bodyText->getExtent().y + mobsHeight;
      // With a header 60 high and an empty body, a note 100 high at y 42 reaches down to 142, so
      // the content becomes 142 high instead of 60.
      for (const SimObjectPtr<GuiControl>& extra : mExtraControls)
         if (GuiControl* held = extra)
            height = std::max(height, held->getPosition().y + held->getExtent().y);
      // Measured by the children, because the city control itself was given a fixed height of 512.
      // Children reaching down to 200 in a control at y 38 need 238.
      if (GuiCityInfo* city = mCityInfo; city && mCityShown)
         height = std::max(height, city->getPosition().y + lowestChildBottom(city));
      content->setExtent(Point2I(content->getExtent().x, height));
   }
   // Sent by onEnterTerritory when the player presses enter.
   mTerritoryId = info.territoryId;
}

void GuiTerritoryInformation::setPveButtonsEnabled(bool enabled)
{
   // Outside peaceful territories enabled governs enter alone, both whether it is seen and whether
   // it works.
   if (!mPeaceful)
   {
      activate(mEnterButton, enabled);
      show(mEnterButton, enabled);
      return;
   }
   activate(mEnterButton, false);
   // In a peaceful territory goto works the other way round: it is active exactly when enabled is
   // false.
   activate(mGotoButton, !enabled);
}

void GuiTerritoryInformation::setGotoVisible(bool visible)
{
   // In a city the argument is ignored. Enter is hidden as well, because setPveButtonsEnabled does
   // not look at mCityShown and may have shown it.
   if (mCityShown)
   {
      show(mGotoButton, false);
      show(mEnterButton, false);
      return;
   }
   show(mGotoButton, visible);
}

// --- the actions ---------------------------------------------------------------------------------

void GuiTerritoryInformation::onAttack()
{
   BattleMap* map = BattleMap::findRegistered();
   // -1 means no contest is pending, so the request goes out at once. Otherwise the player is
   // asked first, because startContest withdraws the pending contest.
   if (!map || map->getAttackedTerritory() == -1)
      return startContest();
   askFirst(this, &GuiTerritoryInformation::startContest, "territory_info_cancel_header",
            "territory_info_changeterritory");
}

// Whatever contest is pending is withdrawn first; the map checks the
// rating band itself. Each request may end the connection, which deletes
// the map: it is found again before the second.
void GuiTerritoryInformation::startContest()
{
   if (BattleMap* map = BattleMap::findRegistered())
      map->cancel();
   if (BattleMap* map = BattleMap::findRegistered())
      map->contest(mTerritoryId);
}

void GuiTerritoryInformation::onCancelContest()
{
   // Nothing is withdrawn until cancelConfirmed runs. Neither method switches the buttons; that is
   // left to the next call that shows a territory.
   askFirst(this, &GuiTerritoryInformation::cancelConfirmed, "territory_info_cancel_header",
            "territory_info_cancelcontest");
}

void GuiTerritoryInformation::cancelConfirmed()
{
   if (BattleMap* map = BattleMap::findRegistered())
      map->cancel();
}

void GuiTerritoryInformation::onEnterTerritory()
{
   using GameServer::PatriaMapMessage;
   // The kind is not tested here: showPatriaTerritory leaves enter inactive for a peaceful
   // territory and hidden for a city.
   GameServer::ServerCoupling::getInstance()->sendActionPointMessage(PatriaMapMessage(
       PatriaMapMessage::EnterTerritory,
       std::make_shared<GameServer::PatriaMapEnterTerritoryData>(mTerritoryId)));
}

void GuiTerritoryInformation::onGoto()
{
   // Walks to the territory last clicked on the island map, not to mTerritoryId. Without an island
   // map the press does nothing.
   if (PveIslandMapLink* map = gPveIslandMap)
      map->walkToTerritory(map->getLastClickedTerritory());
}

void GuiTerritoryInformation::onOpenWebPage()
{
   // Only asks; the sign-on for the page is requested in webPageConfirmed.
   askToOpenWebPage(this, &GuiTerritoryInformation::webPageConfirmed);
}

void GuiTerritoryInformation::webPageConfirmed()
{
   requestWebPageSignOn();
}
} // namespace Thaumarchs
