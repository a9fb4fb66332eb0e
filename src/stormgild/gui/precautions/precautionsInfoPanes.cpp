/*
 * Fills the two information panes of the screen: one for a chosen precaution with its cost,
 * targeting and possible effects, one for a chosen target with the chance of each effect on it. In
 * both, onAdd builds the controls once and hides most of them, show writes new texts and pictures
 * into them and makes them visible, and clear hides them again and brings back the line for an
 * empty selection. Effect rows are hidden first and then handed out from the top by a RowFiller.
 * The parts are held by safe pointers, which are null once a part is deleted.
 */
#include "stormgild/gui/precautions/precautionsInfoPanes.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/precautions/guiPrecautionsPointsProgress.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitType.h"

#include <optional>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsInfo);
IMPLEMENT_CONOBJECT(GuiTargetInfo);

using GameServer::ArmyPrecaution;
using GameServer::Precaution;

namespace
{
constexpr const char* kItemIcons = "vexa/data/icons/items/";
constexpr const char* kPortraits = "vexa/client/gui/combat/images/portrait_buttons/";
constexpr const char* kKillIcon = "vexa/client/gui/precautions/info_kill";
constexpr const char* kDisableArmyIcon = "vexa/client/gui/precautions/info_disable_army";
constexpr const char* kDisableAbilityIcon = "vexa/client/gui/precautions/info_disable_ability";
constexpr const char* kDisableEquipmentIcon = "vexa/client/gui/precautions/info_disable_equipment";
constexpr const char* kDebuffIcon = "vexa/client/gui/precautions/info_debuff";
// An army precaution can name at most kill, disable and two debuffs, which fills these four rows
// exactly.
constexpr U32 kRows = 4;

// How a precaution targets, by targeting 1 to 3: the icon and the phrase
// for each type (army, ability, equipment).
const struct
{
   const char* icon;
   const char* phrases[3];
} kTargetings[] = {
    {"vexa/client/gui/precautions/info_targeted",
     {"precautions_army_targeted", "precautions_ability_targeted",
      "precautions_equipment_targeted"}},
    {"vexa/client/gui/precautions/info_untargeted",
     {"precautions_army_untargeted", "precautions_ability_untargeted",
      "precautions_equipment_untargeted"}},
    {"vexa/client/gui/precautions/info_group",
     {"precautions_army_group", "precautions_army_group", "precautions_army_group"}},
};

GuiMLTextCtrl* newText(const Point2I& position, const Point2I& extent)
{
   return placedControl(new GuiMLTextCtrl, position, extent);
}

GuiBitmapCtrl* newPicture(const Point2I& position, const char* picture)
{
   auto* bitmap = placedControl(new GuiBitmapCtrl, position, Point2I(40, 40));
   bitmap->setBitmap(picture);
   return bitmap;
}

void showControl(GuiControl* control, bool visible)
{
   if (control)
      control->setVisible(visible);
}

// The four rows of a pane at x, each 26 pixels below the last.
bool addRows(GuiControl* pane, S32 x, std::vector<SimObjectPtr<GuiPrecautionsResultObject>>& rows,
             bool numbered)
{
   SimObjectPtr<GuiControl> self = pane;
   // Rows stand at y 26, 52, 78 and 104; the loop stops once the pane itself has been deleted.
   for (U32 k = 0; k < kRows && self; ++k)
   {
      SimObjectPtr<GuiPrecautionsResultObject> row = buildScreenChild(
          pane, placedControl(new GuiPrecautionsResultObject, Point2I(x, 26 + 26 * S32(k)), Point2I(140, 22)),
          nullptr, {{"profile", "gui_profile_default"}});
      // Writes 1. to 4. once; the fill without a value leaves this number standing, the one with a
      // value replaces it.
      if (row && numbered)
         row->setValueText(std::to_string(k + 1) + ".");
      if (row)
         row->setVisible(false);
      // A row that could not be built is listed as null, so the index given to getRow keeps
      // matching the row's place.
      rows.push_back(row);
   }
   return bool(self);
}

void hideRows(const std::vector<SimObjectPtr<GuiPrecautionsResultObject>>& rows)
{
   for (const auto& row : rows)
      showControl(row, false);
}

// Fills rows from the first one up: each filled row is shown.
class RowFiller
{
public:
   explicit RowFiller(const std::vector<SimObjectPtr<GuiPrecautionsResultObject>>& rows)
       : mRows(rows)
   {
   }
   // Skips rows that are null and returns null when the list is used up, so effects beyond the
   // last row are dropped. With the second of four rows deleted, the second call gives the third
   // row.
   GuiPrecautionsResultObject* next()
   {
      while (mNext < mRows.size())
         if (GuiPrecautionsResultObject* row = mRows[mNext++])
         {
            row->setVisible(true);
            return row;
         }
      return nullptr;
   }
   // Keeps the row's value text, which suits the numbered rows of the precaution pane; the
   // overload with a value is for the target pane's percentages.
   void fill(const std::string& label, const char* icon, S32 kind)
   {
      if (GuiPrecautionsResultObject* row = next())
         row->setResult(label, icon, kind);
   }
   void fill(const std::string& value, const std::string& label, const char* icon, S32 kind)
   {
      if (GuiPrecautionsResultObject* row = next())
      {
         row->setValueText(value);
         row->setResult(label, icon, kind);
      }
   }

private:
   const std::vector<SimObjectPtr<GuiPrecautionsResultObject>>& mRows;
   size_t mNext = 0;
};

// Adds one row for each effect the precaution has a chance of, for an army in the order kill,
// disable, first debuff, second debuff. The class and mType must agree, otherwise no row is
// filled.
void fillPrecautionRows(RowFiller& rows, const Precaution& precaution)
{
   if (const auto* army = dynamic_cast<const ArmyPrecaution*>(&precaution))
   {
      if (precaution.mType != Precaution::Army)
         return;
      if (army->mKillProbability > 0.0f)
         rows.fill(screenPhrase("precautions_death"), kKillIcon, EffectKill);
      if (army->mDisableProbability > 0.0f)
         rows.fill(screenPhrase("precautions_disable"), kDisableArmyIcon, EffectDisableUnits);
      // A debuff with a chance but no known name takes no row, so the next effect moves up.
      for (const auto& [probability, debuff] :
           {std::pair{army->mDebuff1Probability, army->mDebuff1},
            std::pair{army->mDebuff2Probability, army->mDebuff2}})
         if (probability > 0.0f)
            if (std::optional<std::string> name = findDebuffName(debuff))
               rows.fill(*name, kDebuffIcon, EffectDebuff);
      return;
   }
   const auto* disabling = dynamic_cast<const GameServer::DisablingPrecaution*>(&precaution);
   // Written as a negated greater-than, so a NaN probability counts as none too.
   if (!disabling || !(disabling->mDisableProbability > 0.0f))
      return;
   if (precaution.mType == Precaution::AbilityType &&
       dynamic_cast<const GameServer::AbilityPrecaution*>(&precaution))
      rows.fill(screenPhrase("precautions_disable"), kDisableAbilityIcon, EffectDisableAbilities);
   else if (precaution.mType == Precaution::Equipment &&
            dynamic_cast<const GameServer::EquipmentPrecaution*>(&precaution))
      rows.fill(screenPhrase("precautions_disable"), kDisableEquipmentIcon, EffectDisableEquipment);
}
} // namespace

// --- the precaution's information ----------------------------------------------------------------

bool GuiPrecautionsInfo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Building a child may end in the pane's deletion, so self is tested before each further child
   // is given to it.
   SimObjectPtr<GuiPrecautionsInfo> self = this;
   auto* image = placedControl(new GuiPrecautionsTextImage, Point2I(7, 8), Point2I(40, 40));
   image->setBitmap("vexa/data/icons/items/FireWolf1");
   mImage = buildScreenChild(this, image, nullptr);
   if (mImage)
      mImage->clearShade();
   if (self)
      mTargetingIcon = buildScreenChild(
          this, newPicture(Point2I(7, 56), "vexa/client/gui/precautions/info_targeted"), nullptr);
   if (self)
      mCostIcon = buildScreenChild(
          this, newPicture(Point2I(7, 102), "vexa/client/gui/precautions/info_cost"), nullptr);
   if (self)
      mNameText = buildScreenChild(this, newText(Point2I(58, 20), Point2I(300, 20)), nullptr,
                                   {{"profile", "gui_profile_medium_ml_text"}});
   if (self)
      mCostLabel = buildScreenChild(this, newText(Point2I(61, 116), Point2I(300, 20)), nullptr,
                                    {{"profile", "gui_profile_small_ml_text"}});
   if (self)
      mCostText = buildScreenChild(this, newText(Point2I(106, 116), Point2I(300, 20)), nullptr,
                                   {{"profile", "gui_profile_small_bold_ml_text"}});
   if (self)
      mTargetingText = buildScreenChild(this, newText(Point2I(61, 64), Point2I(120, 30)), nullptr,
                                        {{"profile", "gui_profile_small_ml_text"}});
   if (self)
      mEmptyText = buildScreenChild(this, newText(Point2I(10, 7), Point2I(200, 20)), nullptr,
                                    {{"profile", "gui_profile_small_ml_text"}});
   // A pane deleted while its rows were built reports failure here, before its texts are set.
   if (!self || !addRows(this, 209, mRows, true))
      return false;
   setPaneMarkup(mCostLabel, screenPhrase("precautions_cost"));
   setPaneMarkup(mEmptyText, screenPhrase("precautions_noprecautionselected"));
   // What show fills starts hidden, except the name text, which stays visible but has no text
   // until show sets it.
   for (GuiControl* hidden : {static_cast<GuiControl*>(mImage), static_cast<GuiControl*>(mTargetingIcon),
                              static_cast<GuiControl*>(mCostIcon), static_cast<GuiControl*>(mCostLabel),
                              static_cast<GuiControl*>(mCostText),
                              static_cast<GuiControl*>(mTargetingText)})
      showControl(hidden, false);
   return true;
}

void GuiPrecautionsInfo::onRemove()
{
   deleteParts(mImage, mTargetingIcon, mCostIcon, mNameText, mCostLabel, mCostText, mTargetingText,
               mEmptyText);
   // The row list is moved out first, so getRow answers null for any index while the rows are
   // being deleted.
   std::vector<SimObjectPtr<GuiPrecautionsResultObject>> rows = std::move(mRows);
   mRows.clear();
   for (auto& row : rows)
      deleteIfSet(row);
   Parent::onRemove();
}

GuiPrecautionsResultObject* GuiPrecautionsInfo::getRow(U32 index) const
{
   // Null for an index past the list as well as for a row already deleted.
   return index < mRows.size() ? mRows[index].getObject() : nullptr;
}

// Only hides the controls; the old texts and pictures stay in them until show replaces them.
void GuiPrecautionsInfo::clear()
{
   for (GuiControl* control :
        {static_cast<GuiControl*>(mImage), static_cast<GuiControl*>(mTargetingIcon),
         static_cast<GuiControl*>(mCostIcon), static_cast<GuiControl*>(mNameText),
         static_cast<GuiControl*>(mCostText), static_cast<GuiControl*>(mCostLabel),
         static_cast<GuiControl*>(mTargetingText)})
      showControl(control, false);
   showControl(mEmptyText, true);
   hideRows(mRows);
}

void GuiPrecautionsInfo::show(Precaution* precaution)
{
   // With no precaution or no current match the pane is left as it was; clear is the call that
   // empties it.
   if (!precaution || !AssemblyPanes::currentMatch())
      return;
   SimObjectPtr<Precaution> held = precaution;
   showControl(mEmptyText, false);
   setPaneMarkup(mNameText, neutraliseMLText(precaution->mName));
   if (mImage)
      mImage->setBitmap(AssemblyPanes::serverPicture(kItemIcons, precaution->mIcon).c_str());
   std::string targetingText;
   const S32 targeting = precaution->mTargeting;
   const S32 type = precaution->mType;
   // Guards both table lookups. Targeting 1 with type 2 reads kTargetings[0].phrases[1], the
   // targeted ability phrase; a value outside the ranges gives an empty text and leaves the icon's
   // last picture in place.
   if (targeting >= Precaution::Targeted && targeting <= Precaution::Group &&
       type >= Precaution::Army && type <= Precaution::Equipment)
   {
      if (mTargetingIcon)
         mTargetingIcon->setBitmap(kTargetings[targeting - 1].icon);
      targetingText = screenPhrase(kTargetings[targeting - 1].phrases[type - 1]);
   }
   setPaneMarkup(mTargetingText, targetingText);
   for (GuiControl* control :
        {static_cast<GuiControl*>(mImage), static_cast<GuiControl*>(mTargetingIcon),
         static_cast<GuiControl*>(mTargetingText), static_cast<GuiControl*>(mCostIcon),
         static_cast<GuiControl*>(mNameText), static_cast<GuiControl*>(mCostText),
         static_cast<GuiControl*>(mCostLabel)})
      showControl(control, true);
   // Hidden before filling, because the filler only shows rows and a shorter result would leave
   // the last one's rows below it.
   hideRows(mRows);
   // The cost is worked out from the precaution and the current maximum points at each show, so a
   // later change of the maximum needs another show.
   setPaneMarkup(mCostText, std::to_string(precautionCost(*precaution, currentMaxPoints())));
   RowFiller rows(mRows);
   if (held)
      fillPrecautionRows(rows, *held);
}

// --- the target's information --------------------------------------------------------------------

bool GuiTargetInfo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiTargetInfo> self = this;
   auto* image = placedControl(new GuiPrecautionsTextImage, Point2I(7, 8), Point2I(40, 40));
   image->setBitmap("vexa/client/gui/images/thin_border_horiz_t");
   mImage = buildScreenChild(this, image, nullptr);
   if (mImage)
   {
      mImage->clearShade();
      mImage->setVisible(false);
   }
   if (self)
      mNameText = buildScreenChild(this, newText(Point2I(58, 20), Point2I(300, 20)), nullptr,
                                   {{"profile", "gui_profile_medium_ml_text"}});
   showControl(mNameText, false);
   // These rows have no numbers, because show puts a percentage in the value text instead.
   if (!self || !addRows(this, 295, mRows, false))
      return false;
   mChanceLabel = buildScreenChild(this, newText(Point2I(14, 78), Point2I(250, 20)), nullptr,
                                   {{"profile", "gui_profile_small_ml_text"}});
   setPaneMarkup(mChanceLabel, screenPhrase("precautions_chanceofsuccess"));
   showControl(mChanceLabel, false);
   if (self)
      mChanceText = buildScreenChild(this, newText(Point2I(16, 97), Point2I(100, 20)), nullptr,
                                     {{"profile", "gui_profile_very_large_ml_text"}});
   if (self)
      mEmptyText = buildScreenChild(this, newText(Point2I(10, 7), Point2I(200, 20)), nullptr,
                                    {{"profile", "gui_profile_small_ml_text"}});
   setPaneMarkup(mEmptyText, screenPhrase("precautions_notargetselected"));
   return bool(self);
}

void GuiTargetInfo::onRemove()
{
   deleteParts(mImage, mNameText);
   std::vector<SimObjectPtr<GuiPrecautionsResultObject>> rows = std::move(mRows);
   mRows.clear();
   for (auto& row : rows)
      deleteIfSet(row);
   deleteParts(mChanceLabel, mChanceText, mEmptyText);
   Parent::onRemove();
}

GuiPrecautionsResultObject* GuiTargetInfo::getRow(U32 index) const
{
   return index < mRows.size() ? mRows[index].getObject() : nullptr;
}

void GuiTargetInfo::clear()
{
   for (GuiControl* control :
        {static_cast<GuiControl*>(mImage), static_cast<GuiControl*>(mChanceLabel),
         static_cast<GuiControl*>(mChanceText), static_cast<GuiControl*>(mNameText)})
      showControl(control, false);
   showControl(mEmptyText, true);
   hideRows(mRows);
}

// Moves the chance text so that its middle lies at x 60 whatever its width; y is kept. A width of
// 40 gives x 40, 41 gives 40 too by integer division, and one above 121 starts left of the pane's
// edge.
void GuiTargetInfo::centreChance()
{
   GuiMLTextCtrl* text = mChanceText;
   if (!text)
      return;
   text->setPosition(Point2I(60 - measuredTextWidth(text, 16) / 2, text->getPosition().y));
}

// The kind picks the branch, which runs only if the target's class fits it. The branch sets the
// name, picks the picture and fills the rows when the precaution is of the fitting class; the
// common end then shows the controls, sets the picture and centres the chance. A null target
// changes nothing.
void GuiTargetInfo::show(SimObject* target, S32 kind, Precaution* precaution, S32 value)
{
   if (!target)
      return;
   showControl(mEmptyText, false);
   const std::optional<ChanceRule> rule = currentChanceRule();
   if (!rule)
      return;
   hideRows(mRows);
   const F32 c = targetRuleValue(target, kind, value);
   std::string picture;
   RowFiller rows(mRows);
   if (kind == TargetUnitType)
      if (auto* unit = dynamic_cast<UnitType*>(target))
      {
         setPaneMarkup(mNameText, neutraliseMLText(unit->getUnitName()));
         picture = AssemblyPanes::serverPicture(kPortraits, unit->getUnitIcon());
         // A null precaution or one of another class fails the cast, so the name and portrait are
         // set without any effect rows.
         if (const auto* army = dynamic_cast<const ArmyPrecaution*>(precaution))
         {
            const ArmyChances chances = armyChances(*army, *rule, c);
            // Two sets of numbers are in play: the raw chances decide whether a row appears and
            // give the large overall figure, while the rows print the shares.
            const ArmyChances shares = effectShares(chances);
            if (chances.kill > 0.0f)
               rows.fill(chancePercentText(shares.kill), "", kKillIcon, EffectKill);
            if (chances.disable > 0.0f)
               rows.fill(chancePercentText(shares.disable), "", kDisableArmyIcon, EffectDisableUnits);
            if (chances.debuff1 > 0.0f)
               rows.fill(chancePercentText(shares.debuff1), "", kDebuffIcon, EffectDebuff);
            if (chances.debuff2 > 0.0f)
               rows.fill(chancePercentText(shares.debuff2), "", kDebuffIcon, EffectDebuff);
            setPaneMarkup(mChanceText, chancePercentText(overallChance(chances)));
         }
      }
   // Shared by abilities and items, which have a single effect. A negative chance is the callers'
   // mark for no fitting precaution and ends after name and picture; a chance of 0 still gets a
   // row, unlike in the army branch.
   auto showDisabling = [&](const std::string& name, const std::string& icon, F32 chance,
                            const char* rowIcon, S32 effect) {
      setPaneMarkup(mNameText, neutraliseMLText(name));
      picture = AssemblyPanes::serverPicture(kItemIcons, icon);
      if (chance < 0.0f)
         return;
      rows.fill(chancePercentText(chance), "", rowIcon, effect);
      // With one effect the chance that anything succeeds is the chance itself: 0.25 gives 1 -
      // 0.75 = 0.25.
      setPaneMarkup(mChanceText, chancePercentText(1.0f - (1.0f - chance)));
   };
   if (kind == TargetAbility)
      if (const auto* ability = dynamic_cast<const GameServer::Ability*>(target))
      {
         const auto* disabling = dynamic_cast<const GameServer::AbilityPrecaution*>(precaution);
         showDisabling(ability->getAbilityName(), ability->getIcon(),
                       disabling ? disabling->disableChance(rule->a, rule->b, c) : -1.0f,
                       kDisableAbilityIcon, EffectDisableAbilities);
      }
   if (kind == TargetItem)
      if (const auto* item = dynamic_cast<const GameServer::EquippedItem*>(target))
      {
         const auto* disabling = dynamic_cast<const GameServer::EquipmentPrecaution*>(precaution);
         showDisabling(item->getItemName(), item->getIcon(),
                       disabling ? disabling->disableChance(rule->a, rule->b, c) : -1.0f,
                       kDisableEquipmentIcon, EffectDisableEquipment);
      }
   for (GuiControl* control :
        {static_cast<GuiControl*>(mImage), static_cast<GuiControl*>(mChanceLabel),
         static_cast<GuiControl*>(mChanceText), static_cast<GuiControl*>(mNameText)})
      showControl(control, true);
   // The picture is still empty when the target's class did not fit its kind; the flag tells
   // setBitmap whether there is one.
   if (mImage)
      mImage->setBitmap(picture.c_str(), !picture.empty());
   // Comes last, since the width measured must be that of the text just set.
   centreChance();
}
} // namespace Thaumarchs
