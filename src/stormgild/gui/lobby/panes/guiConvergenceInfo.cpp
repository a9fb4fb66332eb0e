/*
 * Builds the convergence page, a scrolled column with a caption, a header and two collapsible
 * sections, and fills it from what the registered BattleMap holds. onAdd makes the empty parts;
 * refresh() later writes the header, adds one row per member and has the conquest status read the
 * territory cap. Both lists place their rows through stackRows, which also sets the list's height,
 * so a section has to update its height after its rows change. Scripts may delete parts along the
 * way, so pointers are held as SimObjectPtr and tested again between steps.
 */
#include "stormgild/gui/lobby/panes/guiConvergenceInfo.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneScroll.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <tuple>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCVMember);
IMPLEMENT_CONOBJECT(GuiCVMembers);
IMPLEMENT_CONOBJECT(GuiConquestStatus);
IMPLEMENT_CONOBJECT(GuiConvergenceInfo);

namespace
{
using GameServer::BattleMap;
using Member = GameServer::ConvergenceMembershipNotification::Member;

const Point2I kRoleIconSize(15, 12);
constexpr S32 kListTop = 4;
constexpr S32 kListLeft = 4;
constexpr S32 kListBelow = 20;
constexpr S32 kRowHeight = 16;
constexpr S32 kSectionWidth = 197;
constexpr S32 kSectionHeight = 216;

// Stacks the rows from (4, 4) down and makes the list 20 taller than them.
template <class Rows> void stackRows(GuiControl& list, const Rows& rows)
{
   // Three rows of 16 land at 4, 20 and 36 and make the list 52 + 20 = 72 high; with no rows it is
   // 24. Deleted rows come in as null and leave no gap, and a row that grew taller pushes down
   // those after it.
   S32 y = kListTop;
   for (GuiControl* row : rows)
      if (row)
      {
         row->setPosition(Point2I(kListLeft, y));
         y += row->getExtent().y;
      }
   list.setExtent(Point2I(list.getExtent().x, y + kListBelow));
}
} // namespace

// --- a member ------------------------------------------------------------------------------------

bool GuiCVMember::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiCVMember> self = this;
   auto* name = new GuiMLTextCtrl;
   // The name text covers the whole row, and onRender draws the role icon over its right end.
   name->resize(Point2I(0, 0), getExtent());
   mNameText = buildScreenChild<GuiMLTextCtrl>(this, name, nullptr,
                                               {{"profile", "gui_profile_small_ml_text"}});
   return self != nullptr;
}

void GuiCVMember::onRemove()
{
   deleteParts(mNameText);
   mWarlordIcon = nullptr;
   mChancellorIcon = nullptr;
   mArchmageIcon = nullptr;
   Parent::onRemove();
}

void GuiCVMember::setMember(const Member& member)
{
   mMemberName = member.name;
   mChancellor = member.chancellor;
   mArchmage = member.archmage;
   mWarlord = member.warlord;
   // The name is data going into markup text, hence neutraliseMLText.
   setPaneMarkup(mNameText, neutraliseMLText(member.name));
   // One icon, by rank.
   GFXTexHandle* icon = nullptr;
   // The first match wins: a member who is both archmage and warlord loads only role_archmage.
   // With no role, icon stays null and nothing is loaded.
   if (mArchmage)
      std::tie(mShownRole, icon) = std::pair{"archmage", &mArchmageIcon};
   else if (mChancellor)
      std::tie(mShownRole, icon) = std::pair{"chancellor", &mChancellorIcon};
   else if (mWarlord)
      std::tie(mShownRole, icon) = std::pair{"warlord", &mWarlordIcon};
   if (icon)
      icon->setFromFile(("vexa/client/gui/images/role_" + mShownRole).c_str(),
                        &GFXDefaultGUIProfile);
}

void GuiCVMember::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiCVMember> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   // Each role has its own slot, counted from the right edge, 15 wide and one pixel apart. In a
   // row ending at 200 the warlord icon starts at 185, the chancellor's at 169 and the archmage's
   // at 153. Starting 4 down, an icon 12 high ends level with the 16 pixel row.
   const S32 right = offset.x + getExtent().x;
   const S32 top = offset.y + 4;
   drawWholeBitmap(mWarlordIcon, RectI(Point2I(right - 15, top), kRoleIconSize));
   drawWholeBitmap(mChancellorIcon, RectI(Point2I(right - 31, top), kRoleIconSize));
   drawWholeBitmap(mArchmageIcon, RectI(Point2I(right - 47, top), kRoleIconSize));
}

// --- the member list -----------------------------------------------------------------------------

void GuiCVMembers::addMember(const Member& member)
{
   SimObjectPtr<GuiCVMembers> self = this;
   auto* row = new GuiCVMember;
   // Rows start at 4, so in a list 197 wide a row of 187 ends at 191 and leaves 6 pixels free on
   // the right.
   row->setExtent(Point2I(getExtent().x - 10, kRowHeight));
   SimObjectPtr<GuiCVMember> held = buildScreenChild<GuiCVMember>(
       this, row, nullptr, {{"profile", "gui_profile_default"}});
   if (!held || !self)
      return;
   // Filled only after building, since setMember writes into the name text that the row's onAdd
   // creates.
   held->setMember(member);
   mRows.push_back(held);
   // All rows are stacked again at each addition, which also closes the gap of a row deleted since
   // the last one.
   std::vector<GuiControl*> rows;
   for (const auto& each : mRows)
      rows.push_back(each);
   stackRows(*this, rows);
}

void GuiCVMembers::clearMembers()
{
   // The rows are moved out first, so that scripts run by the deletions find mRows empty and
   // cannot change the vector being walked. The list keeps its old height until the next addMember
   // stacks it again.
   std::vector<SimObjectPtr<GuiCVMember>> rows;
   rows.swap(mRows);
   for (auto& row : rows)
      deleteIfSet(row);
}

void GuiCVMembers::onRemove()
{
   clearMembers();
   Parent::onRemove();
}

// --- the conquest status -------------------------------------------------------------------------

GuiMLTextCtrl* GuiConquestStatus::findRow(const std::string& key) const
{
   // Null means either an unknown key or a row that was deleted; in both cases setRow builds a new
   // row and stores it under the key.
   auto found = mRows.find(key);
   return found == mRows.end() ? nullptr : found->second.getObject();
}

void GuiConquestStatus::setRow(const std::string& key, const std::string& label,
                               const std::string& value)
{
   SimObjectPtr<GuiConquestStatus> self = this;
   // The label stands on the left and the value in gold at the right edge of the same line.
   const std::string text = label + "<just:right><color:efd783>" + value;
   if (GuiMLTextCtrl* row = findRow(key))
      setPaneMarkup(row, text);
   else
   {
      auto* made = new GuiMLTextCtrl;
      made->setExtent(Point2I(getExtent().x - 10, kRowHeight));
      setPaneMarkup(made, text);
      SimObjectPtr<GuiMLTextCtrl> held = buildScreenChild<GuiMLTextCtrl>(
          this, made, nullptr, {{"profile", "gui_profile_small_ml_text"}});
      if (!self || !held)
         return;
      setPaneMarkup(held, text);
      mRows[key] = held;
   }
   std::vector<GuiControl*> rows;
   // The map is sorted by key, so rows stand in alphabetical order of their keys, not in the order
   // they were added: claim_cap, territory_bonus, warlord_bonus. A new key takes its place by its
   // spelling.
   for (const auto& [name, row] : mRows)
      rows.push_back(row);
   stackRows(*this, rows);
}

void GuiConquestStatus::update()
{
   BattleMap* map = BattleMap::findRegistered();
   auto cap = map ? map->getTerritoryCapNotification() : nullptr;
   // Until the map holds a cap notification, the rows keep the text they have.
   if (!cap)
      return;
   SimObjectPtr<GuiConquestStatus> self = this;
   LocalizedText territories(LanguageParser::getInstance(), "cv_conquest_territories");
   territories.addIntArg(S32(cap->conquestTerritories));
   // A claim count of 3 under a cap of 10 shows as "(3/10)", while the number of conquest
   // territories goes into the label itself.
   setRow("claim_cap", territories.format(),
          "(" + std::to_string(cap->claimCount) + "/" + std::to_string(cap->claimCap) + ")");
   LocalizedText territoryBonus(LanguageParser::getInstance(), "cv_conquest_territorybonus");
   // The two bonuses are written inside their phrases, so their value side stays empty.
   territoryBonus.addFloatArg(cap->territoryBonus);
   if (self)
      setRow("territory_bonus", territoryBonus.format(), "");
   LocalizedText warlordBonus(LanguageParser::getInstance(), "cv_conquest_warlordbonus");
   warlordBonus.addFloatArg(cap->warlordBonus);
   if (self)
      setRow("warlord_bonus", warlordBonus.format(), "");
}

void GuiConquestStatus::onRemove()
{
   // Emptied before the deletions for the same reason as in clearMembers.
   std::map<std::string, SimObjectPtr<GuiMLTextCtrl>> rows;
   rows.swap(mRows);
   for (auto& [key, row] : rows)
      deleteIfSet(row);
   Parent::onRemove();
}

// --- the page ------------------------------------------------------------------------------------

bool GuiConvergenceInfo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiConvergenceInfo> self = this;
   const Point2I extent = getExtent();
   buildPageScroll(this, true, mScroll, mContent);
   // The parts' scripts may delete the content they go into.
   SimObjectPtr<GuiExScrollDummy> inside = mContent;
   // Losing only the content is no failure: the page stays registered without its parts, and onAdd
   // returns false only when the page itself is gone.
   if (!self || !inside)
      return self != nullptr;

   auto text = [&](const Point2I& at, const Point2I& size, const char* profile)
   {
      auto* made = new GuiMLTextCtrl;
      made->resize(at, size);
      return buildScreenChild<GuiMLTextCtrl>(inside, made, nullptr, {{"profile", profile}});
   };
   mCaption = text(Point2I(0, 0), Point2I(extent.x - 20, extent.y), "gui_profile_small_ml_text");
   setPaneMarkup(mCaption, "<just:center>" + screenPhrase("cv_caption"));
   // Stays empty until refresh() writes the convergence's name into it.
   mHeader = text(Point2I(0, 15), Point2I(extent.x - 20, 40), "gui_profile_medium_ml_text");
   if (!self || !mContent)
      return self != nullptr;

   auto section = [&](const char* captionKey)
   {
      auto* made = new GuiCollapseCtrl;
      made->setExtent(Point2I(kSectionWidth, kSectionHeight));
      made->mOwner = inside;
      made->mBackgroundName = "vexa/client/gui/images/innerbgdark";
      GuiCollapseCtrl* held = buildScreenChild<GuiCollapseCtrl>(inside, made, nullptr);
      if (held)
         held->setTitle(screenPhrase(captionKey));
      return held;
   };
   mMembersSection = section("cv_members");
   if (GuiCollapseCtrl* held = mMembersSection)
   {
      auto* members = new GuiCVMembers;
      // The starting height is only a placeholder; stackRows replaces it as soon as a row is
      // added.
      members->setExtent(Point2I(held->getExtent().x, kListBelow));
      mMembers = buildScreenChild<GuiCVMembers>(nullptr, members, nullptr,
                                                {{"profile", "gui_profile_default"}});
      if (mMembers && mMembersSection)
         mMembersSection->addContent(mMembers);
   }
   if (!self || !mContent)
      return self != nullptr;
   mStatusSection = section("cv_conquest_status");
   if (GuiCollapseCtrl* held = mStatusSection)
   {
      auto* status = new GuiConquestStatus;
      status->setExtent(Point2I(held->getExtent().x, kListBelow));
      // Registered under a name, unlike the member list, so it can also be looked up by that name.
      mStatus = buildScreenChild<GuiConquestStatus>(nullptr, status, "GUI_L_ConquestStatus");
      if (mStatus && mStatusSection)
         mStatusSection->addContent(mStatus);
   }
   return self != nullptr;
}

void GuiConvergenceInfo::onRemove()
{
   deleteParts(mCaption, mHeader, mContent, mScroll, mMembersSection, mMembers, mStatusSection,
               mStatus);
   Parent::onRemove();
}

// The page is filled only once, and only after a successful fill: a page
// opened before the world map told of the convergence fills itself on a
// later refresh.
void GuiConvergenceInfo::refresh()
{
   if (mRefreshed)
      return;
   BattleMap* map = BattleMap::findRegistered();
   auto membership = map ? map->getMembershipNotification() : nullptr;
   if (!membership)
      return;
   SimObjectPtr<GuiConvergenceInfo> self = this;
   // Any rows already in the list go first, or their members would be listed twice.
   if (GuiCVMembers* members = mMembers)
      members->clearMembers();
   setPaneMarkup(mHeader, "<just:center>" + neutraliseMLText(membership->convergenceName) +
                              neutraliseMLText(membership->nameSuffix));
   for (const Member& member : membership->members)
      if (GuiCVMembers* members = mMembers; members && self)
         members->addMember(member);
   if (!self)
      return;
   // Makes the three rows up front, so they exist even without a cap notification; the status's
   // update() then finds them by key and only changes their text.
   for (const char* key : {"claim_cap", "territory_bonus", "warlord_bonus"})
      if (GuiConquestStatus* status = mStatus; status && self)
         status->setRow(key, "", "");
   // The rows have changed the heights of both lists since the sections were built, so the
   // sections are measured again.
   for (GuiCollapseCtrl* section : {mMembersSection.getObject(), mStatusSection.getObject()})
      if (section && self)
         section->updateHeight();
   if (!self)
      return;
   // Set before the status is updated, so a refresh started by a script from there returns at
   // once. A missing cap notification does not hold it back: the page counts as filled, and the
   // status rows wait for a later call of the status's own update().
   mRefreshed = true;
   if (GuiConquestStatus* status = mStatus)
      status->update();
   // The new texts may have changed the height of the status rows, so this section is measured a
   // second time.
   if (GuiCollapseCtrl* section = mStatusSection; section && self)
      section->updateHeight();
}
} // namespace Thaumarchs
