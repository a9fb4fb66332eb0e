/*
 * Builds a vertical list of mobs, one row each with a framed icon, a name and a description. The
 * list's setMobs creates, fills and stacks the rows at a fixed height. When the screen wakes, a
 * row reflows its description and takes its height from the result, and the list then stacks its
 * rows again by the heights they have. Calls into controls may run scripts that delete objects, so
 * both classes hold themselves and their parts through SimObjectPtr, which turns null on deletion,
 * and test it before going on.
 */
#include "stormgild/gui/lobby/panes/guiTerritoryMobs.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTerritoryMobsObject);
IMPLEMENT_CONOBJECT(GuiTerritoryMobsContent);

namespace
{
const char* const kDividers[] = {
    "vexa/client/gui/lobby/images/armyhq/equip_window_divider_01",
    "vexa/client/gui/lobby/images/armyhq/equip_window_divider_02",
};
const char* const kIconFrame = "vexa/client/gui/combat/images/main_action_button_frame_default";
const char* const kItemIcons = "vexa/data/icons/items/";
} // namespace

// --- one row -------------------------------------------------------------------------------------

bool GuiTerritoryMobsObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiTerritoryMobsObject> self = this;
   // The text widths come from the row's bitmap, so setBitmap has to run before the row is
   // registered, as setMobs does; without a texture the width counts as 0.
   GFXTextureObject* background = mTextureObject;
   const S32 width = background ? S32(background->getBitmapWidth()) : 0;
   auto text = [&](const Point2I& at, S32 textWidth)
   {
      auto* control = new GuiMLTextCtrl;
      control->resize(at, Point2I(textWidth, 20));
      return buildScreenChild<GuiMLTextCtrl>(self ? this : nullptr, control, nullptr,
                                             {{"profile", "gui_profile_small_ml_text"}});
   };
   mNameText = text(Point2I(47, 4), width);
   mDescriptionText = text(Point2I(47, 17), width - 32);
   if (!self)
      return false;
   auto* icon = new GuiBitmapCtrl;
   icon->resize(Point2I(4, 4), Point2I(40, 40));
   mIcon = buildScreenChild<GuiBitmapCtrl>(this, icon, nullptr, {{"profile", "gui_profile_default"}});
   if (GuiBitmapCtrl* held = mIcon)
   {
      // The frame is a child of the icon with the same 40 by 40 extent, so it covers the icon
      // exactly and moves with it.
      auto* frame = new GuiBitmapCtrl;
      frame->resize(Point2I(0, 0), Point2I(40, 40));
      if (GuiBitmapCtrl* added = buildScreenChild<GuiBitmapCtrl>(
              held, frame, nullptr, {{"profile", "gui_profile_default"}}))
         added->setBitmap(kIconFrame, false);
   }
   return self != nullptr;
}

void GuiTerritoryMobsObject::onRemove()
{
   deleteParts(mNameText, mDescriptionText, mIcon);
   Parent::onRemove();
}

void GuiTerritoryMobsObject::setMob(const std::string& name, const std::string& description,
                                    const std::string& iconName)
{
   // Only the name itself is neutralised; the colour tag is put in front afterwards, so it still
   // works as markup while tags inside the name do not.
   setPaneMarkup(mNameText, "<color:9ed5ff>" + neutraliseMLText(name));
   setPaneMarkup(mDescriptionText, neutraliseMLText(description));
   // A name that isPlainFileName refuses never becomes part of a path; the icon gets an empty one
   // instead.
   if (GuiBitmapCtrl* icon = mIcon)
      icon->setBitmap(isPlainFileName(iconName) ? (kItemIcons + iconName).c_str() : "", false);
}

// The onWake script, and the description's onResize script run by its
// layout, may delete the row or the description.
bool GuiTerritoryMobsObject::onWake()
{
   SimObjectPtr<GuiTerritoryMobsObject> self = this;
   if (!Parent::onWake() || !self)
      return false;
   SimObjectPtr<GuiMLTextCtrl> description = mDescriptionText;
   // Without an awake description there is nothing to measure, so the row keeps the height it has
   // and still counts as woken.
   if (!description || !description->isAwake())
      return true;
   description->reflow();
   if (!self)
      return false;
   // The height follows the wrapped description but never falls below MinHeight, so a short text
   // still leaves a full row.
   if (description)
      setExtent(Point2I(getExtent().x,
                        std::max(MinHeight, description->getExtent().y + BelowDescription)));
   return self != nullptr;
}

// --- the list ------------------------------------------------------------------------------------

void GuiTerritoryMobsContent::setMobs(
    const std::vector<std::shared_ptr<GameServer::MobDescription>>& mobs)
{
   SimObjectPtr<GuiTerritoryMobsContent> self = this;
   S32 y = 0;
   size_t next = 0;
   for (const auto& mob : mobs)
   {
      if (!self)
         return;
      // An empty entry uses up neither a divider nor a place: with mobs A, null, B the rows A and
      // B sit at 0 and RowHeight, with the first and second divider.
      if (!mob)
         continue;
      auto* row = new GuiTerritoryMobsObject;
      setScreenField(row, "profile", "gui_profile_default");
      row->resize(Point2I(0, y), Point2I(getExtent().x, RowHeight));
      row->setBitmap(kDividers[next], false);
      next = 1 - next;
      SimObjectPtr<GuiTerritoryMobsObject> held = registerOrDelete(row);
      if (!held)
         continue;
      held->setMob(mob->firstText, mob->secondText, mob->thirdText);
      if (held && self)
         addObject(held);
      if (held && self)
         mRows.push_back(held);
      y += RowHeight;
   }
   // This height is provisional, as every row counts with RowHeight; onWake replaces it with the
   // sum of the real heights.
   if (self)
      setExtent(Point2I(getExtent().x, S32(mRows.size()) * RowHeight));
}

// The onWake script may delete the list or its rows; the rows are walked
// on a copy, each checked before it is moved.
bool GuiTerritoryMobsContent::onWake()
{
   SimObjectPtr<GuiTerritoryMobsContent> self = this;
   if (!Parent::onWake() || !self)
      return false;
   S32 y = 0;
   const std::vector<SimObjectPtr<GuiTerritoryMobsObject>> rows = mRows;
   for (const auto& row : rows)
   {
      if (!self)
         return false;
      if (GuiTerritoryMobsObject* held = row)
      {
         held->setPosition(Point2I(0, y));
         // The row is tested again because moving it may have deleted it. Rows 50 and 70 high land
         // at 0 and 50, and the list becomes 120 high.
         if (row)
            y += row->getExtent().y;
      }
   }
   if (!self)
      return false;
   setExtent(Point2I(getExtent().x, y));
   return self != nullptr;
}

void GuiTerritoryMobsContent::onRemove()
{
   std::vector<SimObjectPtr<GuiTerritoryMobsObject>> rows;
   // The swap empties mRows before the first deletion, so nothing that runs during the deletions
   // finds a half-cleared list.
   rows.swap(mRows);
   for (auto& row : rows)
      deleteIfSet(row);
   Parent::onRemove();
}
} // namespace Thaumarchs
