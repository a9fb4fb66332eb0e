// GuiMarketContainerObject: one 185 x 68 row of the market: the offered
// item's icon, name, body slot, tribute price and stock (99: unlimited, no
// number), its tooltip, a purchase button and, for the hero's gear, a
// preview button. Buying asks first (twice for an item the player cannot
// use yet), stops locally when a limited stock is empty, and sends the
// purchase request; nothing changes until the market gets the answer.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/legacyShopItem.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
class GuiMessageBox;

class GuiMarketContainerObject : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 Width = 185;
   static constexpr S32 Height = 68;
   static constexpr S32 UnlimitedStock = 99;

   GuiMarketContainerObject();
   ~GuiMarketContainerObject() override;
   DECLARE_CONOBJECT(GuiMarketContainerObject);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   virtual void onTimerTick() { mCarrier.tick(); }

   void setItem(const std::shared_ptr<ArmyHq::ShopItemInterface>& item);
   void setStock(S32 stock);
   void setTooltipText(const std::string& text) { mCarrier.set(text); }
   void disablePurchaseButton();
   void setBackground(const std::string& picture);
   void setUsable(bool usable) { mUsable = usable; }

   // The purchase: the button, the confirmation's yes, the request.
   GuiMessageBox* confirmPurchase();
   GuiMessageBox* purchase();
   void sendPurchaseRequest();
   void preview();
   // The button's and the box's callbacks.
   void confirmPurchaseAction();
   void purchaseAction();

   const std::shared_ptr<ArmyHq::ShopItemInterface>& getShopItem() const { return mShopItem; }
   S32 getStock() const { return mStock; }
   bool isUsable() const { return mUsable; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getSlotText() const { return mSlotText; }
   GuiMLTextCtrl* getPriceText() const { return mPriceText; }
   GuiDropshadowText* getStockText() const { return mStockText; }
   GuiCallbackButton* getPurchaseButton() const { return mPurchaseButton; }
   GuiCallbackBitmapButton* getPreviewButton() const { return mPreviewButton; }
   const std::string& getBackgroundName() const { return mBackgroundName; }

private:
   GFXTexHandle mIconTexture;
   GFXTexHandle mFrameTexture;
   GFXTexHandle mBackgroundTexture;
   GFXTexHandle mNotUsableTexture;
   std::string mBackgroundName;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mSlotText;
   SimObjectPtr<GuiMLTextCtrl> mPriceText;
   SimObjectPtr<GuiCallbackButton> mPurchaseButton;
   SimObjectPtr<GuiCallbackBitmapButton> mPreviewButton;
   SimObjectPtr<GuiDropshadowText> mStockText;
   S32 mStock = 0;
   std::shared_ptr<ArmyHq::ShopItemInterface> mShopItem;
   bool mUsable = false;
   TooltipCarrier mCarrier;
};
} // namespace Thaumarchs
