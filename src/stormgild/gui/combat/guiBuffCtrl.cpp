/*
 * Mirrors a squad's active modifiers as icons by comparing two lists on every draw. onRender calls
 * syncWithSquad, which adds missing icons through addBuff and addDebuff, removes outdated ones
 * through dropStale and then has layoutIcons close the gaps. mBuffs and mDebuffs record which
 * modifier each icon stands for, and the content control that carries the icons is made when the
 * first one is needed. Adding or deleting a control can run scripts that delete the display or the
 * squad, so methods hold safe pointers to them and test these before going on.
 */
#include "stormgild/gui/combat/guiBuffCtrl.h"

#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/abilities/modifierContainer.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiBuffCtrl);

namespace
{
const char* const kPassiveFrame = "vexa/client/gui/combat/images/buff_passive_frame";
const char* const kBuffBadge = "vexa/client/gui/combat/images/buff";
const char* const kDebuffBadge = "vexa/client/gui/combat/images/debuff";
constexpr S32 kBadgeWidth = 8;
constexpr S32 kBadgeMargin = 2;

// A plain picture at a place and size, registered and added to parent.
GuiBitmapCtrl* addPicture(GuiControl* parent, const char* bitmap, const Point2I& position,
                          const Point2I& extent)
{
   auto* picture = new GuiBitmapCtrl;
   setScreenField(picture, "profile", "gui_profile_default");
   picture->setBitmap(bitmap, false);
   picture->setPosition(position);
   picture->setExtent(extent);
   return adoptChild(parent, picture);
}

// Whether the list holds an entry of that modifier.
bool holds(const std::deque<GuiBuffCtrl::IconEntry>& entries,
           const std::shared_ptr<GameServer::Modifier>& modifier)
{
   return std::any_of(entries.begin(), entries.end(),
                      [&](const GuiBuffCtrl::IconEntry& e) { return e.modifier == modifier; });
}

// Whether the squad has the modifier active with that benefit (item
// modifiers count too: only their icons are left out).
bool squadHas(Squad& squad, const std::shared_ptr<GameServer::Modifier>& modifier, bool beneficial)
{
   // The benefit is compared as well as the modifier: if a modifier turned from helpful to
   // harmful, its buff icon would count as outdated although the squad still has it.
   const SquadStats::ModifierList& list = squad.getStats().getModifierList();
   return std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<ModifierContainer>& entry) {
      return entry && entry->getModifier() == modifier && modifier->isBeneficial() == beneficial;
   });
}
} // namespace

void GuiBuffCtrl::setSquad(Squad* squad)
{
   // Icons of the former squad stay until the next draw compares them with the new one. A null
   // squad stops the comparison, so icons then go only through clear().
   mSquad = squad;
}

Squad* GuiBuffCtrl::getSquad() const
{
   return mSquad;
}

// Builds the icon in steps and returns null if the display, the content or the icon was lost on
// the way. The caller has to enter the icon in a row and lay the rows out.
GuiBitmapWithTooltip* GuiBuffCtrl::addIcon(const std::string& bitmap, bool buff, bool passive)
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   // Made on the first icon, and again on the first one after clear(). The 10 x 10 size is
   // provisional, as layoutIcons sets the real one.
   if (!mContent)
   {
      auto* content = new GuiControl;
      setScreenField(content, "profile", "gui_profile_scroll_content");
      content->setPosition(Point2I(0, 0));
      content->setExtent(Point2I(10, 10));
      mContent = adoptChild(this, content);
      if (!self || !mContent)
         return nullptr;
   }
   SimObjectPtr<GuiBitmapWithTooltip> icon = new GuiBitmapWithTooltip;
   icon->setBitmap(bitmap.c_str(), false);
   icon->setExtent(Point2I(IconSize, IconSize));
   if (buff && passive)
      addPicture(icon, kPassiveFrame, Point2I(0, 0), icon->getExtent());
   // Registering and adding run scripts, which may delete icon, content or
   // this display.
   if (!icon || !adoptChild(mContent.getObject(), icon.getObject()) || !self || !icon)
      return nullptr;
   // 25 - 8 - 2 = 15, so the badge covers x 15 to 23 and leaves 2 pixels at the right edge. The
   // two badges differ in height but share a centre line: 2 + 8 / 2 and 4 + 4 / 2 are both 6.
   const S32 badgeX = icon->getExtent().x - kBadgeWidth - kBadgeMargin;
   if (buff)
      addPicture(icon, kBuffBadge, Point2I(badgeX, 2), Point2I(kBadgeWidth, 8));
   else
      addPicture(icon, kDebuffBadge, Point2I(badgeX, 4), Point2I(kBadgeWidth, 4));
   return self && icon ? icon.getObject() : nullptr;
}

void GuiBuffCtrl::addBuff(const std::string& bitmap,
                          const std::shared_ptr<GameServer::Modifier>& modifier, bool passive)
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   GuiBitmapWithTooltip* icon = addIcon(bitmap, true, passive);
   // self is tested first, because the lists below are members and are gone with the display.
   if (!self || !icon)
      return;
   std::string tooltip = modifier ? modifier->getFullText() : std::string();
   if (passive)
      tooltip += "\n<color:909090>\n" + screenPhrase("modifier_passiveability");
   icon->setTooltip(tooltip);
   mBuffs.push_back(IconEntry{modifier, icon});
   layoutIcons();
}

void GuiBuffCtrl::addDebuff(const std::string& bitmap,
                            const std::shared_ptr<GameServer::Modifier>& modifier)
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   GuiBitmapWithTooltip* icon = addIcon(bitmap, false, false);
   if (!self || !icon)
      return;
   icon->setTooltip(modifier ? modifier->getFullText() : std::string());
   mDebuffs.push_back(IconEntry{modifier, icon});
   layoutIcons();
}

void GuiBuffCtrl::layoutIcons()
{
   // Three buffs stand at x 7, 40 and 73 and leave buffX at 106; one debuff leaves debuffX at 40,
   // so the content becomes 106 wide, including one gap after the last icon. An entry whose icon
   // was deleted still takes up its place.
   S32 buffX = RowStartX;
   for (IconEntry& entry : mBuffs)
   {
      if (entry.icon)
         entry.icon->setPosition(Point2I(buffX, 0));
      buffX += IconSpacing + IconSize;
   }
   S32 debuffX = RowStartX;
   for (IconEntry& entry : mDebuffs)
   {
      if (entry.icon)
         entry.icon->setPosition(Point2I(debuffX, IconSize + 1));
      debuffX += IconSpacing + IconSize;
   }
   if (mContent)
      mContent->setExtent(Point2I(std::max(buffX, debuffX), getExtent().y - 10));
}

void GuiBuffCtrl::clear()
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   std::deque<IconEntry> buffs, debuffs;
   // The lists are moved into locals first, so the loop walks entries that no script can change
   // through the display, and anyone asking meanwhile sees empty rows.
   buffs.swap(mBuffs);
   debuffs.swap(mDebuffs);
   // Deleting an icon drops its tooltip first; any deletion may run scripts
   // that delete this display, so nothing of it is read in between.
   for (std::deque<IconEntry>* entries : {&buffs, &debuffs})
      for (IconEntry& entry : *entries)
         deleteIfSet(entry.icon);
   // Goes last, since the icons are its children. With mContent gone, the next addIcon makes a new
   // one.
   if (self)
      deleteIfSet(mContent);
}

bool GuiBuffCtrl::dropStale(std::deque<IconEntry>& entries, bool beneficial, Squad& squad)
{
   bool changed = false;
   SimObjectPtr<GuiBuffCtrl> self = this;
   // self is tested before entries is read, because entries is a member of this display.
   for (auto stale = entries.begin(); self && stale != entries.end();)
      if (!squadHas(squad, stale->modifier, beneficial))
      {
         // The entry leaves the list before its icon is deleted, and the search then starts again
         // from the front, because scripts run by the deletion may have changed the list and made
         // the iterator invalid. With B outdated in A, B, C the order is A, B, then A and C again.
         // Each restart follows a removal, so the entries already kept are merely checked twice.
         SimObjectPtr<GuiBitmapWithTooltip> icon = stale->icon;
         entries.erase(stale);
         changed = true;
         deleteIfSet(icon);
         stale = entries.begin();
      }
      else
         ++stale;
   return changed;
}

void GuiBuffCtrl::syncWithSquad()
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   SimObjectPtr<Squad> squad = mSquad;
   if (!squad)
      return;
   bool changed = false;
   // A copy: adding icons runs scripts, which may change the squad's list.
   const SquadStats::ModifierList entries = squad->getStats().getModifierList();
   for (const std::shared_ptr<ModifierContainer>& entry : entries)
   {
      // The icon added in the previous round may have cost the display or the squad.
      if (!self || !squad)
         return;
      const std::shared_ptr<GameServer::Modifier>& modifier = entry ? entry->getModifier() : nullptr;
      if (!modifier || modifier->getItemTypeId() != 0)
         continue;
      const std::string bitmap = std::string(IconPrefix) + modifier->getIconName();
      // The test against the row also covers duplicates: if the squad lists the same modifier
      // twice, the second entry finds the first one's icon and adds nothing.
      if (modifier->isBeneficial() && !holds(mBuffs, modifier))
         addBuff(bitmap, modifier, entry->isPassive());
      else if (!modifier->isBeneficial() && !holds(mDebuffs, modifier))
         addDebuff(bitmap, modifier);
      else
         continue;
      changed = true;
   }
   if (!self || !squad)
      return;
   // dropStale stands on the left of the || so that it runs even when changed is already true; the
   // other way round, outdated icons would stay whenever a new one was added.
   changed = dropStale(mDebuffs, false, *squad) || changed;
   if (!self || !squad)
      return;
   changed = dropStale(mBuffs, true, *squad) || changed;
   // The adding methods lay out the rows themselves, but removals leave gaps that only this call
   // closes.
   if (self && changed)
      layoutIcons();
}

void GuiBuffCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiBuffCtrl> self = this;
   // The rows are changed only after the scroll view has drawn, so that its children are not added
   // or deleted during that drawing.
   Parent::onRender(offset, updateRect);
   if (self && mSquad)
      syncWithSquad();
}

bool GuiBuffCtrl::onMouseWheelUp(const GuiEventInfo& event)
{
   return wheel(event, LeftPage, LeftArrow);
}

bool GuiBuffCtrl::onMouseWheelDown(const GuiEventInfo& event)
{
   return wheel(event, RightPage, RightArrow);
}

void GuiBuffCtrl::onRemove()
{
   // Done before the parent's removal, so that the icons drop their tooltips and go while the
   // display is still intact.
   clear();
   Parent::onRemove();
}
} // namespace Thaumarchs
