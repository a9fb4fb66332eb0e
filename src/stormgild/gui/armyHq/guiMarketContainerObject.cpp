/*
 * Builds and paints one offer of the shop and turns clicks on its buttons into a purchase request.
 * onAdd creates the text lines and buttons that setItem fills, and it also resets the stock and
 * the usable mark, so the cell must be registered before it is given an item. A purchase runs from
 * confirmPurchaseAction through the confirmation box to purchaseAction, purchase and
 * sendPurchaseRequest. The steps share only mShopItem, and each tests it again because the player
 * may answer a box much later. The stock shown is not lowered on this path.
 */
#include "stormgild/gui/armyHq/guiMarketContainerObject.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMarketContainerObject);

using namespace ArmyHqPanes;

namespace
{
const char* const kPriceTributeIcon = " <bitmap:vexa/client/gui/images/tribute_small>";
// The icon and its gold frame are both drawn at this offset, so moving one without the other would
// separate them.
const Point2I kOfferIconOffset(4, 16);
constexpr S32 kOfferButtonsRight = 24;
constexpr S32 kOfferButtonsTop = 43;
} // namespace

GuiMarketContainerObject::GuiMarketContainerObject()
{
   mCarrier.start(this);
}

GuiMarketContainerObject::~GuiMarketContainerObject() = default;

bool GuiMarketContainerObject::onAdd()
{
   // A weak pointer that becomes null if this control is deleted while the parent or a child is
   // being registered. Members must not be used once it is null, hence the test after each group
   // of children.
   SimObjectPtr<GuiMarketContainerObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const auto text = [this](const Point2I& position, const Point2I& extent)
   {
      auto* line = new GuiMLTextCtrl;
      line->setPosition(position);
      line->setExtent(extent);
      return buildScreenChild<GuiMLTextCtrl>(this, line, nullptr,
                                             {{"profile", "gui_profile_small_ml_text"}});
   };
   mNameText = text(Point2I(-4, 2), Point2I(getExtent().x, 20));
   if (self)
      mSlotText = text(Point2I(47, 17), Point2I(200, 20));
   if (self)
      mPriceText = text(Point2I(85, 28), Point2I(200, 20));
   if (!self)
      return true;
   auto* purchaseButton = new GuiCallbackButton(this, &GuiMarketContainerObject::confirmPurchaseAction);
   purchaseButton->setPosition(Point2I(100, 20));
   // Kept in a local string because the field list below holds only its c_str() pointer, which
   // must stay valid until the button is built.
   const std::string caption = screenPhrase("lobby_armyhq_purchasebutton");
   mPurchaseButton = buildScreenChild<GuiCallbackButton>(
       this, purchaseButton, nullptr,
       {{"Bitmap", "vexa/client/gui/images/buttonsmall"}, {"text", caption.c_str()}});
   if (!self)
      return true;
   if (GuiCallbackButton* button = mPurchaseButton)
      button->setTooltip(screenPhrase("market_tooltip_purchase"));
   auto* previewButton = new GuiCallbackBitmapButton(this, &GuiMarketContainerObject::preview);
   previewButton->setPosition(Point2I(30, 20));
   previewButton->setExtent(Point2I(39, 20));
   const std::string previewPicture = armyHqPicture("small_button_preview");
   mPreviewButton = buildScreenChild<GuiCallbackBitmapButton>(
       this, previewButton, nullptr, {{"bitmap", previewPicture.c_str()}});
   if (!self)
      return true;
   if (GuiCallbackBitmapButton* button = mPreviewButton)
      button->setTooltip(screenPhrase("market_tooltip_preview"));
   mFrameTexture.setFromFile(armyHqPicture("hq_buttonframe_gold").c_str(), &GFXDefaultGUIProfile);
   mNotUsableTexture.setFromFile("vexa/client/gui/lobby/images/stockpile_notusable",
                                 &GFXDefaultGUIProfile);
   // Overwrites whatever setUsable or setStock stored earlier, so both count only when called
   // after registration.
   mUsable = true;
   mStock = UnlimitedStock;
   auto* stock = new GuiDropshadowText;
   stock->setPosition(Point2I(8, 18));
   stock->setExtent(getExtent());
   mStockText = buildScreenChild<GuiDropshadowText>(
       this, stock, nullptr,
       {{"profile", "gui_profile_small_ml_text"},
        {"textprofile", "gui_profile_small_ml_text"},
        {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   if (GuiDropshadowText* held = mStockText)
      held->setText("");
   return true;
}

void GuiMarketContainerObject::onRemove()
{
   deleteParts(mNameText, mSlotText, mPriceText, mPurchaseButton);
   mIconTexture = nullptr;
   mFrameTexture = nullptr;
   mBackgroundTexture = nullptr;
   mNotUsableTexture = nullptr;
   mCarrier.drop();
   Parent::onRemove();
}

// Paints from back to front: background, icon, the overlay for an unusable item, then the frame,
// which therefore stays visible over the overlay. The parent comes last and draws the text lines
// and buttons on top.
void GuiMarketContainerObject::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // Bitmaps are multiplied by this colour, so a tint left behind by another control would
      // otherwise colour the whole cell.
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      if (GFXTextureObject* background = mBackgroundTexture)
         device->drawBitmapAt(background, offset);
      if (GFXTextureObject* icon = mIconTexture)
         device->drawBitmapAt(icon, offset + kOfferIconOffset);
      if (!mUsable)
         if (GFXTextureObject* overlay = mNotUsableTexture)
            drawWholeBitmap(overlay, updateRect);
      if (GFXTextureObject* frame = mFrameTexture)
         device->drawBitmapAt(frame, offset + kOfferIconOffset);
   }
   GuiCallbackButton* purchaseButton = mPurchaseButton;
   // The buttons are placed on each render from their current widths, which replaces the positions
   // given in onAdd. In a cell 185 wide with a purchase button 60 wide, that button starts at 185
   // - 60 - 24 = 101 and the 39 wide preview button directly left of it at 62.
   const S32 purchaseWidth = purchaseButton ? purchaseButton->getExtent().x : 0;
   if (purchaseButton)
      purchaseButton->setPosition(
          Point2I(getExtent().x - purchaseWidth - kOfferButtonsRight, kOfferButtonsTop));
   if (GuiCallbackBitmapButton* previewButton = mPreviewButton)
      previewButton->setPosition(Point2I(
          getExtent().x - purchaseWidth - previewButton->getExtent().x - kOfferButtonsRight, kOfferButtonsTop));
   Parent::onRender(offset, updateRect);
}

void GuiMarketContainerObject::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiMarketContainerObject> self = this;
   Parent::onMouseEnter(event);
   if (self)
      mCarrier.show(event.mousePoint);
}

void GuiMarketContainerObject::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiMarketContainerObject> self = this;
   Parent::onMouseLeave(event);
   if (self)
      mCarrier.hide();
}

void GuiMarketContainerObject::setItem(const std::shared_ptr<ArmyHq::ShopItemInterface>& item)
{
   // Stored even when null: the purchase methods then return early, while the icon and the lines
   // keep what they showed.
   mShopItem = item;
   if (!item)
      return;
   // Dropped first, so that an item without a picture does not keep the icon of the item before
   // it.
   mIconTexture = nullptr;
   const std::string icon = itemIconPicture(*item);
   if (!icon.empty())
      mIconTexture.setFromFile(icon.c_str(), &GFXDefaultGUIProfile);
   setTooltipText(item->getTooltipText());
   const auto setLine = [](GuiMLTextCtrl* line, const std::string& text)
   {
      if (line)
         line->setText(text.c_str(), U32(text.size()));
   };
   setLine(mNameText, "<just:center><color:9ed5ff>" + item->getName());
   // A null key means the slot has no phrase to show. The line then holds only a colour tag, and
   // the preview button is hidden.
   if (const char* slotKey = bodySlotPhraseKey(item->getThaumarchSlot(), true))
      setLine(mSlotText, screenPhrase(slotKey));
   else
   {
      setLine(mSlotText, "<color:ffffff>");
      if (GuiCallbackBitmapButton* previewButton = mPreviewButton)
         previewButton->setVisible(false);
   }
   setLine(mPriceText, formatPhrase("lobby_armyhq_tributecost", {item->getTributePrice(0)}) +
                           kPriceTributeIcon);
   // The 99 only controls the number on screen. purchase() asks the item itself whether its stock
   // is unlimited.
   setStock(item->hasUnlimitedStock() ? UnlimitedStock : item->getStock());
}

void GuiMarketContainerObject::setStock(S32 stock)
{
   mStock = stock;
   if (GuiDropshadowText* text = mStockText)
      text->setText(stock == UnlimitedStock ? std::string() : std::to_string(stock));
}

void GuiMarketContainerObject::disablePurchaseButton()
{
   if (GuiCallbackButton* button = mPurchaseButton)
   {
      button->setActive(false);
      // Copied before setText, because the pointer from getText may lead into the very text that
      // setText replaces.
      const std::string caption = button->getText() ? button->getText() : "";
      button->setText(caption.c_str());
   }
}

void GuiMarketContainerObject::setBackground(const std::string& picture)
{
   // Loads again only for another picture, or when the last load left no texture.
   if (picture == mBackgroundName && mBackgroundTexture)
      return;
   mBackgroundName = picture;
   mBackgroundTexture.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
}

// --- the purchase --------------------------------------------------------------------------------

void GuiMarketContainerObject::confirmPurchaseAction()
{
   confirmPurchase();
}

void GuiMarketContainerObject::purchaseAction()
{
   purchase();
}

// Asks before buying and returns the open box, or null without an item. The phrases depend on
// which limits are above 0: durability 50 with duration 0 takes the durability pair, and duration
// 10 with durability 0 the other. With both above 0 the use texts are joined, but only the
// duration's warning is given. With neither, both places in the phrase are filled with empty
// strings.
GuiMessageBox* GuiMarketContainerObject::confirmPurchase()
{
   if (!mShopItem)
      return nullptr;
   const S32 durability = mShopItem->getMaxDurability();
   const S32 duration = mShopItem->getMaxDuration();
   std::string use, warning;
   if (durability > 0 && duration > 0)
   {
      use = screenPhrase("market_purchase_usedurability") + screenPhrase("market_purchase_usedivcomp");
      warning = screenPhrase("market_purchase_warnusedivcomp");
   }
   else if (duration > 0)
   {
      use = screenPhrase("market_purchase_usedivcomp");
      warning = screenPhrase("market_purchase_warnusedivcomp");
   }
   else if (durability > 0)
   {
      use = screenPhrase("market_purchase_usedurability");
      warning = screenPhrase("market_purchase_warnusedurability");
   }
   auto* box = new GuiMessageBox(mShopItem->getName(), formatPhrase("market_purchase", {use, warning}),
                                 GuiMessageBox::TypeQuestion, itemIconPicture(*mShopItem), "");
   box->mYesCallback.bind(this, &GuiMarketContainerObject::purchaseAction);
   return openMessageBox(box);
}

// Runs after the first yes. Null does not mean failure here: it is returned without an item, for
// an empty limited stock, and also when the request went out at once. Only an item whose
// requirement is not met yields a second box.
GuiMessageBox* GuiMarketContainerObject::purchase()
{
   if (!mShopItem)
      return nullptr;
   if (!mShopItem->hasUnlimitedStock() && mShopItem->getStock() < 1)
   {
      Con::printf("GuiMarketContainerObject::purchase invoked (Items is not purchasable. Amount is "
                  "not infinite.");
      return nullptr;
   }
   Con::printf("GuiMarketContainerObject::purchase invoked");
   if (mShopItem->meetsRequirement())
   {
      sendPurchaseRequest();
      return nullptr;
   }
   auto* box = new GuiMessageBox(mShopItem->getName(), screenPhrase("market_cantusepurchase"),
                                 GuiMessageBox::TypeQuestion, itemIconPicture(*mShopItem), "");
   // This yes goes straight to the request. Binding purchaseAction here would meet the same unmet
   // requirement and ask again without end.
   box->mYesCallback.bind(this, &GuiMarketContainerObject::sendPurchaseRequest);
   return openMessageBox(box);
}

void GuiMarketContainerObject::sendPurchaseRequest()
{
   if (mShopItem)
      sendArmyHqEntries(
          {std::make_shared<ArmyHq::ArmyHqPurchaseRequest>(U32(mShopItem->getTypeId()), 0u)});
}

void GuiMarketContainerObject::preview()
{
   // Does nothing when the hero pane is not found.
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      heroPane->previewItemImages(mShopItem);
}
} // namespace Thaumarchs
