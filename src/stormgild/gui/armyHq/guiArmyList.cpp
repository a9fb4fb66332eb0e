/*
 * Shows an army as a row of icon entries: the hero, the squads in list order, and the hero units.
 * setArmy() rebuilds the row, and a click on an entry comes back through mOwner to selectSquad()
 * or selectThaumarch(), which keep one entry marked and pass the choice on to the equipment,
 * stockpile and market panes. Each squad entry counts how many of its unit are deployed and shows
 * the rest as free. Panes are looked up by name at each use, and SimObjectPtr guards surround
 * calls that may delete the list or an entry.
 */
#include "stormgild/gui/armyHq/guiArmyList.h"

#include "console/consoleTypes.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiEquipSquad.h"
#include "stormgild/gui/armyHq/guiMarket.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiArmyListSquadButton);
IMPLEMENT_CONOBJECT(GuiArmyListThaumarchButton);
IMPLEMENT_CONOBJECT(GuiArmyList);

using namespace ArmyHqPanes;

namespace
{
const Point2I kEntryExtent(60, 60);
constexpr S32 kEntryTop = 12;
const Point2I kThaumarchEntry(10, kEntryTop);
// Entries are 60 wide with a gap of 1, so squads stand at 100, 161, 222 and so on. Eight of them
// end at 587, before the hero units' start at 610.
constexpr S32 kSquadsLeft = 100;
constexpr S32 kHeroUnitsLeft = 610;

// The entry's frames; the icon is the unit's own.
void loadEntryFrames(GuiGeneralButton& entry, bool withInactive)
{
   entry.mBackgroundTexture.setFromFile(armyHqPicture("unit_frame_background").c_str(),
                                        &GFXDefaultGUIProfile);
   entry.mFrameTexture.setFromFile(armyHqPicture("unit_frame").c_str(), &GFXDefaultGUIProfile);
   entry.mSelectedFrameTexture.setFromFile(armyHqPicture("unit_frame_d").c_str(), &GFXDefaultGUIProfile);
   entry.mHoverFrameTexture.setFromFile(armyHqPicture("unit_frame_h").c_str(), &GFXDefaultGUIProfile);
   entry.mPressedFrameTexture.setFromFile(armyHqPicture("unit_frame_p").c_str(), &GFXDefaultGUIProfile);
   // Only squad entries ask for the inactive picture, because setUnit() can switch them off; the
   // hero entry is built without it.
   if (withInactive)
      entry.mInactiveTexture.setFromFile(armyHqPicture("unit_frame_i").c_str(), &GFXDefaultGUIProfile);
}

void loadEntryIcon(GuiGeneralButton& entry, const std::string& iconName)
{
   const std::string picture = unitIconPicture(iconName);
   // Dropped first, so that a unit without a picture doesn't keep the icon of the one before.
   entry.mImageTexture = nullptr;
   if (!picture.empty())
      entry.mImageTexture.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
}

GuiControl* assemblyDeployedFrame()
{
   // Null while no such pane is found; setUnit() uses that as its test for whether units can be
   // deployed by right click.
   return findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame");
}

bool showsCount(const ArmyHq::ArmyUnitInterface& unit)
{
   // Hero units aren't deployed from this list and disabled units can't be, so neither shows a
   // number.
   return isUnitEnabled(unit) && unitClassOf(unit) != ClassHeroUnit;
}
} // namespace

// --- the squad entry -----------------------------------------------------------------------------

bool GuiArmyListSquadButton::onAdd()
{
   SimObjectPtr<GuiArmyListSquadButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setActive(true);
   mTooltipWhenInactive = false;
   auto* count = new GuiDropshadowText;
   count->setPosition(Point2I(8, 8));
   count->setExtent(Point2I(100, 20));
   mCountText = buildScreenChild(this, count, nullptr,
                                 {{"profile", "gui_profile_default"},
                                  {"textprofile", "gui_profile_small_ml_text"},
                                  {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   // Building the child may have deleted this entry, so the frames are loaded only if it still
   // exists.
   if (self)
      loadEntryFrames(*this, true);
   mDeployed = 0;
   return true;
}

void GuiArmyListSquadButton::onRemove()
{
   deleteScreenChild(mCountText);
   Parent::onRemove();
}

S32 GuiArmyListSquadButton::freeSquads() const
{
   // With 5 squads owned and 2 deployed, 3 are free. The result isn't clamped: if the owned count
   // drops below the deployed one it goes negative, which is why callers test for less than 1 or
   // more than 0 and not for equality with zero.
   return mUnit ? mUnit->getUnitCount() - mDeployed : 0;
}

// Takes over the unit and rebuilds icon, tooltip and count from it. A null unit only clears the
// reference, leaving icon and tooltip as they were. The tooltip is composed once here, so later
// changes to the unit don't reach it until setUnit() runs again.
void GuiArmyListSquadButton::setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   mUnit = unit;
   if (!unit)
      return;
   loadEntryIcon(*this, unit->getIconName());
   std::string text = "<spush><color:9ed5ff>" + unit->getName() + "<spop>";
   const bool enabled = isUnitEnabled(*unit);
   const S32 unitClass = unitClassOf(*unit);
   if (unitClass == ClassHeroUnit)
      text += "\n" + screenPhrase("lobby_armyhq_hero");
   if (enabled && unitClass != ClassHeroUnit)
   {
      text += "\n" + screenPhrase("lobby_armyhq_expeditionsize") + ": " +
              std::to_string(unit->getUnitCost());
      // The hint depends on whether the deployment pane exists at this moment; opening or closing
      // that pane later doesn't change the text.
      if (assemblyDeployedFrame())
         text += "\n\n" + screenPhrase("lobby_armyhq_rightclick_to_add");
   }
   if (!enabled)
   {
      setActive(false);
      // A disabled entry still has to show its tooltip, since that is where the player reads that
      // the unit is disabled.
      mTooltipWhenInactive = true;
      text += "\n" + screenPhrase("lobby_armyhq_unitdisabled");
   }
   if (!unit->getExtraText().empty())
      text += "\n\n" + unit->getExtraText();
   setTooltip(text);
   updateCountText();
}

void GuiArmyListSquadButton::updateCountText()
{
   GuiDropshadowText* count = mCountText;
   if (!count)
      return;
   // An empty text, not a zero, marks units without a count; a zero means that every squad is
   // already deployed.
   if (mUnit && showsCount(*mUnit))
      count->setText(std::to_string(freeSquads()));
   else
      count->setText("");
}

void GuiArmyListSquadButton::onAction()
{
   if (!isActive())
      return;
   // The base action may delete the entry, and mOwner must not be read after that.
   SimObjectPtr<GuiArmyListSquadButton> self = this;
   Parent::onAction();
   if (self && mOwner)
      mOwner->selectSquad(this);
}

void GuiArmyListSquadButton::onRightMouseUp(const GuiEventInfo&)
{
   // The same conditions as canDeploy(): an active entry, not a hero unit, and at least one free
   // squad.
   if (!isActive() || !mUnit || unitClassOf(*mUnit) == ClassHeroUnit || freeSquads() < 1)
      return;
   auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame");
   // The pane can refuse the unit. The deployed count goes up only after it accepts, so that
   // freeSquads() stays in step with what is really deployed.
   if (!deployed || !deployed->addUnit(mUnit))
      return;
   ++mDeployed;
   updateCountText();
   // Looked up again because adding the unit may have replaced or closed the pane, leaving the
   // earlier pointer stale.
   if ((deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame")))
      deployed->updateSize();
}

void GuiArmyListSquadButton::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiArmyListSquadButton> self = this;
   Parent::onMouseEnter(event);
   if (!self || !isActive() || !mUnit || unitClassOf(*mUnit) == ClassHeroUnit)
      return;
   // Previews the cost of the hovered unit in the deployment pane; onMouseLeave() sets it back to
   // 0. Hero units have no preview as they can't be added.
   if (auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame"))
      deployed->setPendingCost(mUnit->getUnitCost());
}

void GuiArmyListSquadButton::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiArmyListSquadButton> self = this;
   Parent::onMouseLeave(event);
   if (!self || !isActive() || !mUnit || unitClassOf(*mUnit) == ClassHeroUnit)
      return;
   if (auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame"))
      deployed->setPendingCost(0);
}

// --- the hero entry ------------------------------------------------------------------------------

void GuiArmyListThaumarchButton::setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero)
{
   // A null hero only clears the reference; the icon and tooltip stay.
   mThaumarch = hero;
   if (!hero)
      return;
   loadEntryIcon(*this, hero->getIconName());
   setTooltip("<spush><color:9ed5ff>" + hero->getName() + "<spop>\n" +
              screenPhrase("lobby_armyhq_thaumarch"));
}

void GuiArmyListThaumarchButton::onAction()
{
   if (!isActive())
      return;
   SimObjectPtr<GuiArmyListThaumarchButton> self = this;
   Parent::onAction();
   if (self && mOwner)
      mOwner->selectThaumarch();
}

// --- the list ------------------------------------------------------------------------------------

void GuiArmyList::onRemove()
{
   // The entries go while the list is still registered, before the base class takes it down.
   clearEntries();
   Parent::onRemove();
}

void GuiArmyList::clearEntries()
{
   SquadButtons squads;
   // The members are emptied before anything is deleted. Code that runs during a deletion then
   // sees empty lists, and the loops below walk local vectors that nobody else can change.
   squads.swap(mSquadButtons);
   SquadButtons heroUnits;
   heroUnits.swap(mHeroUnitButtons);
   for (SimObjectPtr<GuiArmyListSquadButton>& entry : squads)
      deleteScreenChild(entry);
   for (SimObjectPtr<GuiArmyListSquadButton>& entry : heroUnits)
      deleteScreenChild(entry);
   deleteScreenChild(mThaumarchButton);
}

// Replaces the whole row: old entries out, units sorted into squads and hero units, the hero entry
// last, then a first selection. Null units and units of any other class get no entry. The list
// itself may be deleted along the way, hence the repeated checks of self.
void GuiArmyList::setArmy(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero,
                          const ArmyHq::UnitList& units)
{
   SimObjectPtr<GuiArmyList> self = this;
   clearEntries();
   for (const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit : units)
   {
      if (!self)
         return;
      if (!unit)
         continue;
      const S32 unitClass = unitClassOf(*unit);
      if (unitClass == ClassSquad)
         addSquad(unit);
      else if (unitClass == ClassHeroUnit)
         addHeroUnit(unit);
   }
   if (!self)
      return;
   // With a hero, the hero is selected. Without one, the first squad is tried, or the first hero
   // unit if there are no squads. Only that one entry is considered: if its unit is disabled,
   // nothing is selected.
   if (hero)
   {
      setThaumarchEntry(hero);
      if (self)
         selectThaumarch();
   }
   else
   {
      const SquadButtons& first = mSquadButtons.empty() ? mHeroUnitButtons : mSquadButtons;
      if (!first.empty())
         if (GuiArmyListSquadButton* entry = first.front())
            if (entry->getUnit() && isUnitEnabled(*entry->getUnit()))
               selectSquad(entry);
   }
   // Comes last, when all entries are in place. It uses no member of the list, so it needs no
   // check of self.
   if (auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame"))
      deployed->loadDefaultExpedition();
}

// Returns null if the entry or the list was deleted during building; callers then leave their
// lists unchanged.
GuiArmyListSquadButton* GuiArmyList::makeEntry(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   SimObjectPtr<GuiArmyList> self = this;
   auto* entry = new GuiArmyListSquadButton;
   entry->mOwner = this;
   entry->setExtent(kEntryExtent);
   SimObjectPtr<GuiArmyListSquadButton> held = buildScreenChild(this, entry, nullptr);
   if (!held || !self)
      return nullptr;
   // Has to follow the entry's onAdd(), which creates the count text filled here and switches the
   // entry active. In the reverse order a disabled unit would become clickable again.
   held->setUnit(unit);
   return held;
}

void GuiArmyList::addSquad(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   GuiArmyListSquadButton* entry = makeEntry(unit);
   if (!entry)
      return;
   // Before the first entry of the same or a later list order: of two equal
   // orders the later stands left.
   auto place = mSquadButtons.begin();
   // Keeps the row in ascending order. With orders 1, 3, 3 in place, a new 3 goes in at index 1
   // and a new 4 at the end. Deleted entries are stepped over.
   for (; place != mSquadButtons.end(); ++place)
   {
      GuiArmyListSquadButton* other = *place;
      if (other && other->getUnit() && other->getUnit()->getSortValue() >= unit->getSortValue())
         break;
   }
   mSquadButtons.insert(place, entry);
   layoutEntries();
}

void GuiArmyList::addHeroUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   if (GuiArmyListSquadButton* entry = makeEntry(unit))
   {
      // Hero units aren't sorted; they keep the order in which setArmy() receives them.
      mHeroUnitButtons.push_back(entry);
      layoutEntries();
   }
}

void GuiArmyList::setThaumarchEntry(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero)
{
   SimObjectPtr<GuiArmyList> self = this;
   // There is one hero entry at most, so the old one goes before the new one is made. Deleting it
   // may take the list along, which the next check catches.
   deleteScreenChild(mThaumarchButton);
   if (!self)
      return;
   auto* entry = new GuiArmyListThaumarchButton;
   entry->mOwner = this;
   loadEntryFrames(*entry, false);
   entry->setThaumarch(hero);
   entry->setExtent(kEntryExtent);
   mThaumarchButton = buildScreenChild(this, entry, nullptr);
   if (self)
      layoutEntries();
}

// Derives all positions from the list order, so it must run after each insertion. Hidden entries
// keep their place in the row, while deleted ones take up no room.
void GuiArmyList::layoutEntries()
{
   if (GuiArmyListThaumarchButton* hero = mThaumarchButton)
      hero->setPosition(kThaumarchEntry);
   const auto place = [](const SquadButtons& entries, S32 x)
   {
      for (GuiArmyListSquadButton* entry : entries)
      {
         if (!entry)
            continue;
         entry->setPosition(Point2I(x, kEntryTop));
         x += entry->getExtent().x + 1;
      }
   };
   place(mSquadButtons, kSquadsLeft);
   place(mHeroUnitButtons, kHeroUnitsLeft);
}

// --- selection -----------------------------------------------------------------------------------

void GuiArmyList::selectSquad(GuiArmyListSquadButton* entry)
{
   // Selection works like a radio group over both lists and the hero entry. Both the list and the
   // chosen entry are guarded, because hiding the hero window runs code of the parent frame before
   // the entry's unit is read.
   SimObjectPtr<GuiArmyList> self = this;
   SimObjectPtr<GuiArmyListSquadButton> chosen = entry;
   for (const SquadButtons* list : {&mSquadButtons, &mHeroUnitButtons})
      for (GuiArmyListSquadButton* other : *list)
         if (other)
            other->setSelected(other == entry);
   if (GuiArmyListThaumarchButton* hero = mThaumarchButton)
   {
      hero->setSelected(false);
      if (auto* frame = dynamic_cast<ManagementFrame*>(getParent()))
         frame->showThaumarchWindow(false);
   }
   if (self && chosen)
      onSquadSelected(chosen->getUnit());
}

// Passes the unit on to the other panes without changing any entry's mark; browsing calls it
// directly after setting the marks itself. A null unit leaves all panes as they are.
void GuiArmyList::onSquadSelected(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   if (!unit)
      return;
   SimObjectPtr<GuiArmyList> self = this;
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      squadPane->setUnit(unit);
   // Needed for getParent() below. The steps after it only use panes looked up by name.
   if (!self)
      return;
   if (auto* frame = dynamic_cast<ManagementFrame*>(getParent()))
      frame->showThaumarchWindow(false);
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
   {
      stockpile->setThaumarchMode(false);
      // The mode switch may have closed the stockpile, so it is looked up afresh before the
      // usability of its items is worked out for this unit.
      if ((stockpile = findPane<GuiStockpile>("GUI_L_Stockpile")))
         stockpile->updateUsability(unit);
   }
   if (auto* market = findPane<GuiMarket>("GUI_L_Market"))
      market->setThaumarchMode(false);
}

// The counterpart of selectSquad(). Without a hero entry it still clears the marks of all squads
// and hero units, and onThaumarchSelected() then returns early, so nothing is selected.
void GuiArmyList::selectThaumarch()
{
   SimObjectPtr<GuiArmyList> self = this;
   for (const SquadButtons* list : {&mSquadButtons, &mHeroUnitButtons})
      for (GuiArmyListSquadButton* other : *list)
         if (other)
            other->setSelected(false);
   if (GuiArmyListThaumarchButton* hero = mThaumarchButton)
   {
      hero->setSelected(true);
      if (auto* frame = dynamic_cast<ManagementFrame*>(getParent()))
         frame->showThaumarchWindow(true);
   }
   if (self)
      onThaumarchSelected();
}

void GuiArmyList::onThaumarchSelected()
{
   GuiArmyListThaumarchButton* entry = mThaumarchButton;
   if (!entry || !entry->getThaumarch())
      return;
   // A copy of the shared pointer keeps the hero alive even if the calls below delete its entry.
   const std::shared_ptr<ArmyHq::ThaumarchInterface> hero = entry->getThaumarch();
   SimObjectPtr<GuiArmyList> self = this;
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      heroPane->setThaumarch(hero);
   if (!self)
      return;
   if (auto* frame = dynamic_cast<ManagementFrame*>(getParent()))
      frame->showThaumarchWindow(true);
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
   {
      stockpile->setThaumarchMode(true);
      // Squads have usability worked out per unit; for the hero all items count as usable.
      if ((stockpile = findPane<GuiStockpile>("GUI_L_Stockpile")))
         stockpile->setAllUsable();
   }
   if (auto* market = findPane<GuiMarket>("GUI_L_Market"))
      market->setThaumarchMode(true);
}

// Searches squads, then hero units, then the hero, and returns null if nothing is marked.
GuiControl* GuiArmyList::getSelectedEntry() const
{
   for (const SquadButtons* list : {&mSquadButtons, &mHeroUnitButtons})
      for (GuiArmyListSquadButton* entry : *list)
         if (entry && entry->isSelected())
            return entry;
   GuiArmyListThaumarchButton* hero = mThaumarchButton;
   return hero && hero->isSelected() ? hero : nullptr;
}

bool GuiArmyList::isThaumarchSelected() const
{
   GuiControl* selected = getSelectedEntry();
   // The first test matters when there is no hero entry and no selection: two null pointers would
   // otherwise compare equal.
   return selected && selected == mThaumarchButton.getObject();
}

// --- browsing ------------------------------------------------------------------------------------

namespace
{
GuiArmyListSquadButton* firstEntryOf(const GuiArmyList::SquadButtons& list)
{
   return list.empty() ? nullptr : list.front().getObject();
}
GuiArmyListSquadButton* lastEntryOf(const GuiArmyList::SquadButtons& list)
{
   return list.empty() ? nullptr : list.back().getObject();
}
S32 entryIndexOf(const GuiArmyList::SquadButtons& list, const GuiControl* entry)
{
   // Compares addresses, and a deleted entry reads as null, so a null argument could match a dead
   // slot. browseStep() passes only a live entry.
   for (size_t i = 0; i < list.size(); ++i)
      if (list[i].getObject() == entry)
         return S32(i);
   return -1;
}
} // namespace

// One round through every entry at most: each disabled unit passed over
// counts, so an army without an enabled unit (and without a visible hero)
// ends where it began, with the first selection back in place.
void GuiArmyList::browse(bool next)
{
   SimObjectPtr<GuiArmyList> self = this;
   SimObjectPtr<GuiControl> start = getSelectedEntry();
   if (!start)
      return;
   // The extra 1 stands for the hero entry: three squads and one hero unit give at most five
   // steps.
   const size_t round = mSquadButtons.size() + mHeroUnitButtons.size() + 1;
   for (size_t step = 0; step < round; ++step)
   {
      // browseStep() returns true only when it landed on a disabled unit, so false means that the
      // search is over.
      if (!browseStep(next) || !self)
         return;
   }
   // Nothing could take the selection: it goes back to where it was.
   if (!self || !start)
      return;
   // With two disabled squads A and B and no hero there are three steps, A to B to A to B. The
   // mark then stands on B and is moved back to A. If it already stands on the start entry, the
   // last step has informed the panes and nothing is left to do.
   GuiControl* current = getSelectedEntry();
   if (current == start)
      return;
   if (auto* entry = dynamic_cast<GuiArmyListSquadButton*>(current))
      entry->setSelected(false);
   else if (auto* hero = dynamic_cast<GuiArmyListThaumarchButton*>(current))
      hero->setSelected(false);
   if (auto* entry = dynamic_cast<GuiArmyListSquadButton*>(start.getObject()))
   {
      entry->setSelected(true);
      onSquadSelected(entry->getUnit());
   }
   else if (auto* hero = dynamic_cast<GuiArmyListThaumarchButton*>(start.getObject()))
   {
      hero->setSelected(true);
      onThaumarchSelected();
   }
}

// Moves the mark one place round a ring of squads, hero units and hero, and informs the panes.
// True tells browse() to go on because the new entry's unit is disabled; false means that it has
// arrived or can't move.
bool GuiArmyList::browseStep(bool next)
{
   GuiArmyListThaumarchButton* hero = mThaumarchButton;
   const bool heroShown = hero && hero->isVisible();
   GuiControl* current = nullptr;
   GuiControl* target = nullptr;
   for (GuiArmyListSquadButton* entry : mSquadButtons)
      if (!current && entry && entry->isSelected())
         current = entry;
   for (GuiArmyListSquadButton* entry : mHeroUnitButtons)
      if (!current && entry && entry->isSelected())
         current = entry;
   if (!current && hero && hero->isSelected())
      current = hero;
   if (!current)
      return false;

   if (current == hero)
   {
      hero->setSelected(false);
      // The hero is the only entry, so it is marked again and its panes are refreshed.
      if (mSquadButtons.empty() && mHeroUnitButtons.empty())
      {
         hero->setSelected(true);
         onThaumarchSelected();
         return false;
      }
      if (next)
         target = mSquadButtons.empty() ? firstEntryOf(mHeroUnitButtons) : firstEntryOf(mSquadButtons);
      else
         target = mHeroUnitButtons.empty() ? lastEntryOf(mSquadButtons) : lastEntryOf(mHeroUnitButtons);
      if (!target || !target->isVisible())
         return false;
   }
   else if (S32 i = entryIndexOf(mSquadButtons, current); i >= 0)
   {
      // With three squads, going on from index 2 gives 3, which is out of range, so the step moves
      // to the first hero unit, else to a visible hero, else round to squad 0. Going back from
      // index 0 gives -1 and tries the hero, then the last hero unit, then the last squad.
      const S32 to = i + (next ? 1 : -1);
      if (to >= 0 && to < S32(mSquadButtons.size()))
         target = mSquadButtons[to];
      else if (next)
         target = !mHeroUnitButtons.empty() ? firstEntryOf(mHeroUnitButtons)
                  : heroShown              ? static_cast<GuiControl*>(hero)
                                           : firstEntryOf(mSquadButtons);
      else
         target = heroShown                  ? static_cast<GuiControl*>(hero)
                  : !mHeroUnitButtons.empty() ? lastEntryOf(mHeroUnitButtons)
                                              : lastEntryOf(mSquadButtons);
   }
   else
   {
      // The current entry was found in one of the two lists and isn't a squad, so j is a valid
      // index. Going back from the first hero unit leads to the last squad if there is one.
      const S32 j = entryIndexOf(mHeroUnitButtons, current);
      const S32 to = j + (next ? 1 : -1);
      if (to >= 0 && to < S32(mHeroUnitButtons.size()))
         target = mHeroUnitButtons[to];
      else if (next)
         target = hero                       ? static_cast<GuiControl*>(hero)
                  : !mSquadButtons.empty() ? firstEntryOf(mSquadButtons)
                                           : firstEntryOf(mHeroUnitButtons);
      else
         target = !mSquadButtons.empty() ? lastEntryOf(mSquadButtons)
                  : hero                 ? static_cast<GuiControl*>(hero)
                                         : lastEntryOf(mHeroUnitButtons);
   }
   if (!target)
      return false;

   // The old mark is cleared before the new one is set, because in a ring of one entry both are
   // the same; the other order would leave it unmarked.
   if (auto* from = dynamic_cast<GuiArmyListSquadButton*>(current))
      from->setSelected(false);
   else if (hero)
      hero->setSelected(false);
   if (auto* to = dynamic_cast<GuiArmyListSquadButton*>(target))
   {
      to->setSelected(true);
      // The unit is held separately, since the panes' reaction may delete the list and its entries
      // before isUnitEnabled() is asked.
      const std::shared_ptr<ArmyHq::ArmyUnitInterface> unit = to->getUnit();
      SimObjectPtr<GuiArmyList> self = this;
      onSquadSelected(unit);
      return self && unit && !isUnitEnabled(*unit);
   }
   if (hero)
   {
      hero->setSelected(true);
      onThaumarchSelected();
   }
   return false;
}

// --- counts and the deployed army ----------------------------------------------------------------

GuiArmyListSquadButton* GuiArmyList::findEntry(S32 unitId) const
{
   for (const SquadButtons* list : {&mSquadButtons, &mHeroUnitButtons})
      for (GuiArmyListSquadButton* entry : *list)
         if (entry && entry->getUnit() && entry->getUnit()->getTypeId() == unitId)
            return entry;
   return nullptr;
}

void GuiArmyList::setUnitCount(S32 unitId, S32 count)
{
   GuiArmyListSquadButton* entry = findEntry(unitId);
   if (!entry)
      return;
   // Changes the shared unit object itself, so other holders of the unit see the new count too. An
   // unknown id is ignored.
   entry->getUnit()->setUnitCount(count);
   refreshCountTexts();
}

void GuiArmyList::refreshCountTexts()
{
   for (const SquadButtons* list : {&mSquadButtons, &mHeroUnitButtons})
      for (GuiArmyListSquadButton* entry : *list)
         if (entry)
            entry->updateCountText();
   // The squad pane shows counts of its own and is refreshed together with the entries.
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      squadPane->refreshCounts();
}

std::shared_ptr<ArmyHq::ArmyUnitInterface> GuiArmyList::findUnit(S32 unitId) const
{
   GuiArmyListSquadButton* entry = findEntry(unitId);
   return entry ? entry->getUnit() : nullptr;
}

std::shared_ptr<ArmyHq::ThaumarchInterface> GuiArmyList::getThaumarch() const
{
   GuiArmyListThaumarchButton* hero = mThaumarchButton;
   return hero ? hero->getThaumarch() : nullptr;
}

bool GuiArmyList::canDeploy(S32 unitId) const
{
   GuiArmyListSquadButton* entry = findEntry(unitId);
   return entry && entry->isActive() && unitClassOf(*entry->getUnit()) != ClassHeroUnit &&
          entry->freeSquads() > 0;
}

bool GuiArmyList::hasFreeSquads(S32 unitId) const
{
   // Unlike canDeploy(), this searches the squads alone. The first entry with the id decides, even
   // if a later one had free squads.
   for (GuiArmyListSquadButton* entry : mSquadButtons)
      if (entry && entry->getUnit() && entry->getUnit()->getTypeId() == unitId)
         return entry->isActive() && unitClassOf(*entry->getUnit()) != ClassHeroUnit &&
                entry->freeSquads() > 0;
   return false;
}

void GuiArmyList::unitAddedToDeployed(S32 unitId)
{
   if (GuiArmyListSquadButton* entry = findEntry(unitId))
   {
      // Only keeps count of a unit that was deployed elsewhere; it neither checks for free squads
      // nor touches the deployment pane.
      entry->addDeployed(1);
      entry->updateCountText();
   }
}

void GuiArmyList::unitRemovedFromDeployed(S32 unitId)
{
   // Searches the squads only, as hero units aren't deployed by right click. Each call gives back
   // one squad: with 5 owned and 2 deployed, the free count goes from 3 to 4.
   for (GuiArmyListSquadButton* entry : mSquadButtons)
      if (entry && entry->getUnit() && entry->getUnit()->getTypeId() == unitId)
      {
         entry->addDeployed(-1);
         entry->updateCountText();
         return;
      }
}

void GuiArmyList::hideThaumarchAndSelectFirst()
{
   if (GuiArmyListThaumarchButton* hero = mThaumarchButton)
      hero->setVisible(false);
   // Selecting a squad also takes the mark off the hidden hero. The first squad is taken even if
   // its unit is disabled, and with no squads the selection stays as it was.
   if (GuiArmyListSquadButton* first = firstEntryOf(mSquadButtons))
      selectSquad(first);
}

void GuiArmyList::hideSquadsAndSelectThaumarch()
{
   // Hides the squads but not the hero units; the entries stay in the list and can still be found
   // by id.
   for (GuiArmyListSquadButton* entry : mSquadButtons)
      if (entry)
         entry->setVisible(false);
   selectThaumarch();
}
} // namespace Thaumarchs
