/*
 * Keeps a scrolling list of event entries and animates it when one is added. addEntry appends a
 * hidden entry to mEntries and sets mAnimating; tick then calls slideStep, which places the
 * entries until the slide ends and shows the new one. The vector runs from oldest to newest while
 * the screen runs the other way, so positions are worked out from the back of the vector. Entries
 * may be deleted from elsewhere, so each one is tested for null before use.
 */
#include "stormgild/gui/precautions/guiPrecautionsLosses.h"

#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/precautions/precautionsText.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsLossContainer);
IMPLEMENT_CONOBJECT(GuiPrecautionsLosses);

namespace
{
constexpr const char* kPlaceholderIcon = "vexa/client/gui/combat/images/building_owned";
// The log's scroll control sits this far in from every edge of the
// 206 x 184 log.
constexpr S32 kScrollInset = 3;
// Comes to 200 x 178.
const Point2I kScrollExtent(206 - 2 * kScrollInset, 184 - 2 * kScrollInset);

GuiBitmapCtrl* makeIcon(GuiControl* parent, const Point2I& position, const Point2I& extent)
{
   auto* icon = new GuiBitmapCtrl;
   icon->setPosition(position);
   icon->setExtent(extent);
   icon->setBitmap(kPlaceholderIcon);
   return adoptChild(parent, icon);
}
} // namespace

// --- one entry -----------------------------------------------------------------------------------

bool GuiPrecautionsLossContainer::onAdd()
{
   SimObjectPtr<GuiPrecautionsLossContainer> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* text = new GuiMLTextCtrl;
   text->setPosition(Point2I(43, 0));
   text->setExtent(Point2I(127, 20));
   text->setStaticField("profile", "gui_profile_small_ml_text");
   mText = adoptChild(this, text);
   if (self)
      mLargeIcon = makeIcon(this, Point2I(0, 0), Point2I(40, 40));
   // The small icon is a child of the large one, so its position is relative to it: 25 + 15 = 40
   // puts it flush with the right edge.
   if (self && mLargeIcon)
      mSmallIcon = makeIcon(mLargeIcon, Point2I(25, 0), Point2I(15, 15));
   return true;
}

void GuiPrecautionsLossContainer::onRemove()
{
   // The small icon is named before the large one that contains it, so a child goes before its
   // parent.
   deleteParts(mText, mSmallIcon, mLargeIcon);
   Parent::onRemove();
}

void GuiPrecautionsLossContainer::setEntry(const std::string& text, const std::string& largeIcon,
                                           const std::string& smallIcon)
{
   PrecautionsText::setMarkup(mText, text);
   if (GuiBitmapCtrl* icon = mLargeIcon)
      icon->setBitmap(largeIcon.c_str());
   if (GuiBitmapCtrl* icon = mSmallIcon)
      icon->setBitmap(smallIcon.c_str());
}

// "<color:ffffff>Tank <b>lost</b>" becomes "Tank lost". A "<" that is never closed drops the rest
// of the text, and a ">" outside a tag is kept.
std::string GuiPrecautionsLossContainer::withoutTags(const std::string& markup)
{
   std::string bare;
   for (size_t at = 0; at < markup.size(); ++at)
   {
      if (markup[at] != '<')
      {
         bare += markup[at];
         continue;
      }
      const size_t close = markup.find('>', at);
      if (close == std::string::npos)
         break;
      // Stops on the ">" itself; the loop's own increment then steps past it.
      at = close;
   }
   return bare;
}

void GuiPrecautionsLossContainer::greyOut()
{
   // The old tags have to go, or the white colour tag from addEntry would override the grey. The
   // limit counts markup, so with that 14-character tag in front, 114 of the 128 characters are
   // left for text.
   const std::string bare = withoutTags(PrecautionsText::markupOf(mText, GreyedLength));
   PrecautionsText::setMarkup(mText, "<color:909090>" + bare);
}

// --- the log -------------------------------------------------------------------------------------

bool GuiPrecautionsLosses::onAdd()
{
   SimObjectPtr<GuiPrecautionsLosses> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setStaticField("profile", "gui_profile_scroll_horiz");
   scroll->setPosition(Point2I(kScrollInset, kScrollInset));
   scroll->setExtent(kScrollExtent);
   mScroll = adoptChild(this, scroll);
   // The content goes inside the scroll control, so that must have been added first.
   if (self && mScroll)
      mContent = adoptChild(mScroll.getObject(), new GuiControl);
   // The log ticks for as long as it exists; mAnimating decides whether a tick does anything.
   if (self)
      setTicking(true);
   return true;
}

void GuiPrecautionsLosses::onRemove()
{
   setTicking(false);
   std::vector<SimObjectPtr<GuiPrecautionsLossContainer>> entries;
   // The list is emptied before the deletions, so code they set off finds no entries and cannot
   // change the vector being walked.
   entries.swap(mEntries);
   for (auto& entry : entries)
      deleteIfSet(entry);
   deleteParts(mContent, mScroll);
   Parent::onRemove();
}

void GuiPrecautionsLosses::addEntry(const std::string& text, const std::string& largeIcon,
                                    const std::string& smallIcon)
{
   SimObjectPtr<GuiPrecautionsLosses> self = this;
   if (mEntries.size() >= MaxEntries)
   {
      // The pointer is copied out before the erase, and the list is already consistent when the
      // deletion runs.
      SimObjectPtr<GuiPrecautionsLossContainer> oldest = mEntries.front();
      mEntries.erase(mEntries.begin());
      deleteIfSet(oldest);
      if (!self)
         return;
   }
   auto* entry = new GuiPrecautionsLossContainer;
   entry->setExtent(Point2I(GuiPrecautionsLossContainer::Width, GuiPrecautionsLossContainer::Height));
   entry->setPosition(Point2I(3, S32(mEntries.size()) * GuiPrecautionsLossContainer::Height + 3));
   SimObjectPtr<GuiPrecautionsLossContainer> kept = registerOrDelete(entry);
   // kept is null if the entry could not be registered or was deleted at once; nothing has been
   // added to the list by then.
   if (!self || !kept)
      return;
   kept->setEntry("<color:ffffff>" + text, largeIcon, smallIcon);
   kept->setVisible(false);
   // Listed before it gets a parent, so onRemove deletes the entry even if there was no content to
   // put it in.
   mEntries.push_back(kept);
   if (GuiControl* content = mContent)
      content->addObject(kept);
   if (self)
      mAnimating = true;
}

void GuiPrecautionsLosses::greyOutEntries()
{
   for (auto& entry : mEntries)
      if (entry)
         entry->greyOut();
}

void GuiPrecautionsLosses::tick()
{
   if (mAnimating)
      slideStep();
}

void GuiPrecautionsLosses::slideStep()
{
   // With an empty list the offset stays put and mAnimating stays set, so the first entry needs no
   // special case.
   if (mEntries.empty())
      return;
   const S32 height = GuiPrecautionsLossContainer::Height;
   if (GuiPrecautionsLossContainer* newest = mEntries.back())
      newest->setPosition(Point2I(3, 3));
   S32 y = 3 + mSlideOffset;
   // Starts at the second newest and counts down to index 0; with one entry the body never runs.
   // With three entries and an offset of 8, the newest is at 3, the next at 11 and the oldest at
   // 51.
   for (size_t i = mEntries.size() - 1; i-- > 0;)
   {
      if (GuiPrecautionsLossContainer* entry = mEntries[i])
      {
         // Also reveals an entry that was still hidden when a newer one arrived during its slide.
         entry->setVisible(true);
         entry->setPosition(Point2I(3, y));
      }
      // Advances for a null entry too, so a deleted one leaves a gap of its height.
      y += height;
   }
   mSlideOffset += SlideStep;
   if (mSlideOffset > SlideEnd)
   {
      mSlideOffset = 0;
      mAnimating = false;
      if (GuiPrecautionsLossContainer* newest = mEntries.back())
         newest->setVisible(true);
   }
   GuiPrecautionsLossContainer* oldest = mEntries.front();
   // The oldest entry is the lowest, so its bottom edge sets the content's height: three entries
   // at rest put it at 83, giving 83 + 40 - 2 = 121.
   if (GuiControl* content = mContent; content && oldest)
      content->setExtent(Point2I(oldest->getPosition().x + oldest->getExtent().x,
                                 oldest->getPosition().y + oldest->getExtent().y - 2));
}
} // namespace Thaumarchs
