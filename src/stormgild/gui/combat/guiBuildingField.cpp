/*
 * Shows one building in the combat panel and passes its data on to the neighbouring controls.
 * showBuilding is the entry point: it stores the building and its action point, fills in portrait,
 * texts and background, lays the offers out as buttons in the action field, and hands the action
 * point to the counter and the statistics. It leaves the process queue to a later tick by raising
 * mProcessQueueDirty, which syncProcessQueue lowers. The action point must be stored before the
 * display methods run, because they read it from the member. Steps that may delete the field are
 * followed by a test of a local SimObjectPtr.
 */
#include "stormgild/gui/combat/guiBuildingField.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battle/building.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/combat/guiActionAvailableSquadsButton.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiBuildingStats.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiProcessQueue.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiBuildingField);

const char* const GuiBuildingField::ImageFolder = "vexa/client/gui/combat/images/";
const char* const GuiBuildingField::PortraitFolder =
    "vexa/client/gui/combat/images/portrait_buttons/";
const char* const GuiBuildingField::OfferFrame =
    "vexa/client/gui/combat/images/main_action_button_frame_default";

namespace
{
// Upgrades go down the first column of each pair, spawns down the second
// and then the third row; nothing goes beyond the last cell.
constexpr S32 kLastOfferCell = 17;
// Cells are numbered row by row in rows of three, so adding 3 moves one row down in the same
// column.
constexpr S32 kCellStep = 3;
// A spawn placed in cell 16 moves its counter back by 14, so the next spawn lands in cell 2, the
// top of the remaining column.
constexpr S32 kSpawnWrapCell = 16;
constexpr S32 kSpawnWrapBack = 14;

std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

// The local player of the current match, 0 without one.
S32 localPlayerId()
{
   GameServer::Match* match = Squad::currentMatch();
   return match ? S32(match->mLocalPlayerId) : 0;
}

GUIBuildingListener* listenerOf(ActionPointLocation* actionPoint)
{
   // This is an implicit conversion to the listener base, so a null action point stays null.
   // Callers test the action point before they dereference the result.
   return actionPoint;
}

void setMLText(GuiMLTextCtrl* control, const std::string& text)
{
   if (control)
      control->setText(text.c_str(), U32(text.size()));
}

// A new child with the given profile at its place, registered and added.
template <class T>
T* placedChild(GuiControl* parent, T* child, const Point2I& position, const Point2I& extent,
               const char* profile = "gui_profile_default")
{
   // Profile, position and extent are set before adoptChild, so the control is registered with its
   // final look and place.
   child->setStaticField("profile", profile);
   child->setPosition(position);
   child->setExtent(extent);
   return adoptChild(parent, child);
}

// The offers' order: a goes before b when b is not an upgrade and a costs
// less. The rule is no strict ordering (an upgrade never yields), so the
// order is that of a plain top-down merge sort, which keeps equal offers
// and any pair the rule does not order as they came.
bool offerBefore(const BuildingActionOffer& a, const BuildingActionOffer& b)
{
   // Equal costs give false in both directions. An upgrade costing 10 goes before a spawn costing
   // 20, but a spawn costing 10 does not go before an upgrade costing 20. That asymmetry breaks
   // the precondition of std::sort and std::stable_sort, so neither can replace the merge sort
   // below.
   return b.mKind != BuildingActionOffer::Upgrade && a.mCost < b.mCost;
}

void mergeSortOffers(std::vector<BuildingActionOffer>& offers)
{
   if (offers.size() < 2)
      return;
   // An odd count gives the right half the extra offer: 5 splits into 2 and 3. Because the rule is
   // not transitive, moving the split point can change the final order.
   const auto middle = offers.begin() + std::ptrdiff_t(offers.size() / 2);
   std::vector<BuildingActionOffer> left(offers.begin(), middle);
   std::vector<BuildingActionOffer> right(middle, offers.end());
   mergeSortOffers(left);
   mergeSortOffers(right);
   size_t l = 0, r = 0, out = 0;
   // The right offer is taken only when the rule puts it strictly before the left one, which keeps
   // ties in their incoming order. For spawn 30, upgrade 20, spawn 10, the right half stays
   // upgrade 20, spawn 10, and the merge gives upgrade 20, spawn 10, spawn 30.
   while (l < left.size() && r < right.size())
      offers[out++] = offerBefore(right[r], left[l]) ? right[r++] : left[l++];
   // At most one of the two halves still has offers here. Both are copies, so writing over the
   // original vector loses nothing.
   while (l < left.size())
      offers[out++] = left[l++];
   while (r < right.size())
      offers[out++] = right[r++];
}

// The type of an offer as the building reports it.
GuiActionAvailableSquadsButton::Offer offerOf(const BuildingActionOffer& offer)
{
   GuiActionAvailableSquadsButton::Offer made;
   made.actionType = offer.mKind;
   made.actionData = offer.mId;
   made.cost = offer.mCost;
   made.available = offer.mCount;
   made.icon = offer.mImage;
   made.tooltip = offer.mTooltip;
   return made;
}
} // namespace

GuiBuildingField::GuiBuildingField() = default;
GuiBuildingField::~GuiBuildingField() = default;

ActionPointLocation* GuiBuildingField::getActionPoint() const
{
   return mActionPoint;
}
Building* GuiBuildingField::getBuilding() const
{
   return mBuilding;
}

// --- the field's parts ---------------------------------------------------------------------------

GuiBitmapCtrl* GuiBuildingField::makeBackground(const char* bitmap)
{
   // The image starts hidden and covers the whole field; updateOwnershipBackground later reveals
   // the one that fits the owner.
   auto* image = new GuiBitmapCtrl;
   image->setBitmap(bitmap, false);
   image->setVisible(false);
   return placedChild(this, image, Point2I(0, 0), getExtent());
}

bool GuiBuildingField::onAdd()
{
   // Registering a child can end in the deletion of this field. The pointer then turns null and
   // the remaining parts are not built, but the result stays true because the parent's onAdd
   // succeeded.
   SimObjectPtr<GuiBuildingField> self = this;
   if (!Parent::onAdd())
      return false;
   // The backgrounds are added first because children are drawn in the order they were added;
   // added later, they would cover the texts and the bar.
   mNeutralImage = makeBackground("vexa/client/gui/combat/images/building_neutral");
   if (self)
      mOwnedImage = makeBackground("vexa/client/gui/combat/images/building_owned");
   if (self)
      mEnemyImage = makeBackground("vexa/client/gui/combat/images/building_enemy_owned");
   if (!self)
      return true;
   mTypeText = placedChild(this, new GuiTextCtrl, Point2I(50, 0), Point2I(100, 20),
                           "gui_profile_small_ml_text");
   if (!self)
      return true;
   mOwnerLabel = placedChild(this, new GuiMLTextCtrl, Point2I(50, 29), Point2I(100, 20),
                             "gui_profile_small_ml_text");
   if (!self)
      return true;
   mOwnerName = placedChild(this, new GuiMLTextCtrl, Point2I(50, 40), Point2I(300, 20),
                            "gui_profile_small_ml_text");
   if (!self)
      return true;
   // The bar at y 45 sits just below the portrait, which showBuildingInfo creates 40 pixels high
   // from y 4.
   mHealthBar = placedChild(this, new GuiProgressBar, Point2I(6, 45), Point2I(35, 4));
   if (!self)
      return true;
   // The field stays hidden until GuiCombat::setGuiMode(1) shows it and starts its ticking.
   setVisible(false);
   updateOwnershipBackground();
   return true;
}

void GuiBuildingField::onRemove()
{
   // Ticking stops first, so that no tick reaches the field while its parts are being deleted.
   setTicking(false);
   deleteParts(mNeutralImage, mOwnedImage, mEnemyImage, mUpgradeBadge, mPortrait, mCover, mTypeText,
               mOwnerLabel, mOwnerName, mHealthBar);
   Parent::onRemove();
}

void GuiBuildingField::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   // The owner's team colour as an opaque strip right of the owner texts.
   GFXDevice::getActive()->setupFixedFunction2D();
   // The stored alpha is ignored. Even the cleared colour, whose components are all 0, is drawn as
   // an opaque black strip.
   const ColorF strip(mTeamColour.red, mTeamColour.green, mTeamColour.blue, 1.0f);
   // The strip is 16 pixels wide and 38 high, measured from the field's offset. It is drawn after
   // the children and so lies on top of them.
   drawBlendedQuad(F32(offset.x + 158), F32(offset.y + 11), F32(offset.x + 174), F32(offset.y + 49),
                   strip);
}

// --- what a building shows -----------------------------------------------------------------------

F32 GuiBuildingField::healthFraction(F32 hitPoints, F32 maxHitPoints)
{
   // A building without a positive maximum has nothing to show.
   if (!(maxHitPoints > 0.0f))
      return 0.0f;
   // The result is not clamped: 50 of 200 gives 0.25, while hit points above the maximum give more
   // than 1. The negated test above also catches a maximum that is not a number.
   return hitPoints / maxHitPoints;
}

std::string GuiBuildingField::portraitPath(const std::string& typeName, S32 ownerRace)
{
   // Type "Stronghold" with race 2 gives "buildings/Stronghold2" under the image folder, and with
   // race -1 "buildings/Stronghold". A victory location uses one picture whatever the race.
   std::string path = std::string(ImageFolder) + "buildings/" + typeName;
   if (ownerRace != -1 && typeName != "Victory location")
      path += std::to_string(ownerRace);
   return path;
}

std::string GuiBuildingField::upgradeBadge(S32 level)
{
   if (level < 1 || level > 3)
      return "";
   return std::string(ImageFolder) + "building_upgrade_lv" + std::to_string(level);
}

void GuiBuildingField::showBuilding(Building* building)
{
   if (!building)
      return;
   // Both objects are watched because the calls below can delete either; each is tested again
   // before it is next used.
   SimObjectPtr<GuiBuildingField> self = this;
   SimObjectPtr<Building> held = building;
   mActionPoint = findActionPointLocation(building->getActionPointId());
   mBuilding = building;
   // The queue is not touched here. The next tick sees the flag and synchronises it, also when
   // this call came from tick itself.
   mProcessQueueDirty = true;
   ActionPointLocation* actionPoint = mActionPoint;
   if (!actionPoint)
   {
      // Without an action point only the information part is reset; offers, rally button, counter
      // and statistics are not reached.
      showBuildingInfo("", 0.0f, ColorF(0.0f, 0.0f, 0.0f, 0.0f), "", "", 0);
      return;
   }
   GUIBuildingListener& listener = *listenerOf(actionPoint);
   const std::string typeName = listener.getTypeName();
   showBuildingInfo(portraitPath(typeName, building->getOwnerRace()),
                    healthFraction(listener.getHealth(), listener.getMaxHealth()),
                    listener.getOwnerColour(), typeName, listener.getOwnerName(),
                    listener.getLevel());
   if (!self)
      return;
   showBuildingActions();
   if (!self || !held)
      return;
   GuiCombat* panel = nullptr;
   if (!findMainPanel(panel))
      return;
   // Ownership is read now, while the building is known to exist, and serves both the rally button
   // and showOnPanel further down.
   const bool own = held->isLocalPlayer();
   if (GuiActionField* field = panel->getActionField())
   {
      // The rally button appears for an own building that is also a ProtectionLocation. For
      // another player's building it is hidden and its fixed cell cleared as well.
      if (own)
         field->showRallyPointButton(dynamic_cast<ProtectionLocation*>(held.getObject()) !=
                                     nullptr);
      else
      {
         field->showRallyPointButton(false);
         field->clearCell(GuiActionField::fixedCell(GuiActionField::RallyPoint));
      }
   }
   // The panel is looked up again because the calls on the action field may have removed it, which
   // would leave the earlier raw pointer dangling.
   if (!self || !findMainPanel(panel))
      return;
   showOnPanel(*panel, own);
}

void GuiBuildingField::showBuildingInfo(const std::string& portraitPath, F32 healthFraction,
                                        const ColorF& teamColour, const std::string& typeName,
                                        const std::string& ownerName, S32 upgradeLevel)
{
   SimObjectPtr<GuiBuildingField> self = this;
   // The portrait is created on first use and then reused. If it has been deleted in between, the
   // pointer is null and a new one is made.
   if (!mPortrait)
      mPortrait = placedChild(this, new GuiBitmapCtrl, Point2I(4, 4), Point2I(40, 40));
   if (!self)
      return;
   if (GuiBitmapCtrl* portrait = mPortrait)
   {
      portrait->setBitmap(portraitPath.c_str(), false);
      // The badge is a child of the portrait with the same extent, so it moves with it and is
      // drawn over it.
      if (!mUpgradeBadge)
         mUpgradeBadge =
             placedChild(portrait, new GuiBitmapCtrl, Point2I(0, 0), portrait->getExtent());
      if (!self)
         return;
   }
   if (GuiBitmapCtrl* badge = mUpgradeBadge)
      badge->setBitmap(upgradeBadge(upgradeLevel).c_str(), false);
   if (!mCover)
      mCover = placedChild(this, new GuiControl, Point2I(0, 0), getExtent());
   if (!self)
      return;
   // Any other type name yields no key, and the type text then keeps its content.
   const char* typeKey = typeName == "Stronghold"         ? "buildingfield_structure_stronghold"
                         : typeName == "Tactical"         ? "buildingfield_structure_tactical"
                         : typeName == "Victory location" ? "buildingfield_structure_victory"
                                                          : nullptr;
   if (GuiTextCtrl* type = mTypeText; type && typeKey)
      type->setText(phrase(typeKey).c_str());
   setMLText(mOwnerName, ownerName);
   mTeamColour = teamColour;
   // An empty owner name means neutral. updateOwnershipBackground uses the same test, so label and
   // background agree only while both keep it.
   setMLText(mOwnerLabel,
             phrase(ownerName.empty() ? "buildingfield_neutral" : "buildingfield_owner"));
   updateOwnershipBackground();
   if (GuiProgressBar* bar = mHealthBar)
      bar->mValue = healthFraction;
}

void GuiBuildingField::updateOwnershipBackground()
{
   ActionPointLocation* actionPoint = mActionPoint;
   if (!actionPoint)
      return;
   // Hiding all three first ensures that at most one background is visible afterwards.
   for (GuiBitmapCtrl* image :
        {mNeutralImage.getObject(), mOwnedImage.getObject(), mEnemyImage.getObject()})
      if (image)
         image->setVisible(false);
   GUIBuildingListener& listener = *listenerOf(actionPoint);
   GuiBitmapCtrl* shown = mNeutralImage;
   // The name decides between neutral and owned; the owner id is compared with the local player
   // only when there is a name.
   if (!listener.getOwnerName().empty())
      shown = listener.getOwnerId() == localPlayerId() ? mOwnedImage : mEnemyImage;
   if (shown)
      shown->setVisible(true);
}

// --- the panel's other parts ---------------------------------------------------------------------

void GuiBuildingField::showOnPanel(GuiCombat& panel, bool own)
{
   // The calls on the counter may delete the panel, so the statistics are fetched through this
   // pointer and not through the reference.
   SimObjectPtr<GuiCombat> held = &panel;
   if (GuiTPCounter* counter = panel.getTPCounter())
   {
      // The counter receives the action point even when it is hidden for a foreign building. The
      // statistics are filled for every owner.
      counter->setBuilding(mActionPoint);
      counter->setVisible(own);
   }
   if (GuiBuildingStats* stats = held ? held->getBuildingStats() : nullptr)
      stats->setBuilding(mActionPoint);
}

void GuiBuildingField::syncProcessQueue()
{
   if (!mProcessQueueDirty)
      return;
   // The flag is lowered before the work, so a showBuilding call made during it raises the flag
   // again for the next tick. It also stays lowered when no panel or queue control is found.
   mProcessQueueDirty = false;
   ActionPointLocation* actionPoint = mActionPoint;
   if (actionPoint)
      if (const BuildingActionQueue* queue = listenerOf(actionPoint)->getQueue())
      {
         mCurrentActionKind = queue->getCurrent().mKind;
         mQueuedActionCount = S32(queue->getWaiting().size());
      }
   GuiCombat* panel = nullptr;
   GuiProcessQueue* processQueue = findMainPanel(panel) ? panel->getProcessQueue() : nullptr;
   if (!processQueue)
      return;
   // The queue is shown only for the local player's building, and only with a current kind other
   // than 0 or at least one waiting action. Otherwise it is emptied and its progress set to 0.
   if (actionPoint && listenerOf(actionPoint)->getOwnerId() == localPlayerId() &&
       (mCurrentActionKind != 0 || mQueuedActionCount != 0))
   {
      processQueue->showQueue(actionPoint);
      return;
   }
   SimObjectPtr<GuiProcessQueue> queue = processQueue;
   processQueue->clear();
   if (queue)
      queue->setProgress(0.0f);
}

void GuiBuildingField::tick()
{
   SimObjectPtr<GuiBuildingField> self = this;
   syncProcessQueue();
   // The synchronisation may have deleted the field, so the member is read only if the field still
   // exists.
   ActionPointLocation* actionPoint = self ? mActionPoint.getObject() : nullptr;
   if (!actionPoint)
      return;
   GUIBuildingListener& listener = *listenerOf(actionPoint);
   if (GuiProgressBar* bar = mHealthBar)
      bar->mValue = healthFraction(listener.getHealth(), listener.getMaxHealth());
   // mBuilding may have turned null since it was stored; showBuilding then does nothing.
   if (listener.takePanelChanged())
      showBuilding(mBuilding);
}

// --- the offers ----------------------------------------------------------------------------------

void GuiBuildingField::showBuildingActions()
{
   GuiCombat* panel = nullptr;
   if (!findMainPanel(panel) || !panel->getActionField() || !mActionPoint)
      return;
   SimObjectPtr<GuiActionField> field = panel->getActionField();
   SimObjectPtr<ActionPointLocation> actionPoint = mActionPoint;
   std::vector<BuildingActionOffer> offers;
   listenerOf(actionPoint)->getActions(offers);
   mergeSortOffers(offers);
   S32 upgradeCell = 0;
   S32 spawnCell = 1;
   for (const BuildingActionOffer& offer : offers)
   {
      const bool upgrade = offer.mKind == BuildingActionOffer::Upgrade;
      // An offer of any other kind ends the placement, so the offers sorted after it are not
      // placed either.
      if (!upgrade && offer.mKind != BuildingActionOffer::UnitSpawn &&
          offer.mKind != BuildingActionOffer::LeaderSpawn)
         return;
      // Each group has its own counter. Spawns take 1, 4, 7, 10, 13, 16, then 16 - 14 = 2, 5 and
      // so on to 17, which makes twelve; the next would be 20. Upgrades take 0 to 15 in steps of
      // 3, which makes six; the next would be 18.
      S32& counter = upgrade ? upgradeCell : spawnCell;
      const S32 cell = counter;
      counter += !upgrade && cell == kSpawnWrapCell ? -kSpawnWrapBack : kCellStep;
      // The first offer past the last cell ends the whole loop, whichever group it belongs to. The
      // pointers are tested because placing the previous button may have deleted the field or the
      // action point.
      if (cell > kLastOfferCell || !field || !actionPoint)
         return;
      placeOffer(*field, cell, offer, upgrade ? ImageFolder : PortraitFolder);
   }
}

void GuiBuildingField::placeOffer(GuiActionField& field, S32 cell, const BuildingActionOffer& offer,
                                  const char* iconFolder)
{
   SimObjectPtr<GuiActionField> keepField = &field;
   auto* button = new GuiActionAvailableSquadsButton;
   // The icon's name comes from the game server: only a plain file name of
   // the folder is taken.
   const std::string icon = isPlainFileName(offer.mImage) ? iconFolder + offer.mImage : std::string();
   // When the name is refused the bitmap name is empty, but the button is still made, with its
   // offer and cost.
   button->setStaticField("bitmap", icon.c_str());
   button->setStaticField("bitmap_h", "vexa/client/gui/images/button_hilight");
   button->setStaticField("bitmap_i", "vexa/client/gui/images/button_inactive");
   button->setStaticField("bitmap_d", "vexa/client/gui/images/button_depressed");
   button->setStaticField("bitmap_p", "vexa/client/gui/images/button_depressed");
   button->setStaticField("pressable", "false");
   button->setStaticField("overlayed", "true");
   button->setExtent(Point2I(GuiActionField::ButtonSize, GuiActionField::ButtonSize));
   button->setOffer(offerOf(offer), mActionPoint);
   // The field takes the button: a cell it refuses (one holding a fixed
   // order button) deletes it, and the offer is not shown.
   SimObjectPtr<GuiActionAvailableSquadsButton> placed = button;
   // After a refusal the raw button pointer dangles, so the code below goes through placed, which
   // also turns null if the button was deleted after being accepted.
   if (!field.setCell(button, cell, OfferFrame) || !placed)
      return;
   placed->setCostText(std::to_string(offer.mCost));
}

ConsoleMethod(GuiBuildingField, refreshSelectionDisplayWithBuilding, void, 3, 3, "")
{
   // The argument count of 3 includes the method name and the object, so argv[2] is the first real
   // argument. An unknown object, or one that is not a Building, is ignored.
   if (auto* building = dynamic_cast<Building*>(Sim::findObject(argv[2])))
      object->showBuilding(building);
}
} // namespace Thaumarchs
