/*
 * Fills three text controls with a single-player mission's kind and name, its ratings and its
 * picture. onAdd builds the controls and then calls fill, which looks up the current match and
 * hands a mission's information to showMission. Server text is neutralised before it joins the
 * markup, while the picture is itself markup and has to pass missionPicture first.
 */
#include "stormgild/gui/assembly/guiAssemblyEventInfo.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyEventInfoFrame);

namespace
{
constexpr const char* kMissionIcons = "vexa/data/icons/items/";

// The mission's picture markup, "<bitmap:" + an item icon + ">", as it
// stands when the icon is a plain file name below the mod paths; else "".
std::string missionPicture(const std::string& markup)
{
   const std::string prefix = std::string("<bitmap:") + kMissionIcons;
   // The size test guarantees at least one character after the prefix, so the length computed for
   // the name below cannot wrap around. "<bitmap:vexa/data/icons/items/sword>" yields the name
   // "sword".
   if (markup.size() <= prefix.size() || markup.compare(0, prefix.size(), prefix) != 0 ||
       markup.back() != '>')
      return "";
   const std::string name = markup.substr(prefix.size(), markup.size() - prefix.size() - 1);
   // An angle bracket inside the name could close this tag and open another, so such a name is
   // refused before the path is checked.
   if (name.find_first_of("<>") != std::string::npos ||
       AssemblyPanes::serverPicture(kMissionIcons, name).empty())
      return "";
   return markup;
}
} // namespace

bool GuiAssemblyEventInfoFrame::onAdd()
{
   SimObjectPtr<GuiAssemblyEventInfoFrame> self = this;
   if (!Parent::onAdd())
      return false;
   // Registered like every other part of the screen, so that scripts and
   // the safe pointers can reach them.
   const auto makeText = [this](const Point2I& position, const Point2I& extent)
   {
      auto* text = new GuiMLTextCtrl;
      text->setPosition(position);
      text->setExtent(extent);
      return buildScreenChild(this, text, nullptr);
   };
   mTitle = makeText(Point2I(10, 10), Point2I(256, 10));
   if (self)
      mRatings = makeText(Point2I(10, 45), Point2I(256, 10));
   if (self)
      mPicture = makeText(Point2I(234, 7), Point2I(64, 64));
   if (self)
      fill();
   return true;
}

void GuiAssemblyEventInfoFrame::onRemove()
{
   deleteParts(mTitle, mRatings, mPicture);
   Parent::onRemove();
}

void GuiAssemblyEventInfoFrame::fill()
{
   // The cast gives null both for no match and for another kind of match; the texts then stay as
   // they are.
   auto* mission = dynamic_cast<GameServer::SinglePlayerMission*>(AssemblyPanes::currentMatch());
   if (mission)
      showMission(mission->getMissionInfo());
}

void GuiAssemblyEventInfoFrame::showMission(const GameServer::MissionInfo& info)
{
   setPaneMarkup(mTitle,
                 neutraliseMLText(info.mTypeText) + ": " + neutraliseMLText(info.mDescription));
   setPaneMarkup(mRatings, screenPhrase("assembly_mob_rating") + ": " +
                               std::to_string(info.mValue) + "\n" +
                               screenPhrase("assembly_your_rating") + ": " +
                               std::to_string(info.mPlayerLevel));
   setPaneMarkup(mPicture, missionPicture(info.mIcon));
}

ConsoleMethod(GuiAssemblyEventInfoFrame, fill, void, 2, 2, "(): the texts from the current match")
{
   object->fill();
}
} // namespace Thaumarchs
