/*
 * Shows one squad as a button with its unit count, health and morale bars, buff and debuff marks
 * and a flash when it is attacked. onAdd builds the children once, and from then on each onRender
 * reads the squad afresh through updateFromSquad and pushes the values into them. The children are
 * held by pointers that may have become null, so the setters test them first. Steps that can
 * delete the button or the squad are followed by a new test of self or mSquad. The flash also
 * reports the attack to the match's event log.
 */
#include "stormgild/gui/combat/guiSquadButton.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiSquadButton);

namespace
{
const ColorI kMoraleColor(239, 215, 131, 255);

GuiBitmapCtrl* makeIcon(const char* bitmap, const Point2I& position, const Point2I& extent)
{
   // The icon starts hidden and is not yet registered; the caller passes it to adoptChild, and
   // updateBuffIcons decides when it shows.
   auto* icon = new GuiBitmapCtrl;
   icon->setStaticField("profile", "gui_profile_default");
   icon->setBitmap(bitmap);
   icon->setPosition(position);
   icon->setExtent(extent);
   icon->setVisible(false);
   return icon;
}

// The bars and the overlay lie over the button: layers that leave the
// mouse to the button, which takes the clicks, the wheel and the hover
// there too.
const char* const kPassThrough = "gui_profile_hud_layer";

GuiProgressBar* makeBar(S32 y, S32 width)
{
   auto* bar = new GuiProgressBar;
   bar->setStaticField("profile", kPassThrough);
   // The bar keeps 4 pixels free on both sides, so a button 48 wide gets a bar of 40.
   bar->setPosition(Point2I(4, y));
   bar->setExtent(Point2I(width - 8, 4));
   return bar;
}
} // namespace

GuiSquadButton::GuiSquadButton(GuiCombat* mainPanel, Squad* squad) : mSquad(squad), mMainPanel(mainPanel) {}

ColorI GuiSquadButton::healthyColor() { return ColorI(ColorF(0.29f, 0.74f, 0.17f, 1.0f)); }
ColorI GuiSquadButton::woundedColor() { return ColorI(ColorF(1.0f, 0.6313f, 0.0f, 1.0f)); }
ColorI GuiSquadButton::lowColor() { return ColorI(ColorF(0.92f, 0.25f, 0.25f, 1.0f)); }

F32 GuiSquadButton::moraleShare(const Squad& squad)
{
   const F32 maximum = squad.getMaxMorale();
   // A maximum of 100 with a loss of 25 gives 0.75. A squad without a morale maximum gives 0,
   // which also avoids the division by zero.
   return maximum > 0.0f ? (maximum - squad.getMoraleLoss()) / maximum : 0.0f;
}

std::string GuiSquadButton::amountText(S32 count)
{
   char text[4];
   std::snprintf(text, sizeof(text), "%d", count);
   return text;
}

// --- children ------------------------------------------------------------------------------------

bool GuiSquadButton::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Adding a child may delete the button, so self is tested before the next member is touched.
   // The sizes of the children are taken from the extent at this moment, so it must be set before
   // the button is added.
   SimObjectPtr<GuiSquadButton> self = this;
   const S32 width = getExtent().x;
   auto* amount = new GuiDropshadowText;
   amount->setStaticField("profile", "gui_profile_small_ml_text");
   amount->setStaticField("textprofile", "gui_profile_small_ml_text");
   amount->setStaticField("shadowprofile", "gui_profile_small_ml_text_shadow");
   amount->setExtent(getExtent());
   amount->setPosition(Point2I(4, 2));
   mAmountText = adoptChild(this, amount);
   if (!self)
      return true;
   if (GuiDropshadowText* text = mAmountText)
      text->setText("");
   // The health bar covers rows 43 to 46 and the morale bar starts at 48, which leaves one free
   // row between them.
   mHealthBar = adoptChild(this, makeBar(43, width));
   if (!self)
      return true;
   auto* morale = makeBar(48, width);
   // Both colours are the same, so a low value does not recolour the morale bar. The value 0.2
   // stands only until the first updateFromSquad.
   morale->mFillColor = kMoraleColor;
   morale->mLowColor = kMoraleColor;
   morale->mValue = 0.2f;
   mMoraleBar = adoptChild(this, morale);
   if (!self)
      return true;
   mBuffIcon = adoptChild(this, makeIcon("vexa/client/gui/combat/images/buff", Point2I(36, 4), Point2I(8, 8)));
   if (!self)
      return true;
   mDebuffIcon =
      adoptChild(this, makeIcon("vexa/client/gui/combat/images/debuff", Point2I(36, 14), Point2I(8, 4)));
   if (!self)
      return true;
   // The overlay is added last and covers the whole button, so among the children made here it
   // comes after the texts, bars and icons.
   auto* overlay = new GuiControl;
   overlay->setStaticField("profile", kPassThrough);
   overlay->setPosition(Point2I(0, 0));
   overlay->setExtent(getExtent());
   mOverlay = adoptChild(this, overlay);
   return true;
}

void GuiSquadButton::onRemove()
{
   deleteParts(mAmountText, mHealthBar, mMoraleBar, mBuffIcon, mDebuffIcon, mFlash, mOverlay);
   Parent::onRemove();
}

void GuiSquadButton::deleteWithChildren()
{
   // The button goes only after its children. self leads the loop condition because size() must
   // not be called on a button that a child's removal has deleted.
   SimObjectPtr<GuiSquadButton> self = this;
   // A child's removal may run scripts: take the first child each time.
   while (self && size() > 0)
      at(0)->deleteObject();
   if (self)
      deleteObject();
}

// --- looks ---------------------------------------------------------------------------------------

void GuiSquadButton::setHealthValue(F32 value, bool wounded)
{
   GuiProgressBar* bar = mHealthBar;
   if (!bar)
      return;
   bar->mValue = value;
   // The wounded flag picks the fill colour independently of the value, so a nearly full bar can
   // be orange. The low colour is handed over as well, for the bar to use.
   bar->mFillColor = wounded ? woundedColor() : healthyColor();
   bar->mLowColor = lowColor();
}

void GuiSquadButton::setMoraleValue(F32 value)
{
   if (GuiProgressBar* bar = mMoraleBar)
      bar->mValue = value;
}

void GuiSquadButton::setAmountText(const std::string& text)
{
   if (GuiDropshadowText* amount = mAmountText)
      amount->setText(text);
}

void GuiSquadButton::updateBuffIcons()
{
   GuiBitmapCtrl* buff = mBuffIcon;
   GuiBitmapCtrl* debuff = mDebuffIcon;
   // Both marks are cleared and worked out anew on each call, so one disappears as soon as its
   // last modifier is gone, and stays off without a panel, buff control or squad.
   if (buff)
      buff->setVisible(false);
   if (debuff)
      debuff->setVisible(false);
   GuiCombat* panel = mMainPanel;
   Squad* squad = mSquad;
   if (!panel || !panel->getBuffCtrl() || !squad)
      return;
   for (const auto& entry : squad->getStats().getModifierList())
   {
      const GameServer::Modifier* modifier = entry ? entry->getModifier().get() : nullptr;
      // Entries without a modifier and modifiers with a nonzero item type id do not count for
      // either mark.
      if (!modifier || modifier->getItemTypeId() != 0)
         continue;
      // The two sides differ: a beneficial modifier shows its mark only when its entry is not
      // passive, while any other modifier shows the debuff mark even if passive.
      if (modifier->isBeneficial())
      {
         if (buff && !buff->isVisible() && !entry->isPassive())
            buff->setVisible(true);
      }
      else if (debuff && !debuff->isVisible())
         debuff->setVisible(true);
      // Once both marks are on, the remaining entries can change nothing.
      if (buff && buff->isVisible() && debuff && debuff->isVisible())
         break;
   }
}

// Health: what the living units have left over what the squad started with
// (the first unit's hit points per original unit), so the dead count as
// missing. Orange while any living unit is hurt. No units, or no hit
// points, shows an empty bar.
void GuiSquadButton::updateHealth(Squad& squad)
{
   // Three units left of four, with 100 hit points each and one of them damaged by 50, give a sum
   // of 250 over a whole of 400: the bar stands at 0.625 and is orange.
   F32 sum = 0.0f;
   F32 whole = 0.0f;
   bool wounded = false;
   for (Unit* unit : squad.getUnits())
   {
      const F32 hitPoints = unit->getHitPoints();
      // A negative damage level counts as none, so it neither lifts the sum nor marks the squad as
      // wounded.
      const F32 damage = std::max(0.0f, unit->getDamageLevel());
      sum += hitPoints - damage;
      wounded = wounded || damage > 0.0f;
      if (whole == 0.0f)
         whole = F32(squad.getInitialUnitCount()) * hitPoints;
   }
   if (whole == 0.0f)
      setHealthValue(0.0f, wounded);
   else
      setHealthValue(sum / whole, wounded);
}

void GuiSquadButton::updateFromSquad()
{
   SimObjectPtr<GuiSquadButton> self = this;
   Squad* squad = mSquad;
   if (!squad)
      return;
   GuiCombat* panel = mMainPanel;
   // While selected, the button points the panel's shared buff control at its own squad on every
   // refresh.
   if (isSelected() && panel && panel->getBuffCtrl())
      panel->getBuffCtrl()->setSquad(squad);
   updateBuffIcons();
   setMoraleValue(moraleShare(*squad));
   updateHealth(*squad);
   setAmountText(amountText(S32(squad->getUnitCount())));
   // The setters above work on children and may have cost the button or its squad, so both are
   // tested before the flash uses them.
   if (self && mSquad)
      updateFlash(*mSquad);
}

// The flash period counts drawn frames: the first flash of a squad under
// attack comes on the 101st frame, each later one on the 101st frame after
// the previous flash has finished.
void GuiSquadButton::updateFlash(Squad& squad)
{
   // A finished flash is removed first, so counting resumes on this same frame. While one is still
   // playing the counter stands still.
   if (GuiFlash* flash = mFlash; flash && flash->isFinished())
      deleteParts(mFlash);
   if (mFlash)
      return;
   // The counter also runs outside combat, so a squad that has been quiet for long enough flashes
   // on its first frame of fighting.
   if (mFlashCounter >= mFlashPeriod && squad.isInCombat())
   {
      mFlashCounter = 0;
      startUnderAttackFlash();
   }
   else
      ++mFlashCounter;
}

void GuiSquadButton::startUnderAttackFlash()
{
   SimObjectPtr<GuiSquadButton> self = this;
   deleteParts(mFlash);
   Squad* squad = mSquad;
   // Squads of other players get neither a flash nor a log entry, though the counter has already
   // been reset for them.
   if (!self || !squad || !squad->isLocalPlayerSquad())
      return;
   auto* flash = new GuiFlash;
   flash->setStaticField("profile", "gui_profile_squad_button_flash_animation");
   flash->setPosition(Point2I(0, 0));
   flash->setExtent(getExtent());
   SimObjectPtr<GuiFlash> held = registerOrDelete(flash);
   if (!held || !self)
      return;
   held->setStaticField("AnimationFrameDelay", "60");
   held->setStaticField("BoundsCorrect", "true");
   addObject(held);
   if (!self || !held)
      return;
   // The member is set only once the flash is registered and a child of the button, so updateFlash
   // does not wait on one that was never added.
   mFlash = held;

   GameServer::Match* match = Squad::currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   // The squad is read again because adding the flash may have removed it. Without a log the flash
   // still plays and only the message is left out.
   squad = mSquad;
   if (!log || !squad)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   if (Unit* commander = squad->getCommander())
      event->mPosition = commander->getPosition();
   // The button's object id is the key, so every attack entry from this button carries the same
   // one.
   event->mKey = S32(getId());
   auto language = LanguageParser::getInstance();
   // Without a language parser the phrase's key itself becomes the text.
   event->mText = language ? language->findPhrase("match_unitisunderattack") : "match_unitisunderattack";
   event->mIcon = "vexa/client/gui/combat/images/actionevent_unitunderattack";
   event->mAge = 0.0f;
   log->addEvent(std::move(event));
}

void GuiSquadButton::showTargetingCursor(Squad& squad)
{
   if (!isMouseOver())
      return;
   // A value of -1 in both variables means nothing is being aimed, and the cursor is left alone.
   // One active ability or potion is enough to go on.
   if (Con::getIntVariable("$activeAbility", 0) == -1 && Con::getIntVariable("$activePotion", 0) == -1)
      return;
   if (Unit* commander = squad.getCommander())
      Con::evaluatef("PlayGui.setCurrentCursor(%d, -1, -1);", S32(commander->getId()));
}

void GuiSquadButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiSquadButton> self = this;
   // The parent draws before the squad is read, and its drawing may delete the button, hence the
   // test that follows.
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   updateFromSquad();
   if (self && mSquad)
      showTargetingCursor(*mSquad);
}

// --- script --------------------------------------------------------------------------------------

ConsoleMethod(GuiSquadButton, setMoraleValue, void, 3, 3, "")
{
   object->setMoraleValue(strToFloat(argv[2]));
}

// A value set from script lasts only until the next onRender while the button has a squad, since
// updateHealth then writes its own.
ConsoleMethod(GuiSquadButton, setHealthValue, void, 3, 4, "")
{
   // The wounded argument is optional; argc is tested first so that argv[3] is not read when
   // absent, and the bar is then coloured as healthy.
   object->setHealthValue(strToFloat(argv[2]), argc > 3 && strToBool(argv[3]));
}

ConsoleMethod(GuiSquadButton, setAmountText, void, 3, 3, "")
{
   object->setAmountText(argv[2]);
}
} // namespace Thaumarchs
