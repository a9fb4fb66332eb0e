// GuiEventQueue: the combat display's event queue, the control named
// "GUI_C_EventQueue" that shows the battle's notices as rows with an icon and
// a text. The match's event log (actionEventManager.h) hands it every new
// notice. For now this is only the entry point the log calls; the rows, their
// layout and timing come with the combat display, which derives the real
// control from the GUI's tick control.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <string>

namespace Thaumarchs
{
class GuiEventQueue : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(GuiEventQueue);

   // Adds a row for a notice: text, icon image path, the world position the
   // row's icon leads the camera to, priority (higher matters more) and the
   // key of its source (-1: none).
   virtual void addEvent(const std::string& text, const std::string& icon,
                         const Point3F& position, S32 priority, S32 key);
};
} // namespace Thaumarchs
