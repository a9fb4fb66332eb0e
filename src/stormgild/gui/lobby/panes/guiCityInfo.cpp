/*
 * Builds the home city pane from two collapsible sections, one around the resource table and one
 * around the castle text, and fills them from the army headquarters. onAdd makes the parts, onWake
 * fills them and settles the section heights, and later resizes of a child come back through
 * onChildResized into update(). A flag keeps update() from entering itself. Building, laying out
 * and drawing can run scripts that delete the pane, so the methods hold a SimObjectPtr to it,
 * which turns null, and test that before going on.
 */
#include "stormgild/gui/lobby/panes/guiCityInfo.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <cmath>
#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCityInfoContent);
IMPLEMENT_CONOBJECT(GuiCityInfo);

namespace
{
// Indexed by GuiCityInfoContent::Resource in onAdd, so the order here must follow that enum.
const char* const kIcons[GuiCityInfoContent::ResourceCount] = {
    "vexa/client/gui/lobby/images/city_wood",   "vexa/client/gui/lobby/images/city_stone",
    "vexa/client/gui/lobby/images/city_metal",  "vexa/client/gui/lobby/images/city_ss",
    "vexa/client/gui/lobby/images/city_gnosis",
};
const Point2I kIconSize(23, 23);
const Point2I kTextInCell(32, 6);
constexpr S32 kParentBelow = 64;
constexpr S32 kCitySectionHeight = 128;
constexpr S32 kCastleSectionHeight = 64;
constexpr S32 kResourcesHeight = 104;
constexpr S32 kCastleTextTop = 32;
// Used twice: updateParts adds it under the castle text, and onWake adds it under the castle
// section.
constexpr S32 kCastleBelow = 16;

// The colour tag is not closed, so it holds to the end of the text; anything put after the amount
// would be gold too.
std::string gold(const std::string& amount)
{
   return "<color:efd783>" + amount;
}
} // namespace

std::string cityGnosisText(F32 gnosis)
{
   // The stream's default precision of six digits decides the form: 12.1 gives "13" and 999999
   // stays whole, but 1000000 becomes "1e+06".
   std::ostringstream text;
   text << std::ceil(gnosis);
   return text.str();
}

// --- the resource table --------------------------------------------------------------------------

Point2I GuiCityInfoContent::cellOf(Resource resource) const
{
   // With the default columns and a step of 25, wood, stone and metal stand at (24,24), (24,49)
   // and (24,74), soul shards at (104,32) and gnosis, the default case, at (104,57). onRender asks
   // for the cell at each drawing while onAdd places the texts once, so changing the step or
   // columns later moves the icons alone.
   switch (resource)
   {
   case Wood:
      return mColumn1;
   case Stone:
      return mColumn1 + Point2I(0, mRowStep);
   case Metal:
      return mColumn1 + Point2I(0, 2 * mRowStep);
   case SoulShards:
      return mColumn2;
   default:
      return mColumn2 + Point2I(0, mRowStep);
   }
}

bool GuiCityInfoContent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiCityInfoContent> self = this;
   auto* title = new GuiMLTextCtrl;
   title->resize(Point2I(0, 2), Point2I(getExtent().x, 20));
   mTitle = buildScreenChild<GuiMLTextCtrl>(this, title, nullptr,
                                            {{"profile", "gui_profile_medium_ml_text"}});
   setPaneMarkup(mTitle, "<just:center>" + screenPhrase("lobby_city_info"));
   // A script run by a new text may delete the table; self is then null and the loop ends before
   // the next text is made.
   for (S32 resource = 0; resource < ResourceCount && self; ++resource)
   {
      auto* amount = new GuiMLTextCtrl;
      amount->resize(cellOf(Resource(resource)) + kTextInCell, Point2I(64, 64));
      mAmounts[resource] = buildScreenChild<GuiMLTextCtrl>(
          this, amount, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   }
   if (!self)
      return false;
   for (S32 resource = 0; resource < ResourceCount; ++resource)
      mIcons[resource].setFromFile(kIcons[resource], &GFXDefaultGUIProfile);
   return true;
}

void GuiCityInfoContent::onRemove()
{
   deleteParts(mTitle, mAmounts[Wood], mAmounts[Stone], mAmounts[Metal], mAmounts[SoulShards],
               mAmounts[Gnosis]);
   // Dropping the handles gives up this control's hold on the textures; onAdd loads them again.
   for (GFXTexHandle& icon : mIcons)
      icon = nullptr;
   Parent::onRemove();
}

void GuiCityInfoContent::onRender(Point2I offset, const RectI& updateRect)
{
   // Icons go first, so that the child texts, which the parent draws, come on top of them.
   for (S32 resource = 0; resource < ResourceCount; ++resource)
      drawWholeBitmap(mIcons[resource], RectI(offset + cellOf(Resource(resource)), kIconSize));
   Parent::onRender(offset, updateRect);
}

void GuiCityInfoContent::setAmounts(S32 wood, S32 stone, S32 metal, S32 soulShards, F32 gnosis)
{
   setPaneMarkup(mAmounts[Wood], gold(std::to_string(wood)));
   setPaneMarkup(mAmounts[Stone], gold(std::to_string(stone)));
   setPaneMarkup(mAmounts[Metal], gold(std::to_string(metal)));
   setPaneMarkup(mAmounts[SoulShards], gold(std::to_string(soulShards)));
   // Gnosis alone is fractional and is rounded up, so a stock of 0.2 shows as 1.
   setPaneMarkup(mAmounts[Gnosis], gold(cityGnosisText(gnosis)));
}

// --- the pane ------------------------------------------------------------------------------------

bool GuiCityInfo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiCityInfo> self = this;
   const S32 width = getExtent().x;

   auto* city = new GuiCollapseCtrl;
   city->setExtent(Point2I(width, kCitySectionHeight));
   city->mOwner = this;
   // Built without a parent so that the title is in place before addObject puts the section into
   // the pane.
   mCitySection = buildScreenChild<GuiCollapseCtrl>(nullptr, city, nullptr);
   if (GuiCollapseCtrl* section = mCitySection)
   {
      section->setTitle(screenPhrase("lobby_city_your"));
      addObject(section);
   }
   if (!self)
      return false;
   auto* castle = new GuiCollapseCtrl;
   castle->setExtent(Point2I(width, kCastleSectionHeight));
   castle->mOwner = this;
   mCastleSection = buildScreenChild<GuiCollapseCtrl>(nullptr, castle, nullptr);
   if (GuiCollapseCtrl* section = mCastleSection)
   {
      section->setTitle("");
      addObject(section);
   }
   if (!self)
      return false;

   auto* castleText = new GuiMLTextCtrl;
   // The height starts at 0 because laying the text out sets it.
   castleText->setExtent(Point2I(width - 32, 0));
   mCastleText = buildScreenChild<GuiMLTextCtrl>(nullptr, castleText, nullptr,
                                                 {{"profile", "gui_profile_small_ml_text"}});
   if (GuiCollapseCtrl* section = mCastleSection; section && mCastleText)
   {
      section->addContent(mCastleText);
      // Centred only after addContent, from the extent the text has by then: in a pane 200 wide, a
      // text still 168 wide starts at 100 - 84 = 16.
      if (GuiMLTextCtrl* text = mCastleText)
         text->setPosition(Point2I(width / 2 - text->getExtent().x / 2, kCastleTextTop));
   }
   if (!self)
      return false;
   auto* resources = new GuiCityInfoContent;
   resources->setExtent(
       Point2I(mCastleSection ? mCastleSection->getExtent().x : width, kResourcesHeight));
   mResources = buildScreenChild<GuiCityInfoContent>(nullptr, resources, nullptr);
   if (GuiCollapseCtrl* section = mCitySection; section && mResources)
      section->addContent(mResources);
   if (!self)
      return false;
   // Heights are worked out last, when both sections have their content.
   if (GuiCollapseCtrl* section = mCitySection)
      section->updateHeight();
   if (GuiCollapseCtrl* section = mCastleSection; section && self)
      section->updateHeight();
   return self != nullptr;
}

void GuiCityInfo::onRemove()
{
   deleteParts(mCitySection, mCastleSection, mCastleText, mResources);
   Parent::onRemove();
}

void GuiCityInfo::update()
{
   // The text's resize reaches onChildResized, wherever a script has put
   // the text: the update under way already covers it, and updating again
   // from there would lay the text out without end.
   if (mUpdating)
      return;
   SimObjectPtr<GuiCityInfo> self = this;
   mUpdating = true;
   updateParts();
   // If a script deleted the pane during updateParts, the flag went with it and must not be
   // written.
   if (self)
      mUpdating = false;
}

void GuiCityInfo::updateParts()
{
   std::shared_ptr<ArmyHq::ArmyHq> army = GameServer::ServerCoupling::getInstance()->getArmyHq();
   // Without a headquarters the amounts last shown stay, and the castle text is left alone as
   // well.
   if (!army)
      return;
   if (GuiCityInfoContent* resources = mResources)
      resources->setAmounts(army->getWood(), army->getStone(), army->getMetal(),
                            army->getSoulShards(), army->getGnosis());
   // A local pointer, because setting the markup may run scripts; from here on no member of the
   // pane is read.
   SimObjectPtr<GuiMLTextCtrl> text = mCastleText;
   if (!text)
      return;
   setPaneMarkup(text, screenPhrase("territory_info_castle"));
   // Only a text laid out again has its own height to add the margin to;
   // adding it to a kept height would grow the text with every update.
   if (!text->isAwake())
      return;
   // The layout sets the height from the text again, so the margin does not add up: a text 40 high
   // becomes 56, and the next update starts from 40 once more.
   text->reflow();
   // Its onResize script may have deleted it.
   if (text)
      text->setExtent(Point2I(text->getExtent().x, text->getExtent().y + kCastleBelow));
}

bool GuiCityInfo::onWake()
{
   // The onWake script may delete the pane.
   SimObjectPtr<GuiCityInfo> self = this;
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   update();
   // Lays the text out once more after update(), which had left the 16 pixel margin in its height.
   if (GuiMLTextCtrl* text = self ? mCastleText.getObject() : nullptr; text && text->isAwake())
      text->reflow();
   if (!self)
      return false;
   if (GuiCollapseCtrl* section = mCastleSection)
   {
      section->updateHeight(); // lays the castle text out again: its scripts may delete the pane
      if (!self)
         return false;
      // Added after updateHeight, on top of the height just worked out, so a section of 100
      // becomes 116. The section is fetched again because those scripts may have deleted it.
      if (GuiCollapseCtrl* again = mCastleSection)
         again->setExtent(Point2I(again->getExtent().x, again->getExtent().y + kCastleBelow));
   }
   return self != nullptr;
}

void GuiCityInfo::growParent()
{
   // Only the height changes: a pane 300 high makes its parent 364 high.
   if (GuiControl* parent = getParent())
      parent->setExtent(Point2I(parent->getExtent().x, getExtent().y + kParentBelow));
}

void GuiCityInfo::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiCityInfo> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   // Repeated at each drawing, so the parent is put right even when its height or the pane's
   // changed without a child being resized.
   growParent();
}

void GuiCityInfo::onChildResized(GuiControl* child)
{
   // The castle text's update runs its scripts, which may delete this pane.
   SimObjectPtr<GuiCityInfo> self = this;
   // While onAdd is still adding the sections there is no castle text, so those early resizes skip
   // the update. During a running update the call returns at once, yet the parent class and
   // growParent still get their turn.
   if (mCastleText)
      update();
   if (!self)
      return;
   Parent::onChildResized(child);
   if (self)
      growParent();
}
} // namespace Thaumarchs
