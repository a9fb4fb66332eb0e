// The lobby controls' script parents (see lobbyRegistrations.h).
#include "stormgild/gui/lobby/frame/lobbyRegistrations.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"
#include "stormgild/gui/lobby/social/guiLobbyChat.h"

namespace Thaumarchs
{
void linkScriptParent(AbstractClassRep* rep, const char* parentNamespace)
{
   // A null class rep is ignored.
   if (!rep)
      return;
   // The old link is removed first, because a script namespace has one parent at a time. A class
   // without a C++ parent skips this step and is still linked below.
   if (AbstractClassRep* parent = rep->getParentClass())
      Con::unlinkNamespaces(parent->getClassName(), rep->getClassName());
   Con::linkNamespaces(parentNamespace, rep->getClassName());
}

void GuiLogoffButton::registerFields()
{
   // The base call comes first so that the inherited fields are registered before the script link
   // is changed.
   Parent::registerFields();
   linkScriptParent(getStaticClassRep(), "GuiBitmapButtonCtrl");
}

void GuiLobbyChat::registerFields()
{
   Parent::registerFields();
   linkScriptParent(getStaticClassRep(), "GuiBitmapTabbook");
}

void GuiLobbyChatEntry::registerFields()
{
   Parent::registerFields();
   linkScriptParent(getStaticClassRep(), "GuiTextEditCtrl");
}
} // namespace Thaumarchs
