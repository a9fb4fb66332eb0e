/*
 * Keeps one process-wide editing flag behind a getter and a setter.
 */
#include "editor/editorFlag.h"

namespace
{
bool gEditingMission = false;
} // namespace

bool isEditingMission()
{
   return gEditingMission;
}

void setEditingMission(bool editing)
{
   gEditingMission = editing;
}
