/*
 * Builds the bordered scrolling panes and keeps the player's precaution buttons in a wrapped grid
 * inside them. The box holds a scroll control, which holds a content control; buttons go into the
 * scroll control beside the content, whose part is to carry the title and the scrollable height.
 * Adding a button, sorting, or removing the pressed one changes the list of safe pointers first
 * and then runs the layout, which drops deleted entries, places the rest and resizes the content.
 * onAdd must have built the scroll control before a button can be added.
 */
#include "stormgild/gui/precautions/precautionsContainers.h"

#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/precautions/precautionsButtons.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsContainer);
IMPLEMENT_CONOBJECT(GuiYourPrecautions);

namespace
{
// The panes' grids start at (7, 19) with rows 43 pixels apart; the player's
// precautions lie nine to a row, 43 pixels apart.
constexpr S32 kGridLeft = 7;
constexpr S32 kGridTop = 19;
constexpr S32 kGridRowStep = 43;
constexpr S32 kButtonStep = 43;
constexpr S32 kButtonsPerRow = 9;
} // namespace

// --- the container -------------------------------------------------------------------------------

bool GuiPrecautionsContainer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registering children may end in this pane's deletion, so the result is read from the safe
   // pointer. A pane that lives on without its scroll control still counts as added; setExtent,
   // adoptIntoScroll and layoutGrid test the pointers they use.
   SimObjectPtr<GuiPrecautionsContainer> self = this;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setPosition(Point2I(3, 3));
   mScroll = buildScreenChild(this, scroll, nullptr, {{"profile", "gui_profile_scroll_horiz"}});
   if (!self || !mScroll)
      return bool(self);
   auto* content = new GuiControl;
   content->setExtent(Point2I(8, 8));
   mContent = buildScreenChild<GuiControl>(mScroll, content, nullptr);
   return bool(self);
}

void GuiPrecautionsContainer::onRemove()
{
   deleteParts(mContent, mScroll);
   Parent::onRemove();
}

void GuiPrecautionsContainer::setExtent(const Point2I& extent)
{
   GuiControl::setExtent(extent);
   if (!mScroll)
      return;
   const Point2I inset = mScroll->getPosition();
   // For a box of 400 by 200 the scroll control at (3, 3) becomes 394 by 212, and the content 394
   // by 216.
   mScroll->setExtent(Point2I(getExtent().x - 2 * inset.x, getExtent().y - 2 * inset.y + 18));
   if (mContent)
      mContent->setExtent(mScroll->getExtent() + Point2I(0, 4));
}

bool GuiPrecautionsContainer::adoptIntoScroll(GuiControl* control)
{
   if (!mScroll)
   {
      // Ownership passes in with the call: with no scroll control to take it, the control is
      // deleted here, so a caller must not touch it after false.
      delete control;
      return false;
   }
   return adoptChild<GuiControl>(mScroll, control) != nullptr;
}

void GuiPrecautionsContainer::layoutGrid(const std::vector<GuiControl*>& controls, S32 columnStep,
                                         S32 perRow)
{
   Point2I at(kGridLeft, kGridTop);
   S32 inRow = 0;
   for (GuiControl* control : controls)
   {
      control->setPosition(at);
      at.x += columnStep;
      // Nine to a row puts the tenth button at (7, 62). The wrap happens as soon as a row fills,
      // so eight buttons give a content height of 19 + 43 = 62 and nine already give 105.
      if (++inRow == perRow)
      {
         at = Point2I(kGridLeft, at.y + kGridRowStep);
         inRow = 0;
      }
   }
   if (mContent)
      mContent->setExtent(Point2I(mContent->getExtent().x, at.y + kGridRowStep));
}

// --- the player's precautions --------------------------------------------------------------------

bool GuiYourPrecautions::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiYourPrecautions> self = this;
   if (mContent)
   {
      auto* title = new GuiMLTextCtrl;
      title->setPosition(Point2I(7, 3));
      title->setExtent(Point2I(200, 200));
      mTitle = buildScreenChild(mContent.getObject(), title, nullptr,
                                {{"profile", "gui_profile_small_bold_ml_text"}});
      setPaneMarkup(mTitle, screenPhrase("precautions_yourprecautions"));
   }
   return bool(self);
}

void GuiYourPrecautions::onRemove()
{
   clearButtons();
   deleteParts(mTitle, mContent, mScroll);
   Parent::onRemove();
}

std::vector<GuiYourPrecautionsButton*> GuiYourPrecautions::getButtons() const
{
   return aliveOf(mButtons);
}

bool GuiYourPrecautions::addButton(GuiYourPrecautionsButton* button)
{
   if (!addListed(mButtons, button))
      return false;
   layoutButtons();
   return true;
}

void GuiYourPrecautions::layoutButtons()
{
   layoutListed(mButtons, kButtonStep, kButtonsPerRow);
}

// Targeted first, then group, then untargeted, then any other kind the
// server names; the order within each stays.
void GuiYourPrecautions::sortButtons()
{
   std::erase_if(mButtons, [](const auto& button) { return button.isNull(); });
   auto rank = [](const SimObjectPtr<GuiYourPrecautionsButton>& button)
   {
      const GameServer::Precaution* precaution = button->getPrecaution();
      // A button whose precaution is gone gets 0, which ranks last with the unknown kinds.
      const S32 targeting = precaution ? precaution->mTargeting : 0;
      switch (targeting)
      {
      case GameServer::Precaution::Targeted:
         return 0;
      case GameServer::Precaution::Group:
         return 1;
      case GameServer::Precaution::Untargeted:
         return 2;
      default:
         return 3;
      }
   };
   std::stable_sort(mButtons.begin(), mButtons.end(),
                    [&rank](const auto& left, const auto& right) { return rank(left) < rank(right); });
   layoutButtons();
}

GuiYourPrecautionsButton* GuiYourPrecautions::getPressedButton() const
{
   for (GuiYourPrecautionsButton* button : getButtons())
      if (button->isPressed())
         return button;
   return nullptr;
}

void GuiYourPrecautions::unpressOthers(GuiYourPrecautionsButton* keep)
{
   for (GuiYourPrecautionsButton* button : getButtons())
      if (button != keep)
         button->setPressed(false);
}

void GuiYourPrecautions::removePressedButton()
{
   GuiYourPrecautionsButton* pressed = getPressedButton();
   if (!pressed)
      return;
   // The entry leaves the list before the delete, so the list does not hold the dying button.
   std::erase_if(mButtons, [pressed](const auto& button) { return button == pressed; });
   pressed->deleteObject();
   layoutButtons();
}

void GuiYourPrecautions::clearButtons()
{
   // The list is emptied before the first delete, so a call back into this pane meanwhile finds no
   // buttons.
   std::vector<SimObjectPtr<GuiYourPrecautionsButton>> buttons = std::move(mButtons);
   mButtons.clear();
   for (auto& button : buttons)
      deleteIfSet(button);
}

void GuiYourPrecautions::refreshButtons(U32 points, U32 maxPoints)
{
   // A copy is walked so that a change to mButtons during a refresh cannot break the loop; buttons
   // deleted on the way read as null and are skipped.
   std::vector<SimObjectPtr<GuiYourPrecautionsButton>> buttons = mButtons;
   for (auto& button : buttons)
      if (button)
         button->refresh(points, maxPoints);
}

bool GuiYourPrecautions::noneCheaperThan(U32 points, U32 maxPoints) const
{
   for (GuiYourPrecautionsButton* button : getButtons())
      if (button->costsLessThan(points, maxPoints))
         return false;
   return true;
}
} // namespace Thaumarchs
