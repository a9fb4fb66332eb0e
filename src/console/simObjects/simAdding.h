// What the simulation's sets share with the registration of objects: an
// object whose registration is still running its onAdd is not freed under
// it, but deleted by the registration once onAdd has returned.
#pragma once

class SimObject;

namespace Sim
{
// True while the object's registration runs its onAdd; the object is then
// marked to be deleted as soon as onAdd returns (and must not be freed now).
bool deferDeletionWhileAdding(SimObject* object);
} // namespace Sim
