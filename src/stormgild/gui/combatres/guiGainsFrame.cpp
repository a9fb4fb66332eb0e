/*
 * Lists the spoils of a battle and records, for each item, whether it is kept or dissolved into
 * soul shards or gnosis. setResolution() makes one row per item; a row builds three buttons in
 * onAdd() and starts out as kept. The button handlers write straight into the owning frame's
 * choice maps, keyed by item type, where the result screen later collects them. Keeping an item is
 * expressed by its absence from both maps. The three buttons under the list apply one column to
 * all rows.
 */
#include "stormgild/gui/combatres/guiGainsFrame.h"

#include "stormgild/gameserver/match/combatResolutionItem.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiGainsFrame);
IMPLEMENT_CONOBJECT(GuiCResGainsObject);

namespace
{
constexpr const char* kGainsItemIcons = "vexa/data/icons/items/";
constexpr const char* kGainsNoDissolve =
    "vexa/client/gui/combat_res/images/button_item_no_dissolve_ss_n";
// Gnosis below this shows as a plain 0.
constexpr F32 kGainsNoGnosis = 0.0001f;

// A value from the server truncated toward zero, kept within 32 bits (NaN
// counts as 0).
S32 truncatedValue(F64 value)
{
   // The negated test catches NaN as well as values that are too low; NaN then fails value < 0.0
   // and gives 0. The limits are needed because converting an out-of-range double to an integer is
   // undefined. So -3.7 gives -3 and 3e9 gives 2147483647.
   if (!(value > -2147483648.0))
      return value < 0.0 ? S32(-2147483647 - 1) : 0;
   return value < 2147483647.0 ? S32(value) : 2147483647;
}
} // namespace

// --- the frame -----------------------------------------------------------------------------------

GuiCallbackButton* GuiGainsFrame::makeButton(void (GuiGainsFrame::*action)(), const char* caption,
                                             const char* tooltip)
{
   return CombatRes::addTextButton(this, action, caption, tooltip);
}

bool GuiGainsFrame::onAdd()
{
   // Creating a child can run scripts that delete the frame, so each later step first tests this
   // pointer. The result is still true then, since the add itself did not fail.
   SimObjectPtr<GuiGainsFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setPaneMarkup(mSubtitle, "<just:center>" + screenPhrase("combatres_gains_subtitle"));
   setPaneMarkup(mColumnTexts[0], screenPhrase("combatres_gains_soulshardsection"));
   setPaneMarkup(mColumnTexts[1], "<just:center>" + screenPhrase("combatres_gains_keep"));
   setPaneMarkup(mColumnTexts[2], "<just:right>" + screenPhrase("combatres_gains_gnosissection"));
   mAllToStockpileButton =
       makeButton(&GuiGainsFrame::allToStockpile, "combatres_gains_alltostockpile",
                  "combatres_gains_alltostockpile_tooltip");
   if (self)
      mAllToSoulShardsButton =
          makeButton(&GuiGainsFrame::allToSoulShards, "combatres_gains_alltoss",
                     "combatres_gains_alltoss_tooltip");
   if (self)
      mAllToGnosisButton = makeButton(&GuiGainsFrame::allToGnosis, "combatres_gains_alltognosis",
                                      "combatres_gains_alltognosis_tooltip");
   if (self)
      mDissolveText =
          CombatRes::addMarkup(this, "gui_profile_small_ml_text", Point2I(12, 532),
                               Point2I(252, 100), screenPhrase("combatres_gains_dissolvedesc"));
   if (self)
      setPaneMarkup(mNote, "<just:center>" + screenPhrase("combatres_gains_emptylist"));
   return true;
}

void GuiGainsFrame::onRemove()
{
   deleteParts(mAllToStockpileButton, mAllToSoulShardsButton, mAllToGnosisButton, mDissolveText);
   Parent::onRemove();
}

bool GuiGainsFrame::onWake()
{
   SimObjectPtr<GuiGainsFrame> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // Every wake puts the rows back to keep, dropping dissolve choices made before it.
   allToStockpile();
   return true;
}

void GuiGainsFrame::onRender(Point2I offset, const RectI& updateRect)
{
   // The buttons are placed anew at each render, before the parent draws them. In a frame 800 wide
   // with buttons 200 wide, the stockpile button covers x 300 to 500, and below it the other two
   // meet at the middle: 200 to 400 and 400 to 600.
   const Point2I extent = getExtent();
   if (GuiCallbackButton* button = mAllToStockpileButton)
      button->setPosition(Point2I(extent.x - button->getExtent().x / 2 - Width / 2, extent.y - 70));
   if (GuiCallbackButton* button = mAllToSoulShardsButton)
      button->setPosition(Point2I(extent.x - button->getExtent().x - Width / 2, extent.y - 40));
   if (GuiCallbackButton* button = mAllToGnosisButton)
      button->setPosition(Point2I(extent.x - Width / 2, extent.y - 40));
   Parent::onRender(offset, updateRect);
}

void GuiGainsFrame::addRow(const std::shared_ptr<GameServer::CombatResolutionItemInterface>& item,
                           F32 ratio)
{
   GuiCResObjectContainer* rows = mRows;
   if (!rows)
      return;
   // The row gets this frame as its owner, because registering it already runs its onAdd(), which
   // selects keep and so reaches for the frame's choices.
   auto* row = new GuiCResGainsObject(item, this, ratio);
   row->setExtent(Point2I(rows->getExtent().x, GuiCResObject::RowHeight));
   SimObjectPtr<GuiCResObject> kept = registerOrDelete(row);
   // Read again, since registering the row may have run code that removed the container.
   if (kept && mRows)
      mRows->addRow(kept);
}

void GuiGainsFrame::setResolution(const GameServer::CombatResolutionInit* resolution,
                                  GameServer::MatchPlayer*)
{
   // Without a resolution there are no rows, and the title, note and buttons stay as onAdd() left
   // them.
   if (!resolution)
      return;
   SimObjectPtr<GuiGainsFrame> self = this;
   mExtraTime = resolution->getGainsTime();
   const F32 ratio = resolution->getSoulShardRatio();
   // The soul shard row comes first and is not counted in listed, so there can be MaxRows item
   // rows in addition to it.
   if (const auto& shards = resolution->getSoulShard(); shards && shards->getLootCount() > 0)
      addRow(shards, ratio);
   size_t listed = 0;
   for (const auto& item : resolution->getLootedItems())
   {
      // Null items are skipped without using up a place; items beyond the limit get no row and so
      // no entry in the choices.
      if (!self || listed == MaxRows)
         break;
      if (item)
      {
         addRow(item, ratio);
         ++listed;
      }
   }
   if (!self)
      return;
   setPaneMarkup(mMessage, "<just:center>\"" + resolution->getMessage() + "\"");
   setPaneMarkup(mTitle,
                 "<just:center>" + screenPhrase(resolution->isVictory() ? "combatres_victory"
                                                                        : "combatres_defeat"));
   const bool empty = !mRows || mRows->getRows().empty();
   if (GuiMLTextCtrl* note = mNote)
      note->setVisible(empty);
   // With no rows the three buttons would have nothing to act on. They are only ever switched off
   // here, not on again.
   if (empty)
      for (GuiCallbackButton* button :
           {mAllToStockpileButton.getObject(), mAllToSoulShardsButton.getObject(),
            mAllToGnosisButton.getObject()})
         if (button)
            button->setActive(false);
}

void GuiGainsFrame::allToStockpile()
{
   // The middle column means keep in this frame's rows, the left one soul shards and the right one
   // gnosis.
   if (GuiCResObjectContainer* rows = mRows)
      rows->applyMiddleToAll();
}

void GuiGainsFrame::allToSoulShards()
{
   if (GuiCResObjectContainer* rows = mRows)
      rows->applyLeftToAll();
}

void GuiGainsFrame::allToGnosis()
{
   if (GuiCResObjectContainer* rows = mRows)
      rows->applyRightToAll();
}

// --- a row ---------------------------------------------------------------------------------------

GuiCResGainsObject::GuiCResGainsObject(
    std::shared_ptr<GameServer::CombatResolutionItemInterface> item, GuiGainsFrame* frame,
    F32 soulShardRatio)
    : mItem(std::move(item)), mOwnerFrame(frame), mSoulShardRatio(soulShardRatio)
{
}

F32 GuiCResGainsObject::roundedGnosis(F32 gnosis)
{
   // Written as a negated comparison so that NaN also ends up as 0.
   if (!(gnosis >= kGainsNoGnosis))
      return 0.0f;
   // Rounds to one decimal by adding half a step and truncating: 1.26 becomes 13.1, then 13, then
   // 1.3, while 1.24 becomes 12.9, then 12, then 1.2.
   return F32(truncatedValue((F64(gnosis) + 0.05) * 10.0) * 0.1);
}

void GuiCResGainsObject::addGnosisArg(LocalizedText& text, F32 gnosis)
{
   // Passing an integer gives a bare 0 in the text. A small yield above the limit, such as 0.02,
   // still goes in as a float and rounds to 0.0.
   if (gnosis >= kGainsNoGnosis)
      text.addFloatArg(roundedGnosis(gnosis));
   else
      text.addIntArg(0);
}

std::string GuiCResGainsObject::itemIconPath(const std::string& iconName)
{
   // A name that is not a plain file name gives an empty path instead of being joined to the icon
   // folder.
   return isPlainFileName(iconName) ? kGainsItemIcons + iconName : std::string();
}

bool GuiCResGainsObject::canDissolveToSoulShards() const
{
   // False for a row without an item too, so handlers that pass this test can use mItem without
   // checking it again.
   return mItem && mItem->isTypeFlagClear2();
}

bool GuiCResGainsObject::canDissolveToGnosis() const
{
   return mItem && mItem->isTypeFlagClear();
}

CombatResChoices* GuiCResGainsObject::ownerChoices() const
{
   // Null once the frame is deleted. The result points into the frame, so it should be used at
   // once and not stored.
   GuiGainsFrame* frame = mOwnerFrame;
   return frame ? &frame->getChoices() : nullptr;
}

void GuiCResGainsObject::refuse(GuiCResButton* button)
{
   if (!button)
      return;
   const std::string text = screenPhrase("combatres_gains_cannotdissolve");
   button->setImageText(kGainsNoDissolve, text);
   button->setTooltip(text);
}

bool GuiCResGainsObject::onAdd()
{
   SimObjectPtr<GuiCResGainsObject> self = this;
   if (!Parent::onAdd())
      return false;
   // A row without an item stays without buttons. fillButtons() uses mItem unchecked and relies on
   // this return.
   if (!self || !mItem)
      return true;
   mLeftButton = addButton(new GuiCResButton(this, &GuiCResObject::onLeftButton), 0,
                           "vexa/client/gui/combat_res/images/button_item_dissolve_ss");
   if (self)
      mMiddleButton = addButton(new GuiCResButton(this, &GuiCResObject::onMiddleButton), 1,
                                "vexa/client/gui/combat_res/images/button_item_keep_empty");
   if (self)
      mRightButton = addButton(new GuiCResButton(this, &GuiCResObject::onRightButton), 2,
                               "vexa/client/gui/combat_res/images/button_item_dissolve_gnosis");
   if (!self)
      return true;
   fillButtons();
   // Starts the row as kept, which also clears any entry its item type already has in the frame's
   // choices.
   onMiddleButton();
   // Has to follow fillButtons(), which gives all three buttons the item's tooltip; refuse() then
   // replaces it with the reason.
   if (!canDissolveToSoulShards())
      refuse(mLeftButton);
   if (!canDissolveToGnosis())
      refuse(mRightButton);
   addHighlight();
   return true;
}

void GuiCResGainsObject::fillButtons()
{
   const S32 count = mItem->getLootCount();
   // One record is reused for all three buttons. Caption and third line are changed between the
   // setInfo() calls, so the order of these blocks matters.
   CResButtonInfo info;
   info.icon = itemIconPath(mItem->getIconName());
   info.frameImage = "vexa/client/gui/precautions/precaution_button_frame_gold";
   info.name = mItem->getName();
   if (count > 1)
      info.name += " x" + std::to_string(count);
   info.name += "\n<color:4bbd2d>" + mItem->getTypeName();
   // The kind is passed as a single character with that code, not as digits: 65 would give "A".
   info.line2 = std::string(1, char(U8(mItem->getKind())));
   info.caption = screenPhrase("combatres_gains_dissolve");

   LocalizedText shards(LanguageParser::getInstance(), "combatres_gains_yieldsoulshards");
   // Multiplied in 64 bits: 100000 items worth 50000 each give 5000000000, which does not fit in
   // 32.
   shards.addArg(std::to_string(S64(count) * S64(mItem->getDissolveValue())));
   // Shown as a whole percentage, cut off and not rounded: a ratio of 0.25 gives 75, and 0.375
   // gives 62.
   shards.addIntArg(truncatedValue((1.0 - F64(mSoulShardRatio)) * 100.0));
   info.line3 = "<color:aaaaaa>" + shards.format();
   if (GuiCResButton* left = mLeftButton)
      left->setInfo(info, 2);
   LocalizedText gnosis(LanguageParser::getInstance(), "combatres_gains_yieldgnosis");
   addGnosisArg(gnosis, mItem->getGnosisYield());
   info.line3 = "<color:aaaaaa>" + gnosis.format();
   if (GuiCResButton* right = mRightButton)
      right->setInfo(info, 1);
   info.caption = screenPhrase("combatres_gains_stockpile");
   info.line3.clear();
   if (GuiCResButton* middle = mMiddleButton)
      middle->setInfo(info, 3);
   for (GuiCResButton* button :
        {mLeftButton.getObject(), mMiddleButton.getObject(), mRightButton.getObject()})
      if (button)
         button->setTooltip(mItem->getTooltipText());
}

void GuiCResGainsObject::choose(GuiCResButton* chosen)
{
   // Works like a radio group: the chosen button can't be selected again and the others can. That
   // includes refused buttons, which is why the left and right handlers test the item themselves.
   for (GuiCResButton* button :
        {mLeftButton.getObject(), mMiddleButton.getObject(), mRightButton.getObject()})
      if (button)
         button->setSelectable(button != chosen);
}

void GuiCResGainsObject::onLeftButton()
{
   // An item that cannot become soul shards is kept instead, so its earlier gnosis choice is
   // dropped as well.
   if (!canDissolveToSoulShards())
      return onMiddleButton();
   choose(mLeftButton);
   if (CombatResChoices* choices = ownerChoices())
   {
      // Removing the type from the other map first keeps each type in at most one of the two.
      // Choosing the same side again changes nothing, as emplace leaves an existing entry alone.
      choices->mGnosisItems.erase(mItem->getTypeId());
      choices->mSoulShardItems.emplace(mItem->getTypeId(), mItem->getLootCount());
   }
}

void GuiCResGainsObject::onMiddleButton()
{
   if (!mItem)
      return;
   choose(mMiddleButton);
   if (CombatResChoices* choices = ownerChoices())
      if (choices->mGnosisItems.erase(mItem->getTypeId()) == 0)
         choices->mSoulShardItems.erase(mItem->getTypeId());
}

void GuiCResGainsObject::onRightButton()
{
   // Unlike the left handler this does not fall back to keep: a row already set to soul shards
   // stays that way.
   if (!canDissolveToGnosis())
      return;
   choose(mRightButton);
   if (CombatResChoices* choices = ownerChoices())
   {
      choices->mSoulShardItems.erase(mItem->getTypeId());
      choices->mGnosisItems.emplace(mItem->getTypeId(), mItem->getLootCount());
   }
}
} // namespace Thaumarchs
