/*
 * Shows a player's earned medals as tiles in collapsible sections, keyed 0 for the eternal medals
 * and by era number for the others. setMedals drops the old sections, makes a section for each key
 * it meets and fills them in a second pass, going from the last medal to the first both times. A
 * tile gets its texts, icon and tooltip from setMedal, and its own timer drives the delayed
 * tooltip. A change of a child's height is passed on from the page to its owner.
 */
#include "stormgild/gui/lobby/social/guiInspectThaumarchMedals.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/frontend/medalTiles.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiInspectThaumarchMedals);

namespace
{
using GameServer::Medal;
using GameServer::UserMedal;

std::shared_ptr<Medal> catalogueMedal(const std::shared_ptr<UserMedal>& earned)
{
   // An empty entry gives no medal, which makes both passes of setMedals skip it.
   return earned ? GameServer::ServerCoupling::getInstance()->getMedal(earned->mMedalId) : nullptr;
}
} // namespace

// --- a tile --------------------------------------------------------------------------------------

MedalInstance::MedalInstance()
{
   // The timer ticks from construction on; until setMedal has made a tooltip its ticks do nothing.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&MedalInstance::onTimerTick);
   mTimer->setTicking(true);
}

MedalInstance::~MedalInstance() = default;

bool MedalInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<MedalInstance> self = this;
   auto* box = new GuiResizableBox;
   setScreenField(box, "profile", "gui_profile_default");
   MedalTile::setBoxPictures(box);
   // The box takes the size the tile has at registration, which is why addTile sets the extent
   // before registering it.
   box->setExtent(getExtent());
   mBox = adoptChild(this, box);
   if (self)
      mTitleText = MedalTile::makeTitle(this);
   if (self)
      mCountText = MedalTile::makeCount(this);
   if (!self)
      return false;
   setExtent(Point2I(MedalTile::Width, MedalTile::Height));
   return true;
}

void MedalInstance::onRemove()
{
   deleteParts(mTitleText, mCountText, mBox);
   mTooltip.reset();
   // Without its timer the removed tile gets no more ticks for the tooltip dropped just above.
   mTimer.reset();
   Parent::onRemove();
}

void MedalInstance::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<MedalInstance> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   // Drawing the children may leave another colour on the device; plain white keeps the icon in
   // its own colours. The icon is drawn after them and so lies on top of the box.
   if (GFXDevice* device = GFXDevice::getActive(); device && mIcon)
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
   MedalTile::drawIcon(mIcon, offset, updateRect);
}

void MedalInstance::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<MedalInstance> self = this;
   Parent::onMouseEnter(event);
   if (self && mTooltip)
      mTooltip->schedule(MedalTile::TooltipDelayMs, true, event.mousePoint);
}

void MedalInstance::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<MedalInstance> self = this;
   Parent::onMouseLeave(event);
   // A delay of 0 with false takes the tooltip back at once, also one that is still waiting to
   // appear.
   if (self && mTooltip)
      mTooltip->schedule(0, false, event.mousePoint);
}

void MedalInstance::onTimerTick()
{
   if (mTooltip)
      mTooltip->tick();
}

void MedalInstance::setTooltipText(const std::string& text)
{
   mTooltip = std::make_unique<ScheduledTooltip>(text);
}

void MedalInstance::setMedal(const std::shared_ptr<UserMedal>& earned,
                             const std::shared_ptr<Medal>& medal)
{
   // Without both records the tile stays blank and has no tooltip.
   if (!earned || !medal)
      return;
   setPaneMarkup(mTitleText, MedalTile::earnedTitle(*medal));
   setPaneMarkup(mCountText, MedalTile::countText(*earned));
   MedalTile::loadIcon(mIcon, MedalTile::iconPath(medal->mSecondText));
   setTooltipText(MedalTile::earnedTooltip(*medal));
}

// --- the page ------------------------------------------------------------------------------------

void GuiInspectThaumarchMedals::clearSections()
{
   // The map is emptied before anything is deleted, so code that runs during a deletion finds no
   // sections and cannot disturb this loop.
   std::map<S32, PlayerMedalSection> sections;
   sections.swap(mSections);
   for (auto& [key, section] : sections)
      deleteParts(section.content, section.collapse);
}

void GuiInspectThaumarchMedals::onRemove()
{
   clearSections();
   Parent::onRemove();
}

void GuiInspectThaumarchMedals::onChildResized(GuiControl* child)
{
   SimObjectPtr<GuiInspectThaumarchMedals> self = this;
   Parent::onChildResized(child);
   // The owner is told about the page, not about the child, since the page is what it has to lay
   // out.
   if (self && mOwner)
      mOwner->onChildResized(this);
}

void GuiInspectThaumarchMedals::setMedals(const std::vector<std::shared_ptr<UserMedal>>& medals)
{
   SimObjectPtr<GuiInspectThaumarchMedals> self = this;
   clearSections();
   // Registering and adding controls may delete the page, so self is part of the loop condition.
   for (auto each = medals.rbegin(); each != medals.rend() && self; ++each)
   {
      std::shared_ptr<Medal> medal = catalogueMedal(*each);
      if (!medal || medal->mKind == 0)
         continue;
      // An era medal with mEra 3 belongs to section 3, an eternal medal to section 0. The first
      // medal with a key creates its section, and later ones find it there.
      const S32 key = medal->mKind == Medal::EraMedal ? S32((*each)->mEra) : 0;
      if (mSections.count(key))
         continue;
      PlayerMedalSection section;
      auto* collapse = new GuiCollapseCtrl;
      collapse->setExtent(Point2I(MedalTile::Width, MedalTile::Height));
      collapse->mOwner = this;
      section.collapse = registerOrDelete(collapse);
      // No section is stored for this key, so a later medal with the same key tries again; if none
      // succeeds, addTile finds no section and makes no tiles.
      if (!section.collapse)
         continue;
      std::string title = screenPhrase("playerinfo_medals_global");
      if (key != 0)
      {
         // Key 3 gives the era phrase followed by "3"; key 1 also gets the phrase for the previous
         // era.
         title = screenPhrase("playerinfo_medals_era") + std::to_string(key);
         if (key == 1)
            title += screenPhrase("playerinfo_medals_previous");
      }
      section.collapse->setTitle(title);
      if (section.collapse && self)
         addObject(section.collapse);
      auto* content = new GuiExScrollDummy;
      content->setExtent(Point2I(MedalTile::Width, 0));
      section.content = registerOrDelete(content);
      if (section.content && section.collapse)
         section.collapse->addContent(section.content);
      if (section.collapse)
         section.collapse->updateHeight();
      if (self)
         mSections[key] = section;
   }
   // Tiles come in a pass of their own, after the sections have been made and put on the page.
   for (auto each = medals.rbegin(); each != medals.rend() && self; ++each)
   {
      std::shared_ptr<Medal> medal = catalogueMedal(*each);
      if (!medal)
         continue;
      if (medal->mKind == Medal::EraMedal)
         addEraMedal(*each, medal);
      else if (medal->mKind == Medal::EternalMedal)
         addGlobalMedal(*each, medal);
   }
}

void GuiInspectThaumarchMedals::addGlobalMedal(const std::shared_ptr<UserMedal>& earned,
                                               const std::shared_ptr<Medal>& medal)
{
   addTile(0, earned, medal);
}

void GuiInspectThaumarchMedals::addEraMedal(const std::shared_ptr<UserMedal>& earned,
                                            const std::shared_ptr<Medal>& medal)
{
   if (earned)
      addTile(S32(earned->mEra), earned, medal);
}

void GuiInspectThaumarchMedals::addTile(S32 key, const std::shared_ptr<UserMedal>& earned,
                                        const std::shared_ptr<Medal>& medal)
{
   auto found = mSections.find(key);
   if (found == mSections.end() || !found->second.content)
      return;
   // Copied, because the calls below may run script that clears mSections and would leave the
   // iterator dangling; the copy's safe pointers merely become null.
   PlayerMedalSection section = found->second;
   auto* tile = new MedalInstance;
   tile->setExtent(Point2I(MedalTile::Width, MedalTile::Height));
   SimObjectPtr<MedalInstance> held = registerOrDelete(tile);
   if (!held)
      return;
   // Filled before it joins the section, so the tile never appears there blank.
   held->setMedal(earned, medal);
   if (held && section.content)
      section.content->addObject(held);
   // The section has to be measured again after each added tile to make room for it.
   if (section.collapse)
      section.collapse->updateHeight();
}
} // namespace Thaumarchs
