/*
 * Builds the hero panel's controls, fills its rows with the consumables the server lists, and
 * carries purchases and uses to the server and back. Buying only sends a request; the tribute and
 * the stock change when onConsumableUseResult receives the answer. A purchase that succeeds also
 * makes the consumable active and puts PlayGui into targeting, which useActiveConsumable ends by
 * sending the use for a squad. A timer tick drives the purchase lock's tooltip, the summon
 * counter, the rows and the floating cost texts. Scripts run by many of these calls may delete the
 * panel, so methods hold a safe pointer to it and stop once that is null.
 */
#include "stormgild/gui/combat/guiThaumarchPanel.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <cstdlib>
#include <cstring>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiThaumarchPanel);

using namespace HeroPanel;

namespace
{
constexpr S32 kFloatRise = 2;
constexpr S32 kFloatAbovePointer = 32;
const Point2I kFirstRow(2, 82);
constexpr S32 kRowStep = 31;

// Result codes of the server's answer to a purchase or use.
enum ResultCode : S32
{
   CodeUsedUp = 1,
   CodeUsedKeepingStock = 2,
   CodeBought = 8,
};

// Undoes what setActiveConsumable switched on in the scripts. The stored active consumable stays,
// so useActiveConsumable can still read it after this call. The evaluated script may delete the
// panel, so callers test their safe pointer afterwards.
void leaveTargeting()
{
   Con::setVariable("$activePotion", "-1");
   Con::evaluate("PlayGui.setCommandState(\"None\");");
}

// Serves both requests: a purchase passes squad 0 and true, a use passes the target squad's spawn
// id and false. Without a server coupling nothing is sent.
void sendUse(S32 consumableId, S32 squadId, bool purchase)
{
   const GameServer::ConsumableUseRequest use(U32(consumableId), U32(squadId), purchase);
   const GameServer::ThaumarchPanelRequest request(use);
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
      coupling->sendMessage(GameServer::MatchStateMessage(request));
}
} // namespace

bool findThaumarchPanel(GuiThaumarchPanel*& panel)
{
   // The result is written in every case: a missing object, or one of another class under that
   // name, sets the caller's pointer to null.
   panel = dynamic_cast<GuiThaumarchPanel*>(Sim::findObject("GUI_C_THPanel"));
   return panel != nullptr;
}

GuiThaumarchPanel::~GuiThaumarchPanel() = default;

// --- building ------------------------------------------------------------------------------------

bool GuiThaumarchPanel::onAdd()
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   buildChildren();
   if (!self)
      return true;
   GameServer::Match* match = currentMatch();
   if (match && mSummonButton)
   {
      // A single player match starts with the hero counted as on the field, so the button selects
      // at once. Other matches start inactive until a spawn status arrives.
      const bool mission = match->isSinglePlayer();
      mSummonButton->setSummonState(mission ? GuiSummonThaumarchButton::HeroOnField
                                            : GuiSummonThaumarchButton::CannotSummon);
      mSummonButton->setActive(mission);
   }
   // The timer comes after the children, so the first tick finds them built.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiThaumarchPanel::onTimerTick);
   mTimer->setTicking(true);
   return true;
}

// Each child's scripts may delete the panel: the building stops then.
void GuiThaumarchPanel::buildChildren()
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   const std::string images = kPanelImages;
   // Position and extent are set while the control is still unattached, so it already has its
   // place when adoptChild hands it to the panel.
   auto place = [](GuiControl* control, const Point2I& position, const Point2I& extent)
   {
      control->setPosition(position);
      control->setExtent(extent);
      return control;
   };

   auto* lock = new GuiPurchaseLock;
   place(lock, Point2I(6, 384), Point2I(26, 26));
   mPurchaseLock = adoptChild(this, lock);

   if (!self)
      return;
   auto* summon = new GuiSummonThaumarchButton;
   place(summon, Point2I(0, 5), Point2I(56, 56));
   summon->assignName("GUI_C_SummonThaumarch");
   summon->setBitmap((images + "thpanel_summon").c_str());
   mSummonButton = adoptChild(this, summon);

   if (!self)
      return;
   auto* counter = new GuiDropshadowText;
   setFields(counter, {{"profile", "gui_profile_very_large_ml_text"},
                       {"textprofile", "gui_profile_very_large_ml_text"},
                       {"shadowprofile", "gui_profile_very_large_ml_text_shadow"}});
   place(counter, Point2I(-1, 14), Point2I(56, 56));
   mSummonCounter = adoptChild(this, counter);
   if (mSummonCounter)
      mSummonCounter->setText("0");

   if (!self)
      return;
   auto* panel = new GuiBitmapCtrl;
   setFields(panel, {{"profile", "gui_profile_default"}});
   place(panel, Point2I(0, 0), Point2I(63, 415));
   panel->setBitmap((images + "thpanel_panel").c_str());
   mPanelBitmap = adoptChild(this, panel);

   // The rows all start at the same spot; layoutContainers gives the filled ones their real places
   // and hides the others. The test of self comes before each new row because adding the previous
   // one may have deleted the panel.
   for (U32 index = 0; index < ContainerCount && self; ++index)
   {
      auto* container = new GuiConsumableContainer;
      place(container, Point2I(0, 200), Point2I(100, 31));
      mContainers[index] = adoptChild(this, container);
   }

   if (!self)
      return;
   auto* frame = new GuiBitmapCtrl;
   setFields(frame, {{"profile", "gui_profile_default"}});
   place(frame, Point2I(0, 64), Point2I(76, 22));
   frame->setBitmap((images + "tribute_frame").c_str());
   mTributeFrame = adoptChild(this, frame);

   if (!self)
      return;
   auto* tribute = new GuiDropshadowText;
   setFields(tribute, {{"profile", "gui_profile_default"},
                       {"textprofile", "gui_profile_small_ml_text"},
                       {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   place(tribute, Point2I(0, 67), Point2I(54, 16));
   mTributeText = adoptChild(this, tribute);
}

// The match keeps the panel start that came before the panel existed.
bool GuiThaumarchPanel::onWake()
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   if (!Parent::onWake())
      return false;
   GameServer::Match* match = currentMatch();
   if (!self || !match || !match->mPanelInit)
      return true;
   // Holding the shared pointer keeps the start data alive until the tribute is read, even if a
   // script makes the match replace it meanwhile.
   const std::shared_ptr<GameServer::ThaumarchPanelInit> init = match->mPanelInit;
   std::vector<SharedConsumable> consumables(init->getConsumables().begin(),
                                             init->getConsumables().end());
   setConsumables(consumables);
   if (self)
      setTribute(init->getValue());
   return true;
}

// The children and the floating texts go while the panel is still registered, and the timer is
// released before the parent's removal, so no tick reaches a panel that has been taken down.
void GuiThaumarchPanel::onRemove()
{
   for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
      deleteIfSet(container);
   for (SimObjectPtr<GuiPurchaseText>& text : mFloatingTexts)
      deleteIfSet(text);
   mFloatingTexts.clear();
   deleteParts(mPurchaseLock, mPanelBitmap, mTributeText, mSummonCounter, mTributeFrame);
   mTimer.reset();
   Parent::onRemove();
}

void GuiThaumarchPanel::onMouseMove(const GuiEventInfo& event)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   Parent::onMouseMove(event);
   // Remembered for spendTribute, which has no mouse event of its own when a server answer arrives
   // and places the cost text by this point.
   if (self)
      mPointer = event.mousePoint;
}

GuiConsumableContainer* GuiThaumarchPanel::getContainer(U32 index) const
{
   // Null means either an index past the last row or a row whose control has been deleted.
   return index < ContainerCount ? mContainers[index].getObject() : nullptr;
}

GuiPurchaseText* GuiThaumarchPanel::getFloatingText(U32 index) const
{
   return index < mFloatingTexts.size() ? mFloatingTexts[index].getObject() : nullptr;
}

// --- the server's data ---------------------------------------------------------------------------

void GuiThaumarchPanel::showPanel(const GameServer::ThaumarchPanelInit& init)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   setVisible(true);
   std::vector<SharedConsumable> consumables(init.getConsumables().begin(),
                                             init.getConsumables().end());
   if (self)
      setConsumables(consumables);
   if (self)
      setTribute(init.getValue());
}

void GuiThaumarchPanel::showConsumableResult(const GameServer::ConsumableUseResult& result)
{
   onConsumableUseResult(result.getConsumableTypeId(), S32(result.getResultCode()));
}

// A category names one of the ten rows; any other has none, and its
// consumable is left out.
void GuiThaumarchPanel::setConsumables(const std::vector<SharedConsumable>& consumables)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   for (const SharedConsumable& consumable : consumables)
   {
      if (!consumable)
         continue;
      const S32 category = consumable->getPanelPosition();
      // The check guards the array access below. With ten rows, categories 0 to 9 pass, while -1
      // and 10 are logged and skipped; the remaining consumables are still handled.
      if (category < 0 || category >= S32(ContainerCount))
      {
         Con::warnf("GuiThaumarchPanel: consumable %d has category %d, outside 0..%u; left out",
                    consumable->getTypeId(), category, ContainerCount - 1);
         continue;
      }
      if (GuiConsumableContainer* container = mContainers[category])
         container->addConsumable(consumable);
      if (!self)
         return;
   }
   layoutContainers();
}

// Packs the filled rows without gaps, in category order. If only categories 0, 3 and 7 have a main
// button, they land at y 82, 113 and 144; the empty ones are hidden and take no step. Run it after
// any change that fills a row.
void GuiThaumarchPanel::layoutContainers()
{
   Point2I next = kFirstRow;
   for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
   {
      if (!container)
         continue;
      if (container->getMainButton())
      {
         // A row an earlier start left empty (hidden) shows once it is filled.
         container->setVisible(true);
         // Showing the row may run scripts that delete it, so it is tested again before being
         // moved, and a deleted row uses up no place.
         if (!container)
            continue;
         container->setPosition(next);
         next.y += kRowStep;
      }
      else
         container->setVisible(false);
   }
}

void GuiThaumarchPanel::setTribute(S32 amount)
{
   // The number is kept even when the text control is gone, since buyConsumable checks prices
   // against it.
   mTribute = amount;
   if (mTributeText)
      mTributeText->setText("<just:right>" + std::to_string(amount));
}

// Lowers the displayed tribute and shows the cost as a rising text: 120 with a cost of 50 becomes
// 70, with "-50" starting 32 pixels above the last known pointer position.
void GuiThaumarchPanel::spendTribute(S32 amount)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   setTribute(mTribute - amount);
   auto* made = new GuiPurchaseText;
   setFields(made, {{"profile", "gui_profile_very_large_ml_text"}});
   made->setExtent(Point2I(200, 200));
   made->setPosition(Point2I(mPointer.x, mPointer.y - kFloatAbovePointer));
   SimObjectPtr<GuiPurchaseText> text = registerOrDelete(made);
   if (!text || !self)
   {
      // The text is not yet a child here, so with the panel gone nothing else would delete it.
      if (text)
         text->deleteObject();
      return;
   }
   const std::string minus = "-" + std::to_string(amount);
   text->setText(minus.c_str(), U32(minus.size()));
   text->restartFade(0, kFloatAbovePointer);
   // Added to the panel only after its text and fade are set; it joins the list that rises on the
   // tick only if both it and the panel survived the adding.
   addObject(text);
   if (self && text)
      mFloatingTexts.push_back(text);
}

// --- the answers ---------------------------------------------------------------------------------

void GuiThaumarchPanel::onConsumableUseResult(S32 id, S32 code)
{
   // Codes 1 and anything above 8 count as a use that takes one from the stock. Code 2 starts the
   // cooldown but leaves the stock alone, and code 8 is a purchase. Other codes, such as 0 or 5,
   // change nothing.
   const bool used = code == CodeUsedUp || code > CodeBought;
   if (code != CodeBought && code != CodeUsedKeepingStock && !used)
      return;
   SharedConsumable consumable;
   // The first row that knows the id supplies the consumable; later rows are not asked once one is
   // found.
   for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
      if (container && !consumable)
         consumable = container->findConsumable(id);
   SimObjectPtr<GuiThaumarchPanel> self = this;
   if (code == CodeBought)
   {
      if (consumable)
      {
         // The stock rises before the tribute text is made, because spendTribute may run scripts
         // that delete the panel; the shared pointer keeps the consumable usable either way.
         consumable->incrementCount();
         spendTribute(consumable->getCost());
         for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
            if (self && container && container->hasConsumable(id))
            {
               container->selectConsumable(id);
               break;
            }
      }
      // A bought consumable goes straight into targeting. An id that no row knows leaves this
      // null, and setActiveConsumable ignores it.
      if (self)
         setActiveConsumable(consumable);
      return;
   }
   if (!consumable)
      return;
   if (used)
      consumable->decrementCount();
   // Stops at the first row that accepts the cooldown, so one answer starts at most one.
   for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
      if (container && container->startCooldown(id))
         break;
}

// --- buying and using ----------------------------------------------------------------------------

void GuiThaumarchPanel::buyConsumable(const SharedConsumable& consumable)
{
   if (!consumable)
      return;
   // Spending the last point is allowed: 50 tribute buys a cost of 50, while 49 raises the notice
   // and sends nothing. The tribute is not reduced here but when the server confirms, so a refused
   // purchase needs no refund.
   if (mTribute - consumable->getCost() < 0)
   {
      queueNotice(phraseOf("thpanel_cantafford"), kNoticeIcon, consumable->getTypeId(), 1);
      return;
   }
   sendUse(consumable->getTypeId(), 0, true);
}

void GuiThaumarchPanel::setActiveConsumable(const SharedConsumable& consumable)
{
   if (!consumable)
      return;
   // Stored before the scripts run, so that a script asking for the active potion's icon already
   // gets the new one.
   mActiveConsumable = consumable;
   Con::evaluate("PlayGui.setCommandState(\"ActivePotion\");");
   Con::evaluate("$activePotion = 1;");
}

void GuiThaumarchPanel::resetConsumableButtons()
{
   for (SimObjectPtr<GuiConsumableContainer>& container : mContainers)
      if (container)
         container->clearSelection();
}

// Ends targeting and clears the rows' selection in every case, even when no use is sent
// afterwards.
void GuiThaumarchPanel::useActiveConsumable(S32 id)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   leaveTargeting();
   if (!self)
      return;
   resetConsumableButtons();
   // The id may name a unit object or already be a squad's spawn id. If it names a unit whose
   // squad has spawn id 17, then 17 is sent; an id that finds no unit is sent as it stands. A unit
   // without a squad gives 0, which sends nothing.
   S32 target = id;
   if (auto* unit = dynamic_cast<Unit*>(Sim::findObject(U32(id))))
      target = unit->getSquad() ? unit->getSquad()->getSpawnId() : 0;
   if (target != 0 && mActiveConsumable)
      sendUse(mActiveConsumable->getTypeId(), target, false);
}

void GuiThaumarchPanel::useConsumableOnSelectedSquad(const SharedConsumable& consumable)
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   leaveTargeting();
   auto* field = GameServer::findScreen<SquadFieldScreen>("GUI_C_SquadField");
   Squad* squad = field ? field->getSelectedSquad() : nullptr;
   // Takes the consumable it is given, not the active one. A squad with spawn id -1 is treated
   // like no selection.
   if (self && consumable && squad && squad->getSpawnId() != -1)
      sendUse(consumable->getTypeId(), squad->getSpawnId(), false);
}

// --- the tick ------------------------------------------------------------------------------------

void GuiThaumarchPanel::onTimerTick()
{
   SimObjectPtr<GuiThaumarchPanel> self = this;
   if (mPurchaseLock)
      mPurchaseLock->tickTooltip();
   if (!self)
      return;
   if (mSummonCounter)
   {
      // The shown seconds are cut, not rounded: 12.9 reads "12", and the last fraction of a second
      // reads "0" while the counter is still visible. It hides once nothing is left, or when the
      // summon button is gone.
      const F32 left = mSummonButton ? mSummonButton->getTimeLeft() : 0.0f;
      // Laid out again only when the seconds change, not at every tick.
      const std::string text = "<just:center>" + std::to_string(S32(left));
      if (mSummonCounter->getText() != text)
         mSummonCounter->setText(text);
      // Tested again because setting the text may have deleted the counter.
      if (mSummonCounter)
         mSummonCounter->setVisible(left > 0.0f);
   }
   for (U32 index = 0; index < ContainerCount && self; ++index)
      if (GuiConsumableContainer* container = mContainers[index])
         container->animate();
   if (self)
      riseFloatingTexts();
}

// Oldest first, each 2 pixels up; the first that has faded out goes, and
// those behind it wait for the next tick.
void GuiThaumarchPanel::riseFloatingTexts()
{
   for (auto text = mFloatingTexts.begin(); text != mFloatingTexts.end(); ++text)
   {
      GuiPurchaseText* held = *text;
      if (!held)
         continue;
      if (held->mFade <= 0.0f)
      {
         // The raw pointer was taken before the entry is erased, so the control can still be
         // deleted. Erasing invalidates the iterator, which is why the method returns instead of
         // going on.
         mFloatingTexts.erase(text);
         held->deleteObject();
         return;
      }
      held->setPosition(held->getPosition() - Point2I(0, kFloatRise));
   }
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiThaumarchPanel, resetConsumableButtons, void, 2, 2, "()")
{
   object->resetConsumableButtons();
}

ConsoleMethod(GuiThaumarchPanel, getActivePotionIcon, const char*, 2, 2, "()")
{
   const SharedConsumable& active = object->getActiveConsumable();
   if (!active)
      return "";
   const std::string& icon = active->getIconName();
   // The result is copied into the console's return buffer, with one byte more for the closing
   // zero, so the script does not depend on the consumable's own string.
   char* text = Con::getReturnBuffer(U32(icon.size() + 1));
   std::memcpy(text, icon.c_str(), icon.size() + 1);
   return text;
}

ConsoleMethod(GuiThaumarchPanel, useActiveConsumable, void, 3, 3, "(id)")
{
   // The first two arguments are the method name and the object, so the id is the third. Text that
   // is not a number reads as 0.
   object->useActiveConsumable(std::atoi(argv[2]));
}
} // namespace Thaumarchs
