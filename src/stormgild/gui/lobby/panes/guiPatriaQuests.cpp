// The quest list's rows and play button, and the information window's side
// of the list: building it, filling it with missions and quests, and the
// selection.
#include "stormgild/gui/lobby/panes/guiPatriaQuests.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPatriaInfoInstance);
IMPLEMENT_CONOBJECT(GuiPatriaPlayButton);

namespace
{
const Point2I kRowExtent(198, 50);
// An icon is drawn from x 3, so it has 46 pixels of width before the text begins.
const Point2I kRowTextAt(49, 5);
const Point2I kRowTextExtent(155, 32);
// A quest asks for its battle with this kind.
constexpr S32 kQuestKind = 2;

std::string titleLine(const std::string& name)
{
   // The name is neutralised so that it cannot bring markup of its own into the row. The clip
   // keeps it to 150 pixels, and the colour is set back to white so that the lines after it are
   // not grey.
   return "<clip:150><color:909090>" + neutraliseMLText(name) + "<color:ffffff></clip>";
}
} // namespace

// --- a row ---------------------------------------------------------------------------------------

bool GuiPatriaInfoInstance::onAdd()
{
   SimObjectPtr<GuiPatriaInfoInstance> self = this;
   auto* text = new GuiMLTextCtrl;
   setScreenField(text, "Profile", "gui_profile_small_ml_text");
   // mText stays null if registering fails, so code that uses it has to check it first.
   mText = registerOrDelete(text);
   if (GuiMLTextCtrl* held = mText)
      addObject(held);
   return self && Parent::onAdd();
}

void GuiPatriaInfoInstance::onRemove()
{
   Parent::onRemove();
   deleteParts(mText);
}

void GuiPatriaInfoInstance::setEntry(const std::string& iconName,
                                     const std::vector<std::string>& lines, S32 entryId)
{
   // Cleared first, so a row that is filled again does not keep its old icon when the new name is
   // empty or refused.
   mIcon = nullptr;
   // The name is appended to a folder path, so only a plain file name is accepted. An empty name
   // means a row without icon and is not logged.
   if (isPlainFileName(iconName))
      mIcon.setFromFile(("vexa/data/icons/items/" + iconName).c_str(), &GFXDefaultGUIProfile);
   else if (!iconName.empty())
      Con::warnf("Quest list: icon name \"%s\" is not a plain file name; row without icon.",
                 neutraliseMLText(iconName).c_str());
   std::string text;
   // Each line gets a newline, the last one included, so two lines give two newlines.
   for (const std::string& line : lines)
      text += line + "\n";
   // The text's layout runs its onResize script, which may delete the text
   // or the row.
   SimObjectPtr<GuiPatriaInfoInstance> self = this;
   // Stored before the text is laid out, because after that the row may no longer exist to write
   // to.
   mEntryId = entryId;
   // A local pointer is used from here on, since reading mText would itself need a living row.
   SimObjectPtr<GuiMLTextCtrl> held = mText;
   setPaneMarkup(held, text);
   if (held && self)
      held->resize(kRowTextAt, kRowTextExtent);
   // Torque's text control can be laid out only while awake, so a row that is still asleep is left
   // for later.
   if (held && self && held->isAwake())
      held->reflow();
}

void GuiPatriaInfoInstance::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXTextureObject* icon = mIcon)
   {
      // The icon keeps its own size and is centred in height: one 32 high in a row of 50 starts 9
      // below the row's top. A taller one sticks out above and below. It is drawn before the
      // children, so the text lies on top.
      const Point2I size(S32(icon->getBitmapWidth()), S32(icon->getBitmapHeight()));
      drawWholeBitmap(icon, RectI(Point2I(offset.x + 3, offset.y + ((getExtent().y - size.y) >> 1)),
                                  size));
   }
   Parent::onRender(offset, updateRect);
}

// --- the play button -----------------------------------------------------------------------------

// A bitmap button wakes active; this one keeps what the list made of it.
// The onWake script may delete the button.
bool GuiPatriaPlayButton::onWake()
{
   // Has to be read before the base class wakes the button, because that call changes it.
   const bool active = mActive;
   SimObjectPtr<GuiPatriaPlayButton> self = this;
   if (!Parent::onWake() || !self)
      return false;
   setActive(active);
   return true;
}

void GuiPatriaPlayButton::onAction()
{
   // A value of -1 marks a field that is not set; cast to U32 below it would become 4294967295 and
   // be sent as a real id or kind.
   if (!mActive || mEntryId == -1 || mEntryKind == -1)
      return;
   SimObjectPtr<GuiPatriaPlayButton> self = this;
   // The base action can run the button's script, which may delete the button, and mEntryId and
   // mEntryKind are still needed after it.
   GuiButtonBaseCtrl::onAction();
   if (!self)
      return;
   GameServer::ServerCoupling::getInstance()->requestMission(U32(mEntryId), U32(mEntryKind));
   // The chat status changes along with the request, without waiting for an answer.
   if (GameServer::ChatLink* chat = GameServer::ServerCoupling::getChatLink())
      chat->setStatus(GameServer::ChatLink::StatusInMission);
}

// --- the window's list ---------------------------------------------------------------------------

void GuiPatriaInfo::buildQuestList()
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   auto* list = new GuiExListCtrl;
   setScreenField(list, "profile", "gui_profile_scroll_content");
   list->mMarginX = 10;
   list->mMarginY = 3;
   mQuestList = registerOrDelete(list);
   auto* scroll = new GuiExScrollCtrl;
   setScreenField(scroll, "Profile", "gui_profile_scroll");
   setScreenField(scroll, "hScrollBar", "alwaysOff");
   // In a window 600 high the area runs from y 8 to 521, which leaves 79 at the bottom for the
   // play button.
   scroll->resize(Point2I(0, 8), Point2I(223, getExtent().y - QuestScrollInset));
   mQuestScroll = self ? registerOrDelete(scroll) : nullptr;
   if (!self)
   {
      delete scroll;
      return;
   }
   // The list is put into the scroll area before that is attached to the tab, so the tab receives
   // the two as one control.
   if (GuiExScrollCtrl* held = mQuestScroll; held && mQuestList)
      held->addObject(mQuestList);
   if (GuiExScrollCtrl* held = mQuestScroll)
      addControlToTab(questsTab(), held);
   if (GuiExListCtrl* held = self ? mQuestList.getObject() : nullptr)
      held->setExtent(Point2I(223, 100));
}

void GuiPatriaInfo::addListRow(const std::string& iconName, const std::vector<std::string>& lines,
                               S32 entryId)
{
   GuiExListCtrl* list = mCurrentList;
   if (!list)
      return;
   SimObjectPtr<GuiPatriaInfo> self = this;
   // Registering comes before setEntry because the row's onAdd makes the text control that
   // setEntry fills.
   SimObjectPtr<GuiPatriaInfoInstance> row = registerOrDelete(new GuiPatriaInfoInstance(list));
   if (!row || !self)
      return;
   row->setExtent(kRowExtent);
   row->setEntry(iconName, lines, entryId);
   // The text's onResize script may have deleted anything.
   if (!row)
      return;
   GuiExListCtrl* held = self ? mCurrentList.getObject() : nullptr;
   // No list has taken the row yet, so it has to be deleted here.
   if (!held)
      return row->deleteObject();
   row->mOwner = this;
   held->addRow(row);
}

void GuiPatriaInfo::addMissionRows(const std::vector<GameServer::MissionEntry>& missions)
{
   // Indexed by the mission's type, so the order must match the type numbers: type 1 gives the
   // boss line. A type of 6 or more gets no type line, and its row shows just title and rating.
   static const char* const kTypes[] = {"missioninfo_type_basic",      "missioninfo_type_boss",
                                        "missioninfo_type_special",    "missioninfo_type_convergence",
                                        "missioninfo_type_expedition", "missioninfo_type_treasure"};
   SimObjectPtr<GuiPatriaInfo> self = this;
   // Rows are appended without clearing, whereas addQuestRows empties the list first. Quests that
   // arrive after missions therefore remove the mission rows.
   for (const GameServer::MissionEntry& mission : missions)
   {
      if (!self)
         return;
      std::vector<std::string> lines = {titleLine(mission.mName)};
      if (mission.mType < std::size(kTypes))
         lines.push_back(screenPhrase(kTypes[mission.mType]));
      // The number follows the phrase directly, so any space between them has to be part of the
      // phrase.
      lines.push_back(screenPhrase("missioninfo_rating") + std::to_string(mission.mRating));
      addListRow(mission.mIconName, lines, S32(mission.mId));
   }
}

// The record's description is the quest's icon name.
void GuiPatriaInfo::addQuestRows(const std::vector<GameServer::QuestEntry>& quests)
{
   SimObjectPtr<GuiPatriaInfo> self = this;
   // This clears mQuestList while addListRow fills mCurrentList; the two must be the same list,
   // which onAdd and selectTab see to.
   if (GuiExListCtrl* list = mQuestList)
      list->clear();
   for (const GameServer::QuestEntry& quest : quests)
   {
      if (!self)
         return;
      std::vector<std::string> lines = {titleLine(quest.mTitle)};
      if (quest.mSpiritQuest)
         lines.push_back("<color:ffffff>" + screenPhrase("questinfo_spiritquest") + "<color:ffffff>");
      addListRow(quest.mDescription, lines, quest.mId);
   }
   if (GuiPatriaPlayButton* play = self ? mPlayButton.getObject() : nullptr)
      play->setActive(!quests.empty());
}

void GuiPatriaInfo::onQuestSelected()
{
   GuiPatriaPlayButton* play = mPlayButton;
   if (!play)
      return;
   // The null check also covers the next line, which reads mQuestList directly: a living current
   // list equal to it means it is alive too.
   const bool quests = mCurrentList && mCurrentList == mQuestList;
   auto* row = quests ? dynamic_cast<GuiPatriaInfoInstance*>(mQuestList->getSelectedObject())
                      : nullptr;
   // Selecting a quest row with id 17 stores 17 and kind 2, and onAction then sends
   // requestMission(17, 2).
   play->mEntryId = row ? row->getEntryId() : 0;
   play->mEntryKind = quests ? kQuestKind : 0;
   play->setActive(true);
}
} // namespace Thaumarchs

// --- script methods --------------------------------------------------------------------------------

namespace Thaumarchs
{
// The rows of the quest list while the quests page is shown; -1 while it
// is not.
ConsoleMethod(GuiPatriaInfo, getShownQuestRows, S32, 2, 2, "()")
{
   GuiBitmapTabbook::BitmapTab* tab = object->getSelectedTab();
   GuiExListCtrl* list = object->getQuestList();
   // An empty list on the shown page gives 0, so a script can tell it from a page that is not
   // shown.
   if (!tab || tab->name != GuiPatriaInfo::questsTab() || !list)
      return -1;
   return S32(list->getRows().size());
}
} // namespace Thaumarchs
