/*
 * Shows one unit of the army and carries the player's changes to it to the server and back.
 * setUnit copies the unit's items, picture, name, counts and stats into the child controls. Equip,
 * train and disband send requests and change nothing here; equip and unequip answers reach the
 * result handlers, which alter the unit and the stockpile and redraw from the unit. mUnit is the
 * shared state, and position i in mSlots stands for item i of the unit throughout. Several methods
 * hold a SimObjectPtr to the pane and stop once it is null, because calls into other controls can
 * delete it.
 */
#include "stormgild/gui/armyHq/guiEquipSquad.h"

#include "gui/core/guiTypes.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiArmyList.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitStats.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEquipSquad);

using namespace ArmyHqPanes;

namespace
{
const char* const kSquadTextProfile = "gui_profile_small_ml_text";

struct SquadSlotSpec
{
   Point2I position;
   const char* emptyPicture;
};
// The order is the slot index used by the unit and by findSlotForItem: 0 weapon, 1 armour, 2 to 4
// equipment, 5 to 7 tomes. Reordering the rows would put items over the wrong empty picture and
// break the ranges searched there.
const SquadSlotSpec kSquadSlots[GuiEquipSquad::SlotCount] = {
    {{15, 139}, "empty_slot_weapon"},    {{15, 223}, "empty_slot_armor"},
    {{292, 138}, "empty_slot_equipment"}, {{292, 180}, "empty_slot_equipment"},
    {{292, 222}, "empty_slot_equipment"}, {{106, 408}, "empty_slot_tome"},
    {{147, 408}, "empty_slot_tome"},      {{188, 408}, "empty_slot_tome"},
};

void setSquadLine(GuiMLTextCtrl* line, const std::string& text)
{
   if (line)
      line->setText(text.c_str(), U32(text.size()));
}

// The text's width in the line's font (0 without one).
S32 squadLineWidth(GuiMLTextCtrl* line, const std::string& text)
{
   GuiControlProfile* profile = line ? line->getControlProfile() : nullptr;
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   return font ? S32(font->getStrWidth(text.c_str())) : 0;
}
} // namespace

// --- building ------------------------------------------------------------------------------------

bool GuiEquipSquad::onAdd()
{
   SimObjectPtr<GuiEquipSquad> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const auto text = [this](const Point2I& position, const Point2I& extent, const char* profile,
                            const char* content) -> GuiMLTextCtrl*
   {
      auto* line = new GuiMLTextCtrl;
      line->setPosition(position);
      line->setExtent(extent);
      return buildScreenChild<GuiMLTextCtrl>(this, line, nullptr,
                                             {{"profile", profile}, {"text", content}});
   };
   const auto button = [this](void (GuiEquipSquad::*operation)(), const Point2I& position,
                              const Point2I& extent, const char* picture, const char* tooltip)
   {
      auto* made = new GuiCallbackBitmapButton(this, operation);
      made->setPosition(position);
      made->setExtent(extent);
      const std::string bitmap = armyHqPicture(picture);
      GuiCallbackBitmapButton* held =
          buildScreenChild<GuiCallbackBitmapButton>(this, made, nullptr, {{"bitmap", bitmap.c_str()}});
      if (held && tooltip)
         held->setTooltip(screenPhrase(tooltip));
      return held;
   };

   auto* picture = new GuiBitmapCtrl;
   picture->setPosition(Point2I(7, 7));
   picture->setExtent(Point2I(330, 446));
   mUnitPicture = buildScreenChild(this, picture, nullptr);
   // Building a child can delete the pane, so self is tested before each further step writes to a
   // member.
   if (self)
      mEquipmentLabel = text(Point2I(278, 125), Point2I(100, 20), kSquadTextProfile, "Equipment");
   if (self)
      mArmorLabel = text(Point2I(16, 211), Point2I(100, 20), kSquadTextProfile, "Armor");
   if (self)
      mTomesLabel = text(Point2I(106, 396), Point2I(100, 20), kSquadTextProfile, "Tomes");
   if (self)
      mWeaponLabel = text(Point2I(16, 125), Point2I(100, 20), kSquadTextProfile, "Weapon");
   if (self)
      mSquadsText = text(Point2I(0, 36), Point2I(getExtent().x, 20), kSquadTextProfile, "");
   if (self)
      mEmployableText = text(Point2I(15, 90), Point2I(200, 20), kSquadTextProfile, "You can hire 0 squads");
   if (self)
      mTrainButton = button(&GuiEquipSquad::train, Point2I(13, 49), Point2I(40, 40), "train_button",
                            "lobby_armyhq_train_squad");
   // No tooltip yet: its text names the unit's cost, so writeTrainTooltips sets it once a unit is
   // shown.
   if (self)
      mDisbandButton =
          button(&GuiEquipSquad::disband, Point2I(71, 49), Point2I(40, 40), "disband_button", nullptr);
   if (self)
      mBrowseLeftButton = button(&GuiEquipSquad::browseLeft, Point2I(13, 13), Point2I(25, 25),
                                 "left_button", "lobby_armyhq_browse_left");
   if (self)
      mBrowseRightButton = button(&GuiEquipSquad::browseRight, Point2I(307, 13), Point2I(25, 25),
                                  "right_button", "lobby_armyhq_browse_right");
   if (!self)
      return true;
   auto* stats = new GuiEquipmentStats;
   stats->setPosition(Point2I(19, 304));
   stats->setExtent(Point2I(384, 256));
   mStats = buildScreenChild(this, stats, nullptr);
   if (GuiEquipmentStats* held = mStats)
      held->createRows(false);
   for (const SquadSlotSpec& spec : kSquadSlots)
   {
      if (!self)
         return true;
      auto* slot = new GuiEquipSlot;
      slot->setPosition(spec.position);
      slot->setExtent(Point2I(GuiEquipSlot::Size, GuiEquipSlot::Size));
      GuiEquipSlot* held = buildScreenChild(this, slot, nullptr);
      if (held)
         held->setEmptyPicture(armyHqPicture(spec.emptyPicture));
      // A slot that failed to build is stored as null instead of being skipped, so the slots after
      // it keep their index.
      mSlots.push_back(held);
   }
   if (!self)
      return true;
   auto* name = new GuiMLTextCtrl;
   name->setPosition(Point2I(0, 18));
   name->setExtent(Point2I(344, 16));
   mNameText = buildScreenChild(this, name, nullptr, {{"profile", "gui_profile_medium_ml_text"}});
   // Without a unit, train and disband start out visible but inactive.
   if (self)
      updateButtons();
   return true;
}

void GuiEquipSquad::onRemove()
{
   deleteParts(mTrainButton, mDisbandButton, mBrowseLeftButton, mBrowseRightButton, mUnitPicture);
   // The list is emptied before the slots are deleted, so code that runs during a deletion finds
   // no slots through getSlot and cannot disturb the loop.
   std::vector<SimObjectPtr<GuiEquipSlot>> slots;
   slots.swap(mSlots);
   for (SimObjectPtr<GuiEquipSlot>& slot : slots)
      deleteScreenChild(slot);
   deleteScreenChild(mEmployableText);
   Parent::onRemove();
}

bool GuiEquipSquad::onWake()
{
   SimObjectPtr<GuiEquipSquad> self = this;
   if (!Parent::onWake())
      return false;
   if (self)
      updateButtons();
   return true;
}

bool GuiEquipSquad::isHeroUnit() const
{
   return mUnit && unitClassOf(*mUnit) == ClassHeroUnit;
}

void GuiEquipSquad::updateButtons()
{
   // No unit: visible but inactive. Squad: visible and active. Hero unit: hidden and inactive,
   // since hero units are not trained or disbanded here.
   const bool active = mUnit && !isHeroUnit();
   const bool visible = !isHeroUnit();
   for (GuiCallbackBitmapButton* button : {mTrainButton.getObject(), mDisbandButton.getObject()})
      if (button)
      {
         button->setActive(active);
         button->setVisible(visible);
      }
}

// --- showing a unit ------------------------------------------------------------------------------

void GuiEquipSquad::writeEmployable()
{
   GuiMLTextCtrl* line = mEmployableText;
   if (!line || !mUnit)
      return;
   // Stays empty for a hero unit, without army data or for a negative count, which wipes the
   // previous unit's line instead of leaving it. A count of 0 is still written.
   std::string text;
   std::shared_ptr<ArmyHq::ArmyHq> army = GameServer::ServerCoupling::getInstance()->getArmyHq();
   if (!isHeroUnit() && army)
   {
      const S32 count = employableSquads(army->getTrainFunds(), F32(army->getTrainSupply()),
                                         mUnit->getExtraValue(), mUnit->getExtraFactor());
      if (count >= 0)
         text = formatPhrase("lobby_armyhq_numemployable", {count});
   }
   setSquadLine(line, text);
   // Setting the text may delete the line, so the pointer is read again. The box shrinks to the
   // text's width, which is 0 for an empty text or a line without a font.
   if ((line = mEmployableText))
      line->setExtent(Point2I(squadLineWidth(line, text), line->getExtent().y));
}

void GuiEquipSquad::writeSquadsLine()
{
   GuiMLTextCtrl* line = mSquadsText;
   if (!line || !mUnit)
      return;
   line->setExtent(Point2I(getExtent().x, 20));
   if (isHeroUnit())
      setSquadLine(line, "<just:center>" + screenPhrase("lobby_armyhq_hero"));
   else
      setSquadLine(line, "<just:center>" + screenPhrase("lobby_armyhq_squadsavailable") + ": " +
                        std::to_string(mUnit->getUnitCount()));
}

void GuiEquipSquad::writeTrainTooltips()
{
   // Needs a unit: mUnit is used without a test, and setUnit calls this only after its own null
   // check.
   std::shared_ptr<ArmyHq::ArmyHq> army = GameServer::ServerCoupling::getInstance()->getArmyHq();
   const S32 fundsA = army ? army->getTrainFunds() : 0;
   const S32 fundsB = army ? army->getTrainSupply() : 0;
   const S32 costA = mUnit->getExtraValue();
   const F32 costB = mUnit->getExtraFactor();
   // Both costs must be covered. Costs of 400 and 2.5 against funds of 500 and 3 are affordable;
   // against 500 and 2 they are not, as 2.5 exceeds 2. Without army data both funds count as 0.
   const bool affordable = costB <= F32(fundsB) && fundsA >= costA;
   // The spush and spop tags save and restore the text style, so each colour ends with its own
   // heading.
   std::string tooltip =
       affordable ? screenPhrase("lobby_armyhq_train_squad") + "\n\n"
                  : "<spush><color:ea3f3f>" + screenPhrase("lobby_armyhq_train_squad_cantafford") +
                        "<spop>\n\n";
   tooltip += "<spush><color:9ed5ff>" + screenPhrase("lobby_armyhq_train_cost") + "\n<spop>";
   tooltip += formatPhrase("lobby_armyhq_train_cost_data", {costA, costB}) + "\n\n";
   tooltip += "<spush><color:9ed5ff>" + screenPhrase("lobby_armyhq_train_squad_youhave") + "\n<spop>";
   tooltip += formatPhrase("lobby_armyhq_train_cost_data", {fundsA, fundsB});
   if (GuiCallbackBitmapButton* train = mTrainButton)
      train->setTooltip(tooltip);
   if (GuiCallbackBitmapButton* disband = mDisbandButton)
      disband->setTooltip(formatPhrase("lobby_armyhq_disband_squad", {costA}));
}

void GuiEquipSquad::setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   // A null unit only clears mUnit and updates the buttons; the slots, the picture and the texts
   // keep what they showed.
   SimObjectPtr<GuiEquipSquad> self = this;
   mUnit = unit;
   if (!unit)
   {
      updateButtons();
      return;
   }
   for (S32 i = 0; i < S32(mSlots.size()); ++i)
      if (GuiEquipSlot* slot = mSlots[i])
         slot->setItem(i, unit->getItemAt(i), unit);
   if (GuiBitmapCtrl* picture = mUnitPicture)
   {
      const std::string path =
          pictureUnder("vexa/client/gui/lobby/images/armyhq/unit_backgrounds/", unit->getIconName());
      picture->setBitmap(path.empty() ? nullptr : path.c_str(), false);
   }
   setSquadLine(mNameText, "<just:center>" + unit->getName());
   writeEmployable();
   if (!self)
      return;
   showStats();
   updateButtons();
   if (!isHeroUnit())
      writeTrainTooltips();
}

void GuiEquipSquad::refreshCounts()
{
   if (!mUnit || isHeroUnit())
      return;
   writeSquadsLine();
   writeEmployable();
   // Passing the current unit to setUnit reloads slots, texts, stats and tooltips from it, not
   // just the counts.
   setUnit(mUnit);
}

void GuiEquipSquad::showStats()
{
   GuiEquipmentStats* stats = mStats;
   if (!mUnit || !stats)
      return;
   const ArmyHq::ArmyUnitInterface& u = *mUnit;
   const S32 count = u.getMaxUnitCount();
   stats->setRow("stats_hitpoints", screenPhrase("lobby_armyhq_health"), "", F32(u.getHitPoints()), 0, 0, 1);
   stats->setRow("stats_defence", screenPhrase("lobby_armyhq_defence"), "", F32(u.getDefense()), 0, 0, 1);
   stats->setRow("stats_speed", screenPhrase("lobby_armyhq_speed"), "", u.getSpeed(), 0, 2, 1);
   stats->setRow("stats_morale", screenPhrase("lobby_armyhq_morale"), "", F32(u.getMorale()), 0, 0, 1);
   // The regeneration is a fraction shown as a percentage: 0.05 becomes 5.
   stats->setRow("stats_moraleregen", screenPhrase("lobby_armyhq_moralerecovery"),
                 screenPhrase("modifier_percent") + screenPhrase("modifier_interval"),
                 100.0f * u.getMoraleRegen(), 0, 0, 1);
   stats->setRow("stats_melee", screenPhrase("lobby_armyhq_meleedamage"), "", F32(u.getMeleeDamage()), 0,
                 0, count);
   stats->setRow("stats_range", screenPhrase("lobby_armyhq_rangedamage"), "", F32(u.getRangedDamage()),
                 0, 0, count);
   stats->setRow("stats_rangedist", screenPhrase("lobby_armyhq_rangedist"),
                 screenPhrase("lobby_armyhq_distunit"), u.getRangedDistance(), 0, 0, 1);
   writeSquadsLine();
}

void GuiEquipSquad::showStatComparison(const UnitStats& with)
{
   GuiEquipmentStats* stats = mStats;
   if (!mUnit || !stats)
      return;
   const ArmyHq::ArmyUnitInterface& u = *mUnit;
   // The fifth argument is the value with the previewed item, where showStats passes 0. Morale
   // recovery gets 0 here too and so takes no preview value. clearPreview calls showStats to
   // overwrite these values.
   stats->setRow("stats_hitpoints", screenPhrase("lobby_armyhq_health"), "", F32(u.getHitPoints()),
                 with.getHitPoints(), 0, 1);
   stats->setRow("stats_defence", screenPhrase("lobby_armyhq_defence"), "", F32(u.getDefense()),
                 with.getDefence(), 0, 1);
   stats->setRow("stats_speed", screenPhrase("lobby_armyhq_speed"), "", u.getSpeed(), with.getSpeed(), 2, 1);
   stats->setRow("stats_morale", screenPhrase("lobby_armyhq_morale"), "", F32(u.getMorale()),
                 with.getMaxMorale(), 0, 1);
   stats->setRow("stats_moraleregen", screenPhrase("lobby_armyhq_moralerecovery"),
                 screenPhrase("modifier_percent") + screenPhrase("modifier_interval"),
                 100.0f * u.getMoraleRegen(), 0, 0, 1);
   stats->setRow("stats_melee", screenPhrase("lobby_armyhq_meleedamage"), "", F32(u.getMeleeDamage()),
                 with.getMeleeDamage(), 0, 1);
   stats->setRow("stats_range", screenPhrase("lobby_armyhq_rangedamage"), "", F32(u.getRangedDamage()),
                 with.getRangedDamage(), 0, 1);
   stats->setRow("stats_rangedist", screenPhrase("lobby_armyhq_rangedist"),
                 screenPhrase("lobby_armyhq_distunit"), u.getRangedDistance(), with.getRangedDistance(), 0, 1);
   writeSquadsLine();
}

// --- requests ------------------------------------------------------------------------------------

void GuiEquipSquad::train()
{
   // Only the unit type is sent; the counts shown here stay as they are until refreshCounts or
   // setUnit runs.
   if (mUnit)
      sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqTrainRequest>(U32(mUnit->getTypeId()))});
}

void GuiEquipSquad::disband()
{
   if (!mUnit)
      return;
   // A unit type without free squads sends nothing. When the army list is not found this test is
   // skipped and the request goes out.
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      if (!list->hasFreeSquads(mUnit->getTypeId()))
         return;
   sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqDisbandRequest>(U32(mUnit->getTypeId()))});
}

void GuiEquipSquad::browseLeft()
{
   // The army list owns the selection, so browsing only tells it the direction: false goes back,
   // true goes forward.
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->browse(false);
}

void GuiEquipSquad::browseRight()
{
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->browse(true);
}

bool GuiEquipSquad::isEquipped(S32 itemId) const
{
   // Compares type ids, not objects, so a second copy of a worn item counts as equipped.
   for (GuiEquipSlot* slot : mSlots)
      if (slot && slot->getItem() && slot->getItem()->getTypeId() == itemId)
         return true;
   return false;
}

S32 GuiEquipSquad::findSlotForItem(const ArmyHq::ItemPtr& item) const
{
   if (!item)
      return -1;
   // Takes the first empty slot of three. With 2 and 3 filled and 4 empty, firstEmpty(2) returns
   // 4; with all three filled it falls back to 2, so the new item replaces the first one. A slot
   // without a control is passed over.
   const auto firstEmpty = [this](S32 first)
   {
      for (S32 i = first; i < first + 3; ++i)
         if (GuiEquipSlot* slot = getSlot(i); slot && slot->isEmpty())
            return i;
      return first;
   };
   switch (item->getKind())
   {
   case ArmyHq::KindWeapon: return 0;
   case ArmyHq::KindArmor: return 1;
   case ArmyHq::KindEquipment: return firstEmpty(2);
   case ArmyHq::KindTome: return firstEmpty(5);
   default: return -1;
   }
}

void GuiEquipSquad::requestEquip(const ArmyHq::ItemPtr& item)
{
   if (!mUnit || !item)
      return;
   if (isEquipped(item->getTypeId()))
   {
      openMessageBox(new GuiMessageBox(screenPhrase("lobby_armyhq_alreadyequipped_h"),
                                       screenPhrase("lobby_armyhq_alreadyequipped"),
                                       GuiMessageBox::TypeInformation, "", ""));
      return;
   }
   if (!mUnit->canEquip(item))
      return;
   auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile");
   // The entry id names the stockpile entry to use. It is -1 without a stockpile pane, which the
   // U32 cast below turns into 4294967295.
   const S32 entryId = stockpile ? stockpile->findEntryId(item) : -1;
   sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqEquipRequest>(
       U32(mUnit->getTypeId()), U32(item->getTypeId()), U32(entryId), U8(unitClassOf(*mUnit)))});
}

void GuiEquipSquad::previewItem(const ArmyHq::ItemPtr& item)
{
   if (!mUnit || !item)
      return;
   const S32 slotIndex = findSlotForItem(item);
   if (!item->meetsRequirement() || !mUnit->canEquip(item))
      return;
   // Earlier highlights stay on: previewing a weapon and then an armour without clearPreview in
   // between lights slots 0 and 1 together.
   if (GuiEquipSlot* slot = getSlot(slotIndex))
      slot->mHighlighted = true;
   if (std::shared_ptr<UnitStats> with = mUnit->previewStats(slotIndex, item))
      showStatComparison(*with);
}

void GuiEquipSquad::clearPreview()
{
   // The pointer and the preview share mHighlighted, so this also switches off the light under the
   // pointer.
   for (GuiEquipSlot* slot : mSlots)
      if (slot)
         slot->mHighlighted = false;
   showStats();
}

void GuiEquipSquad::clearSlotSelection()
{
   for (GuiEquipSlot* slot : mSlots)
      if (slot)
         slot->mSelected = false;
}

ArmyHq::ItemPtr GuiEquipSquad::getSelectedSlotItem() const
{
   // The first selected slot decides; if it holds no item the result is null, the same as with no
   // selection.
   for (GuiEquipSlot* slot : mSlots)
      if (slot && slot->mSelected)
         return slot->getItem();
   return nullptr;
}

// --- results -------------------------------------------------------------------------------------

void GuiEquipSquad::onEquipResult(S32 entryId, S32 returnedEntryId)
{
   // The item leaves the stockpile and goes into the unit, and what equipItem hands back returns
   // to the stockpile as one piece under returnedEntryId. Only then are the controls redrawn.
   SimObjectPtr<GuiEquipSquad> self = this;
   auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile");
   if (!stockpile)
      return;
   const ArmyHq::ItemPtr item = stockpile->takeItem(entryId);
   if (!item || !self)
      return;
   // The slot is chosen before equipItem runs, while the controls still show what was worn: with
   // slot 2 filled and 3 empty, equipment goes to 3.
   const S32 i = findSlotForItem(item);
   if (i < 0 || i >= SlotCount || !mUnit)
      return;
   const ArmyHq::ItemPtr previous = mUnit->equipItem(i, item);
   if ((stockpile = findPane<GuiStockpile>("GUI_L_Stockpile")))
      stockpile->addItem(returnedEntryId, 1, previous);
   if (!self)
      return;
   // The unit already holds the new item, so ending the preview here also writes the new stats.
   clearPreview();
   if (GuiEquipSlot* slot = getSlot(i))
   {
      slot->setItem(i, mUnit->getItemAt(i), mUnit);
      slot->playAssignAnimation();
   }
}

void GuiEquipSquad::onUnequipResult(S32 itemId, S32 entryId)
{
   SimObjectPtr<GuiEquipSquad> self = this;
   if (!mUnit)
      return;
   // The index must be looked up before takeItemOfType takes the item out of the unit; afterwards
   // there would be nothing to find.
   const S32 i = mUnit->findSlotKey(itemId);
   if (GuiEquipSlot* slot = getSlot(i))
      slot->setEmpty();
   const ArmyHq::ItemPtr item = mUnit->takeItemOfType(itemId);
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->addItem(entryId, 1, item);
   if (!self)
      return;
   // refreshCounts returns at once for a hero unit, so showStats is called on its own to update
   // the stats in that case too.
   showStats();
   refreshCounts();
}
} // namespace Thaumarchs
