/*
 * Draws one stored item as a row and turns mouse input into selection, preview and equip requests.
 * setItem supplies the entry id, count and item; drawing and mouse handling then depend on that
 * item and on the usable, hovered and selected flags. The row holds no link to other panes but
 * finds them by name at each event and skips those that are absent. Since calls into those panes
 * or the base class may delete the row, handlers that touch members afterwards watch it through a
 * SimObjectPtr.
 */
#include "stormgild/gui/armyHq/guiStockpileContainerObject.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiEquipSquad.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiStockpileContainerObject);

using namespace ArmyHqPanes;

GuiStockpileContainerObject::GuiStockpileContainerObject()
{
   // The carrier holds the tooltip and needs its control first; setItem, the hover handlers and
   // the timer tick all go through it.
   mCarrier.start(this);
}

GuiStockpileContainerObject::~GuiStockpileContainerObject() = default;

bool GuiStockpileContainerObject::onAdd()
{
   SimObjectPtr<GuiStockpileContainerObject> self = this;
   if (!Parent::onAdd())
      return false;
   // The base class may delete the row while adding it. The result is still true, because the
   // adding itself did not fail.
   if (!self)
      return true;
   const auto makeText = [this](const Point2I& position) -> GuiMLTextCtrl*
   {
      auto* text = new GuiMLTextCtrl;
      text->setPosition(position);
      text->setExtent(Point2I(200, 20));
      return buildScreenChild(this, text, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   };
   // Name and body slot stand one above the other at x 47, to the right of the row's origin, where
   // the icon is drawn.
   mNameText = makeText(Point2I(47, 10));
   if (self)
      mSlotText = makeText(Point2I(47, 25));
   if (!self)
      return true;
   auto* count = new GuiDropshadowText;
   count->setPosition(Point2I(4, 2));
   count->setExtent(Point2I(200, 20));
   mCountText = buildScreenChild(this, count, nullptr,
                                 {{"profile", "gui_profile_default"},
                                  {"textprofile", "gui_profile_small_ml_text"},
                                  {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   if (!self)
      return true;
   // These four pictures are the same whatever the item, so they are loaded once here. Icon and
   // frame follow the item in setItem, and the background comes from setBackground.
   mHoverTexture.setFromFile("vexa/client/gui/images/button_hilight", &GFXDefaultGUIProfile);
   mSelectionTexture.setFromFile("vexa/client/gui/lobby/images/stockpile_selection",
                                 &GFXDefaultGUIProfile);
   mPressedTexture.setFromFile("vexa/client/gui/precautions/precaution_button_depressed",
                               &GFXDefaultGUIProfile);
   mNotUsableTexture.setFromFile("vexa/client/gui/lobby/images/stockpile_notusable",
                                 &GFXDefaultGUIProfile);
   return true;
}

void GuiStockpileContainerObject::onRemove()
{
   deleteParts(mNameText, mSlotText, mCountText);
   for (GFXTexHandle* texture : {&mIconTexture, &mFrameTexture, &mHoverTexture, &mSelectionTexture,
                                 &mPressedTexture, &mBackgroundTexture, &mNotUsableTexture})
      *texture = nullptr;
   mCarrier.drop();
   Parent::onRemove();
}

void GuiStockpileContainerObject::writeCount()
{
   if (GuiDropshadowText* count = mCountText)
      count->setText(std::to_string(mCount));
}

void GuiStockpileContainerObject::setItem(S32 entryId, S32 count, const ArmyHq::ItemPtr& item)
{
   mItem = item;
   mCount = count;
   mEntryId = entryId;
   // Everything below reads the item. With a null item only the three fields above change, and
   // texts and pictures stay as they were.
   if (!item)
      return;
   const std::string frame = item->isSoulbound() ? "vexa/client/gui/images/button_frame_souldbound"
                                                 : armyHqPicture("hq_buttonframe_gold");
   mFrameTexture.setFromFile(frame.c_str(), &GFXDefaultGUIProfile);
   // Cleared first, so an item without an icon picture does not keep showing the icon of the item
   // before it.
   mIconTexture = nullptr;
   const std::string icon = itemIconPicture(*item);
   if (!icon.empty())
      mIconTexture.setFromFile(icon.c_str(), &GFXDefaultGUIProfile);
   if (GuiMLTextCtrl* name = mNameText)
      name->setText(item->getName().c_str(), U32(item->getName().size()));
   writeCount();
   const char* slotKey = bodySlotPhraseKey(item->getThaumarchSlot(), false);
   // A slot without a phrase leaves only the colour tag, which shows as an empty line and replaces
   // the former text.
   const std::string slot = "<color:aaaaaa>" + (slotKey ? screenPhrase(slotKey) : std::string());
   if (GuiMLTextCtrl* slotText = mSlotText)
      slotText->setText(slot.c_str(), U32(slot.size()));
   setTooltipText(item->getTooltipText());
}

void GuiStockpileContainerObject::increaseCount()
{
   ++mCount;
   writeCount();
}

void GuiStockpileContainerObject::decreaseCount()
{
   // There is no lower limit and the row does not remove itself at 0; that is left to the caller.
   --mCount;
   writeCount();
}

void GuiStockpileContainerObject::refreshTooltip()
{
   if (mItem)
      setTooltipText(mItem->getTooltipText());
}

void GuiStockpileContainerObject::setUsable(const ArmyHq::ArmyUnitInterface& unit)
{
   // The answer is stored, not worked out again later: after a new item or another unit this must
   // be called again. Until the first call the row counts as usable.
   mUsable = unit.canEquip(mItem);
}

void GuiStockpileContainerObject::setBackground(const std::string& picture)
{
   // The same picture is not loaded twice. If the handle is empty, for instance after a failed
   // load, the same name is tried again.
   if (picture == mBackgroundName && mBackgroundTexture)
      return;
   mBackgroundName = picture;
   mBackgroundTexture.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
}

void GuiStockpileContainerObject::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device)
   {
      // White at full opacity draws the pictures in their own colours, whatever tint an earlier
      // control left on the device.
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      const auto draw = [device, offset](GFXTextureObject* texture)
      {
         if (texture)
            device->drawBitmapAt(texture, offset);
      };
      // Drawn from back to front, so the order matters: the not-usable overlay covers the icon but
      // not the frame. A selected row gets two pictures, the pressed one under the frame and the
      // selection mark on top.
      draw(mBackgroundTexture);
      draw(mIconTexture);
      if (!mUsable)
         draw(mNotUsableTexture);
      if (mHovered)
         draw(mHoverTexture);
      if (mSelected)
         draw(mPressedTexture);
      draw(mFrameTexture);
      if (mSelected)
         draw(mSelectionTexture);
   }
   // Comes last so that the child texts lie over the pictures.
   Parent::onRender(offset, updateRect);
}

void GuiStockpileContainerObject::onMouseUp(const GuiEventInfo&)
{
   SimObjectPtr<GuiStockpileContainerObject> self = this;
   // Read before the panes clear their selections, as that may reset this row's flag too. A click
   // on a selected row thus leaves it unselected, and a click on any other selects it.
   const bool wasSelected = mSelected;
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->clearSelection();
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      squadPane->clearSlotSelection();
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      heroPane->clearSlotSelection();
   if (!self)
      return;
   mSelected = !wasSelected;
   // Called after the flag is set, so the buttons are judged by the new selection.
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->updateButtons();
}

void GuiStockpileContainerObject::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiStockpileContainerObject> self = this;
   Parent::onMouseEnter(event);
   if (!self)
      return;
   mHovered = true;
   mCarrier.show(event.mousePoint);
   // The tooltip appears for every row, but only a usable row with an item goes on to a preview.
   if (!self || !mUsable || !mItem)
      return;
   // The local copy keeps the item at hand if a preview call deletes the row; no member is read
   // after this.
   const ArmyHq::ItemPtr item = mItem;
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      if (!squadPane->isEquipped(item->getTypeId()))
         squadPane->previewItem(item);
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      if (!heroPane->isEquipped(item->getTypeId()))
         heroPane->previewItem(item);
}

void GuiStockpileContainerObject::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiStockpileContainerObject> self = this;
   Parent::onMouseLeave(event);
   if (!self)
      return;
   mHovered = false;
   mCarrier.hide();
   // Both previews are cleared without asking whether this row started one.
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      squadPane->clearPreview();
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      heroPane->clearPreview();
}

void GuiStockpileContainerObject::onRightMouseUp(const GuiEventInfo&)
{
   if (!mUsable || !mItem || mItem->getKind() == ArmyHq::KindConsumable)
      return;
   // An item already bound loses nothing by being equipped, so it skips the question.
   if (mItem->isSoulbound())
   {
      equipItem();
      return;
   }
   auto* box = new GuiMessageBox(screenPhrase("gui_warning"),
                                 screenPhrase("lobby_armyhq_equipsoulbound"),
                                 GuiMessageBox::TypeQuestion, itemIconPicture(*mItem), "");
   box->mYesCallback.bind(this, &GuiStockpileContainerObject::equipItem);
   SimObjectPtr<GuiMessageBox> held = registerOrDelete(box);
   if (!held)
      return;
   held->setOkText(screenPhrase("lobby_armyhq_equip"));
   if (held)
      held->setNoText(screenPhrase("gui_cancel"));
   if (held)
      held->attachToScreen();
}

void GuiStockpileContainerObject::equipItem()
{
   // Tested here and not only on the click, because the yes may come much later, when the item or
   // the requirement has changed.
   if (!mItem || !mItem->meetsRequirement())
      return;
   const ArmyHq::ItemPtr item = mItem;
   auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch");
   // Only a visible pane gets the request. The two tests are independent, so if both panes were
   // visible, both would ask.
   if (heroPane && heroPane->isVisible())
      heroPane->requestEquip(item);
   auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad");
   if (squadPane && squadPane->isVisible())
      squadPane->requestEquip(item);
}
} // namespace Thaumarchs
