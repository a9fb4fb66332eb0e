/*
 * Builds and arranges a pop-up of ability buttons, each paired with a ring bitmap. addAbility
 * creates the pair, adopts both as children, records them in mEntries and recomputes the whole
 * layout. clear deletes the pairs, and runs both when the pointer leaves and when the control is
 * removed. Adopting children and calling the parent may delete the control, so those paths test a
 * safe pointer to it before going on.
 */
#include "stormgild/gui/combat/guiAbilityExtender.h"

#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/combat/guiAbilityButtons.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAbilityExtender);

namespace
{
// The round button of one ability of a squad, unregistered.
GuiCooldownButton* makeRoundAbilityButton(GameServer::Ability* ability, Squad* squad, const Point2I& extent)
{
   // The ability is read without a test here, so the caller must rule out null, as addAbility
   // does.
   auto* button = new GuiCooldownButton(ability, squad);
   button->setExtent(extent);
   const std::string icon = "vexa/client/gui/combat/images/abilities/" + ability->getIcon();
   button->setStaticField("bitmap", icon.c_str());
   button->setStaticField("bitmap_h", "vexa/client/gui/images/button_circular_hilight");
   button->setStaticField("bitmap_i", "vexa/client/gui/images/button_circular_inactive");
   button->setStaticField("bitmap_d", "vexa/client/gui/images/button_circular_depressed");
   button->setStaticField("bitmap_p", "vexa/client/gui/combat/images/button_attackmove");
   button->setStaticField("pressable", "false");
   // Must be set before the button is registered, because its onAdd reads the profile to create
   // the animation.
   button->setStaticField("cooldownprofile", "gui_profile_round_autocast_animation");
   button->setAutoCastEnabled(ability->hasFlag(GameServer::Ability::AutoCast));
   return button;
}
} // namespace

GuiControl* GuiAbilityExtender::getEntryButton(U32 index) const
{
   // Null means either an index past the end or a button that has since been deleted.
   return index < mEntries.size() ? mEntries[index].button.getObject() : nullptr;
}

GuiBitmapCtrl* GuiAbilityExtender::getEntryRing(U32 index) const
{
   return index < mEntries.size() ? mEntries[index].ring.getObject() : nullptr;
}

void GuiAbilityExtender::addAbility(GameServer::Ability* ability, Squad* squad)
{
   if (!ability)
      return;
   SimObjectPtr<GuiAbilityExtender> self = this;
   auto* ring = new GuiBitmapCtrl;
   ring->setStaticField("profile", "gui_profile_default");
   ring->setExtent(mOverlayExtent);
   ring->setBitmap("vexa/client/gui/combat/images/ability_round_overlay");
   Entry entry;
   entry.button = adoptChild(this, makeRoundAbilityButton(ability, squad, mButtonExtent));
   if (!self)
   {
      // The ring has not been adopted yet, so this function still owns it and must delete it.
      delete ring;
      return;
   }
   entry.ring = adoptChild(this, ring);
   if (!self)
      return;
   // The entry is recorded only after both adoptions, when the control is known to exist still.
   mEntries.push_back(entry);
   layOut();
}

void GuiAbilityExtender::clear()
{
   // Swapping the list out first keeps the loop valid if a deletion leads back into this object
   // and changes mEntries.
   std::vector<Entry> entries;
   entries.swap(mEntries);
   for (Entry& entry : entries)
   {
      deleteButtonWithTooltip(entry.button);
      deleteParts(entry.ring);
   }
}

void GuiAbilityExtender::layOut()
{
   const S32 n = S32(mEntries.size());
   if (n == 0)
      return;
   const Point2I& O = mOverlayExtent;
   const Point2I& B = mButtonExtent;
   GuiBitmapCtrl* firstRing = mEntries.front().ring;
   const S32 ringHeight = firstRing ? firstRing->getExtent().y : O.y;
   // The new height must be set before y0 is computed from it. Three entries with 35-pixel rings
   // give 4 x 35 = 140, so y0 = 140 - 35 - 20 = 85.
   setExtent(Point2I(getExtent().x, (n + 1) * ringHeight));
   const S32 x0 = getExtent().x / 2 - O.x / 2;
   const S32 y0 = getExtent().y - O.y - 20;

   std::vector<Point2I> places;
   if (n == 1)
      places.push_back(Point2I(x0, y0));
   else if (n == 2)
   {
      // Half a ring to either side: 35 / 2 truncates to 17, so the two stand 34 pixels apart.
      places.push_back(Point2I(x0 - O.x / 2, y0));
      places.push_back(Point2I(x0 + O.x / 2, y0));
   }
   else
   {
      S32 y = y0;
      for (S32 i = 0; i < n; i += 3)
      {
         // With 35-pixel rings and 25-pixel buttons, the pair at y = 85 is followed by the middle
         // one at 85 - 20 = 65, and the next group starts at 65 - 19 = 46. The bounds tests add
         // exactly one place per entry, so places[i] below is valid.
         places.push_back(Point2I(x0 - O.x + 12, y));
         if (i + 1 < n)
            places.push_back(Point2I(x0 + O.x - 12, y));
         y += 15 - O.y;
         if (i + 2 < n)
            places.push_back(Point2I(x0, y));
         y += 6 - B.y;
      }
   }
   // Centres the button in its ring: (35 - 25) / 2 = 5 pixels on each axis.
   const Point2I inset((O.x - B.x) / 2, (O.y - B.y) / 2);
   for (S32 i = 0; i < n; ++i)
   {
      if (GuiBitmapCtrl* ring = mEntries[i].ring)
         ring->setPosition(places[i]);
      if (GuiControl* button = mEntries[i].button)
         button->setPosition(places[i] + inset);
   }
}

void GuiAbilityExtender::onMouseLeaveArea(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAbilityExtender> self = this;
   Parent::onMouseLeaveArea(event);
   if (!self)
      return;
   setVisible(false);
   clear();
}

void GuiAbilityExtender::onRemove()
{
   // Done before the parent's removal so that each button goes together with its tooltip.
   clear();
   Parent::onRemove();
}
} // namespace Thaumarchs
