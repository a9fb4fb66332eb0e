// The gains frame of the combat result screen (guiFrameCombatRes.h), its
// first frame after a ranked battle: what the battle yielded, a row for the
// soul shards won (when there are any) and one per looted item, each with
// three destinations:
//
// - GuiGainsFrame: the rows, three all-to buttons (stockpile, soul shards,
//   gnosis) that apply one choice to every row, and a text on dissolving.
//   Its choices are mSoulShardItems and mGnosisItems (item type id to
//   pieces); an item in neither is kept.
// - GuiCResGainsObject: one row: dissolve into soul shards (left), keep
//   (middle, the default) or dissolve into gnosis (right). A destination
//   the item's type refuses shows the no-dissolve picture and never acts.
//   The item's icon is "vexa/data/icons/items/" and its icon name, taken
//   only when that is a plain file name.
//
// Rows and buttons are held by safe pointers. Main thread only.
#pragma once

#include "stormgild/gui/combatres/guiCResButton.h"
#include "stormgild/gui/combatres/guiCResFrame.h"
#include "stormgild/gui/combatres/guiCResRows.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class CombatResolutionItemInterface;
}

namespace Thaumarchs
{
struct LocalizedText;

class GuiGainsFrame : public GuiCResFrame
{
public:
   typedef GuiCResFrame Parent;

   explicit GuiGainsFrame(S32 defeated = 0) : GuiCResFrame(defeated) {}
   DECLARE_CONOBJECT(GuiGainsFrame);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The gains time, the soul-shard row when its count is above 0, one row
   // per looted item, the message and the heading.
   void setResolution(const GameServer::CombatResolutionInit* resolution,
                      GameServer::MatchPlayer* player) override;

   void allToStockpile();
   void allToSoulShards();
   void allToGnosis();

   GuiCallbackButton* getAllToStockpileButton() const { return mAllToStockpileButton; }
   GuiCallbackButton* getAllToSoulShardsButton() const { return mAllToSoulShardsButton; }
   GuiCallbackButton* getAllToGnosisButton() const { return mAllToGnosisButton; }
   GuiMLTextCtrl* getDissolveText() const { return mDissolveText; }

private:
   GuiCallbackButton* makeButton(void (GuiGainsFrame::*action)(), const char* caption,
                                 const char* tooltip);
   void addRow(const std::shared_ptr<GameServer::CombatResolutionItemInterface>& item, F32 ratio);

   SimObjectPtr<GuiCallbackButton> mAllToStockpileButton;
   SimObjectPtr<GuiCallbackButton> mAllToSoulShardsButton;
   SimObjectPtr<GuiCallbackButton> mAllToGnosisButton;
   SimObjectPtr<GuiMLTextCtrl> mDissolveText;
};

class GuiCResGainsObject : public GuiCResObject
{
public:
   typedef GuiCResObject Parent;

   GuiCResGainsObject() = default;
   GuiCResGainsObject(std::shared_ptr<GameServer::CombatResolutionItemInterface> item,
                      GuiGainsFrame* frame, F32 soulShardRatio);
   DECLARE_CONOBJECT(GuiCResGainsObject);

   bool onAdd() override;

   // Dissolve into soul shards (keep when the item cannot be).
   void onLeftButton() override;
   // Keep.
   void onMiddleButton() override;
   // Dissolve into gnosis (nothing when the item cannot be).
   void onRightButton() override;

   // The gnosis a button shows: 0 below 0.0001, else the value to one
   // decimal place, halves up.
   static F32 roundedGnosis(F32 gnosis);
   // That value as a phrase argument: the integer 0 below 0.0001, else
   // the float.
   static void addGnosisArg(LocalizedText& text, F32 gnosis);
   static std::string itemIconPath(const std::string& iconName);

   const std::shared_ptr<GameServer::CombatResolutionItemInterface>& getItem() const
   {
      return mItem;
   }

private:
   // The chosen button shows its box under the pressed overlay, the other
   // two their captions.
   void choose(GuiCResButton* chosen);
   // The three buttons' pictures, texts and tooltips from the item.
   void fillButtons();
   CombatResChoices* ownerChoices() const;
   bool canDissolveToSoulShards() const;
   bool canDissolveToGnosis() const;
   void refuse(GuiCResButton* button);

   std::shared_ptr<GameServer::CombatResolutionItemInterface> mItem;
   SimObjectPtr<GuiGainsFrame> mOwnerFrame;
   F32 mSoulShardRatio = 0.0f;
};
} // namespace Thaumarchs
