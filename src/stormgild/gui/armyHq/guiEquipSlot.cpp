/*
 * Draws one equipment slot as a stack of textures and turns pointer events into a highlight, a
 * tooltip and an unequip request. setItem and setEmpty set the item, the unit and the slot index
 * together, and the pointer handlers read that item and unit to decide whether they act. Slots of
 * hero units are for viewing: they neither light up under the pointer nor send a request. Calls
 * that may end in the slot being deleted are followed by a test of a SimObjectPtr to it, which
 * turns null with the object.
 */
#include "stormgild/gui/armyHq/guiEquipSlot.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEquipSlot);

using namespace ArmyHqPanes;

namespace
{
const char* const kSlotDefaultFrame = "vexa/client/gui/precautions/precaution_button_frame_default";
const char* const kSlotSoulboundFrame = "vexa/client/gui/images/button_frame_souldbound";
const char* const kSlotHighlight = "vexa/client/gui/images/button_hilight";
const char* const kSlotPressed = "vexa/client/gui/precautions/precaution_button_depressed";
} // namespace

GuiEquipSlot::GuiEquipSlot()
{
   mCarrier.start(this);
}

GuiEquipSlot::~GuiEquipSlot() = default;

bool GuiEquipSlot::onAdd()
{
   SimObjectPtr<GuiEquipSlot> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mPressedTexture.setFromFile(kSlotPressed, &GFXDefaultGUIProfile);
   // The slot starts empty. GuiEquipSquad supplies the empty picture afterwards through
   // setEmptyPicture, and until then an empty slot draws no picture.
   setEmpty();
   return true;
}

void GuiEquipSlot::onRemove()
{
   for (GFXTexHandle* texture :
        {&mFrameTexture, &mIconTexture, &mHighlightTexture, &mEmptyTexture, &mPressedTexture})
      *texture = nullptr;
   deleteScreenChild(mAssignAnimation);
   mCarrier.drop();
   Parent::onRemove();
}

void GuiEquipSlot::setEmptyPicture(const std::string& path)
{
   mEmptyTexture.setFromFile(path.c_str(), &GFXDefaultGUIProfile);
}

void GuiEquipSlot::setFrame(const char* path)
{
   mFrameName = path;
   mFrameTexture.setFromFile(path, &GFXDefaultGUIProfile);
}

// Also drops the unit and sets the index to -1, so a right click does nothing beyond the parent's
// handling until setItem brings an item again.
void GuiEquipSlot::setEmpty()
{
   setFrame(kSlotDefaultFrame);
   mHighlightTexture.setFromFile(kSlotHighlight, &GFXDefaultGUIProfile);
   mIconTexture = nullptr;
   mSelected = false;
   mEmpty = true;
   mItem.reset();
   mUnit.reset();
   mSlotIndex = -1;
   setTooltipText(screenPhrase("lobby_armyhq_empty_slot"));
}

void GuiEquipSlot::setItem(S32 slotIndex, const ArmyHq::ItemPtr& item,
                           const std::shared_ptr<ArmyHq::UnitInterface>& unit)
{
   mSlotIndex = slotIndex;
   mUnit = unit;
   if (!item)
   {
      setEmpty();
      return;
   }
   mIconTexture = nullptr;
   const std::string icon = itemIconPicture(*item);
   // Without an icon path mIconTexture stays null and onRender draws the empty-slot picture,
   // although mEmpty is false and the tooltip is the item's.
   if (!icon.empty())
      mIconTexture.setFromFile(icon.c_str(), &GFXDefaultGUIProfile);
   if (item->isSoulbound())
      setFrame(kSlotSoulboundFrame);
   mItem = item;
   mEmpty = false;
   setTooltipText(item->getTooltipText());
}

void GuiEquipSlot::onRender(Point2I offset, const RectI& updateRect)
{
   // The one-shot animation is deleted at the first render after it reports itself finished.
   if (GuiBitmapAnimationOnce* animation = mAssignAnimation; animation && animation->mFinished)
      deleteScreenChild(mAssignAnimation);
   if (GFXDevice* device = GFXDevice::getActive())
   {
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      // Later layers cover earlier ones: picture, highlight, pressed look, frame, and last the
      // child controls drawn by the parent.
      if (GFXTextureObject* picture = mIconTexture ? mIconTexture : mEmptyTexture)
         device->drawBitmapAt(picture, offset);
      if (mHighlighted && mHighlightTexture)
         device->drawBitmapAt(mHighlightTexture, offset);
      if (mSelected && mPressedTexture)
         device->drawBitmapAt(mPressedTexture, offset);
      if (GFXTextureObject* frame = mFrameTexture)
         device->drawBitmapAt(frame, offset);
   }
   Parent::onRender(offset, updateRect);
}

void GuiEquipSlot::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiEquipSlot> self = this;
   Parent::onMouseEnter(event);
   if (!self)
      return;
   // An empty slot is not lit by the pointer, but its tooltip is shown all the same.
   if (mItem && mUnit && unitClassOf(*mUnit) != ClassHeroUnit)
      mHighlighted = true;
   mCarrier.show(event.mousePoint);
}

void GuiEquipSlot::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiEquipSlot> self = this;
   Parent::onMouseLeave(event);
   if (!self)
      return;
   if (mUnit && unitClassOf(*mUnit) != ClassHeroUnit)
      mHighlighted = false;
   mCarrier.hide();
}

void GuiEquipSlot::onRightMouseUp(const GuiEventInfo& event)
{
   if (mUnit && unitClassOf(*mUnit) == ClassHeroUnit)
      return;
   SimObjectPtr<GuiEquipSlot> self = this;
   Parent::onRightMouseUp(event);
   if (!self || !mUnit || !mItem)
      return;
   // A squad's request names its unit type; the hero's carries 0 there and is told apart by the
   // class: (0, itemId, ClassThaumarch).
   const S32 unitClass = unitClassOf(*mUnit);
   const U32 itemId = U32(mItem->getTypeId());
   if (unitClass == ClassSquad)
      sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqUnequipRequest>(
          U32(mUnit->getTypeId()), itemId, U8(ClassSquad))});
   else if (unitClass == ClassThaumarch)
      sendArmyHqEntries(
          {std::make_shared<ArmyHq::ArmyHqUnequipRequest>(0u, itemId, U8(ClassThaumarch))});
   else
      return;
   mHighlighted = false;
}

void GuiEquipSlot::playAssignAnimation()
{
   SimObjectPtr<GuiEquipSlot> self = this;
   // Removing a running animation first leaves at most one per slot when items are put on in quick
   // succession.
   deleteScreenChild(mAssignAnimation);
   if (!self)
      return;
   auto* animation = new GuiBitmapAnimationOnce;
   animation->mFinished = false;
   animation->mLoops = 1;
   animation->setExtent(getExtent());
   mAssignAnimation = buildScreenChild(this, animation, nullptr,
                                       {{"profile", "gui_profile_assign_animation"},
                                        {"AnimationFrameDelay", "20"},
                                        {"BoundsCorrect", "true"}});
}
} // namespace Thaumarchs
