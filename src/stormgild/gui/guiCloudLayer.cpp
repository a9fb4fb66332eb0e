/*
 * Registers the two wind components as fields that scripts can set by name; offsets and start time
 * are not registered.
 */
#include "stormgild/gui/guiCloudLayer.h"

#include "console/consoleTypes.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCloudLayer);

void GuiCloudLayer::registerFields()
{
   Parent::registerFields();
   addField("windX", TypeF32, Offset(mWindX, GuiCloudLayer));
   addField("windY", TypeF32, Offset(mWindY, GuiCloudLayer));
}
} // namespace Thaumarchs
