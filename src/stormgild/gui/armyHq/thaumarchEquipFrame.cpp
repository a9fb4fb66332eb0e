/*
 * Runs the hero equipment pane from registration to removal, together with its turn and browse
 * buttons. onAdd builds the scenery, stats, slots and buttons; setThaumarch then brings the hero
 * and fills the slots, the model's mounted images and the stats from it. Requests only send an
 * entry, and the items move when a result arrives: between the hero object, the slots, the model
 * and the stockpile pane, which is looked up by name each time. The turn buttons merely set
 * mRotationMode, which tick turns into an angle for the preview window. Since calls into other
 * panes can delete this one, the longer methods test a safe pointer before going on.
 */
#include "stormgild/gui/armyHq/thaumarchEquipFrame.h"

#include "console/console.h"
#include "game/objects/tsStatic.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/customizeWindow.h"
#include "stormgild/gui/armyHq/guiArmyList.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/armyHq/guiStockpileContainerObject.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/island/patriaWalker.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ThaumarchEquipFrame);
IMPLEMENT_CONOBJECT(BrowseButton);
namespace ArmyHq
{
IMPLEMENT_CONOBJECT(EquipRotationButton);
}

using namespace ArmyHqPanes;

namespace
{
// One row of the slot table. The row number is the slot index, which is also the key the hero
// object is asked with, so rows must not be reordered on their own.
struct HeroSlotSpec
{
   // Joined to "empty_slot_" when the slots are dressed: slot 0 gets the picture
   // "empty_slot_weapon".
   const char* suffix;
   Point2I position;
};

// By slot index: the empty-slot picture's suffix and the place in the pane.
const HeroSlotSpec kHeroSlots[ThaumarchEquipFrame::SlotCount] = {
    {"weapon", {14, 258}},   {"offhand", {56, 258}},  {"helm", {14, 48}},     {"shoulder", {294, 48}},
    {"armor", {14, 90}},     {"bracers", {294, 90}},  {"leggings", {14, 132}}, {"hand", {294, 132}},
    {"boots", {14, 174}},    {"neck", {294, 174}},    {"ring", {294, 216}},   {"ring", {294, 258}},
    {"tome", {77, 408}},     {"tome", {119, 408}},    {"tome", {161, 408}},   {"tome", {203, 408}},
    {"tome", {245, 408}},    {"tome", {287, 408}}};

// Body slots (ItemInterface::getThaumarchSlot) 1 to 8 and 11 have one slot
// each; rings (9) and tomes (10) are placed by the pane.
constexpr S32 BodyRing = 9;
constexpr S32 BodyTome = 10;
constexpr S32 FirstRingSlot = 10;
constexpr S32 SecondRingSlot = 11;
// Turns an item's body slot into a slot index, or -1 when there is no fixed one. The order is not
// a plain shift: body slot 6 gives slot 8 while 7 gives slot 7. Rings and tomes must be dealt with
// before this call, as they would end up at -1.
S32 fixedSlotOfBody(S32 bodySlot)
{
   switch (bodySlot)
   {
   case 1: return 2;
   case 2: return 3;
   case 3: return 4;
   case 4: return 5;
   case 5: return 6;
   case 6: return 8;
   case 7: return 7;
   case 8: return 9;
   case 11: return 0;
   default: return -1;
   }
}

const char* const kSkyShape = "vexa/data/islands/pve/skySphere/skysphere.dts";
const char* const kStageShape = "vexa/data/NewShapes/customize/thaumarch_patria_export.dts";

CustomizeWindow* findPreviewWindow()
{
   // Null when the window does not exist or the name belongs to an object of another class, so
   // each caller tests the result.
   return dynamic_cast<CustomizeWindow*>(Sim::findObject("CustomizeWindow"));
}

ThaumarchEquipFrame* findHeroPane()
{
   return findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch");
}
} // namespace

// --- the buttons ---------------------------------------------------------------------------------

void ArmyHq::EquipRotationButton::onMouseDown(const GuiEventInfo& event)
{
   // The parent's handler may delete the button, so the members are read again only after the test
   // below.
   SimObjectPtr<EquipRotationButton> self = this;
   if (mActive)
      Parent::onMouseDown(event);
   if (!self)
      return;
   if (mActive && cursorInControl())
      playClickSound();
   // The button does no turning itself. It leaves its mode in the pane, and tick acts on it until
   // onMouseUp sets Idle.
   if (ThaumarchEquipFrame* pane = findHeroPane())
      pane->mRotationMode = mRotation;
   // With the mouse captured, the release reaches this button even if the cursor has left it.
   // Otherwise the mode would stay set and the hero would go on turning.
   captureMouse();
}

void ArmyHq::EquipRotationButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<EquipRotationButton> self = this;
   Parent::onMouseUp(event);
   if (!self)
      return;
   if (ThaumarchEquipFrame* pane = findHeroPane())
      pane->mRotationMode = ThaumarchEquipFrame::Idle;
   releaseMouse();
}

void BrowseButton::onAction()
{
   SimObjectPtr<BrowseButton> self = this;
   // browse takes true for the next entry, hence the negation of mLeft. The hero pane is only
   // required to exist; the walking is done by the army list.
   if (mActive && findHeroPane())
      if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
         list->browse(!mLeft);
   // The parent's action comes last and only if the button outlived the change of entry.
   if (self)
      Parent::onAction();
}

// --- building ------------------------------------------------------------------------------------

ThaumarchEquipFrame::ThaumarchEquipFrame() = default;

ThaumarchEquipFrame::~ThaumarchEquipFrame() = default;

Unit* ThaumarchEquipFrame::getModel() const
{
   // The model is held as a plain SimObject, so the cast gives null both for a deleted object and
   // for one that is no Unit. Callers have to expect null.
   return dynamic_cast<Unit*>(mModel.getObject());
}

TSStatic* ThaumarchEquipFrame::getStage() const
{
   return dynamic_cast<TSStatic*>(mStage.getObject());
}

TSStatic* ThaumarchEquipFrame::getSky() const
{
   return dynamic_cast<TSStatic*>(mSky.getObject());
}

// Returns false when the parent refuses or when the pane was deleted while its parts were being
// registered. The self test follows the steps that can run scripts, because the next step uses
// members again.
bool ThaumarchEquipFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   // Sky and floor are made whether or not the pane has its own stage. They stand around height
   // 10000, where setThaumarch also puts the pane's own model.
   mSky = makeHeroSceneShape(kSkyShape, Point3F(15.0f, 15.0f, 15.0f), Point3F(0.0f, 0.0f, 10030.0f), true);
   mStage = makeHeroSceneShape(kStageShape, Point3F(1.0f, 1.0f, 1.0f), Point3F(0.0f, 0.0f, 10000.0f), true);
   if (!self)
      return false;
   auto* stats = new GuiEquipmentStats;
   stats->setPosition(Point2I(19, 304));
   stats->setExtent(Point2I(384, 256));
   mStats = buildScreenChild(this, stats, nullptr);
   if (GuiEquipmentStats* held = mStats)
      held->createRows(true);
   if (!self)
      return false;
   buildSlots();
   if (!self)
      return false;
   mRotationAngle = 0.0f;
   mRotationMode = Idle;
   // Makes one browse button. Its direction is set before registration, and the tooltip only on a
   // button that came out of it.
   const auto browse = [this](bool left, const char* picture, const Point2I& position, const char* tooltip)
   {
      auto* button = new BrowseButton;
      button->mLeft = left;
      button->setPosition(position);
      button->setExtent(Point2I(25, 25));
      const std::string bitmap = armyHqPicture(picture);
      BrowseButton* held = buildScreenChild(this, button, nullptr, {{"bitmap", bitmap.c_str()}});
      if (held)
         held->setTooltip(screenPhrase(tooltip));
      return held;
   };
   mBrowseLeft = browse(true, "left_button", Point2I(13, 13), "lobby_armyhq_browse_left");
   if (self)
      mBrowseRight = browse(false, "right_button", Point2I(307, 13), "lobby_armyhq_browse_right");
   if (!self)
      return false;
   auto* name = new GuiMLTextCtrl;
   name->setPosition(Point2I(0, 18));
   name->setExtent(Point2I(344, 16));
   mName = buildScreenChild(this, name, nullptr, {{"profile", "gui_profile_medium_ml_text"}});
   if (!self)
      return false;
   // From here on tick runs, possibly before any hero is set. It copes with that by returning when
   // there is no model.
   setTicking(true);
   // Makes one turn button. The rotation given here is the mode that the button's onMouseDown
   // later copies into the pane.
   const auto turn = [this](S32 rotation, const char* picture, const Point2I& position)
   {
      auto* button = new ArmyHq::EquipRotationButton;
      button->mRotation = rotation;
      button->setPosition(position);
      button->setExtent(Point2I(25, 25));
      const std::string bitmap = armyHqPicture(picture);
      return buildScreenChild(this, button, nullptr, {{"bitmap", bitmap.c_str()}});
   };
   mReset = turn(ResetTurn, "reset_button", Point2I(22, 401));
   if (ArmyHq::EquipRotationButton* reset = mReset)
      reset->setTooltip(twoPartTooltip("management_reset_h", "management_reset"));
   if (self)
      mTurnLeft = turn(TurnLeft, "turn_left_button", Point2I(9, 427));
   if (self)
      mTurnRight = turn(TurnRight, "turn_right_button", Point2I(35, 427));
   return self != nullptr;
}

void ThaumarchEquipFrame::buildSlots()
{
   // Works in two passes: first all slots are registered, then those that still exist get their
   // picture and place. Both loops stop as soon as the pane is gone, and the caller has to test
   // for that itself.
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   for (S32 i = 0; i < SlotCount && self; i++)
   {
      auto* slot = new GuiEquipSlot;
      slot->setExtent(Point2I(GuiEquipSlot::Size, GuiEquipSlot::Size));
      mSlots[i] = buildScreenChild(this, slot, nullptr);
   }
   for (S32 i = 0; i < SlotCount && self; i++)
      if (GuiEquipSlot* slot = mSlots[i])
      {
         slot->setEmptyPicture(armyHqPicture((std::string("empty_slot_") + kHeroSlots[i].suffix).c_str()));
         slot->setPosition(kHeroSlots[i].position);
      }
}

void ThaumarchEquipFrame::onRemove()
{
   // Ticking stops first, so that no tick meets parts that are half taken down.
   setTicking(false);
   deleteParts(mStats, mSky, mStage, mBrowseLeft, mBrowseRight, mName);
   for (SimObjectPtr<GuiEquipSlot>& slot : mSlots)
      deleteParts(slot);
   // A borrowed figure belongs to the island's walker and must outlive this pane; only a model
   // made here is deleted.
   if (mOwnStage)
      deleteParts(mModel);
   Parent::onRemove();
}

// --- slots ---------------------------------------------------------------------------------------

S32 ThaumarchEquipFrame::slotIndexForItem(const ArmyHq::ItemPtr& item, bool forPreview) const
{
   // Finds the slot without changing anything. An item without a place gives -1, which callers
   // must test before using it as an index.
   if (!item)
      return -1;
   const S32 bodySlot = item->getThaumarchSlot();
   // A slot the hero has and leaves empty; a slot the hero lacks is never
   // chosen (an item put there would be kept nowhere).
   const auto isFree = [&](S32 key)
   { return mThaumarch && mThaumarch->canEquipAt(key, item) && !mThaumarch->getItemAt(key); };
   // The condition groups as (forPreview || !isFree(SecondRingSlot)). With slot 11 empty a real
   // equip gives 11 and a preview 10. With both rings worn the answer is 10, so the ring there is
   // the one replaced.
   if (bodySlot == BodyRing)
      return forPreview || !isFree(SecondRingSlot) ? FirstRingSlot : SecondRingSlot;
   if (bodySlot == BodyTome)
   {
      // With tomes in 12 and 13 and slot 14 open to the hero, the answer is 14. With no free slot,
      // or no hero set, it falls back to 12, whose tome is then exchanged.
      for (S32 key = FirstTomeSlot; key < SlotCount; key++)
         if (isFree(key))
            return key;
      return FirstTomeSlot;
   }
   // Says nothing about whether the hero can use the slot or already has an item in it;
   // onEquipResult asks canEquipAt for that.
   return fixedSlotOfBody(bodySlot);
}

// Compares type ids in the slot controls, so a second piece of the same type counts as worn too,
// and requestEquip turns it down.
bool ThaumarchEquipFrame::isEquipped(S32 itemId) const
{
   for (const SimObjectPtr<GuiEquipSlot>& slot : mSlots)
      if (slot && slot->getItem() && slot->getItem()->getTypeId() == itemId)
         return true;
   return false;
}

ArmyHq::ItemPtr ThaumarchEquipFrame::getSelectedSlotItem() const
{
   // The first selected slot in index order decides, even when it is empty; the result is then
   // null just as with no selection.
   for (const SimObjectPtr<GuiEquipSlot>& slot : mSlots)
      if (slot && slot->mSelected)
         return slot->getItem();
   return nullptr;
}

void ThaumarchEquipFrame::clearSlotSelection()
{
   for (const SimObjectPtr<GuiEquipSlot>& slot : mSlots)
      if (slot)
         slot->mSelected = false;
}

// --- the hero ------------------------------------------------------------------------------------

void ThaumarchEquipFrame::setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero)
{
   // Also serves to refresh the pane with the hero it already has. A null hero only clears
   // mThaumarch: the name, slots and model stay as they were, while the methods that need a hero
   // return early.
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   mThaumarch = hero;
   if (!hero)
      return;
   // The name is made harmless as markup before the pane's own centring tag is put in front, so
   // characters in a name cannot act as tags.
   const std::string name = "<just:center>" + neutraliseMLText(hero->getName());
   if (GuiMLTextCtrl* text = mName)
      text->setText(name.c_str(), U32(name.size()));
   if (mOwnStage)
   {
      createModel();
      // Making the model can run scripts that delete the pane.
      if (!self)
         return;
      if (Unit* model = getModel())
         model->setPositionYaw(Point3F(0.0f, 10.0f, 10000.0f), Point3F(0.0f, 0.0f, 0.0f));
   }
   else
   {
      GuiPveIslandCtrl* map = GuiPveIslandCtrl::findInstance();
      PatriaWalker* walker = map ? map->getWalker() : nullptr;
      // The figure is borrowed from the island's walker. Without a map or walker the model is
      // null, and the slots and stats are still filled.
      mModel = walker ? walker->getFigure() : nullptr;
   }
   if (Unit* model = getModel())
   {
      if (CustomizeWindow* window = findPreviewWindow())
      {
         // For a model on its own stage at height 10000 the goal lies at 10008.28. Goal and target
         // start at the same point; from then on tick rewrites the target only.
         window->mGoal = model->getPosition() + Point3F(0.0f, 0.0f, PreviewHeight);
         window->mTarget = window->mGoal;
         window->mDistanceFactor = PreviewDistanceFactor;
         window->mRotation.set(0.0f, 0.0f, heroYaw(*model));
      }
      // A borrowed figure may still carry the images of the hero shown before. They have to go
      // before mountEquippedImages adds the new ones.
      model->unmountAllUnitImages();
   }
   // Every slot is written, the empty ones too, so nothing of an earlier hero stays visible.
   for (S32 i = 0; i < SlotCount; i++)
      if (GuiEquipSlot* slot = mSlots[i])
      {
         if (ArmyHq::ItemPtr item = hero->getItemAt(i))
            slot->setItem(i, item, hero);
         else
            slot->setEmpty();
      }
   mountEquippedImages();
   showStats();
}

// Deletes a model the pane made itself but merely forgets a borrowed one.
void ThaumarchEquipFrame::deleteOwnModel()
{
   if (mOwnStage)
      deleteParts(mModel);
   mModel = nullptr;
}

// Replaces the pane's model with one that has the player's chosen looks. The old one goes first,
// so if no looks are available mModel stays null and the pane works without a model.
void ThaumarchEquipFrame::createModel()
{
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   deleteOwnModel();
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   const std::shared_ptr<UnitCustomizeData> looks = coupling ? coupling->getCustomizeData() : nullptr;
   if (!looks)
      return;
   const bool female = looks->getBaseValue() == 1;
   Unit* model = female ? makeHeroFigure(1, "FemaleThaumarch", "EquipFrame")
                        : makeHeroFigure(2, "Thaumarch", "EquipFrame");
   if (!model)
      return;
   // The pane was deleted while the figure was being made. Its onRemove could not know this model,
   // so it is deleted here or nobody would own it.
   if (!self)
   {
      model->deleteObject();
      return;
   }
   mModel = model;
   model->setSharedUnitInfo(looks);
   model->applyCustomization();
}

void ThaumarchEquipFrame::mountItemImages(const ArmyHq::ItemPtr& item, S32 mountSlot)
{
   // Rejecting numbers outside 0 to 31 lets callers pass the -1 of slotIndexForItem straight
   // through. Names without an image in the unit resources are skipped, and all images of one item
   // go to the same mount slot.
   Unit* model = getModel();
   if (!model || !item || mountSlot < 0 || mountSlot >= MountSlotCount)
      return;
   for (const std::string& name : item->getEffectNames())
      if (UnitImageData* image = UnitResources::getInstance().findImage(name))
         model->mountUnitImage(image, mountSlot, -1, true);
}

// Reads the hero object, not the slot controls, and adds images without removing old ones;
// setThaumarch has cleared the model before.
void ThaumarchEquipFrame::mountEquippedImages()
{
   if (!mThaumarch)
      return;
   // The last tome slot carries no pieces.
   for (S32 i = 0; i < SlotCount - 1; i++)
      mountItemImages(mThaumarch->getItemAt(i), i);
}

void ThaumarchEquipFrame::remountImages()
{
   // Rebuilds the model's images from what the slots hold, which also drops the pieces that
   // previewItemImages put on.
   Unit* model = getModel();
   if (!model)
      return;
   model->unmountAllUnitImages();
   // Each item in the mount slot of the slot it is worn in (two rings keep
   // two mount slots).
   for (S32 i = 0; i < SlotCount; i++)
      if (GuiEquipSlot* slot = mSlots[i]; slot && slot->getItem())
         mountItemImages(slot->getItem(), i);
}

void ThaumarchEquipFrame::previewItemImages(const ArmyHq::ItemPtr& item)
{
   Unit* model = getModel();
   if (!mThaumarch || !item)
      return;
   // Asked without the preview flag, so the pieces go to the mount slot a real equip would use.
   // What that slot carried is unmounted first and comes back only with a remount.
   const S32 mountSlot = slotIndexForItem(item);
   if (model && mountSlot >= 0)
      model->unmountUnitImage(mountSlot);
   mountItemImages(item, mountSlot);
}

// --- stats ---------------------------------------------------------------------------------------

void ThaumarchEquipFrame::showStats()
{
   // Passes 0 where showStatComparison passes the previewed value. Both write rows with the same
   // keys, so calling this also takes a shown comparison away.
   GuiEquipmentStats* stats = mStats;
   if (!mThaumarch || !stats)
      return;
   const ArmyHq::ThaumarchInterface& hero = *mThaumarch;
   stats->setRow("spirit_stats_hitpoints", screenPhrase("lobby_armyhq_health"), "", F32(hero.getHitPoints()), 0, 0, 1);
   stats->setRow("spirit_stats_defence", screenPhrase("lobby_armyhq_defence"), "", F32(hero.getDefense()), 0, 0, 1);
   stats->setRow("spirit_stats_speed", screenPhrase("lobby_armyhq_speed"), "", hero.getSpeed(), 0, 2, 1);
   stats->setRow("spirit_stats_melee", screenPhrase("lobby_armyhq_meleedamage"), "", F32(hero.getMeleeDamage()), 0,
                 0, 1);
   stats->setRow("spirit_stats_range", screenPhrase("lobby_armyhq_rangedamage"), "", F32(hero.getRangedDamage()), 0,
                 0, 1);
   stats->setRow("spirit_stats_rangedist", screenPhrase("lobby_armyhq_rangedist"),
                 screenPhrase("lobby_armyhq_distunit"), hero.getRangedDistance(), 0, 0, 1);
}

void ThaumarchEquipFrame::showStatComparison(const UnitStats& with)
{
   // The hero's present values stay in the first place and the previewed ones follow, row by row
   // as in showStats.
   GuiEquipmentStats* stats = mStats;
   if (!mThaumarch || !stats)
      return;
   const ArmyHq::ThaumarchInterface& hero = *mThaumarch;
   stats->setRow("spirit_stats_hitpoints", screenPhrase("lobby_armyhq_health"), "", F32(hero.getHitPoints()),
                 with.getHitPoints(), 0, 1);
   stats->setRow("spirit_stats_defence", screenPhrase("lobby_armyhq_defence"), "", F32(hero.getDefense()),
                 with.getDefence(), 0, 1);
   stats->setRow("spirit_stats_speed", screenPhrase("lobby_armyhq_speed"), "", hero.getSpeed(), with.getSpeed(), 2,
                 1);
   stats->setRow("spirit_stats_melee", screenPhrase("lobby_armyhq_meleedamage"), "", F32(hero.getMeleeDamage()),
                 with.getMeleeDamage(), 0, 1);
   stats->setRow("spirit_stats_range", screenPhrase("lobby_armyhq_rangedamage"), "", F32(hero.getRangedDamage()),
                 with.getRangedDamage(), 0, 1);
   stats->setRow("spirit_stats_rangedist", screenPhrase("lobby_armyhq_rangedist"),
                 screenPhrase("lobby_armyhq_distunit"), hero.getRangedDistance(), with.getRangedDistance(), 0, 1);
}

// --- previews ------------------------------------------------------------------------------------

void ThaumarchEquipFrame::previewItem(const ArmyHq::ItemPtr& item)
{
   if (!mThaumarch || !item)
      return;
   // The preview flag sends every ring to slot 10, so the highlight does not depend on which ring
   // slot is free.
   const S32 index = slotIndexForItem(item, true);
   if (index < 0)
   {
      Con::printf("Cannot equip this item");
      return;
   }
   if (GuiEquipSlot* slot = getSlot(index))
      slot->mHighlighted = true;
   // The slot lights up in any case, but the stats change only for an item whose requirements are
   // met and for which the hero gives preview figures.
   if (item->meetsRequirement())
      if (std::shared_ptr<UnitStats> with = mThaumarch->previewStats(index, item))
         showStatComparison(*with);
}

void ThaumarchEquipFrame::clearPreview()
{
   // All slots are cleared, as previewItem lights one without putting out those lit before it.
   for (const SimObjectPtr<GuiEquipSlot>& slot : mSlots)
      if (slot)
         slot->mHighlighted = false;
   showStats();
}

// --- requests and results ------------------------------------------------------------------------

void ThaumarchEquipFrame::requestEquip(const ArmyHq::ItemPtr& item)
{
   // Nothing changes on screen here: the item stays in the stockpile until onEquipResult is
   // called.
   if (!item || isEquipped(item->getTypeId()))
      return;
   if (!mThaumarch || !mThaumarch->canEquip(item))
      return;
   auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile");
   const S32 entryId = stockpile ? stockpile->findEntryId(item) : -1;
   sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqEquipRequest>(
       0u, U32(item->getTypeId()), U32(entryId), U8(ArmyHq::OwnerThaumarch))});
}

void ThaumarchEquipFrame::onEquipResult(S32 entryId, S32 returnedEntryId)
{
   // Carries out a granted equip. entryId names the stockpile cell of the new item, and
   // returnedEntryId is the entry under which a replaced item goes back.
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile");
   if (!mThaumarch || !stockpile)
      return;
   // The slot is found before the item leaves the stockpile: an item no
   // slot takes stays where it is.
   GuiStockpileContainerObject* cell = stockpile->findCellByEntryId(entryId);
   const ArmyHq::ItemPtr stored = cell ? cell->getItem() : nullptr;
   if (!stored)
      return;
   const S32 index = slotIndexForItem(stored);
   if (index < 0 || !mThaumarch->canEquipAt(index, stored))
   {
      Con::printf("Cannot equip this item");
      return;
   }
   const ArmyHq::ItemPtr item = stockpile->takeItem(entryId);
   // Taking the item out may run scripts that delete the pane or clear its hero, so both are
   // tested again.
   if (!item || !self || !mThaumarch)
      return;
   // An own shared pointer keeps the hero alive to the end, even if a script deletes the pane or
   // gives it another hero.
   const std::shared_ptr<ArmyHq::ThaumarchInterface> hero = mThaumarch;
   // The hero returns what was worn at that index. For a ring with 10 and 11 both taken, the ring
   // from slot 10 comes back, goes to the stockpile and has its image unmounted before the new one
   // is mounted.
   const ArmyHq::ItemPtr previous = hero->equipItem(index, item);
   if (previous)
   {
      // Looked up again, because the earlier pointer may no longer be valid after takeItem.
      if ((stockpile = findPane<GuiStockpile>("GUI_L_Stockpile")))
         stockpile->addItem(returnedEntryId, 1, previous);
      if (!self)
         return;
      if (Unit* model = getModel())
         model->unmountUnitImage(index);
   }
   // Puts out the highlights and, through showStats, shows the stats of the hero with the new
   // item.
   clearPreview();
   if (GuiEquipSlot* slot = getSlot(index))
   {
      slot->setItem(index, hero->getItemAt(index), hero);
      mountItemImages(item, index);
      slot->playAssignAnimation();
   }
}

void ThaumarchEquipFrame::onUnequipResult(S32 itemId, S32 entryId)
{
   SimObjectPtr<ThaumarchEquipFrame> self = this;
   if (!mThaumarch)
      return;
   const std::shared_ptr<ArmyHq::ThaumarchInterface> hero = mThaumarch;
   // The item is looked for in the hero object, whose key is used for the slot control and the
   // mount slot alike.
   const S32 index = hero->findSlotKey(itemId);
   // An item the hero does not wear: nothing to take off.
   if (index < 0)
      return;
   if (GuiEquipSlot* slot = getSlot(index))
      slot->setEmpty();
   const ArmyHq::ItemPtr item = hero->takeItemAt(index);
   if (Unit* model = getModel())
      model->unmountUnitImage(index);
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"); stockpile && item)
      stockpile->addItem(entryId, 1, item);
   if (!self)
      return;
   showStats();
   // Setting the same hero again refills all slots and remounts the images, and with an own stage
   // it makes a new model. It may delete the pane, so nothing follows it.
   setThaumarch(hero);
}

// --- turning -------------------------------------------------------------------------------------

void ThaumarchEquipFrame::tick()
{
   // While a turn button is held the angle changes by one HeroTurnStep each tick.
   switch (mRotationMode)
   {
   case TurnRight: mRotationAngle += HeroTurnStep; break;
   case TurnLeft: mRotationAngle -= HeroTurnStep; break;
   case ResetTurn:
      mRotationAngle = 0.0f;
      remountImages();
      // The reset ends itself after one tick; otherwise the images would be remounted on every
      // tick until the button is released.
      mRotationMode = Idle;
      break;
   default: break;
   }
   Unit* model = getModel();
   if (!model)
      return;
   const Point3F position = model->getPosition();
   // Only the heading is kept, so any tilt of the model is removed. The same values go to the
   // render position, so the drawn model agrees with the simulated one.
   const Point3F rotation(0.0f, 0.0f, heroYaw(*model));
   model->setPositionYaw(position, rotation);
   model->setRenderPositionYaw(position, rotation);
   if (CustomizeWindow* window = findPreviewWindow())
   {
      window->mTarget = position + Point3F(0.0f, 0.0f, HeroPreviewHeight);
      // The floor is moved to wherever the model stands. A borrowed figure has the island under it
      // and needs none.
      if (mOwnStage)
         if (TSStatic* stage = getStage())
         {
            MatrixF at = stage->getTransform();
            at.setPosition(position);
            stage->setTransform(at);
         }
      // Turning changes the preview window's rotation, not the model's heading. With a heading of
      // 0.5 and no turn the result is 0.5 + 3.1415 = 3.6415, half a turn round from the heading.
      window->mRotation.set(0.0f, 0.0f, rotation.z + HalfTurn + mRotationAngle);
   }
}

void ThaumarchEquipFrame::advanceFrame(F32 seconds)
{
   Unit* model = getModel();
   // Only the pane's own model is animated here; a borrowed figure is left alone.
   if (!mOwnStage || !model)
      return;
   model->stopThread(3);
   model->advanceAnimThreads(seconds);
   model->advanceActionThread();
   model->updateMountedEffects(seconds);
}
} // namespace Thaumarchs
