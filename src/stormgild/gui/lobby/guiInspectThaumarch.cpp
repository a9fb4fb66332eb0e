/*
 * Fills the title block of an inspected player: onAdd makes the name text and the first caption,
 * and the setters then update the text and the state that the getters report. The hero view's
 * visibility is read on request.
 */
#include "stormgild/gui/lobby/guiInspectThaumarch.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/kitChildren.h"
#include "stormgild/gui/lobby/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiThaumarch3dView);
IMPLEMENT_CONOBJECT(GuiInspectThaumarchTitle);

bool GuiInspectThaumarchTitle::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiInspectThaumarchTitle> self = this;
   auto* name = new GuiMLTextCtrl;
   // Leaves a margin of 10 on both sides: a title 200 wide gets a name 180 wide.
   name->resize(Point2I(10, 10), Point2I(getExtent().x - 20, 20));
   mNameText = buildScreenChild<GuiMLTextCtrl>(this, name, nullptr,
                                               {{"Profile", "gui_profile_small_ml_text"}});
   if (!self)
      return false;
   setIgnored(false);
   return true;
}

void GuiInspectThaumarchTitle::onRemove()
{
   deleteParts(mNameText);
   Parent::onRemove();
}

void GuiInspectThaumarchTitle::setPlayer(bool isSelf,
                                         const std::shared_ptr<GameServer::UserInfo>& player,
                                         const std::shared_ptr<Chat::User>&)
{
   mSelf = isSelf;
   // The colour tag is added after neutralising, so it works as markup while tags inside a
   // player's name do not. A null player empties the text.
   setPaneMarkup(mNameText,
                 player ? "<color:ff9000>" + neutraliseMLText(player->namePrefix + player->name)
                        : std::string());
}

void GuiInspectThaumarchTitle::setIgnored(bool ignored)
{
   mIgnored = ignored;
   mIgnoreCaption = screenPhrase(ignored ? "inspectthaumarch_unignore" : "inspectthaumarch_ignore");
}

void GuiInspectThaumarchTitle::syncWithHeroView()
{
   auto* view = GameServer::findScreen<GuiThaumarch3dView>("Thaumarch3dView");
   // This is a snapshot: call it again after the view is shown or hidden. A missing view counts as
   // hidden.
   mHeroViewShown = view && view->isVisible();
}
} // namespace Thaumarchs
