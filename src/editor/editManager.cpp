#include "editor/editManager.h"

#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "editor/editorFlag.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"

#include <vector>

IMPLEMENT_CONOBJECT(EditManager);

namespace
{
// Tells every object of the root group, nested sets included, that the
// editor opened or closed. A notice may run script that deletes objects,
// so the objects are gathered first and each is checked before its turn.
void tellAllObjects(void (SimObject::*notice)())
{
   std::vector<SimObjectPtr<SimObject>> objects;
   for (SimSetIterator it(Sim::getRootGroup()); *it; ++it)
      objects.emplace_back(*it);
   for (const SimObjectPtr<SimObject>& object : objects)
      if (object)
         (object.getObject()->*notice)();
}
} // namespace

bool EditManager::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   tellAllObjects(&SimObject::onEditorEnter);
   // A notice's script may have deleted the manager (its removal left
   // the editor again).
   if (!self)
      return false;
   setEditingMission(true);
   return true;
}

void EditManager::onSleep()
{
   SimObjectPtr<GuiControl> self = this; // a notice's script may delete it
   tellAllObjects(&SimObject::onEditorLeave);
   setEditingMission(false);
   if (self)
      Parent::onSleep();
}

// --- bookmarks ---------------------------------------------------------------------------------

SceneObject* EditManager::findCamera()
{
   auto* connection = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   return connection ? connection->getControlObject() : nullptr;
}

void EditManager::setBookmark(S32 index)
{
   if (index < 0 || index >= NumBookmarks)
      return;
   if (SceneObject* camera = findCamera())
      mBookmarks[index] = camera->getTransform();
}

void EditManager::gotoBookmark(S32 index)
{
   if (index < 0 || index >= NumBookmarks)
      return;
   if (SceneObject* camera = findCamera())
      camera->setTransform(mBookmarks[index]);
}

ConsoleMethod(EditManager, setBookmark, void, 3, 3, "(index)")
{
   object->setBookmark(strToInt(argv[2]));
}

ConsoleMethod(EditManager, gotoBookmark, void, 3, 3, "(index)")
{
   object->gotoBookmark(strToInt(argv[2]));
}
